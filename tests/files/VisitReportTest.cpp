// The visit report: the CSV exactly, and the PDF and HTML as a customer gets them
// (the PDF read back with poppler's tools), in the words of whoever makes it.

#include "report/VisitReport.h"
#include "report/Csv.h"
#include "texts/Texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

namespace
{

// The place in the list is the row number: entry 4 is 123 and entry 17 is 170, the two rows
// applyReport() puts out of step. If kRowCount grew, this would still compile, with zeros for the
// rows added, so the list must be extended along with it.
const std::array<int, kRowCount> kTemplate = {116, 0,  240, 117, 123, 6,   249, 65,  175, 175,
                                              240, 10, 120, 0,   100, 140, 60,  170, 5};

ParameterSet templateSet()
{
    ParameterSet set;
    // The cast keeps just the low eight bits, so an entry above 255 would wrap without a word. The
    // table has to stay within 0 to 255.
    for (int row = 0; row < kRowCount; ++row)
        set.values[row] = static_cast<std::uint8_t>(kTemplate[row]);
    return set;
}

// An apply on two turnstiles: a gate whose rows 04 and 17 were off and are put
// right and saved, and one that did not answer.
VisitReportData applyReport()
{
    VisitReportData r;
    r.site = "Stadium North";
    // A fixed moment in UTC, so that the data does not change with the clock or the time zone of
    // the machine running the tests.
    r.time = QDateTime(QDate(2026, 12, 16), QTime(10, 30), Qt::UTC);
    r.technician = "Anna Petrova";
    r.program = "Morvalin 1.03";
    r.templateFile = "north-standard.mvp";
    r.templateSet = templateSet();
    r.apply = true;

    VisitTurnstile gate;
    // The quotes and the comma are here on purpose: the CSV has to quote this cell and double its
    // quotes, and the HTML has to write them as &quot;.
    gate.name = "Lane \"1\", entry";
    gate.port = "COM1";
    // A gate reports 19 rows, 00 to 18. The second turnstile leaves this unset and gets 16, ending
    // at row 15, which is why the expected CSV has blocks of different length.
    gate.gate = true;
    gate.note = "bar replaced 2026-11";
    gate.outcome = VisitOutcome::AppliedSaved;
    gate.templateSet = templateSet();
    gate.before = templateSet();
    // The template has 123 in row 04 and 170 in row 17, so these two values are the differences
    // the reports must show, as "≠ 125" and "≠ 180".
    gate.before->values[4] = 125;
    gate.before->values[17] = 180;
    // Rows set here fill the CSV's written column and make up the "rows written: 04, 17" of the
    // other two forms. The other rows leave that column empty.
    gate.written.values[4] = 123;
    gate.written.values[17] = 170;
    // Equal to the template throughout: the reading after the apply shows both rows put right.
    gate.after = templateSet();
    gate.saved = true;

    VisitTurnstile silent;
    silent.name = "Lane 2";
    silent.port = "tcp://10.0.0.2:4001";
    // Nothing was read from this one, so before and after stay unset and their CSV cells are
    // empty, while the template column is still filled.
    silent.outcome = VisitOutcome::NoAnswer;
    silent.detail = DocumentText::NoAnswer();
    silent.templateSet = templateSet();
    r.turnstiles = {gate, silent};
    return r;
}

TEST(VisitReport, CsvHasOneRowPerTurnstileAndParameter)
{
    // Pins the byte order mark, the CRLF line ends and the order of the columns. Row and index are
    // separate columns because they part at the gate rows: row 16 has index 18, and row 18 has
    // index 20. Row 04 shows a repaired value: template 123, before 125, after 123, written 123.
    const QByteArray expected =
        "\xEF\xBB\xBF"
        "site,turnstile,port,row,index,caption,template,before,after,written,saved,result,note\r\n"
        "Stadium North,\"Lane \"\"1\"\", entry\",COM1,0,0,00  Initialisation "
        "angle,116,116,116,,yes,applied-saved,bar replaced 2026-11\r\n"
        "Stadium North,\"Lane \"\"1\"\", entry\",COM1,1,1,01  End position angle "
        "(+),0,0,0,,yes,applied-saved,bar replaced 2026-11\r\n"
        "Stadium North,\"Lane \"\"1\"\", entry\",COM1,2,2,02  End position angle "
        "(-),240,240,240,,yes,applied-saved,bar replaced 2026-11\r\n"
        "Stadium North,\"Lane \"\"1\"\", entry\",COM1,3,3,03  Motor start angle for the return "
        "home (+),117,117,117,,yes,applied-saved,bar replaced 2026-11\r\n"
        "Stadium North,\"Lane \"\"1\"\", entry\",COM1,4,4,04  Motor start angle for the return "
        "home (-),123,125,123,123,yes,applied-saved,bar replaced 2026-11\r\n"
        "Stadium North,\"Lane \"\"1\"\", entry\",COM1,5,5,05  Clutch trip angle "
        "(+),6,6,6,,yes,applied-saved,bar replaced 2026-11\r\n"
        "Stadium North,\"Lane \"\"1\"\", entry\",COM1,6,6,06  Clutch trip angle "
        "(-),249,249,249,,yes,applied-saved,bar replaced 2026-11\r\n"
        "Stadium North,\"Lane \"\"1\"\", entry\",COM1,7,7,07  High/low speed changeover angle "
        "(+),65,65,65,,yes,applied-saved,bar replaced 2026-11\r\n"
        "Stadium North,\"Lane \"\"1\"\", entry\",COM1,8,8,08  High/low speed changeover angle "
        "(-),175,175,175,,yes,applied-saved,bar replaced 2026-11\r\n"
        "Stadium North,\"Lane \"\"1\"\", entry\",COM1,9,9,09  Low speed "
        "value,175,175,175,,yes,applied-saved,bar replaced 2026-11\r\n"
        "Stadium North,\"Lane \"\"1\"\", entry\",COM1,10,10,10  High speed "
        "value,240,240,240,,yes,applied-saved,bar replaced 2026-11\r\n"
        "Stadium North,\"Lane \"\"1\"\", entry\",COM1,11,11,11  Passage wait after "
        "permission,10,10,10,,yes,applied-saved,bar replaced 2026-11\r\n"
        "Stadium North,\"Lane \"\"1\"\", entry\",COM1,12,12,12  Working stroke "
        "angle,120,120,120,,yes,applied-saved,bar replaced 2026-11\r\n"
        "Stadium North,\"Lane \"\"1\"\", entry\",COM1,13,13,13  Passage "
        "mode,0,0,0,,yes,applied-saved,bar replaced 2026-11\r\n"
        "Stadium North,\"Lane \"\"1\"\", entry\",COM1,14,14,14  Motor start angle after permission "
        "(+),100,100,100,,yes,applied-saved,bar replaced 2026-11\r\n"
        "Stadium North,\"Lane \"\"1\"\", entry\",COM1,15,15,15  Motor start angle after permission "
        "(-),140,140,140,,yes,applied-saved,bar replaced 2026-11\r\n"
        "Stadium North,\"Lane \"\"1\"\", entry\",COM1,16,18,16  High/low speed changeover angle on "
        "the return (+) (gate),60,60,60,,yes,applied-saved,bar replaced 2026-11\r\n"
        "Stadium North,\"Lane \"\"1\"\", entry\",COM1,17,19,17  High/low speed changeover angle on "
        "the return (-) (gate),170,180,170,170,yes,applied-saved,bar replaced 2026-11\r\n"
        "Stadium North,\"Lane \"\"1\"\", entry\",COM1,18,20,18  Pause before the return home "
        "(gate),5,5,5,,yes,applied-saved,bar replaced 2026-11\r\n"
        "Stadium North,Lane 2,tcp://10.0.0.2:4001,0,0,00  Initialisation "
        "angle,116,,,,no,no-answer,\r\n"
        "Stadium North,Lane 2,tcp://10.0.0.2:4001,1,1,01  End position angle "
        "(+),0,,,,no,no-answer,\r\n"
        "Stadium North,Lane 2,tcp://10.0.0.2:4001,2,2,02  End position angle "
        "(-),240,,,,no,no-answer,\r\n"
        "Stadium North,Lane 2,tcp://10.0.0.2:4001,3,3,03  Motor start angle for the return home "
        "(+),117,,,,no,no-answer,\r\n"
        "Stadium North,Lane 2,tcp://10.0.0.2:4001,4,4,04  Motor start angle for the return home "
        "(-),123,,,,no,no-answer,\r\n"
        "Stadium North,Lane 2,tcp://10.0.0.2:4001,5,5,05  Clutch trip angle "
        "(+),6,,,,no,no-answer,\r\n"
        "Stadium North,Lane 2,tcp://10.0.0.2:4001,6,6,06  Clutch trip angle "
        "(-),249,,,,no,no-answer,\r\n"
        "Stadium North,Lane 2,tcp://10.0.0.2:4001,7,7,07  High/low speed changeover angle "
        "(+),65,,,,no,no-answer,\r\n"
        "Stadium North,Lane 2,tcp://10.0.0.2:4001,8,8,08  High/low speed changeover angle "
        "(-),175,,,,no,no-answer,\r\n"
        "Stadium North,Lane 2,tcp://10.0.0.2:4001,9,9,09  Low speed value,175,,,,no,no-answer,\r\n"
        "Stadium North,Lane 2,tcp://10.0.0.2:4001,10,10,10  High speed "
        "value,240,,,,no,no-answer,\r\n"
        "Stadium North,Lane 2,tcp://10.0.0.2:4001,11,11,11  Passage wait after "
        "permission,10,,,,no,no-answer,\r\n"
        "Stadium North,Lane 2,tcp://10.0.0.2:4001,12,12,12  Working stroke "
        "angle,120,,,,no,no-answer,\r\n"
        "Stadium North,Lane 2,tcp://10.0.0.2:4001,13,13,13  Passage mode,0,,,,no,no-answer,\r\n"
        "Stadium North,Lane 2,tcp://10.0.0.2:4001,14,14,14  Motor start angle after permission "
        "(+),100,,,,no,no-answer,\r\n"
        "Stadium North,Lane 2,tcp://10.0.0.2:4001,15,15,15  Motor start angle after permission "
        "(-),140,,,,no,no-answer,\r\n";

    // Compared as std::string, byte for byte, so that a failure prints as text and a changed line
    // end or quote counts as a difference.
    EXPECT_EQ(visitReportCsv(applyReport()).toStdString(), expected.toStdString());
}

// One text as it stands in the data, in UTF-8, and the exact cell it must become, enclosing quotes
// included.
struct CsvCellCase {
    const char *text;
    const char *cell;
};

// googletest finds this by the type's namespace, so it has to stay beside CsvCellCase. Without it
// a failing case would be shown as the raw bytes of two pointers.
void PrintTo(const CsvCellCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

class CsvCells : public ::testing::TestWithParam<CsvCellCase>
{
};

// Two steps meet here: an apostrophe goes before a leading formula character, and the result is
// then quoted if it needs it. So the apostrophe ends up inside the quotes, as in the case that
// starts with an equals sign and also holds quotes and a comma.
TEST_P(CsvCells, AreQuotedWhereNeededAndNeverAFormula)
{
    EXPECT_EQ(CsvCell(QString::fromUtf8(GetParam().text)).toStdString(), GetParam().cell);
}

// A leading tab gets the apostrophe alone, while a carriage return also needs quotes because it
// could end a line. A leading space is quoted but gets no apostrophe, and a text that already
// starts with one is left as it is.
INSTANTIATE_TEST_SUITE_P(
    VisitReport, CsvCells,
    ::testing::Values(CsvCellCase{"Lane 1", "Lane 1"}, CsvCellCase{"", ""},
                      CsvCellCase{"=1+1", "'=1+1"}, CsvCellCase{"+SUM(A1:A9)", "'+SUM(A1:A9)"},
                      CsvCellCase{"-2+3", "'-2+3"}, CsvCellCase{"@cmd", "'@cmd"},
                      CsvCellCase{"\t=1", "'\t=1"}, CsvCellCase{"\r=1", "\"'\r=1\""},
                      // Only the start makes a formula; a name keeps its text otherwise.
                      CsvCellCase{"Lane 1=2-3@x", "Lane 1=2-3@x"}, CsvCellCase{" =1", "\" =1\""},
                      CsvCellCase{"=\"a\",b", "\"'=\"\"a\"\",b\""}, CsvCellCase{"'=1", "'=1"}));

// The cells of a CSV file as a spreadsheet reads them: quotes taken off, the
// separator the header line uses.
std::vector<QStringList> csvRows(const QByteArray &bytes)
{
    // The byte order mark has to go first, or it would stay stuck to the first header cell and a
    // comparison with that cell would fail.
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // The semicolon is taken when it comes before the first comma. In a header starting
    // "site,turnstile" the comma at position 4 comes first, so the comma it is, whatever the data
    // further down holds.
    const QChar separator =
        text.indexOf(u';') >= 0 && text.indexOf(u';') < text.indexOf(u',') ? u';' : u',';
    // Starts with one empty row, so that rows.back() is valid from the first character on.
    std::vector<QStringList> rows(1);
    QString cell;
    // True between an opening quote and its closing one. Separators and line ends met meanwhile
    // belong to the cell.
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Two quotes in a row inside a quoted cell stand for one, and the second is skipped:
            // "Lane ""1"", entry" reads as Lane "1", entry. The length check keeps a quote at the
            // very end of the text from looking past it.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                cell += text[++i];
            else if (c == u'"')
                quoted = false;
            else
                cell += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == separator) {
            rows.back() << cell;
            cell.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            // A row ends at CR and LF together, outside quotes. A lone CR falls through to the
            // last branch and stays in the cell as text.
            rows.back() << cell;
            cell.clear();
            rows.emplace_back();
            ++i;
        } else {
            cell += c;
        }
    }
    // The line end after the last row has already opened a new, empty one, which is dropped here.
    // A file without that final line end still has its last cell pending, and it is added instead.
    if (!cell.isEmpty() || !rows.back().isEmpty())
        rows.back() << cell;
    else
        rows.pop_back();
    return rows;
}

// Covers the whole way from the report's fields to the file, where CsvCells tests the cell
// function alone. Each of the four names starts with a different formula character.
TEST(VisitReport, NamesFromASiteFileReachTheCsvAsTextNotAsFormulas)
{
    VisitReportData report = applyReport();
    report.site = "=1+1";
    report.turnstiles[0].name = "+SUM(A1:A9)";
    report.turnstiles[1].name = "-2+3";
    report.turnstiles[1].port = "@cmd";
    const std::vector<QStringList> rows = csvRows(visitReportCsv(report));
    // Fatal, because the checks at the end index rows[1] and its cells.
    ASSERT_GT(rows.size(), 1u);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        // Looks at the captions and values too, not just the names changed above. A caption with
        // (+) or (-) passes, since the sign is not its first character.
        for (const QString &cell : rows[i])
            EXPECT_FALSE(!cell.isEmpty() && QStringLiteral("=+-@\t\r").contains(cell.front()))
                << "row " << i << ": " << cell.toStdString();
        EXPECT_EQ(rows[i][0], "'=1+1");
    }
    // Turnstiles keep their order in the file, so row 1 belongs to the first and the last row to
    // the second.
    EXPECT_EQ(rows[1][1], "'+SUM(A1:A9)");
    EXPECT_EQ(rows.back()[1], "'-2+3");
    EXPECT_EQ(rows.back()[2], "'@cmd");
}

// Runs a poppler tool on a file and gives its standard output.
QString poppler(const QString &tool, const QStringList &arguments)
{
    // Looked up on the PATH before starting, so that a missing tool is reported as such and not as
    // a process that failed to run.
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        // ADD_FAILURE and not a fatal macro, because those need a function returning void. The
        // caller goes on with an empty string, which its own checks then find wanting.
        ADD_FAILURE() << tool.toStdString() << " is missing: scripts/install-deps installs "
                      << "poppler-utils";
        return {};
    }
    QProcess p;
    p.start(program, arguments);
    // The limit is in milliseconds, one minute. QProcess gathers the output while it waits, so
    // reading it after the exit loses nothing.
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Takes the count from the "Pages:" line of pdfinfo, dropping those six characters and the padding
// after them. With no such line it gives -1, which no caller takes for a real count.
int pageCount(const QString &pdf)
{
    const QString info = poppler("pdfinfo", {pdf});
    for (const QString &line : info.split(u'\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// googletest builds a new fixture for each test, so each has its own directory, removed with the
// fixture. No test sees another's files.
class VisitReportFiles : public ::testing::Test
{
  protected:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
    QByteArray read(const QString &name) const
    {
        // A file that cannot be opened reads as empty, the same as an empty file, so a test has to
        // compare with contents known not to be empty.
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(VisitReportFiles, ThePdfIsAnA4DocumentWithEverythingTheCustomerNeeds)
{
    // An empty string means the report was written; anything else is the reason it was not. Fatal
    // here, since the rest reads the file.
    ASSERT_EQ(writeVisitReport(path("r.pdf"), VisitReportFormat::Pdf, applyReport()), "");
    const QString info = poppler("pdfinfo", {path("r.pdf")});
    EXPECT_TRUE(info.contains("(A4)")) << info.toStdString();
    // pdfinfo pads its labels with spaces, hence the " +". The line end makes sure nothing follows
    // the site's name in the title.
    EXPECT_TRUE(info.contains(QRegularExpression("Title: +Visit report: Stadium North\n")))
        << info.toStdString();

    // With -layout the tool keeps what stands side by side on one line, so a row's number and
    // caption can be looked for together. The last "-" sends the text to standard output.
    const QString text = poppler("pdftotext", {"-layout", path("r.pdf"), "-"});
    // Rows 04 and 17 appear by the value found before the apply, 125 and 180. The list holds
    // characters outside ASCII, so it is read as UTF-8 before the search.
    for (const char *expected :
         {"Visit report: Stadium North", "Anna Petrova", "Morvalin 1.03", "north-standard.mvp",
          "Lane \"1\", entry", "COM1", "Lane 2", "tcp://10.0.0.2:4001",
          "Template applied and saved (rows written: 04, 17)", "No answer",
          "No answer from the turnstile!", "04 Motor start angle for the return home (-)", "≠ 125",
          "≠ 180", "16 High/low speed changeover angle on the return (+) (gate)",
          "Note: bar replaced 2026-11"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                << text.toStdString();
    // The summary comes before the details.
    EXPECT_LT(text.indexOf("Summary"), text.indexOf("Turnstiles\n"));
    const int pages = pageCount(path("r.pdf"));
    EXPECT_EQ(pages, 2);
    // A single arg() fills both places marked %1, so this looks for "Page 2 of 2", the footer of
    // the last page.
    EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %1").arg(pages))) << text.toStdString();
}

// Sixty turnstiles with full tables force many page breaks. What is checked is that no turnstile
// is lost at a break and that each page knows the total.
TEST_F(VisitReportFiles, ALargeSiteRunsOverPagesThatAllCountAndNameEveryTurnstile)
{
    VisitReportData r = applyReport();
    r.apply = false;
    // A copy, not a reference: the list it comes from is cleared on the next line.
    const VisitTurnstile model = r.turnstiles[0];
    r.turnstiles.clear();
    for (int i = 1; i <= 60; ++i) {
        VisitTurnstile t = model;
        t.name = QStringLiteral("Turnstile %1").arg(i);
        t.port = QStringLiteral("COM%1").arg(i);
        // Numbers 7, 14 and so on up to 56 differ, eight in all, and the other 52 match, so both
        // outcomes appear in the one document.
        t.outcome = i % 7 ? VisitOutcome::Matches : VisitOutcome::Differs;
        r.turnstiles.push_back(t);
    }
    ASSERT_EQ(writeVisitReport(path("big.pdf"), VisitReportFormat::Pdf, r), "");
    const int pages = pageCount(path("big.pdf"));
    // A lower bound, because the exact number moves with fonts and spacing. The loop over the
    // pages below uses the number really found.
    EXPECT_GT(pages, 20);
    const QString text = poppler("pdftotext", {path("big.pdf"), "-"});
    // The port in brackets ends the name, so "Turnstile 1" cannot be satisfied by "Turnstile 10".
    for (int i = 1; i <= 60; ++i)
        EXPECT_TRUE(text.contains(QStringLiteral("Turnstile %1 (COM%1)").arg(i))) << i;
    for (int page = 1; page <= pages; ++page)
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages))) << page;
}

TEST_F(VisitReportFiles, TheHtmlIsTheSameDocumentWithNamesAsText)
{
    VisitReportData r = applyReport();
    r.turnstiles[1].name = "<script>alert(1)</script>";
    ASSERT_EQ(writeVisitReport(path("r.html"), VisitReportFormat::Html, r), "");
    const QString html = QString::fromUtf8(read("r.html"));
    // The file is exactly what visitReportHtml() returns, so the checks below hold for the string
    // and for the file alike.
    EXPECT_EQ(html, visitReportHtml(r));
    EXPECT_TRUE(html.startsWith("<!DOCTYPE html>"));
    EXPECT_TRUE(html.contains("<meta charset=\"utf-8\"/>"));
    for (const char *expected :
         {"Stadium North", "Anna Petrova", "Lane &quot;1&quot;, entry", "COM1",
          "&lt;script&gt;alert(1)&lt;/script&gt;", "tcp://10.0.0.2:4001",
          "Template applied and saved (rows written: 04, 17)", "No answer",
          "No answer from the turnstile!", "≠ 125", "Note: bar replaced 2026-11"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(expected))) << expected;
    // The escaped form was found above; this makes sure the raw tag is not there as well.
    EXPECT_FALSE(html.contains("<script>"));
}

// A translator that marks every word of the report, as a language would change it.
class MarkingTranslator : public QTranslator
{
  public:
    // Puts brackets round any source text of the report's three contexts: "Summary" becomes
    // "[Summary]". A word that skips translation is then recognised by having none.
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        const QByteArrayView c(context);
        // For other contexts the null string tells Qt to go on to the next translator or to the
        // source text. QByteArrayView compares the characters, where two char pointers would
        // compare addresses.
        if (c != "VisitReport" && c != "VisitReportCsv" && c != "DocumentText")
            return {};
        return QStringLiteral("[") + QString::fromUtf8(source) + u']';
    }
    // No .qm file is loaded, so the base class would call this translator empty although it does
    // have answers.
    bool isEmpty() const override { return false; }
};

TEST_F(VisitReportFiles, WordsFollowTheMakersLanguageAndDataNeverDoes)
{
    MarkingTranslator marking;
    // Qt asks the translator installed last first, so the marks win over any translation already
    // there.
    QCoreApplication::installTranslator(&marking);
    const QString html = visitReportHtml(applyReport());
    const std::vector<QStringList> csv = csvRows(visitReportCsv(applyReport()));
    // Both documents are finished strings by now, so the checks need the marks no longer.
    QCoreApplication::removeTranslator(&marking);

    EXPECT_TRUE(html.contains("[Summary]"));
    EXPECT_TRUE(html.contains("[Technician]"));
    // The bracket closes right after "saved": the list of written rows is added outside the
    // translated words.
    EXPECT_TRUE(html.contains("[Template applied and saved]"));
    EXPECT_TRUE(html.contains("[04  Motor start angle for the return home (-)]"));
    // "[Summary]" contains the bare word too, so the search is for the word standing alone between
    // two tags.
    EXPECT_FALSE(html.contains(">Summary<"));
    // Names, ports, values and notes stay as they are.
    EXPECT_TRUE(html.contains("Stadium North"));
    EXPECT_TRUE(html.contains("tcp://10.0.0.2:4001"));
    EXPECT_TRUE(html.contains("bar replaced 2026-11"));
    ASSERT_GT(csv.size(), 5u);
    EXPECT_EQ(csv[0].first(), "[site]");
    EXPECT_EQ(csv[0].last(), "[note]");
    EXPECT_EQ(csv[5],
              QStringList({"Stadium North", "Lane \"1\", entry", "COM1", "4", "4",
                           "[04  Motor start angle for the return home (-)]", "123", "125", "123",
                           "123", "[yes]", "[applied-saved]", "bar replaced 2026-11"}));
}

TEST_F(VisitReportFiles, AReportThatCannotBeWrittenSaysWhyAndChangesNothing)
{
    ASSERT_EQ(writeVisitReport(path("r.csv"), VisitReportFormat::Csv, applyReport()), "");
    // Kept to show further down that the second report really took the place of the first.
    const QByteArray before = read("r.csv");
    VisitReportData other = applyReport();
    other.site = "Another";
    // The folder does not exist, so the write must fail with a reason, and the next check shows
    // that it was not created on the way.
    EXPECT_NE(writeVisitReport(path("missing/r.csv"), VisitReportFormat::Csv, other), "");
    EXPECT_FALSE(QFile::exists(path("missing")));
    // A report over an old one replaces it whole.
    ASSERT_EQ(writeVisitReport(path("r.csv"), VisitReportFormat::Csv, other), "");
    EXPECT_NE(read("r.csv"), before);
    EXPECT_EQ(read("r.csv"), visitReportCsv(other));
    // Hidden files are counted as well, so a temporary file left beside the report would make this
    // two.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Qt's "minimal" platform has no fonts: a PDF set there would have no word on
// it, and must be refused rather than written as if it were fine. The check runs
// in a child, the only place this program can have that platform.
TEST(VisitReportPlatform, WithoutFontsAPdfIsRefusedNotWrittenBlank)
{
    // In the ordinary run the platform is another one and the test skips. Its checks count when
    // the test below starts this program again.
    if (QGuiApplication::platformName() != u"minimal")
        GTEST_SKIP() << "runs in the child of WithoutFontsTheChildRefusesThePdf";
    QTemporaryDir dir;
    const QString why =
        writeVisitReport(dir.filePath("r.pdf"), VisitReportFormat::Pdf, applyReport());
    // The reason has to name the platform to use instead, and the next check makes sure that no
    // file was left behind.
    EXPECT_TRUE(why.contains("offscreen")) << why.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("r.pdf")));
    // The other forms need no fonts.
    EXPECT_EQ(writeVisitReport(dir.filePath("r.csv"), VisitReportFormat::Csv, applyReport()), "");
}

TEST(VisitReportPlatform, WithoutFontsTheChildRefusesThePdf)
{
    QProcess child;
    // The child gets this process's whole environment with one variable changed, so it still finds
    // its libraries and settings.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Qt reads this when the application object is made, so setting it in the running process
    // would come too late.
    env.insert("QT_QPA_PLATFORM", "minimal");
    child.setProcessEnvironment(env);
    // Starts this same test program, with a filter that picks the one test above. Renaming that
    // test means changing the filter too.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=VisitReportPlatform.WithoutFontsAPdfIsRefusedNotWrittenBlank"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // The exit code is not enough, since a skipped test also ends with 0. A skip would be counted
    // as 0 passed tests, so this line proves that the child ran the checks.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

// The ending after the dot decides, in capitals or not, and a folder in front does no harm. A name
// that is just "pdf" has no ending and gives no format, like an unknown one.
TEST(VisitReport, FormatFollowsTheFileName)
{
    EXPECT_EQ(visitReportFormatOf("a/visit.PDF"), VisitReportFormat::Pdf);
    EXPECT_EQ(visitReportFormatOf("visit.html"), VisitReportFormat::Html);
    EXPECT_EQ(visitReportFormatOf("visit.htm"), VisitReportFormat::Html);
    EXPECT_EQ(visitReportFormatOf("visit.csv"), VisitReportFormat::Csv);
    EXPECT_EQ(visitReportFormatOf("visit.txt"), std::nullopt);
    EXPECT_EQ(visitReportFormatOf("pdf"), std::nullopt);
    // The name depends on who runs the tests, so all that can be asked is that there is one.
    EXPECT_FALSE(currentTechnician().isEmpty());
}

} // namespace
