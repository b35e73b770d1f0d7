#include "SiteCli.h"

#include "CliText.h"
#include "Console.h"
#include "JobReport.h"
#include "OrderedJson.h"
#include "RowTexts.h"
#include "SetFile.h"
#include "StopSignal.h"

#include "controller/ParameterRows.h"
#include "controller/ProgramIdentity.h"
#include "controller/SiteFile.h"
#include "controller/SiteRun.h"
#include "controller/Verdict.h"
#include "platform/BaudRates.h"
#include "platform/ErrnoName.h"
#include "platform/NetPort.h"
#include "report/SiteReport.h"
#include "report/VisitReport.h"
#include "texts/CliTexts.h"
#include "texts/FileTexts.h"
#include "texts/Language.h"
#include "texts/PortTexts.h"
#include "texts/Printable.h"
#include "texts/SiteTexts.h"
#include "texts/Texts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLocale>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{

// The tool's own words on a site (translation context "SiteCli"). The
// controller's failures keep the window's texts, as the tool's other commands do.
struct SiteCli {
    Q_DECLARE_TR_FUNCTIONS(SiteCli)
};

void error(const QString &message)
{
    std::fprintf(stderr, "%s\n", PrintableLines(message).toUtf8().constData());
}

// A rate none of the standard ones is most likely a slip (960 for 9600); the
// run goes on at it, as the file says, and the technician is told first.
void warnOfUnusualRates(const QString &siteFile, const Site &site, const std::vector<int> &chosen)
{
    for (int index : chosen) {
        const SiteTurnstile &t = site.turnstiles[std::size_t(index)];
        if (!IsStandardBaudRate(t.baud))
            error(UnusualBaudWarning(siteFile, t));
    }
}

// "Lane 2 exit (COM3)": how the technician finds a turnstile in the output.
QString label(const SiteTurnstileResult &r)
{
    return QStringLiteral("%1 (%2)").arg(r.name, r.port);
}

SiteCommand siteCommandOf(CliCommand command)
{
    switch (command) {
    case CliCommand::Check:
        return SiteCommand::Check;
    case CliCommand::Apply:
        return SiteCommand::Apply;
    case CliCommand::Write:
        return SiteCommand::Write;
    case CliCommand::Verify:
        return SiteCommand::Verify;
    case CliCommand::SaveEeprom:
        return SiteCommand::SaveEeprom;
    case CliCommand::LoadEeprom:
        return SiteCommand::LoadEeprom;
    case CliCommand::Angle:
        return SiteCommand::Angle;
    default:
        // read, and report: what is there now, compared where there is a template.
        return SiteCommand::Read;
    }
}

// Why a turnstile stopped, as the technician has always read it: the port's
// reason, or the controller's failure in the window's words. Empty when it ran
// to the end.
// `document`: for the visit report, whose designed messages and captions are
// in the report's language (DocumentText); else the tool's designed texts.
QString failureText(const SiteTurnstileResult &r, bool document = false)
{
    if (r.openFailure)
        return CliText::OpenFailure(r.port, *r.openFailure);
    if (r.interrupted)
        return CliText::Interrupted();
    // Every exchange went through; what "L" brought back was not what was saved.
    if (r.stoppedIn == SitePhase::Save && r.saveProof == SaveProof::EepromRefused)
        return SiteCli::tr("the EEPROM did not take the values; they were written to the RAM "
                           "again");
    if (r.failure.ok())
        return {};
    const QString caption = r.stoppedAt >= 0 ? FullCaption(r.stoppedAt) : QString();
    const QString noAnswer = document ? DocumentText::NoAnswer() : Msg::NoAnswer;
    switch (r.stoppedIn) {
    case SitePhase::Read:
    case SitePhase::Verify:
        return document
                   ? DocumentText::ReadFailure(r.failure, r.stoppedAt)
                   : WithLineNote(r.failure, ReadFailureText(r.failure, caption), r.lineSharers);
    case SitePhase::Write:
        return document
                   ? DocumentText::WriteFailure(r.failure, r.stoppedAt)
                   : WithLineNote(r.failure, WriteFailureText(r.failure, caption), r.lineSharers);
    case SitePhase::Angle:
        return noAnswer;
    case SitePhase::Save:
        if (r.saveProof == SaveProof::Saved)
            return SiteCli::tr("saved, but the EEPROM check after \"L\" did not go through");
        if (r.saved)
            return SiteCli::tr("no answer after \"M\": the save is not confirmed");
        [[fallthrough]];
    case SitePhase::Load:
        //: %1: the command letter, "M" or "L"
        return SiteCli::tr("the line failed before \"%1\" went out")
            .arg(r.stoppedIn == SitePhase::Save ? u'M' : u'L');
    default:
        return noAnswer;
    }
}

bool saveConfirmed(const SiteTurnstileResult &r)
{
    return r.saved && (r.saveProof == SaveProof::Saved || r.saveProof == SaveProof::EepromVerified);
}

// The strongest proof of the save there was, for JSON.
QString saveProofKey(const SiteTurnstileResult &r)
{
    if (!r.saved)
        return QStringLiteral("not-sent");
    switch (r.saveProof) {
    case SaveProof::EepromVerified:
        return QStringLiteral("eeprom-verified");
    case SaveProof::Saved:
        return QStringLiteral("saved");
    case SaveProof::EepromRefused:
        return QStringLiteral("eeprom-refused");
    case SaveProof::NotConfirmed:
    case SaveProof::None:
        break;
    }
    return QStringLiteral("not-confirmed");
}

// What the history of this computer says of its RAM, when there is something to say.
void tellHistoryState(const SiteTurnstileResult &r, QStringList &lines)
{
    if (const auto &u = r.before.unfinished)
        //: %1: when the apply began (local time); %2: its rows, e.g. "04, 09"
        lines << SiteCli::tr("an apply from %1 did not finish; rows %2 may have been written, "
                             "none saved")
                     .arg(QLocale().toString(u->time.toLocalTime(), QLocale::ShortFormat),
                          RowList(u->rows));
    if (r.after.unsaved && !r.after.unfinished)
        lines << SiteCli::tr("values written from this computer are not saved to EEPROM");
}

void historyStateJson(const SiteTurnstileResult &r, OrderedJson &doc)
{
    doc.Set(QStringLiteral("unsaved"), r.after.unsaved);
    if (const auto &u = r.before.unfinished) {
        OrderedJson unfinished;
        QJsonArray rows;
        for (int row : u->rows)
            rows.append(row);
        unfinished.Set(QStringLiteral("time"), u->time.toUTC().toString(Qt::ISODateWithMs))
            .Set(QStringLiteral("rows"), rows);
        doc.Set(QStringLiteral("unfinished"), unfinished);
    } else {
        doc.Set(QStringLiteral("unfinished"), QJsonValue(QJsonValue::Null));
    }
}

bool toldHistoryState(CliCommand command)
{
    return command == CliCommand::Check || command == CliCommand::Apply;
}

std::vector<int> rowsOf(const ParameterSet &set)
{
    std::vector<int> rows;
    for (int row = 0; row < kRowCount; ++row)
        if (set.values[row])
            rows.push_back(row);
    return rows;
}

// Where a file the run writes will go; a reason when it cannot, before anything
// is read.
QString unplaceable(const QString &file)
{
    return CliText::CannotWriteFile(file, CheckReplaceable(file));
}

// What one turnstile's part of the run says, in text and as its document.
struct Told {
    QStringList lines; // its block of standard output
    QString error;     // the document's "error": the first fault
    QString file;      // read -o FOLDER: the file written
    int status = Exit::Done;
};

class SiteCommandRun
{
  public:
    SiteCommandRun(const CliOptions &options, const Site &site, const ParameterSet &expected,
                   Console &console)
        : options_(options), site_(site), expected_(expected), console_(console)
    {
    }

    // Messages at once, as each turnstile finishes.
    void Finished(const SiteTurnstileResult &r);
    // What went wrong with a turnstile: told at once on standard error, and
    // again in its block, so that a redirected report keeps reason and turnstile
    // together.
    QStringList Problems(const SiteTurnstileResult &r) const;
    // A reading of angle --watch, as it comes.
    void Angle(const SiteTurnstileResult &r, qint64 ms, std::optional<std::uint8_t> angle);
    // The turnstile's block and document, after the run.
    Told Tell(const SiteTurnstileResult &r) const;
    OrderedJson Document(const SiteTurnstileResult &r, const Told &told) const;
    std::vector<OrderedJson> outOfRangeJson(const SiteTurnstileResult &r) const;

    void Error(const SiteTurnstileResult &r, const QString &message)
    {
        console_.Error(label(r), message);
    }

  private:
    const CliOptions &options_;
    const Site &site_;
    const ParameterSet &expected_; // write, verify: the values given
    Console &console_;
};

void SiteCommandRun::Finished(const SiteTurnstileResult &r)
{
    for (const QString &problem : Problems(r))
        Error(r, problem);
}

QStringList SiteCommandRun::Problems(const SiteTurnstileResult &r) const
{
    QStringList problems;
    if (const QString why = failureText(r); !why.isEmpty())
        problems << why;
    const bool writes = options_.command == CliCommand::Write ||
                        (options_.command == CliCommand::Apply && !options_.dryRun);
    if (writes && r.stoppedIn == SitePhase::Write) {
        const std::vector<int> rows = rowsOf(r.written);
        if (!rows.empty() || r.unknown.empty())
            problems << (rows.empty() ? CliText::NothingWritten()
                                      : CliText::RowsWritten(RowList(rows)));
        if (!r.unknown.empty())
            problems << CliText::RowsNotKnown(RowList(r.unknown));
    }
    if (writes && !r.differing.empty()) {
        for (int row : r.differing)
            problems << CliText::ReadBackOtherwise(
                RowNumberText(row), *r.written.values[row],
                r.readBack.values[row] ? int(*r.readBack.values[row]) : -1);
        problems << CliText::ReadBackWrong(RowList(r.differing));
    }
    if (options_.command == CliCommand::Verify && !r.differing.empty())
        problems << CliText::RowsDiffer(RowList(r.differing));
    return problems;
}

void SiteCommandRun::Angle(const SiteTurnstileResult &r, qint64 ms,
                           std::optional<std::uint8_t> angle)
{
    if (options_.json) {
        OrderedJson doc;
        doc.Set(QStringLiteral("turnstile"), r.name);
        doc.Set(QStringLiteral("port"), r.port);
        doc.Set(QStringLiteral("device"),
                r.device.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(r.device));
        doc.Set(QStringLiteral("ok"), angle.has_value());
        doc.Set(QStringLiteral("time_ms"), ms);
        if (angle)
            doc.Set(QStringLiteral("angle"), int(*angle));
        else
            doc.Set(QStringLiteral("error"), Msg::NoAnswer);
        console_.Out(doc.Text() + '\n');
    } else if (angle) {
        console_.Out((label(r) + QStringLiteral(": %1 ms  ").arg(ms) + Msg::CurrentAngle +
                      QString::number(*angle) + u'\n')
                         .toUtf8());
    }
    if (!angle)
        Error(r, Msg::NoAnswer);
}

Told SiteCommandRun::Tell(const SiteTurnstileResult &r) const
{
    Told told;
    told.status = r.status;
    {
        // The document's words never change with the language.
        const UntranslatedScope english;
        told.error = failureText(r);
    }
    const auto rowsRead = [&] {
        for (int row = 0; row < kRowCount; ++row)
            if (r.values.values[row])
                told.lines << RowLine(row, *r.values.values[row]);
    };
    const auto compared = [&] {
        if (!r.readComplete)
            return;
        const SiteTurnstile &t = site_.turnstiles[std::size_t(r.turnstile)];
        for (const TemplateDifference &d : r.differences)
            //: a row that differs from the template: the row's line, then the template's value
            told.lines << SiteCli::tr("%1  (template %2)")
                              .arg(RowLine(d.row, d.value ? int(*d.value) : 0))
                              .arg(d.templateValue);
        if (r.differences.empty())
            told.lines << SiteCli::tr("matches the template");
        else
            //: %1: the rows, e.g. "04, 09"
            told.lines << SiteCli::tr("%n row(s) differ from the template: %1", nullptr,
                                      int(r.differences.size()))
                              .arg(RowList([&] {
                                  std::vector<int> rows;
                                  for (const TemplateDifference &d : r.differences)
                                      rows.push_back(d.row);
                                  return rows;
                              }()));
        // An apply would refuse these without --force: said before it is tried.
        if (t.templateSet) {
            if (const QStringList outside = RowsOutsideTheirRanges(*t.templateSet, t.rows());
                !outside.isEmpty())
                told.lines << SiteCli::tr("the template's values outside their rows' ranges "
                                          "(apply writes them only with --force):")
                           << outside;
        }
    };

    switch (options_.command) {
    case CliCommand::Read:
        rowsRead();
        break;
    case CliCommand::Check:
        compared();
        break;
    case CliCommand::Report:
        if (r.readComplete && !site_.turnstiles[std::size_t(r.turnstile)].templateSet)
            told.lines << SiteCli::tr("read; there is no template to compare with");
        else
            compared();
        break;
    case CliCommand::Apply: {
        if (!r.readComplete)
            break;
        for (const TemplateDifference &d : r.differences)
            //: a row to be written: number, value read, value written, caption
            told.lines << SiteCli::tr("%1  %2 → %3  %4")
                              .arg(RowNumberText(d.row))
                              .arg(d.value ? int(*d.value) : 0)
                              .arg(d.templateValue)
                              .arg(CaptionText(d.row));
        std::vector<int> rows;
        for (const TemplateDifference &d : r.differences)
            rows.push_back(d.row);
        if (rows.empty())
            told.lines << SiteCli::tr("nothing to write: matches the template");
        else if (options_.dryRun)
            //: %1: the rows, e.g. "04, 09"
            told.lines << SiteCli::tr("would write %n row(s): %1", nullptr, int(rows.size()))
                              .arg(RowList(rows));
        else
            switch (Classify(r).outcome) {
            case Outcome::AppliedSaved:
                told.lines << (r.saveProof == SaveProof::EepromVerified
                                   ? SiteCli::tr("written, read back as written, and saved to "
                                                 "EEPROM, EEPROM verified")
                                   : SiteCli::tr("written, read back as written, and saved to "
                                                 "EEPROM"));
                break;
            case Outcome::SaveFailed:
                if (r.saveProof == SaveProof::EepromRefused) {
                    told.lines << SiteCli::tr("written and read back as written; the EEPROM did "
                                              "not take it: not saved, the RAM written again");
                    break;
                }
                if (r.saveProof == SaveProof::Saved) {
                    told.lines << SiteCli::tr("written, read back as written, and saved; the "
                                              "EEPROM check did not go through");
                    break;
                }
                told.lines << (r.saved
                                   ? SiteCli::tr("written and read back as written; the save "
                                                 "is not confirmed")
                                   : SiteCli::tr("written and read back as written; not saved"));
                break;
            case Outcome::Applied:
                told.lines << SiteCli::tr("written and read back as written");
                break;
            default:
                break;
            }
        break;
    }
    case CliCommand::Write:
        for (int row : rowsOf(r.written))
            told.lines << RowLine(row, *r.written.values[row]);
        if (!r.unknown.empty())
            //: %1: rows whose write got no whole answer and could not be read back
            told.lines << SiteCli::tr("not known whether written: %1").arg(RowList(r.unknown));
        if (r.stoppedIn == SitePhase::Done || r.stoppedIn == SitePhase::Save) {
            told.lines << Msg::ParametersWritten;
            if (saveConfirmed(r))
                told.lines << Msg::SavedToEeprom;
        }
        break;
    case CliCommand::Verify:
        for (int row = 0; row < kRowCount; ++row) {
            if (!r.values.values[row])
                continue;
            QString line = RowLine(row, *r.values.values[row]);
            if (expected_.values[row] && *expected_.values[row] != *r.values.values[row])
                line += QStringLiteral("  ≠ %1").arg(*expected_.values[row]);
            told.lines << line;
        }
        break;
    case CliCommand::SaveEeprom:
        if (saveConfirmed(r))
            told.lines << Msg::SavedToEeprom;
        break;
    case CliCommand::LoadEeprom:
        if (r.loaded)
            told.lines << Msg::LoadedFromEeprom;
        break;
    case CliCommand::Angle:
        if (r.angle)
            told.lines << Msg::CurrentAngle + QString::number(*r.angle);
        break;
    default:
        break;
    }
    if (toldHistoryState(options_.command) && r.opened)
        tellHistoryState(r, told.lines);
    told.lines << Problems(r);
    return told;
}

// The template's values an apply refuses without --force: known from the
// template alone, so told whether or not the turnstile could be read.
std::vector<OrderedJson> SiteCommandRun::outOfRangeJson(const SiteTurnstileResult &r) const
{
    std::vector<OrderedJson> outside;
    const SiteTurnstile &t = site_.turnstiles[std::size_t(r.turnstile)];
    if (!t.templateSet)
        return outside;
    for (int n : RowNumbersOutsideTheirRanges(*t.templateSet, t.rows())) {
        const RowRange range = *rowRange(n);
        OrderedJson item;
        item.Set(QStringLiteral("row"), n)
            .Set(QStringLiteral("index"), kParameterRows[n].deviceIndex)
            .Set(QStringLiteral("value"), int(*t.templateSet->values[n]))
            .Set(QStringLiteral("min"), range.low)
            .Set(QStringLiteral("max"), range.high);
        outside.push_back(item);
    }
    return outside;
}

OrderedJson SiteCommandRun::Document(const SiteTurnstileResult &r, const Told &told) const
{
    OrderedJson doc;
    doc.Set(QStringLiteral("turnstile"), r.name);
    doc.Set(QStringLiteral("port"), r.port);
    doc.Set(QStringLiteral("device"),
            r.device.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(r.device));
    doc.Set(QStringLiteral("ok"), told.status == Exit::Done);

    const auto row = [](int row, int value) {
        OrderedJson item;
        item.Set(QStringLiteral("row"), row)
            .Set(QStringLiteral("index"), kParameterRows[row].deviceIndex)
            .Set(QStringLiteral("value"), value);
        return item;
    };
    std::vector<OrderedJson> rows;
    switch (options_.command) {
    case CliCommand::Read:
    case CliCommand::Check:
    case CliCommand::Apply:
    case CliCommand::Report:
        for (int n = 0; n < kRowCount; ++n)
            if (r.values.values[n])
                rows.push_back(row(n, *r.values.values[n]));
        doc.Set(QStringLiteral("rows"), rows);
        break;
    case CliCommand::Write:
        for (int n : rowsOf(r.written))
            rows.push_back(row(n, *r.written.values[n]));
        doc.Set(QStringLiteral("rows"), rows);
        break;
    case CliCommand::Verify:
        for (int n = 0; n < kRowCount; ++n) {
            if (!r.values.values[n] || !expected_.values[n])
                continue;
            const int expected = *expected_.values[n];
            OrderedJson item = row(n, *r.values.values[n]);
            item.Set(QStringLiteral("expected"), expected)
                .Set(QStringLiteral("differs"), expected != *r.values.values[n]);
            rows.push_back(item);
        }
        doc.Set(QStringLiteral("rows"), rows);
        break;
    default:
        break;
    }
    if (!told.error.isEmpty())
        doc.Set(QStringLiteral("error"), told.error);
    if (!r.openFailure && !r.interrupted && !r.failure.ok())
        doc.Set(QStringLiteral("failure"), FailureKind(r.failure.outcome));
    if (!r.lineSharers.empty())
        doc.Set(QStringLiteral("line_shared_with"), SharersDocument(r.lineSharers));
    if (r.openFailure) {
        const SitePortFailure &f = *r.openFailure;
        const int error = f.network                     ? f.reason.systemError
                          : f.probe.failure.systemError ? f.probe.failure.systemError
                                                        : f.error;
        if (error != 0)
            doc.Set(QStringLiteral("errno"), ErrnoNameOrNumber(error));
    }

    switch (options_.command) {
    case CliCommand::Check:
    case CliCommand::Apply:
    case CliCommand::Report: {
        std::vector<OrderedJson> differences;
        for (const TemplateDifference &d : r.differences) {
            OrderedJson item;
            item.Set(QStringLiteral("row"), d.row)
                .Set(QStringLiteral("index"), d.index)
                .Set(QStringLiteral("value"), d.value ? int(*d.value) : 0)
                .Set(QStringLiteral("template"), int(d.templateValue));
            differences.push_back(item);
        }
        doc.Set(QStringLiteral("differences"), differences);
        doc.Set(QStringLiteral("out_of_range"), outOfRangeJson(r));
        if (options_.command != CliCommand::Apply)
            break;
        QJsonArray written;
        for (int n : rowsOf(r.written))
            written.append(n);
        doc.Set(QStringLiteral("written"), written);
        QJsonArray unknown;
        for (int n : r.unknown)
            unknown.append(n);
        doc.Set(QStringLiteral("unknown"), unknown);
        doc.Set(QStringLiteral("verified"), r.verified);
        doc.Set(QStringLiteral("saved"), saveConfirmed(r));
        if (options_.save)
            doc.Set(QStringLiteral("save"), saveProofKey(r));
        break;
    }
    case CliCommand::Read:
        if (!told.file.isEmpty())
            doc.Set(QStringLiteral("file"), told.file);
        break;
    case CliCommand::Write:
        if (options_.verifyAfter)
            doc.Set(QStringLiteral("verified"), r.verified);
        if (!r.unknown.empty()) {
            QJsonArray unknown;
            for (int n : r.unknown)
                unknown.append(n);
            doc.Set(QStringLiteral("unknown"), unknown);
        }
        if (options_.save) {
            doc.Set(QStringLiteral("saved"), saveConfirmed(r));
            doc.Set(QStringLiteral("save"), saveProofKey(r));
        }
        break;
    case CliCommand::Verify: {
        QJsonArray differing;
        for (int n : r.differing)
            differing.append(n);
        doc.Set(QStringLiteral("differences"), differing);
        break;
    }
    case CliCommand::Angle:
        if (r.angle)
            doc.Set(QStringLiteral("angle"), int(*r.angle));
        break;
    default:
        break;
    }
    if (toldHistoryState(options_.command))
        historyStateJson(r, doc);
    doc.Set(QStringLiteral("status"), told.status);
    return doc;
}

// The turnstiles as this program reads the site file, for a program that must
// read it the same way (the Ansible collection) instead of parsing it anew.
int listTurnstiles(const CliOptions &options, const Site &site, const std::vector<int> &chosen)
{
    QByteArray out;
    for (int index : chosen) {
        const SiteTurnstile &t = site.turnstiles[std::size_t(index)];
        if (options.json) {
            OrderedJson doc;
            doc.Set(QStringLiteral("turnstile"), t.name)
                .Set(QStringLiteral("port"), t.port)
                .Set(QStringLiteral("baud"), t.baud)
                .Set(QStringLiteral("gate"), t.gate)
                .Set(QStringLiteral("template"), t.templatePath.isEmpty()
                                                     ? QJsonValue(QJsonValue::Null)
                                                     : QJsonValue(t.templatePath))
                .Set(QStringLiteral("note"), t.note);
            out += doc.Text() + '\n';
            continue;
        }
        //: a turnstile of the listing: name, port, rate; then " gate" for one with a gate
        QString line = SiteCli::tr("%1: %2, %3 baud").arg(t.name, t.port).arg(t.baud);
        if (t.gate)
            line += SiteCli::tr(", gate");
        line += t.templatePath.isEmpty()
                    ? SiteCli::tr(", no template")
                    //: %1: the template file, as an absolute path
                    : SiteCli::tr(", template %1").arg(QDir::toNativeSeparators(t.templatePath));
        if (!t.note.isEmpty())
            line += QStringLiteral(" · ") + t.note;
        out += line.toUtf8() + '\n';
    }
    Console(true).Out(out);
    return Exit::Done;
}

} // namespace

bool SiteCommandWritesPdf(const CliOptions &options)
{
    const QString reportFile = options.command == CliCommand::Report  ? options.outFile
                               : options.command == CliCommand::Apply ? options.reportFile
                                                                      : QString();
    // A single turnstile's report (one --port) is set the same way.
    return !reportFile.isEmpty() && visitReportFormatOf(reportFile) == VisitReportFormat::Pdf;
}

std::optional<int> ChooseSiteTurnstile(CliOptions &options)
{
    const SiteFileResult loaded = loadSiteFile(options.site);
    if (!loaded.ok()) {
        error(SiteFileErrorText(loaded.error));
        return Exit::Usage;
    }
    const Site &site = *loaded.site;
    const SiteSelection selection = SelectTurnstiles(site, options.only);
    if (selection.problem || selection.turnstiles.size() != 1) {
        QStringList known;
        for (const SiteTurnstile &t : site.turnstiles)
            known << QStringLiteral("  ") + t.name;
        error(SiteCli::tr("no turnstile named %1 in %2; its turnstiles are:")
                  .arg(QStringLiteral("\"") + options.only.join(QStringLiteral("\", \"")) + u'"',
                       options.site) +
              u'\n' + known.join(u'\n'));
        return Exit::Usage;
    }
    const SiteTurnstile &t = site.turnstiles[std::size_t(selection.turnstiles.front())];
    warnOfUnusualRates(options.site, site, selection.turnstiles);
    options.ports = QStringList{t.port};
    options.baud = t.baud;
    options.gate = t.gate;
    options.siteName = site.name;
    options.turnstileName = t.name;
    return std::nullopt;
}

int RunSiteCommand(const CliOptions &options, TraceSink *trace)
{
    // Everything is checked before the first byte goes out: the site, the names,
    // the values, the templates and every file the run will write.
    const SiteFileResult loaded = loadSiteFile(options.site);
    if (!loaded.ok()) {
        error(SiteFileErrorText(loaded.error));
        return Exit::Usage;
    }
    const Site &site = *loaded.site;
    // A header and a name pass every other check, and a run of nothing would end
    // as a run where everything matched.
    if (site.turnstiles.empty()) {
        //: %1: the site file
        error(SiteCli::tr("%1: the site has no turnstiles").arg(options.site));
        return Exit::Usage;
    }

    const SiteSelection selection = SelectTurnstiles(site, options.only);
    if (selection.problem) {
        QStringList known;
        for (const SiteTurnstile &t : site.turnstiles)
            known << QStringLiteral("  ") + t.name;
        //: %1: the names asked for; %2: the site file; then its turnstiles' names, a line each
        error(SiteCli::tr("no turnstile named %1 in %2; its turnstiles are:")
                  .arg(QStringLiteral("\"") +
                           selection.problem->names.join(QStringLiteral("\", \"")) + u'"',
                       options.site) +
              u'\n' + known.join(u'\n'));
        return Exit::Usage;
    }

    if (options.command == CliCommand::Turnstiles)
        return listTurnstiles(options, site, selection.turnstiles);
    warnOfUnusualRates(options.site, site, selection.turnstiles);

    SiteJob job;
    job.command = siteCommandOf(options.command);
    job.save = options.save;
    job.verifyEeprom = options.verifyEeprom;
    job.dryRun = options.dryRun;
    job.verifyAfter = options.verifyAfter;
    job.watchMs = options.command == CliCommand::Angle && options.watch ? options.intervalMs : 0;
    if (options.command == CliCommand::Write || options.command == CliCommand::Verify) {
        const RowSetResult set = LoadRowSet(options.arguments);
        if (!set.set) {
            error(set.error);
            return Exit::Usage;
        }
        job.values = *set.set;
    }
    if (!options.force) {
        // As for a write from a file: a template's values outside their rows'
        // ranges reach no controller unasked. Told once per template file; a dry
        // run ends as the apply would, and with --force says what it would write.
        QStringList refusals;
        QStringList seen;
        for (int index : selection.turnstiles) {
            const SiteTurnstile &t = site.turnstiles[std::size_t(index)];
            QString file;
            QStringList outside;
            if (options.command == CliCommand::Write && IsSetFileArgument(options.arguments)) {
                file = options.arguments.first();
                outside = RowsOutsideTheirRanges(job.values);
            } else if (options.command == CliCommand::Apply && t.templateSet) {
                file = t.templatePath;
                outside = RowsOutsideTheirRanges(*t.templateSet, t.rows());
            }
            if (outside.isEmpty() || seen.contains(file))
                continue;
            seen << file;
            refusals << OutOfRangeRefusal(file, outside);
        }
        if (!refusals.isEmpty()) {
            error(refusals.join(u'\n'));
            return Exit::Usage;
        }
    }
    if (const auto problem = CheckSiteJob(site, selection.turnstiles, job)) {
        const QString names = problem->names.join(QStringLiteral(", "));
        switch (problem->kind) {
        case SiteJobProblem::Kind::NoTemplate:
            //: %1: the site file; %2: turnstile names
            error(SiteCli::tr("%1: no template to compare with for: %2; give the site or "
                              "these turnstiles a \"template\"")
                      .arg(options.site, names));
            break;
        case SiteJobProblem::Kind::GateRows:
            //: %1: turnstile names
            error(SiteCli::tr("rows 16-18 are the gate's; these turnstiles have no gate: %1")
                      .arg(names));
            break;
        case SiteJobProblem::Kind::NoValues:
            error(CliText::NoRows());
            break;
        case SiteJobProblem::Kind::UnknownName:
            break;
        }
        return Exit::Usage;
    }

    // Files the run will write: their folders must be there before anything is read.
    QString folder;
    if (options.command == CliCommand::Read && !options.outFile.isEmpty()) {
        folder = options.outFile;
        const QFileInfo info(folder);
        if (info.exists() && !info.isDir()) {
            //: %1: the path given with -o
            error(SiteCli::tr("%1: not a folder; with --site, read -o names a folder for one "
                              "file per turnstile")
                      .arg(folder));
            return Exit::Usage;
        }
        if (!info.exists() && !QDir().mkdir(folder)) {
            //: %1: the path given with -o
            error(SiteCli::tr("%1: the folder cannot be made").arg(folder));
            return Exit::Usage;
        }
        // The names the turnstiles' files get when every one is read; a device or
        // a link planted under one of them is found now.
        QStringList names;
        for (int index : selection.turnstiles) {
            names << SiteFileNameFor(site.turnstiles[std::size_t(index)].name,
                                     QLatin1String(kParameterSetSuffix), names);
            if (const QString why = unplaceable(QDir(folder).filePath(names.back()));
                !why.isEmpty()) {
                error(why);
                return Exit::Usage;
            }
        }
    }
    QString reportFile;
    if (options.command == CliCommand::Report)
        reportFile = options.outFile;
    else if (options.command == CliCommand::Apply)
        reportFile = options.reportFile;
    std::optional<VisitReportFormat> reportFormat;
    if (!reportFile.isEmpty()) {
        reportFormat = visitReportFormatOf(reportFile);
        if (!reportFormat) {
            //: %1: the report file given
            error(SiteCli::tr("%1: a report is a .pdf, .html or .csv file").arg(reportFile));
            return Exit::Usage;
        }
        if (const QString why = unplaceable(reportFile); !why.isEmpty()) {
            error(why);
            return Exit::Usage;
        }
    }
    const ParameterSet expected = job.values;

    InstallStopHandlers();
    // Every line of output names its turnstile, however many run.
    Console console(true);
    SiteCommandRun run(options, site, expected, console);
    SiteRunCallbacks callbacks;
    callbacks.finished = [&](const SiteTurnstileResult &r) { run.Finished(r); };
    // The readings of a watch go out as they come; each names its turnstile, so
    // the results are looked up by the index the callback gives.
    std::vector<SiteTurnstileResult> heads(site.turnstiles.size());
    for (std::size_t i = 0; i < site.turnstiles.size(); ++i) {
        heads[i].turnstile = int(i);
        heads[i].name = site.turnstiles[i].name;
        heads[i].port = site.turnstiles[i].port;
        heads[i].device = PortTargetOf(site.turnstiles[i].port);
    }
    if (job.watchMs > 0)
        callbacks.angle = [&](int turnstile, qint64 ms, std::optional<std::uint8_t> angle) {
            run.Angle(heads[std::size_t(turnstile)], ms, angle);
        };

    SiteRunOptions runOptions;
    runOptions.trace = trace;
    runOptions.program = ProgramIdentity(ProgramKind::ShellTool);
    runOptions.stopEvent = &StopEvent();
    runOptions.historyStates = toldHistoryState(options.command);
    const QDateTime started = QDateTime::currentDateTime();
    SiteRun siteRun(site, selection.turnstiles, job, callbacks, runOptions);
    const std::vector<SiteTurnstileResult> &results = siteRun.Run();

    int status = Exit::Done;
    QStringList taken;
    QByteArray text;
    for (const SiteTurnstileResult &r : results) {
        Told told = run.Tell(r);
        if (!folder.isEmpty() && r.readComplete) {
            const QString name = SiteFileNameFor(r.name, QLatin1String(kParameterSetSuffix), taken);
            taken << name;
            const QString path = QDir(folder).filePath(name);
            if (const auto failed = saveParameterSetFile(path, r.values)) {
                run.Error(r, ParameterSetErrorText(*failed));
                told.lines << ParameterSetErrorText(*failed);
                // The controller was read by then: 2 would say nothing was sent.
                told.status = WorseStatus(told.status, Exit::Controller);
                if (told.error.isEmpty()) {
                    const UntranslatedScope english;
                    told.error = ParameterSetErrorText(*failed);
                }
            } else {
                told.file = path;
                //: %1: the parameter set file written
                told.lines << SiteCli::tr("saved as %1").arg(path);
            }
        }
        // The history is the proof of what was done: when it did not take this
        // turnstile's entries, that is said, and the run does not end well.
        for (const HistoryFailure &failure : r.historyFailures) {
            run.Error(r, HistoryFailureText(failure));
            told.lines << HistoryFailureText(failure);
            told.status = WorseStatus(told.status, Exit::Controller);
            if (told.error.isEmpty()) {
                const UntranslatedScope english;
                told.error = HistoryFailureText(failure);
            }
        }
        status = WorseStatus(status, told.status);
        if (job.watchMs > 0)
            continue;
        if (options.json) {
            console.Out(run.Document(r, told).Text() + '\n');
        } else {
            if (!text.isEmpty())
                text += '\n';
            text += (label(r) + u':' + u'\n').toUtf8();
            for (const QString &line : told.lines)
                text += line.toUtf8() + '\n';
        }
    }
    if (!text.isEmpty())
        console.Out(text);

    if (reportFormat) {
        const bool apply = options.command == CliCommand::Apply && !options.dryRun;
        VisitReportData data =
            SiteVisitReport(site, results, apply, started, ProgramIdentity(ProgramKind::Window),
                            [](const SiteTurnstileResult &r) { return failureText(r, true); });
        AddCommissioning(data, History().list(), VisitDayStart(data.time));
        if (const QString why = writeVisitReport(reportFile, *reportFormat, data); !why.isEmpty()) {
            //: %1: the report file; %2: why it was not written
            error(SiteCli::tr("%1: the report was not written: %2").arg(reportFile, why));
            // 2 says that nothing was sent; once a controller was spoken to, a
            // report that could not be written is a failure of the run.
            const bool touched = std::any_of(results.begin(), results.end(),
                                             [](const SiteTurnstileResult &r) { return r.opened; });
            status = WorseStatus(status, touched ? Exit::Controller : Exit::Usage);
        }
    }
    return status;
}
