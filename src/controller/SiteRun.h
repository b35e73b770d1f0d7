#pragma once
// A site's turnstiles, all at once: one job (read, check, apply, ...) run on every
// turnstile's line, each with its own port object and protocol, told turnstile by
// turnstile and row by row as it goes. Widget-free: the Site window and the shell
// tool both run it, and make the words themselves from what it returns.
//
// One event loop serves every line: a line spends nearly all its time waiting
// for the controller (about 1 ms a byte at 9600 baud), so one wait set over
// every line serves whichever lines have something, each awaited reply byte
// still waited for at most kReplyWaitMs on its own line, instead of a thread per
// line fighting over a few cores. What each turnstile does next is its lane's
// to say (SiteLane); the loop only does it on the line. The history is written
// by a writer of the run's own (RunHistory), so that no line waits for a disk.
// morvalin-cli --port A --port B ... runs as a site of its own on this one loop.
//
// Threads. Run() blocks its caller until every line has finished. Start() runs
// it on a thread of the run's own instead, so that a window calls Start() and
// goes on with its event loop; its destructor stops the run and waits for it.
// Every callback comes on the run's thread (Run's caller, or the run's own),
// one at a time; a window hands what it hears on to its own thread (a queued
// call). Stop() is safe from any thread.
//
// Ports. A device opens on the run's thread at once (opening a terminal never
// waits); a network port opens on a short-lived thread of its own, since a
// device server may take up to kNetOpenBound to connect or fail, and its line
// joins the loop as soon as it is open. Each port is closed as soon as its
// turnstile is done; once Run() has returned, no port is held.
//
// A turnstile's failure never stops the others. Stop() ends each line after the
// transaction it is in (none is cut short), and sends nothing more.

#include "controller/ExitStatus.h"
#include "controller/History.h"
#include "controller/ParameterBatch.h"
#include "controller/ParameterSet.h"
#include "controller/Protocol.h"
#include "controller/SiteFile.h"
#include "platform/Dcb.h"
#include "platform/PortDevice.h"
#include "platform/PortFailure.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TraceSink;
class WakeEvent;

enum class SiteCommand {
    // Read every row the turnstile takes part in. Where it has a template, the
    // differences are listed too, but they are no fault (status 0).
    Read,
    // Read and compare with the template: status 4 when any row differs.
    Check,
    // Read and compare; write only the rows that differ (the template's values),
    // read them back, and with `save` send "M" when every one read back as
    // written. Never writes a turnstile whose read failed, writes nothing (and
    // sends no "M") to one that matches. With `dryRun`: read and compare only,
    // status 4 when something would be written.
    Apply,
    // Write `values` (each turnstile the rows it takes part in); with
    // `verifyAfter` read them back (status 4 on a difference); with `save` then
    // send "M" (not after a difference).
    Write,
    // Read the rows of `values` and compare: status 4 on a difference.
    Verify,
    SaveEeprom, // "M"
    LoadEeprom, // "L"
    // "A" once, or with `watchMs` every watchMs until stopped.
    Angle,
};

struct SiteJob {
    SiteCommand command = SiteCommand::Read;
    // Apply, Write: send "M" after the writes, and prove it by an exchange after
    // it. Apply sends it also to a turnstile that matches, when this computer's
    // history says it wrote to it before and saw no save (or did not finish).
    bool save = false;
    bool dryRun = false;      // Apply
    bool verifyAfter = false; // Write
    // Apply, Write with `save`: after the save's proof, wait eepromPauseMs, send
    // "L" and read every row written (or, when nothing was, every row read): the
    // only proof the EEPROM holds them. When it does not, they are written to the
    // RAM again, which "L" replaced with what the EEPROM held.
    bool verifyEeprom = false;
    int eepromPauseMs = 200;
    ParameterSet values{}; // Write, Verify
    int watchMs = 0;       // Angle: 0 reads once
};

// Why a job cannot run on the turnstiles chosen, found before anything is sent.
struct SiteJobProblem {
    enum class Kind {
        NoTemplate,  // Check or Apply on turnstiles without a template
        GateRows,    // Write or Verify with rows 16..18 on turnstiles without a gate
        NoValues,    // Write or Verify without any row
        UnknownName, // a name asked for is no turnstile of the site (names: those)
    };
    Kind kind = Kind::NoTemplate;
    QStringList names; // the turnstiles concerned, in the site's order
};

// The turnstiles `only` names (exact names, in the site's order; all of them when
// `only` is empty), or the names that are none of the site's.
struct SiteSelection {
    std::vector<int> turnstiles; // indices into site.turnstiles
    std::optional<SiteJobProblem> problem;
};
SiteSelection SelectTurnstiles(const Site &site, const QStringList &only);

// Whether `job` can run on `turnstiles` of `site`; nullopt when it can.
std::optional<SiteJobProblem> CheckSiteJob(const Site &site, const std::vector<int> &turnstiles,
                                           const SiteJob &job);

// What a turnstile's run is doing; a row's transaction is told with the phase it
// belongs to.
enum class SitePhase {
    Open,   // its port is being opened
    Read,   // reading its rows (also Verify's reads)
    Write,  // writing
    Verify, // reading back what was written
    Save,   // "M"
    Load,   // "L"
    Angle,  // "A"
    Done,   // finished
};

// Why a port did not open.
struct SitePortFailure {
    bool network = false; // a device server's address (the name or its COMn link)
    PortFailure reason;   // the port's own reason (TSerialPort::LastFailure): the
                          // system's, or why the connection did not open
    int error = 0;        // the system's error number, when there is one
    // A device port: what a probe found right after (missing, busy and by whom,
    // no permission and which group would help). A network port is not probed:
    // connecting again would wait out another connect bound.
    PortDeviceInfo probe;
};

struct SiteTurnstileResult {
    int turnstile = -1; // index into the site's turnstiles
    QString name;
    QString port;
    QString device; // where the port name leads (PortTargetOf), without opening it
    bool gate = false;
    // The job it took part in, so that its result can be judged on its own (Classify).
    SiteCommand command = SiteCommand::Read;
    bool dryRun = false;
    // It has a template to compare with.
    bool templated = false;

    bool opened = false;
    std::optional<SitePortFailure> openFailure;
    // Its line went away while the run had it open: the device hung up
    // (unplugged, the far end of a pseudo-terminal gone) or a device server's
    // connection dropped. Whatever failed after that failed for want of a line.
    bool hungUp = false;
    // A reply that did not come, or came as bytes that are no reply, on a line
    // that stayed: the other processes that had its device open just then.
    std::vector<LineSharer> lineSharers;

    // Read, Check, Apply, Verify: the values read, as far as the read got (before
    // any write). Its descriptive fields (time, site, turnstile, port, device,
    // operation, program) are filled in, as the history keeps it.
    ParameterSet values;
    // Every row of that read went through.
    bool readComplete = false;
    // Read (with a template), Check, Apply: the rows that differ from the template,
    // after a complete read; empty otherwise.
    std::vector<TemplateDifference> differences;
    // Apply, Write: the rows written and confirmed by the controller, with the
    // values sent.
    ParameterSet written;
    // Apply, Write with verifyAfter: the values read back after writing.
    ParameterSet readBack;
    // Rows read other than expected: Apply and Write (read back), Verify (compared).
    std::vector<int> differing;
    // Apply: after this run the turnstile holds every row of its template, as
    // reads showed (true also when it matched and nothing was written). Write with
    // verifyAfter: every row read back as written.
    bool verified = false;
    // "M" went out to it. "M" has no reply: only the exchange after it proves the
    // line was still there to carry it (saveProof).
    bool saved = false;
    SaveProof saveProof = SaveProof::None;
    // Apply, Write: rows whose write exchange failed and whose state could not be
    // read back either: the controller may or may not hold the value sent.
    std::vector<int> unknown;
    // "L" went out to it.
    bool loaded = false;
    // Angle read once: the reading.
    std::optional<std::uint8_t> angle;
    // Angle watch: the readings that got no answer.
    int readingsMissed = 0;

    // Where it stopped: Done when it ran to the end; else the phase, the row (-1
    // where there is none) and how the transaction ended, or `interrupted` when
    // Stop() ended it before its next transaction (nothing was sent for it).
    SitePhase stoppedIn = SitePhase::Done;
    int stoppedAt = -1;
    TransactionResult failure{};
    bool interrupted = false;

    // Its exit status (Exit::...), as Classify judges it once it is done.
    int status = Exit::Done;

    // Why the history did not take this turnstile's entries; empty when it took
    // them, or when there was nothing to keep. Filled in after the turnstile
    // finished (see SiteRunCallbacks::finished), before Run() returns.
    std::vector<HistoryFailure> historyFailures;
    // What the history knew of its RAM before this run (with the history kept).
    HistoryTurnstileState before;
    // What it knows after: before, unless this run wrote or saved.
    HistoryTurnstileState after;
};

// Every callback comes on the run's thread, one at a time (see above).
struct SiteRunCallbacks {
    // Its port opened, or did not (openFailure says why).
    std::function<void(const SiteTurnstileResult &)> opened;
    // A turnstile's phase began.
    std::function<void(int turnstile, SitePhase phase)> phase;
    // A row's transaction ended, as ParameterBatch tells it.
    std::function<void(int turnstile, SitePhase phase, const BatchStep &step,
                       const TransactionResult &result)>
        row;
    // Angle: a reading `ms` after the run began; nullopt: no answer.
    std::function<void(int turnstile, qint64 ms, std::optional<std::uint8_t> angle)> angle;
    // The turnstile is done and its port closed.
    std::function<void(const SiteTurnstileResult &)> finished;
    // The whole run is done, its history kept and Results() final: the last call,
    // once Finished() is true.
    std::function<void()> ended;
};

struct SiteRunOptions {
    // Every line's bytes, each under its port name (see Trace.h).
    TraceSink *trace = nullptr;
    // Keep every complete read and every write in the history, as the window does,
    // with the site's and the turnstile's name in the entry.
    bool recordHistory = true;
    QString historyFolder; // empty: DefaultHistoryFolder()
    // With recordHistory: find what the history knows of each turnstile's RAM
    // (the results' before/after) before the lines start. It lists the whole
    // history, so a caller that neither shows nor acts on it goes without.
    bool historyStates = true;
    // Who made the entries and sets: "Morvalin 1.03", "morvalin-cli 1.03".
    QString program;
    // The line record every port opens with; nullopt: 8N1 at the turnstile's rate.
    std::optional<DCB> lineDcb;
    // Set from a signal handler or another thread: the run stops as Stop() does,
    // at once, also while every line waits.
    const WakeEvent *stopEvent = nullptr;
};

class SiteRun
{
  public:
    // Copies what it needs of `site`: the turnstiles `turnstiles` (indices, in
    // that order; empty: every turnstile) with their templates. Call
    // CheckSiteJob first: a job it refuses runs as far as it can and says little.
    SiteRun(const Site &site, std::vector<int> turnstiles, SiteJob job,
            SiteRunCallbacks callbacks = {}, SiteRunOptions options = {});
    // Stops the run and waits for it (each line's transaction finishes first).
    ~SiteRun();
    SiteRun(const SiteRun &) = delete;
    SiteRun &operator=(const SiteRun &) = delete;

    // Runs the job on every turnstile and returns once all are done: the results
    // in the order of the turnstiles given. Once only.
    const std::vector<SiteTurnstileResult> &Run();
    // Run() on a thread of the run's own; returns at once.
    void Start();
    // Waits for a Start()ed run to end.
    void Wait();
    // True once every turnstile is done (after Run() or the started run).
    bool Finished() const { return finished_.load(); }

    // Ends each line after the transaction it is in; from any thread.
    void Stop();
    bool StopRequested() const { return stop_.load(); }

    // Valid once Finished().
    const std::vector<SiteTurnstileResult> &Results() const;
    // How many times the run made its history durable (valid once Finished()):
    // once when lanes reach their writes together, once at the end.
    int HistorySyncs() const;
    // The worst status of all turnstiles (0 with none).
    int Status() const;
    // Where the port of turnstile `n` (in the order given) leads, as resolved once
    // when the run was made (PortTargetOf).
    QString DeviceOf(int n) const;

  private:
    struct Impl;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    std::unique_ptr<Impl> impl_;
};

// A file name for the turnstile's own file in a folder (its parameter set when
// reading a site into a folder): the name with every "/", control character and
// NUL made "_", a leading "." made "_" (no hidden file, no "." or ".."), cut so
// that with `suffix` it fits a file name's 255 bytes. `taken` holds names given
// already: a name that would repeat one gets " (2)", " (3)", ... before the suffix.
QString SiteFileNameFor(const QString &turnstileName, const QString &suffix,
                        const QStringList &taken = {});
