#pragma once
// The Site window: every turnstile of one site in a row of its own, with its
// port and where it leads, the state of its line in the status bar's words, when
// it was last read and how that read compares with its template. It reads and
// checks every line at once and applies the template after one review, on a
// run of its own (SiteRun), so that neither this window nor the main window
// waits for a line; each row changes as its turnstile answers. It also edits the
// site, saves the visit report, and hands a turnstile's line to the main window.

#include "controller/SiteFile.h"
#include "controller/SiteRun.h"
#include "controller/SiteSession.h"
#include "report/VisitReport.h"
#include "ui/PortStatus.h"

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QMainWindow>
#include <QSharedPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;
class QTableWidget;

class SiteWindow : public QMainWindow
{
    Q_OBJECT
  public:
    enum Column {
        ColumnName,
        ColumnPort,
        ColumnLink,
        ColumnLastRead,
        ColumnAgainst,
        ColumnNote,
        ColumnCount
    };

    // `site` as loadSiteFile gave it. A window of its own beside `parent`, and
    // closed and deleted with it.
    explicit SiteWindow(Site site, QWidget *parent = nullptr);
    // Stops a run and waits for every line to finish its transaction.
    ~SiteWindow() override;

    // Loads `path` and shows its window beside `parent`; when the file does not
    // read, a message names the file, the line and the fault, and nothing opens.
    static SiteWindow *Open(const QString &path, QWidget *parent);

    const Site &site() const { return session_.site(); }
    // What the window knows of its turnstiles: what the view draws.
    const SiteSession &session() const { return session_; }
    // A run is under way (also while it stops).
    bool Running() const { return run_ != nullptr; }
    // A visit report is being made (off this window's thread).
    bool MakingReport() const { return report_job_ != nullptr; }

    // The buttons' handlers.
    void ReadAllClick();
    void CheckClick();
    void ApplyTemplateClick();
    void SaveReportClick();
    void EditSiteClick();
    void UseInMainWindowClick();
    void StopClick();

    // The row's texts, as shown.
    QString rowText(int index, Column column) const;
    // The Against column's words for the turnstile's state.
    QString againstText(int index) const;
    // The visit report of what the window knows now.
    VisitReportData reportData() const;
    // Why the last run's history entries were not all kept; empty when they were.
    QString historyProblem() const;

    QTableWidget *table() const { return table_; }
    QLabel *statusLabel() const { return status_; }
    QPushButton *readAllButton() const { return readAll_; }
    QPushButton *checkButton() const { return check_; }
    QPushButton *applyButton() const { return apply_; }
    QPushButton *reportButton() const { return report_; }
    QPushButton *editButton() const { return edit_; }
    QPushButton *useButton() const { return use_; }
    QPushButton *stopButton() const { return stop_; }

  signals:
    // A run ended (every turnstile done, its port closed) and its results shown.
    void runEnded();

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    // What a run is for: what its end leads to.
    enum class RunKind { Read, Check, ApplyCheck, Apply };

    // What a row shows of its turnstile's state.
    enum class Shown {
        NotRead,      // nothing read since the site was opened
        Waiting,      // in the run, nothing heard of it yet
        Running,      // in the run: its phase says what it is doing
        Matches,      // read; as its template
        Differs,      // read; rows differ
        NoTemplate,   // read; nothing to compare with
        PortNotOpen,  // its port did not open
        NoAnswer,     // the controller did not answer (at the verdict's row)
        HungUp,       // its device hung up (at the verdict's row)
        Refused,      // the controller refused (at the verdict's row)
        Garbage,      // what came back was no reply (at the verdict's row)
        Stopped,      // the run was stopped before it was done
        Applied,      // every row written read back as written
        AppliedSaved, // ... and "M" went out
        WriteFailed,  // a write failed at the verdict's row
        VerifyFailed, // a written row read back otherwise; not saved
        SaveFailed,   // written and read back, but "M" did not go out
    };
    Shown shown(int index) const;
    PortStatusFacts linkFacts(int index) const;

    // Where a row's port leads, as its Port column shows it, and whether a
    // device is there (nothing is opened to tell).
    struct Lead {
        QString target;
        bool there = false;
        bool operator==(const Lead &) const = default;
    };
    Lead leadOf(int index) const;
    // The leads of `rows` looked at afresh; the rows whose lead moved shown again.
    void refreshLeads(const std::vector<int> &rows);
    void refreshAllLeads();
    // Watches the folders on the way to every row's device, as they are now.
    void watchLeads();

    // The turnstiles of `turnstiles` whose line the main window has open.
    std::vector<int> heldByMainWindow(const std::vector<int> &turnstiles) const;
    // Takes the main window's line for the run where it is one of the run's,
    // once the technician has agreed; or leaves those turnstiles out. False:
    // no run now (the main window is in the middle of something on it).
    bool borrowMainWindowLine(std::vector<int> &turnstiles);
    void giveLineBack();

    void startRun(RunKind kind, const Site &runSite, std::vector<int> turnstiles, SiteJob job);
    void endRun();
    // What a run heard, on this window's thread; `serial` tells an old run's news.
    void onOpened(unsigned serial, const SiteTurnstileResult &result);
    void onPhase(unsigned serial, int turnstile, SitePhase phase);
    void onRow(unsigned serial, int turnstile, SitePhase phase);
    void onFinished(unsigned serial, const SiteTurnstileResult &result);
    // After the reads of "Apply Template...": the review, then the writes.
    void reviewAndApply();

    void setTitle();
    void fillTable();
    // Shows the turnstile's state; `whole`: its name, port and note too.
    void showRow(int index, bool whole = false);
    // The columns to their contents, and the window wide enough to show them.
    void fitColumns();
    // Keeps the whole frame on the screen's available area: smaller where it
    // would not fit, moved in where it would run past an edge. Without a window
    // manager nobody else does, and Stop sits at the right edge.
    void keepOnScreen();
    void updateButtons();
    void showStatus(const QString &text);
    QString summaryOfRun() const;
    QString leftOutText() const;
    int selectedTurnstile() const;
    // Turnstiles that have a template to compare with.
    std::vector<int> withTemplate() const;

    SiteSession session_;

    std::unique_ptr<SiteRun> run_;
    // The report being made: its thread, and what the window and it share.
    struct ReportJob;
    QSharedPointer<ReportJob> report_job_;
    void reportMade();
    void stopReport();
    RunKind runKind_ = RunKind::Read;
    unsigned runSerial_ = 0;
    int runFinished_ = 0;
    bool closeWhenDone_ = false;

    // Each row's lead now, and as its line's state was last found (by a run, or
    // when the window opened): a row whose lead has moved since shows its lead.
    std::vector<Lead> leads_;
    std::vector<Lead> foundLeads_;
    QFileSystemWatcher leadWatch_;
    QTimer *leadTimer_ = nullptr; // a burst of changes looked at once

    // The technician let this window's runs use the main window's line.
    bool lendAgreed_ = false;
    // The run under way has the main window's line, to give back at its end.
    bool borrowed_ = false;
    // Left out of the run, their line kept by the main window.
    QStringList leftOut_;

    QLabel *header_ = nullptr;
    QMetaObject::Connection rowHeights_; // a column resized: the rows measured again
    QTableWidget *table_ = nullptr;
    QLabel *status_ = nullptr;
    // Of the check an apply began with: its turnstiles that were not read.
    int applyNotRead_ = 0;
    QPushButton *readAll_ = nullptr;
    QPushButton *check_ = nullptr;
    QPushButton *apply_ = nullptr;
    QPushButton *report_ = nullptr;
    QPushButton *edit_ = nullptr;
    QPushButton *use_ = nullptr;
    QPushButton *stop_ = nullptr;
};
