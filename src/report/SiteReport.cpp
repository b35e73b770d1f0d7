#include "report/SiteReport.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

VisitOutcome VisitOutcomeOf(const Verdict &verdict)
{
    switch (verdict.outcome) {
    case Outcome::NotRead:
        return VisitOutcome::NotRead;
    case Outcome::PortNotOpen:
        return VisitOutcome::PortNotOpen;
    case Outcome::NoAnswer:
        return VisitOutcome::NoAnswer;
    case Outcome::Matches:
        return VisitOutcome::Matches;
    case Outcome::Differs:
        return VisitOutcome::Differs;
    case Outcome::NoTemplate:
        return VisitOutcome::NoTemplate;
    case Outcome::Applied:
    case Outcome::Written:
        return VisitOutcome::Applied;
    case Outcome::AppliedSaved:
        return VisitOutcome::AppliedSaved;
    case Outcome::WriteFailed:
        return VisitOutcome::WriteFailed;
    case Outcome::VerifyFailed:
        return VisitOutcome::VerifyFailed;
    case Outcome::SaveFailed:
        return VisitOutcome::SaveFailed;
    case Outcome::Saved:
    case Outcome::Loaded:
    case Outcome::AngleRead:
        // Jobs that read no parameters: nothing of them goes in a report.
        break;
    }
    return VisitOutcome::NotRead;
}

VisitReportData SiteVisitReport(const Site &site, const std::vector<SiteTurnstileResult> &results,
                                bool apply, const QDateTime &time, const QString &program,
                                const std::function<QString(const SiteTurnstileResult &)> &detail)
{
    VisitReportData report;
    report.site = site.name;
    report.time = time;
    report.technician = currentTechnician();
    report.program = program;
    report.apply = apply;

    // The site's template is the one a turnstile without its own has; when every
    // turnstile has its own, the site's file is read for the report.
    for (const SiteTurnstile &t : site.turnstiles)
        if (t.templateFile.isEmpty() && t.templateSet) {
            report.templateFile = QFileInfo(t.templatePath).fileName();
            report.templateSet = t.templateSet;
            break;
        }
    if (!report.templateSet && !site.templateFile.isEmpty()) {
        const QString path =
            QDir(QFileInfo(site.path).absolutePath()).absoluteFilePath(site.templateFile);
        if (const ParameterSetResult loaded = loadParameterSetFile(path); loaded.ok()) {
            report.templateFile = QFileInfo(path).fileName();
            report.templateSet = loaded.set;
        }
    }

    for (std::size_t i = 0; i < site.turnstiles.size(); ++i) {
        const SiteTurnstile &given = site.turnstiles[i];
        VisitTurnstile t;
        t.name = given.name;
        t.port = given.port;
        t.gate = given.gate;
        t.note = given.note;
        if (!given.templateFile.isEmpty())
            t.templateFile = QFileInfo(given.templatePath).fileName();
        t.templateSet = given.templateSet;
        const auto found =
            std::find_if(results.begin(), results.end(),
                         [&](const SiteTurnstileResult &r) { return r.turnstile == int(i); });
        if (found == results.end()) {
            t.outcome = VisitOutcome::NotRead;
            report.turnstiles.push_back(std::move(t));
            continue;
        }
        const SiteTurnstileResult &r = *found;
        t.outcome = VisitOutcomeOf(Classify(r));
        if (detail)
            t.detail = detail(r);
        if (r.values.count() > 0)
            t.before = r.values;
        if (apply && r.readComplete) {
            // What it holds now, also after a write that failed: the window's
            // report and this one say the same.
            t.after = ValuesAfter(r);
            t.written = r.written;
        }
        // Sent is not saved: only an answer after "M" (or "L" and a read) proves it.
        t.saved = r.saved &&
                  (r.saveProof == SaveProof::Saved || r.saveProof == SaveProof::EepromVerified);
        t.saveProof = r.saved ? r.saveProof : SaveProof::None;
        report.turnstiles.push_back(std::move(t));
    }
    return report;
}
