#pragma once
// The visit report: what the technician hands the customer at the end of a visit
// to a site. One set of facts, three forms: a PDF (A4, Qt's own PDF writer from a
// text document), the same document as HTML, and CSV with one row per turnstile
// and parameter. Qt Core: the PDF is set by a module of its own (Qt Gui), which
// the shell tool loads only when it writes one.
//
// The report speaks the language of whoever makes it throughout, the CSV too
// (contexts "VisitReport" and "VisitReportCsv"): its words, the rows' captions
// (DocumentText), its dates; values, names, ports and notes are data and stay as
// they were typed.

#include "controller/History.h"
#include "controller/ParameterSet.h"
#include "controller/PassTest.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// How a turnstile's part of the visit ended. The CSV gives it as a code
// (visitOutcomeCode's in English), the document in words.
enum class VisitOutcome {
    NotRead,      // not read: left out of the run, or the run stopped first
    PortNotOpen,  // its port did not open (missing, busy, refused): nothing was sent
    NoAnswer,     // the controller did not answer or refused
    Matches,      // read; every row it takes part in is as the template has it
    Differs,      // read; rows differ from the template
    NoTemplate,   // read; there is no template to compare with
    Applied,      // the differing rows were written and all read back as written
    AppliedSaved, // ... and "M" saved them in the controller's EEPROM
    WriteFailed,  // a write failed; the rows before it were written
    VerifyFailed, // a written row read back other than written; not saved
    SaveFailed,   // written and verified, but "M" failed
};

// A row taught on the visit: its old and new value and when; `undo` puts a
// taught value back (old and new as that write had them).
struct VisitTeach {
    int row = 0;
    int before = 0, after = 0;
    QDateTime time;
    bool undo = false;
};

// A pass test run on the visit.
struct VisitPassTest {
    QDateTime time;
    PassTestSummary summary;
};

struct VisitTurnstile {
    QString name;
    QString port;      // as the site gives it
    bool gate = false; // takes part with rows 16..18 too
    QString note;      // the site's note on it ("bar replaced 2026-11"); empty: none
    VisitOutcome outcome = VisitOutcome::NotRead;
    // Why, in the maker's language, where the outcome alone does not say it (the
    // port's failure, the controller's refusal); shown under the result.
    QString detail;

    // Its template when that is not the site's: the file's name; empty: the site's.
    QString templateFile;
    // The template it was compared with; nullopt: none.
    std::optional<ParameterSet> templateSet;

    // The values read: before an apply, or the present state; nullopt: not read.
    std::optional<ParameterSet> before;
    // The values read back after an apply; nullopt: nothing was applied.
    std::optional<ParameterSet> after;
    // The rows written and the values sent; empty: nothing written.
    ParameterSet written;
    bool saved = false; // "M" sent and confirmed
    // The strongest proof of the save there was (an "L" and a read after it).
    SaveProof saveProof = SaveProof::None;

    // The commissioning of the visit, oldest first.
    std::vector<VisitTeach> taught;
    std::vector<VisitPassTest> passTests;

    // The rows it takes part in: 00..15, and 16..18 with a gate.
    std::vector<int> rows() const;
};

struct VisitReportData {
    QString site;
    QDateTime time;     // when the visit's reads were made
    QString technician; // see currentTechnician()
    QString program;    // name and version, e.g. "Morvalin 1.03"
    // The site's template: the file's name (empty: none) and its values.
    QString templateFile;
    std::optional<ParameterSet> templateSet;
    // The report is of an apply: it shows what was written, read back and saved.
    bool apply = false;
    std::vector<VisitTurnstile> turnstiles; // in the site's order
};

enum class VisitReportFormat { Pdf, Html, Csv };

// By the file name's suffix (.pdf, .html or .htm, .csv; any case); nullopt for
// any other.
std::optional<VisitReportFormat> visitReportFormatOf(const QString &path);

// The account's full name from the password database (the GECOS field's first
// part, "&" standing for the capitalised login), else the login name.
QString currentTechnician();

// The fixed code of an outcome in the CSV: "not-read", "no-answer", "matches",
// "differs", "no-template", "applied", "applied-saved", "write-failed",
// "verify-failed", "save-failed".
QString visitOutcomeCode(VisitOutcome outcome);

// The document as HTML (UTF-8, self-contained): what the PDF is printed from.
QString visitReportHtml(const VisitReportData &report);

// Fills every turnstile's teach-ins and pass tests from the history: the entries
// of that turnstile (by site and name, else by port) since `since`.
void AddCommissioning(VisitReportData &report, const std::vector<HistoryEntry> &entries,
                      const QDateTime &since);
// A visit's commissioning is what was done on the day of its reads.
QDateTime VisitDayStart(const QDateTime &time);

// The header line, then one line per turnstile and row it takes part in; in
// English:
//   site,turnstile,port,row,index,caption,template,before,after,written,saved,result,note
// row and index are numbers; template, before, after and written are values
// 0..255 or empty (none, not read, nothing applied, not written); saved is "yes"
// or "no"; result is visitOutcomeCode; note the turnstile's. In Russian the same
// columns in Russian words, separated by ';' (the list separator where the
// decimal mark is ','). After a turnstile's rows, its commissioning
// in the same columns: a taught row (before and after its old and new value,
// result "taught" or "teach-undone"); each pass (no row, the caption its figures
// "pass 1 entry: left 40 ms, back 2400 ms, farthest 0, rest after 116", result
// "pass-" and its verdict: passed, not-measured, not-moved, not-back,
// short-swing, rest-moved); each test's summary ("pass test: period 10 s, entry
// 2/2, exit 2/2, restored yes", result "pass-test-passed" or
// "pass-test-failed"). RFC 4180 quoting, CR LF line ends, and a
// UTF-8 byte order mark so that spreadsheets read the Cyrillic captions right.
QByteArray visitReportCsv(const VisitReportData &report);

// The document as an A4 PDF, with the site, the page and the page count at the
// foot of each page, set by the PDF module (report/PdfModule.h), which needs a
// QGuiApplication whose platform has fonts ("offscreen" serves without a
// display). Empty when there is no module or it is not ready.
// A report is made off the window's thread (a PDF of a big site takes seconds):
// `step` is told how far it is (parts laid out and pages drawn, of all), from
// the thread that makes it; `stopRequested`, asked between parts and pages, ends
// it early. Both may be empty.
struct VisitReportProgress {
    std::function<void(int done, int total)> step;
    std::function<bool()> stopRequested;
};

// Empty when stopped.
QByteArray visitReportPdf(const VisitReportData &report, const VisitReportProgress &progress = {});

// Makes the report in `format` and replaces `path` with it atomically. Empty on
// success, else the reason (the system's, or that a PDF cannot be set: no PDF
// module, or no QGuiApplication with fonts); on failure nothing at `path` has
// changed. Stopped (progress.stopRequested), it writes nothing and says so.
[[nodiscard]] QString writeVisitReport(const QString &path, VisitReportFormat format,
                                       const VisitReportData &report,
                                       const VisitReportProgress &progress = {});
