/*
 * Turns the facts of one site visit into a report and writes it as HTML, PDF or CSV. HTML and PDF
 * share the same pieces, a front and a list of parts: HTML joins them into one page, while the PDF
 * module gets each as a page of its own to lay out. The CSV is built straight from the data, one
 * line per parameter row. AddCommissioning has to run before the report is made, or its teach-ins
 * and pass tests are missing from it. writeVisitReport ties this together and answers with an
 * empty text on success, else with the reason.
 */
#include "report/VisitReport.h"

#include "controller/Commissioning.h"
#include "controller/ParameterRows.h"
#include "platform/AtomicFile.h"
#include "platform/UserName.h"
#include "report/Csv.h"
#include "report/PdfModule.h"
#include "texts/CommissionTexts.h"
#include "texts/FileTexts.h"
#include "texts/Language.h"
#include "texts/Texts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>

#include <map>
#include <memory>

namespace
{

// Marks, kept in one place so that the summary and the details agree.
constexpr char kGood[] = "#d8f0d8";    // as the template, or applied
constexpr char kWarn[] = "#fbeac0";    // differs, nothing done about it
constexpr char kBad[] = "#f5c6c6";     // failed, or a value off the template
constexpr char kNeutral[] = "#eeeeee"; // not read, nothing to compare
constexpr char kHead[] = "#dfe5ec";    // table heads
// Drawn in every face the report may be set in; "≠" stays readable in black
// and white, where the cell colours do not.
constexpr char kDiffers[] = "≠";

// Escapes the characters that mean something in HTML, so that a turnstile named "A<B" is shown as
// typed instead of opening a tag.
QString esc(const QString &s)
{
    return s.toHtmlEscaped();
}

// The report's dates and numbers in its own language: the user's locale where
// it speaks that language, else the language's own, so that an English report
// made on a Russian desktop dates its visit in English.
QLocale reportLocale()
{
    const QLocale::Language wanted =
        CurrentLanguage() == Language::Russian ? QLocale::Russian : QLocale::English;
    // A QLocale made without arguments is the program's default one, which is the system's unless
    // it was set otherwise.
    const QLocale system;
    return system.language() == wanted ? system : QLocale(wanted);
}

QString caption(int row)
{
    return DocumentText::RowCaption(row);
}

// Row 4 becomes "04" and row 12 stays "12", the form the result lines use.
QString twoDigits(int row)
{
    return QStringLiteral("%1").arg(row, 2, 10, QLatin1Char('0'));
}

// Rows 4 and 7 give "04, 07"; no rows give an empty text, so callers that would put it in brackets
// check for that first where it can happen.
QString rowList(const std::vector<int> &rows)
{
    QStringList parts;
    for (int row : rows)
        parts << twoDigits(row);
    return parts.join(QStringLiteral(", "));
}

// The value of a row, or nothing where the set has none. The row is not checked here: it has to be
// from 0 to kRowCount - 1, as the loops in this file keep it.
std::optional<int> valueAt(const ParameterSet &set, int row)
{
    if (!set.values[row])
        return std::nullopt;
    return *set.values[row];
}

// A missing set answers like a set without that row, so callers can compare and print without
// asking first whether there is a set.
std::optional<int> valueAt(const std::optional<ParameterSet> &set, int row)
{
    return set ? valueAt(*set, row) : std::nullopt;
}

// Rows where `values` holds something other than the template; a row not read
// counts as differing, a row the template lacks as not.
std::vector<int> differingRows(const VisitTurnstile &t, const std::optional<ParameterSet> &values)
{
    std::vector<int> rows;
    // Without a template or without values there is nothing to compare, and the answer is no rows,
    // not all of them.
    if (!t.templateSet || !values)
        return rows;
    for (int row : t.rows()) {
        const auto wanted = valueAt(t.templateSet, row);
        // Comparing the optionals covers an unread row too: `wanted` holds a value here, and an
        // empty optional never equals it. With 5 wanted, both a 7 and a missing value are listed.
        if (wanted && valueAt(values, row) != wanted)
            rows.push_back(row);
    }
    return rows;
}

// Goes over the whole table and not over t.rows(), so that a row that was written is listed
// whether or not the turnstile is marked as having a gate.
std::vector<int> writtenRows(const VisitTurnstile &t)
{
    std::vector<int> rows;
    for (int row = 0; row < kRowCount; ++row)
        if (t.written.values[row])
            rows.push_back(row);
    return rows;
}

// Written rows that read back otherwise (not at all, or another value).
std::vector<int> unverifiedRows(const VisitTurnstile &t)
{
    std::vector<int> rows;
    // Only written rows are looked at. When nothing was read after the write, `after` is empty and
    // each written row is listed.
    for (int row : writtenRows(t))
        if (valueAt(t.after, row) != valueAt(t.written, row))
            rows.push_back(row);
    return rows;
}

const char *outcomeColour(VisitOutcome outcome)
{
    switch (outcome) {
    case VisitOutcome::Matches:
    case VisitOutcome::Applied:
    case VisitOutcome::AppliedSaved:
        return kGood;
    case VisitOutcome::Differs:
        return kWarn;
    case VisitOutcome::PortNotOpen:
    case VisitOutcome::NoAnswer:
    case VisitOutcome::WriteFailed:
    case VisitOutcome::VerifyFailed:
    case VisitOutcome::SaveFailed:
        return kBad;
    // These fall through to the neutral colour below. There is no default label, so a compiler
    // that warns about unhandled enum values points here when an outcome is added.
    case VisitOutcome::NotRead:
    case VisitOutcome::NoTemplate:
        break;
    }
    return kNeutral;
}

// The document in the parts the PDF places on its pages: the front matter
// (title, facts, summary), then the template and one part per turnstile, each
// kept on one page.
struct ReportPieces {
    // Bodies only, already escaped but without the page around them; htmlPage adds that, once for
    // HTML and once per piece for the PDF.
    QString front;
    QStringList parts;
};

// A whole HTML page around a body, in the report's face.
QString htmlPage(const QString &title, const QString &body)
{
    // The title is escaped here, the body goes in as it is and must be finished HTML. Both go in
    // by one call of arg: with two calls, a "%2" inside the title would be taken for the body's
    // place.
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"/>"
                          "<title>%1</title></head>\n"
                          "<body style=\"font-family: 'Liberation Sans', 'DejaVu Sans', "
                          "Arial, sans-serif; font-size: 10pt;\">\n%2</body></html>\n")
        .arg(esc(title), body);
}

// The report's words, in one translation context.
struct VisitReport {
    // The name given here is the context the translations are looked up under. Under another name
    // they would not be found, and tr would give back the English source text.
    Q_DECLARE_TR_FUNCTIONS(VisitReport)
  public:
    static QString outcomeWords(VisitOutcome outcome);
    static QString result(const VisitTurnstile &t);
    static QString title(const VisitReportData &report);
    static ReportPieces pieces(const VisitReportData &report);
    static QString html(const VisitReportData &report);
    static QString pageFoot(int page, int pages);

  private:
    static QString facts(const VisitReportData &report);
    static QString summary(const VisitReportData &report);
    static QString templateTable(const VisitReportData &report);
    static QString turnstile(const VisitReportData &report, const VisitTurnstile &t);
    static QString commissioning(const VisitTurnstile &t);
};

// The general words of an outcome, used as they are in the summary's tally; result() refines them
// for a single turnstile.
QString VisitReport::outcomeWords(VisitOutcome outcome)
{
    switch (outcome) {
    case VisitOutcome::NotRead:
        return tr("Not read");
    case VisitOutcome::PortNotOpen:
        return tr("Port not opened");
    case VisitOutcome::NoAnswer:
        return tr("No answer");
    case VisitOutcome::Matches:
        return tr("Matches the template");
    case VisitOutcome::Differs:
        return tr("Differs from the template");
    case VisitOutcome::NoTemplate:
        return tr("Read; no template to compare with");
    case VisitOutcome::Applied:
        return tr("Template applied");
    case VisitOutcome::AppliedSaved:
        return tr("Template applied and saved");
    case VisitOutcome::WriteFailed:
        return tr("Write failed");
    case VisitOutcome::VerifyFailed:
        return tr("Written values did not read back");
    case VisitOutcome::SaveFailed:
        return tr("Template applied, not saved");
    }
    return {};
}

// The outcome in words with the rows it concerns; the detail goes beside it.
QString VisitReport::result(const VisitTurnstile &t)
{
    QString words = outcomeWords(t.outcome);
    // How far the save was proved makes the words more exact. A proof not named here keeps the
    // general words, so AppliedSaved with SaveProof::Saved stays "Template applied and saved".
    if (t.outcome == VisitOutcome::AppliedSaved && t.saveProof == SaveProof::EepromVerified)
        words = tr("Template applied and saved, EEPROM verified");
    else if (t.outcome == VisitOutcome::SaveFailed && t.saveProof == SaveProof::EepromRefused)
        words = tr("Template applied; the EEPROM did not take it, not saved");
    else if (t.outcome == VisitOutcome::SaveFailed && t.saveProof == SaveProof::NotConfirmed)
        words = tr("Template applied, save not confirmed");
    // Adds the rows where the outcome concerns some. A turnstile that differs in rows 4 and 7
    // reads "Differs from the template (rows 04, 07)".
    switch (t.outcome) {
    case VisitOutcome::Differs:
        //: %1: the outcome, %2: row numbers, e.g. "04, 07"
        return tr("%1 (rows %2)").arg(words, rowList(differingRows(t, t.before)));
    case VisitOutcome::Applied:
    case VisitOutcome::AppliedSaved:
    case VisitOutcome::SaveFailed:
        // With nothing written the words stand alone; otherwise the line would end in "(rows
        // written: )".
        if (writtenRows(t).empty())
            break;
        //: %1: the outcome, %2: row numbers, e.g. "04, 07"
        return tr("%1 (rows written: %2)").arg(words, rowList(writtenRows(t)));
    // Names only the rows that failed to read back, not all that were written: rows 3 and 4
    // written as 5 and 7 and read back as 5 and 9 give "04".
    case VisitOutcome::VerifyFailed:
        //: %1: the outcome, %2: row numbers, e.g. "04, 07"
        return tr("%1 (rows %2)").arg(words, rowList(unverifiedRows(t)));
    default:
        break;
    }
    return words;
}

// The table at the head of the report with what holds for the whole visit: site, date, technician,
// template and program.
QString VisitReport::facts(const VisitReportData &report)
{
    QString h = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">\n");
    // Escapes both label and value, so the calls below pass plain text. Escaping there as well
    // would show "&amp;amp;" for an ampersand.
    auto fact = [&](const QString &label, const QString &value) {
        h += QStringLiteral("<tr><td><b>%1</b></td><td width=\"12\"></td><td>%2</td></tr>\n")
                 .arg(esc(label), esc(value));
    };
    fact(tr("Site"), report.site);
    // Shown in the local time of the machine that makes the report, whatever zone the time was
    // given in.
    fact(tr("Date"), reportLocale().toString(report.time.toLocalTime(), QLocale::LongFormat));
    fact(tr("Technician"), report.technician);
    fact(tr("Template"), report.templateFile.isEmpty() ? tr("none") : report.templateFile);
    fact(tr("Program"), report.program);
    return h + QStringLiteral("</table>\n");
}

QString VisitReport::summary(const VisitReportData &report)
{
    // How many ended which way, so that the whole visit reads in one line.
    std::map<VisitOutcome, int> counts;
    // The map holds only outcomes that occurred and sorts them by their enum value, so the tally's
    // order is that of the enum and not of the turnstiles. Two that match and one without an
    // answer give two entries, with 2 and 1.
    for (const VisitTurnstile &t : report.turnstiles)
        ++counts[t.outcome];
    QStringList tally;
    for (const auto &[outcome, n] : counts)
        //: %1: an outcome, %2: how many turnstiles ended so
        tally << tr("%1: %2").arg(outcomeWords(outcome), QString::number(n));

    QString h = QStringLiteral("<h2>%1</h2>\n").arg(esc(tr("Summary")));
    //: %1: the number of turnstiles
    h += QStringLiteral("<p>%1 %2</p>\n")
             .arg(esc(tr("Turnstiles: %1.").arg(report.turnstiles.size())),
                  esc(tally.join(QStringLiteral("; "))));
    h += QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"4\" "
                        "style=\"border-collapse: collapse; border-color: #888888;\">\n"
                        "<thead><tr bgcolor=\"%1\"><th align=\"left\">%2</th>"
                        "<th align=\"left\">%3</th><th align=\"left\">%4</th></tr></thead>\n")
             .arg(QLatin1String(kHead), esc(tr("Turnstile")), esc(tr("Port")), esc(tr("Result")));
    for (const VisitTurnstile &t : report.turnstiles) {
        // Words and detail are escaped one by one, because the finished cell holds a line break
        // tag of its own and is put into the row unescaped.
        QString cell = esc(result(t));
        if (!t.detail.isEmpty())
            cell += QStringLiteral("<br/><small>%1</small>").arg(esc(t.detail));
        h += QStringLiteral("<tr><td>%1</td><td>%2</td><td bgcolor=\"%3\">%4</td></tr>\n")
                 .arg(esc(t.name), esc(t.port), QLatin1String(outcomeColour(t.outcome)), cell);
    }
    return h + QStringLiteral("</table>\n");
}

QString VisitReport::templateTable(const VisitReportData &report)
{
    QString h = QStringLiteral("<h2>%1</h2>\n").arg(esc(tr("Template")));
    // The section stays even without a template and says so, which keeps the template's part first
    // in the list in every report.
    if (!report.templateSet) {
        h += QStringLiteral("<p>%1</p>\n").arg(esc(tr("The site has no template.")));
        return h;
    }
    h += QStringLiteral("<p>%1</p>\n").arg(esc(report.templateFile));
    h += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" "
                        "style=\"border-collapse: collapse; border-color: #888888; "
                        "font-size: 9pt;\">\n"
                        "<thead><tr bgcolor=\"%1\"><th align=\"left\">%2</th>"
                        "<th align=\"right\">%3</th></tr></thead>\n")
             .arg(QLatin1String(kHead), esc(tr("Parameter")), esc(tr("Value")));
    // The template belongs to the site and not to one turnstile, so all rows are gone through,
    // without regard to gates.
    for (int row = 0; row < kRowCount; ++row) {
        const auto value = valueAt(report.templateSet, row);
        // Rows the template does not set are left out, so the table may be shorter than kRowCount.
        if (!value)
            continue;
        h += QStringLiteral("<tr><td>%1</td><td align=\"right\">%2</td></tr>\n")
                 .arg(esc(caption(row)), QString::number(*value));
    }
    return h + QStringLiteral("</table>\n");
}

// One turnstile's part: the heading, the coloured result, its own template and note if it has
// them, then the table of values or a sentence in its place, and the commissioning last. The whole
// is one fragment, since pieces() makes each turnstile a single part.
QString VisitReport::turnstile(const VisitReportData &report, const VisitTurnstile &t)
{
    //: %1: the turnstile's name, %2: its port
    QString h = QStringLiteral("<h3>%1</h3>\n").arg(esc(tr("%1 (%2)").arg(t.name, t.port)));
    // The result in the summary's colour, so that the page reads at a glance too.
    QString line = QStringLiteral("<span style=\"background-color: %1;\">&nbsp;%2&nbsp;</span>")
                       .arg(QLatin1String(outcomeColour(t.outcome)), esc(result(t)));
    if (!t.detail.isEmpty())
        line += QStringLiteral(" ") + esc(t.detail);
    // `line` is HTML already, with its texts escaped above. The paragraph stays open for the
    // template and the note, and is closed after them.
    h += QStringLiteral("<p>%1").arg(line);
    if (!t.templateFile.isEmpty())
        //: %1: a parameter set file's name
        h += QStringLiteral("<br/>") + esc(tr("Its own template: %1").arg(t.templateFile));
    if (!t.note.isEmpty())
        //: %1: the note the site file or the site editor keeps for a turnstile
        h += QStringLiteral("<br/>") + esc(tr("Note: %1").arg(t.note));
    h += QStringLiteral("</p>\n");
    // A table would hold nothing read, only dashes. The commissioning still follows, because it
    // comes from the history and not from the values read in this run.
    if (!t.before && !t.after)
        return h + QStringLiteral("<p><i>%1</i></p>\n").arg(esc(tr("No values were read."))) +
               commissioning(t);

    h += QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"2\" "
                        "style=\"border-collapse: collapse; border-color: #888888; "
                        "font-size: 9pt;\">\n"
                        "<thead><tr bgcolor=\"%1\"><th align=\"left\">%2</th>"
                        "<th align=\"right\">%3</th>")
             .arg(QLatin1String(kHead), esc(tr("Parameter")), esc(tr("Template")));
    // An applied report has five columns (parameter, template, before, written, after), one that
    // only read has three. The loop over the rows below goes by the same flag, so head and rows
    // have to be changed together.
    if (report.apply)
        h += QStringLiteral("<th align=\"right\">%1</th><th align=\"right\">%2</th>"
                            "<th align=\"right\">%3</th>")
                 .arg(esc(tr("Before")), esc(tr("Written")), esc(tr("After")));
    else
        h += QStringLiteral("<th align=\"right\">%1</th>").arg(esc(tr("Value")));
    h += QStringLiteral("</tr></thead>\n");

    // A value off the template is marked; one put right by this visit is marked
    // as such.
    auto cell = [&](std::optional<int> value, std::optional<int> wanted, bool fixed) {
        // The order of the checks decides the look: a missing value is a dash, one off the
        // template is red, and only a value that passed both can be green.
        if (!value)
            return QStringLiteral("<td align=\"right\">—</td>");
        // Where the template has no value for the row nothing can be off it, and the value stays
        // plain.
        if (wanted && *value != *wanted)
            return QStringLiteral("<td align=\"right\" bgcolor=\"%1\"><b>%2 %3</b></td>")
                .arg(QLatin1String(kBad), QString::fromUtf8(kDiffers), QString::number(*value));
        // The caller decides whether the visit put the value right, since a cell sees one value
        // and not the one before it.
        if (fixed)
            return QStringLiteral("<td align=\"right\" bgcolor=\"%1\">%2</td>")
                .arg(QLatin1String(kGood), QString::number(*value));
        return QStringLiteral("<td align=\"right\">%1</td>").arg(*value);
    };
    // Only the rows this turnstile has: without a gate the table ends after the main ones.
    for (int row : t.rows()) {
        const auto wanted = valueAt(t.templateSet, row);
        const auto before = valueAt(t.before, row);
        h += QStringLiteral("<tr><td>%1</td><td align=\"right\">%2</td>")
                 .arg(esc(caption(row)), wanted ? QString::number(*wanted) : QStringLiteral("—"));
        // Never green: the value before the visit cannot be one the visit put right.
        h += cell(before, wanted, false);
        if (report.apply) {
            const auto written = valueAt(t.written, row);
            // A row that was not written stays empty here, unlike the dash for a value that was
            // not read.
            h += QStringLiteral("<td align=\"right\">%1</td>")
                     .arg(written ? QString::number(*written) : QString());
            const auto after = valueAt(t.after, row);
            // With 5 in the template, 7 before and 5 after, the first cell is red with "≠ 7" and
            // the last is green. With 5 before as well, both stay plain. A row not read before but
            // right afterwards counts as put right.
            const bool fixed = wanted && before != wanted && after == wanted;
            h += cell(after, wanted, fixed);
        }
        h += QStringLiteral("</tr>\n");
    }
    return h + QStringLiteral("</table>\n") + commissioning(t);
}

// The teach-ins and pass tests of one turnstile, as AddCommissioning put them in. Teach-ins share
// one table; each pass test has a paragraph with its verdict and a table of its passes.
QString VisitReport::commissioning(const VisitTurnstile &t)
{
    // Nothing to show gives an empty text, so no heading stands over an empty section.
    if (t.taught.empty() && t.passTests.empty())
        return {};
    // The opening tag shared by both kinds of table below; whoever adds it has to close the table
    // too.
    const QString table =
        QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"2\" "
                       "style=\"border-collapse: collapse; border-color: #888888; "
                       "font-size: 9pt;\">\n");
    // The names are plain text and are escaped here.
    const auto head = [](const QStringList &names) {
        QString r = QStringLiteral("<thead><tr bgcolor=\"%1\">").arg(QLatin1String(kHead));
        for (const QString &n : names)
            r += QStringLiteral("<th align=\"left\">%1</th>").arg(esc(n));
        return r + QStringLiteral("</tr></thead>\n");
    };
    const auto when = [](const QDateTime &time) {
        return reportLocale().toString(time.toLocalTime(), QLocale::ShortFormat);
    };
    //: The heading of a turnstile's teach-ins and pass tests
    QString h = QStringLiteral("<h4>%1</h4>\n").arg(esc(tr("Commissioning")));
    if (!t.taught.empty()) {
        h += table + head({tr("Time"), tr("Parameter"),
                           //: A taught row's value before the teach-in
                           tr("Old"),
                           //: A taught row's value after it
                           tr("New")});
        for (const VisitTeach &teach : t.taught) {
            // Kept as plain text until the row is put together, where it is escaped once, with the
            // mark for an undone teach-in already in it.
            QString what = caption(teach.row);
            if (teach.undo)
                //: %1 a row's caption whose teach-in was undone
                what = tr("%1 (undone)").arg(what);
            // arg fills the lowest place still open, so the first call takes %1 and %2, and the
            // two after it %3 and %4.
            h += QStringLiteral("<tr><td>%1</td><td>%2</td><td align=\"right\">%3</td>"
                                "<td align=\"right\">%4</td></tr>\n")
                     .arg(esc(when(teach.time)), esc(what))
                     .arg(teach.before)
                     .arg(teach.after);
        }
        h += QStringLiteral("</table>\n");
    }
    for (const VisitPassTest &test : t.passTests) {
        const PassTestSummary &s = test.summary;
        // Without a direction this is the verdict on the whole test; with one it is a count, shown
        // below against s.count of the same direction.
        const bool passed = s.passed();
        const PassDirection E = PassDirection::Entry, X = PassDirection::Exit;
        //: %1 when the pass test ran, %2 its period in seconds
        h += QStringLiteral("<p>%1<br/><span style=\"background-color: %2;\">&nbsp;%3&nbsp;</span>")
                 .arg(esc(tr("Pass test at %1, a permission every %2 s")
                              .arg(when(test.time))
                              .arg(s.periodSeconds)),
                      QLatin1String(passed ? kGood : kBad),
                      esc(CommissionText::Summary(s.passed(E), s.count(E), s.passed(X), s.count(X),
                                                  passed)));
        // Something is said either way: that the two rows were put back, or that the attempt was
        // given up, in which case they may still hold the test's values.
        h += QStringLiteral("<br/>") +
             esc(s.restored ? tr("Rows 03 and 04 were put back.") : DocumentText::RestoreGivenUp());
        if (s.interrupted)
            //: The pass test was stopped before all its permissions went out
            h += QStringLiteral("<br/>") + esc(tr("Stopped before its end."));
        h += QStringLiteral("</p>\n");
        // A test without a single pass keeps its paragraph but gets no table, which would be a
        // head without rows.
        if (s.passes.empty())
            continue;
        h += table + head({tr("#"), tr("Direction"), tr("Left, ms"), tr("Back, ms"), tr("Farthest"),
                           tr("Rest after"), tr("Verdict")});
        // A figure that was not measured shows as a dash. A 0 would read like a measurement.
        const auto figure = [](const auto &v) {
            return v ? QString::number(*v) : QStringLiteral("—");
        };
        for (std::size_t i = 0; i < s.passes.size(); ++i) {
            const PassMeasurement &p = s.passes[i];
            // The first call of arg fills %1 with the pass's number, counted from 1; the second
            // fills %2 to %8 in one go.
            h += QStringLiteral("<tr><td>%1</td><td>%2</td><td align=\"right\">%3</td>"
                                "<td align=\"right\">%4</td><td align=\"right\">%5</td>"
                                "<td align=\"right\">%6</td><td bgcolor=\"%7\">%8</td></tr>\n")
                     .arg(i + 1)
                     .arg(esc(CommissionText::Direction(p.direction)), figure(p.leftMs),
                          figure(p.backMs), figure(p.farthest), figure(p.restAfter),
                          QLatin1String(p.verdict == PassVerdict::Passed ? kGood : kBad),
                          esc(CommissionText::Verdict(p.verdict)));
        }
        h += QStringLiteral("</table>\n");
    }
    return h;
}

// Plain text, not HTML: the heading and htmlPage escape it themselves, and the PDF's title
// property takes it as it is.
QString VisitReport::title(const VisitReportData &report)
{
    //: %1: the site's name
    return tr("Visit report: %1").arg(report.site);
}

// The one place that sets the report's order, for HTML and PDF alike. A section added here appears
// in both; the CSV does not pass through it.
ReportPieces VisitReport::pieces(const VisitReportData &report)
{
    ReportPieces p;
    p.front = QStringLiteral("<h1>%1</h1>\n").arg(esc(title(report)));
    p.front += facts(report);
    p.front += summary(report);
    p.parts << templateTable(report);
    // The details' heading goes with the first turnstile, never alone at a foot.
    QString heading = QStringLiteral("<h2>%1</h2>\n").arg(esc(tr("Turnstiles")));
    //: %1: the mark before a value that differs from the template
    heading += QStringLiteral("<p>%1</p>\n")
                   .arg(esc(report.apply ? tr("Values that differ from the template are marked "
                                              "%1 on red; values this visit put right are on "
                                              "green.")
                                               .arg(QString::fromUtf8(kDiffers))
                                         : tr("Values that differ from the template are marked "
                                              "%1 on red.")
                                               .arg(QString::fromUtf8(kDiffers))));
    for (const VisitTurnstile &t : report.turnstiles) {
        // Only the first turnstile gets the heading, as it is cleared right after. It has to be in
        // the same string, because the PDF may put a page break between two parts.
        p.parts << heading + turnstile(report, t);
        heading.clear();
    }
    // Still there only when the site has no turnstiles; then the heading becomes a part of its own
    // and is not lost.
    if (!heading.isEmpty())
        p.parts << heading;
    return p;
}

QString VisitReport::html(const VisitReportData &report)
{
    const ReportPieces p = pieces(report);
    // One page around everything. The parts are fragments, so they can simply be put one after the
    // other.
    return htmlPage(title(report), p.front + p.parts.join(QString()));
}

// Handed to the PDF module as the function for the right of the foot, so its parameters have to
// fit PdfPages::pageNumber. Pages count from 1, as in "Page 2 of 5".
QString VisitReport::pageFoot(int page, int pages)
{
    //: %1: this page's number, %2: the number of pages
    return tr("Page %1 of %2").arg(QString::number(page), QString::number(pages));
}

// For the CSV: a missing value gives an empty cell, which cannot be mistaken for a 0.
QString number(std::optional<int> value)
{
    return value ? QString::number(*value) : QString();
}

// The CSV's words: the English ones are codes a program may match, given in
// the report's language like everything else in it.
struct VisitReportCsv {
    Q_DECLARE_TR_FUNCTIONS(VisitReportCsv)
  public:
    // The 13 columns, in the order in which visitReportCsv fills them at two places, for parameter
    // rows and for the commissioning. A new column has to go into all three lists at the same
    // position.
    static QStringList header()
    {
        // Each a word of its own, lower case: a column's name.
        return {tr("site"),    tr("turnstile"), tr("port"),   tr("row"),   tr("index"),
                tr("caption"), tr("template"),  tr("before"), tr("after"), tr("written"),
                tr("saved"),   tr("result"),    tr("note")};
    }
    // Also says in passTest whether the rows were restored, so a translation has to fit both uses.
    static QString yesNo(bool yes)
    {
        //: A CSV cell: the values were saved
        return yes ? tr("yes")
                   //: A CSV cell: the values were not saved
                   : tr("no");
    }
    // Spelled in English like the codes of visitOutcomeCode, but translated. An outcome added to
    // the enum needs its entry in both, and in outcomeWords.
    static QString outcome(VisitOutcome outcome)
    {
        //: The CSV's codes of how a turnstile's part of the visit ended
        switch (outcome) {
        case VisitOutcome::NotRead:
            return tr("not-read");
        case VisitOutcome::PortNotOpen:
            return tr("port-not-open");
        case VisitOutcome::NoAnswer:
            return tr("no-answer");
        case VisitOutcome::Matches:
            return tr("matches");
        case VisitOutcome::Differs:
            return tr("differs");
        case VisitOutcome::NoTemplate:
            return tr("no-template");
        case VisitOutcome::Applied:
            return tr("applied");
        case VisitOutcome::AppliedSaved:
            return tr("applied-saved");
        case VisitOutcome::WriteFailed:
            return tr("write-failed");
        case VisitOutcome::VerifyFailed:
            return tr("verify-failed");
        case VisitOutcome::SaveFailed:
            return tr("save-failed");
        }
        return {};
    }
    static QString taught(bool undo)
    {
        //: A CSV code: a row's teach-in was undone
        return undo ? tr("teach-undone")
                    //: A CSV code: a row was taught
                    : tr("taught");
    }
    // These share the result column with the outcomes of whole turnstiles; the leading "pass-"
    // keeps them apart when the file is filtered by that column.
    static QString verdict(PassVerdict verdict)
    {
        //: The CSV's codes of one pass's verdict
        switch (verdict) {
        case PassVerdict::Passed:
            return tr("pass-passed");
        case PassVerdict::NotMeasured:
            return tr("pass-not-measured");
        case PassVerdict::NotMoved:
            return tr("pass-not-moved");
        case PassVerdict::NotBack:
            return tr("pass-not-back");
        case PassVerdict::ShortSwing:
            return tr("pass-short-swing");
        case PassVerdict::RestMoved:
            return tr("pass-rest-moved");
        }
        return {};
    }
    static QString passTestResult(bool passed)
    {
        //: A CSV code: the pass test passed
        return passed ? tr("pass-test-passed")
                      //: A CSV code: the pass test failed
                      : tr("pass-test-failed");
    }
    // One pass as a single cell. An entry with 400 ms, 900 ms and no other figures reads "pass 1
    // entry: left 400 ms, back 900 ms, farthest -, rest after -".
    static QString pass(int number, const PassMeasurement &p)
    {
        const auto figure = [](const auto &v) {
            return v ? QString::number(*v) : QStringLiteral("-");
        };
        //: A CSV cell: %1 the pass's number, %2 "entry" or "exit", then its figures
        return tr("pass %1 %2: left %3 ms, back %4 ms, farthest %5, rest after %6")
            .arg(QString::number(number),
                 p.direction == PassDirection::Entry ? tr("entry") : tr("exit"), figure(p.leftMs),
                 figure(p.backMs), figure(p.farthest), figure(p.restAfter));
    }
    // The whole test as a single cell: a period of 10 s with all 3 entries and 2 of 3 exits passed
    // reads "pass test: period 10 s, entry 3/3, exit 2/3, restored yes".
    static QString passTest(const PassTestSummary &s)
    {
        const PassDirection E = PassDirection::Entry, X = PassDirection::Exit;
        //: A CSV cell: %1 the period in seconds, %2/%3 entries passed of all, %4/%5 exits,
        //: %6 "yes" or "no": rows 03 and 04 put back
        return tr("pass test: period %1 s, entry %2/%3, exit %4/%5, restored %6")
            .arg(QString::number(s.periodSeconds), QString::number(s.passed(E)),
                 QString::number(s.count(E)), QString::number(s.passed(X)),
                 QString::number(s.count(X)), yesNo(s.restored));
    }
};

} // namespace

// The rows a turnstile has: all of them with a gate, else the first kMainRowCount. They run from 0
// without gaps and serve directly as indexes into a set's values. The report's tables, the CSV and
// the comparison with the template all go by this list.
std::vector<int> VisitTurnstile::rows() const
{
    std::vector<int> rows;
    for (int row = 0; row < (gate ? kRowCount : kMainRowCount); ++row)
        rows.push_back(row);
    return rows;
}

// Goes by what follows the last dot, in any case: "visit.2.PDF" is a PDF. Any other ending, or
// none, gives no format, and the caller has to deal with that.
std::optional<VisitReportFormat> visitReportFormatOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"pdf")
        return VisitReportFormat::Pdf;
    if (suffix == u"html" || suffix == u"htm")
        return VisitReportFormat::Html;
    if (suffix == u"csv")
        return VisitReportFormat::Csv;
    return std::nullopt;
}

QString currentTechnician()
{
    return CurrentUserName();
}

// Fixed codes that stay the same whatever the report's language, as none of them goes through tr.
QString visitOutcomeCode(VisitOutcome outcome)
{
    switch (outcome) {
    case VisitOutcome::NotRead:
        return QStringLiteral("not-read");
    case VisitOutcome::PortNotOpen:
        return QStringLiteral("port-not-open");
    case VisitOutcome::NoAnswer:
        return QStringLiteral("no-answer");
    case VisitOutcome::Matches:
        return QStringLiteral("matches");
    case VisitOutcome::Differs:
        return QStringLiteral("differs");
    case VisitOutcome::NoTemplate:
        return QStringLiteral("no-template");
    case VisitOutcome::Applied:
        return QStringLiteral("applied");
    case VisitOutcome::AppliedSaved:
        return QStringLiteral("applied-saved");
    case VisitOutcome::WriteFailed:
        return QStringLiteral("write-failed");
    case VisitOutcome::VerifyFailed:
        return QStringLiteral("verify-failed");
    case VisitOutcome::SaveFailed:
        return QStringLiteral("save-failed");
    }
    return {};
}

QString visitReportHtml(const VisitReportData &report)
{
    return VisitReport::html(report);
}

QByteArray visitReportCsv(const VisitReportData &report)
{
    // A spreadsheet splits a line at its locale's list separator, which is ';'
    // wherever ',' is the decimal mark: a Russian one opens a ','-separated file
    // as one column.
    const QChar separator = reportLocale().decimalPoint() == u',' ? u';' : u',';
    // A byte order mark, by which a spreadsheet recognises UTF-8. Without it, Cyrillic text may be
    // read in the system's code page instead.
    QString out = QChar(0xFEFF);
    const auto line = [&](const QStringList &fields) {
        QStringList quoted;
        // Quoting has to know the separator in use: "A;B" is quoted in a file split at ';' and
        // left alone in one split at ','.
        for (const QString &f : fields)
            quoted << CsvCell(f, separator);
        out += quoted.join(separator) + QStringLiteral("\r\n");
    };
    line(VisitReportCsv::header());
    for (const VisitTurnstile &t : report.turnstiles) {
        // Each row of the turnstile gets a line, with empty cells where nothing was read, so a
        // turnstile that gave no answer is in the file too. Name, outcome and note repeat on each
        // line, which makes a line complete by itself when the file is sorted or filtered. Row
        // numbers are plain here, "4" and not "04".
        for (int row : t.rows())
            line({report.site, t.name, t.port, QString::number(row),
                  QString::number(kParameterRows[row].deviceIndex), caption(row),
                  number(valueAt(t.templateSet, row)), number(valueAt(t.before, row)),
                  number(valueAt(t.after, row)), number(valueAt(t.written, row)),
                  VisitReportCsv::yesNo(t.saved), VisitReportCsv::outcome(t.outcome), t.note});
        // The commissioning, in the same columns.
        const auto commissioning = [&](const QString &row, const QString &index,
                                       const QString &what, const QString &before,
                                       const QString &after, const QString &result) {
            // Keeps to the header's 13 columns: template and written stay empty, and the saved
            // column holds a fixed "no" that does not depend on t.saved.
            line({report.site, t.name, t.port, row, index, what, QString(), before, after,
                  QString(), VisitReportCsv::yesNo(false), result, t.note});
        };
        for (const VisitTeach &teach : t.taught)
            commissioning(QString::number(teach.row),
                          QString::number(kParameterRows[teach.row].deviceIndex),
                          caption(teach.row), QString::number(teach.before),
                          QString::number(teach.after), VisitReportCsv::taught(teach.undo));
        for (const VisitPassTest &test : t.passTests) {
            const PassTestSummary &s = test.summary;
            // The passes come first, then one line for the test as a whole, which a test without
            // passes gets as well. Neither belongs to a single parameter, so row and index stay
            // empty.
            for (std::size_t i = 0; i < s.passes.size(); ++i)
                commissioning(QString(), QString(), VisitReportCsv::pass(int(i) + 1, s.passes[i]),
                              QString(), QString(), VisitReportCsv::verdict(s.passes[i].verdict));
            commissioning(QString(), QString(), VisitReportCsv::passTest(s), QString(), QString(),
                          VisitReportCsv::passTestResult(s.passed()));
        }
    }
    return out.toUtf8();
}

// The report as PDF bytes. An empty result means that no module is in use, that it is not ready,
// or that the user stopped it; it does not say which, so writeVisitReport asks about each itself.
QByteArray visitReportPdf(const VisitReportData &report, const VisitReportProgress &progress)
{
    const PdfModule *module = PdfModuleInUse();
    // The module may be asked to write only when it is ready, and this function can be called
    // without going through writeVisitReport.
    if (!module || module->readiness(nullptr) != PdfReadiness::Ready)
        return {};
    const ReportPieces pieces = VisitReport::pieces(report);
    PdfPages pdf;
    pdf.title = VisitReport::title(report);
    pdf.creator = report.program;
    pdf.foot = report.site + QStringLiteral(" · ") + report.program;
    // No title in the page itself, as the document's own title is set above.
    pdf.front = htmlPage(QString(), pieces.front);
    // The writer lays out each part as a document by itself to see whether it fits the page, so
    // each needs the whole page around it with its font.
    for (const QString &part : pieces.parts)
        pdf.parts << htmlPage(QString(), part);
    pdf.pageNumber = &VisitReport::pageFoot;
    pdf.step = progress.step;
    pdf.stopRequested = progress.stopRequested;
    return module->write(pdf);
}

// Writes the report and returns an empty text, or returns why it could not, in words for the user.
// The format is the caller's choice and is not compared with the path's ending.
QString writeVisitReport(const QString &path, VisitReportFormat format,
                         const VisitReportData &report, const VisitReportProgress &progress)
{
    QByteArray bytes;
    switch (format) {
    case VisitReportFormat::Pdf: {
        QString why;
        // Only looks and loads nothing: the program has to have called LoadPdfModule or
        // UsePdfModule before, or each PDF ends here with a reason.
        const PdfModule *module = PdfModuleInUse(&why);
        if (!module && why.isEmpty())
            return VisitReport::tr("the PDF module was not loaded");
        if (!module)
            //: %1: what the system's loader said
            return VisitReport::tr("the PDF module could not be loaded: %1").arg(why);
        // Fonts come from the platform: without a QGuiApplication Qt would
        // abort, and a platform without fonts ("minimal") writes pages without
        // a word on them.
        QString platform;
        switch (module->readiness(&platform)) {
        case PdfReadiness::NoGuiApplication:
            return VisitReport::tr("a PDF needs the graphical part of Qt, which is not running");
        case PdfReadiness::NoFonts:
            //: %1: the name of Qt's platform plugin, e.g. "minimal"
            return VisitReport::tr("the platform \"%1\" offers no fonts to set a PDF in (the "
                                   "\"offscreen\" platform does)")
                .arg(platform);
        case PdfReadiness::Ready:
            break;
        }
        bytes = visitReportPdf(report, progress);
        // A stopped writer gives back empty bytes, which would otherwise be written out as an
        // empty file. The question comes after the work, so a stop asked for at the very end also
        // leaves nothing written.
        if (progress.stopRequested && progress.stopRequested())
            return VisitReport::tr("stopped before it was finished; nothing was written");
        break;
    }
    case VisitReportFormat::Html:
        bytes = visitReportHtml(report).toUtf8();
        break;
    case VisitReportFormat::Csv:
        bytes = visitReportCsv(report);
        break;
    }
    // The path is touched only here, when the bytes are complete. The returns above leave a report
    // that already stands there as it was.
    if (const AtomicWriteResult written = WriteFileAtomically(path, bytes); !written)
        return WriteFailureReason(written);
    return {};
}

// Fills in the teach-ins and pass tests from the history, for the turnstiles already in the
// report. The entries are expected newest first and are walked backwards, so the report lists them
// in the order they happened.
void AddCommissioning(VisitReportData &report, const std::vector<HistoryEntry> &entries,
                      const QDateTime &since)
{
    for (VisitTurnstile &t : report.turnstiles) {
        TurnstileIdentity who;
        who.site = report.site;
        who.turnstile = t.name;
        who.port = t.port;
        // Cleared first, so that a second call replaces the lists and does not double them.
        t.taught.clear();
        t.passTests.clear();
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) { // oldest first
            const HistoryEntry &e = *it;
            // Left out are entries marked with a problem, those before `since` and those of other
            // turnstiles. An entry exactly at `since` is kept.
            if (e.problem || e.time < since || !IsOfTurnstile(e, who))
                continue;
            if (e.operation == ParameterOperation::Teach ||
                e.operation == ParameterOperation::TeachUndo) {
                // The old value stands in the detail, as in "before=12", where 7 is the length of
                // "before=". Without that prefix, or with no number behind it, `ok` stays false,
                // the loop below does not run and the teach-in is left out, as there is no old
                // value to show.
                const QString before =
                    e.detail.startsWith(u"before=") ? e.detail.mid(7) : QString();
                bool ok = false;
                const int old = before.toInt(&ok);
                for (int row = 0; row < kRowCount && ok; ++row)
                    if (e.values[row])
                        t.taught.push_back({row, old, *e.values[row], e.time,
                                            e.operation == ParameterOperation::TeachUndo});
            } else if (e.operation == ParameterOperation::PassTestEnd) {
                // An entry whose detail cannot be decoded is passed over without a word.
                if (const auto summary = DecodePassTest(e.detail))
                    t.passTests.push_back({e.time, *summary});
            }
        }
    }
}

// Midnight, in local time, of the day the given time falls on locally. The conversion comes first
// because it can change the day: Monday 22:30 UTC is already Tuesday at UTC+3, and the answer is
// Tuesday 00:00.
QDateTime VisitDayStart(const QDateTime &time)
{
    return QDateTime(time.toLocalTime().date(), QTime(0, 0));
}
