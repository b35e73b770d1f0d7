#include "controller/SiteRun.h"

#include "controller/History.h"
#include "controller/ParameterRows.h"
#include "controller/Serialport.h"
#include "controller/Trace.h"
#include "controller/Verdict.h"
#include "platform/Deadline.h"
#include "platform/FileSystem.h"
#include "platform/ModeText.h"
#include "platform/NetPort.h"
#include "platform/WaitSet.h"

#include <QDateTime>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

namespace
{

using Clock = std::chrono::steady_clock;

// While a stop check is given, the loop looks at it this often even when no line
// has anything to do (an angle watch between readings).
constexpr std::chrono::milliseconds kStopLookEvery{100};

using Values = std::array<std::optional<std::uint8_t>, kRowCount>;

// `values` without the rows the turnstile does not take part in.
Values onlyRows(const Values &values, const std::vector<int> &rows)
{
    Values kept{};
    for (int row : rows)
        kept[std::size_t(row)] = values[std::size_t(row)];
    return kept;
}

bool anyGateRow(const Values &values)
{
    for (int row = kMainRowCount; row < kRowCount; ++row)
        if (values[std::size_t(row)])
            return true;
    return false;
}

} // namespace

SiteSelection SelectTurnstiles(const Site &site, const QStringList &only)
{
    SiteSelection selection;
    QStringList unknown;
    for (const QString &name : only)
        if (!site.find(name) && !unknown.contains(name))
            unknown << name;
    if (!unknown.isEmpty()) {
        selection.problem = SiteJobProblem{SiteJobProblem::Kind::UnknownName, unknown};
        return selection;
    }
    for (std::size_t i = 0; i < site.turnstiles.size(); ++i)
        if (only.isEmpty() || only.contains(site.turnstiles[i].name))
            selection.turnstiles.push_back(int(i));
    return selection;
}

std::optional<SiteJobProblem> CheckSiteJob(const Site &site, const std::vector<int> &turnstiles,
                                           const SiteJob &job)
{
    std::vector<int> all;
    const std::vector<int> *chosen = &turnstiles;
    if (turnstiles.empty()) {
        for (std::size_t i = 0; i < site.turnstiles.size(); ++i)
            all.push_back(int(i));
        chosen = &all;
    }
    QStringList names;
    switch (job.command) {
    case SiteCommand::Check:
    case SiteCommand::Apply:
        for (int i : *chosen)
            if (!site.turnstiles[std::size_t(i)].templateSet)
                names << site.turnstiles[std::size_t(i)].name;
        if (!names.isEmpty())
            return SiteJobProblem{SiteJobProblem::Kind::NoTemplate, names};
        break;
    case SiteCommand::Write:
    case SiteCommand::Verify:
        if (job.values.count() == 0)
            return SiteJobProblem{SiteJobProblem::Kind::NoValues, {}};
        if (anyGateRow(job.values.values))
            for (int i : *chosen)
                if (!site.turnstiles[std::size_t(i)].gate)
                    names << site.turnstiles[std::size_t(i)].name;
        if (!names.isEmpty())
            return SiteJobProblem{SiteJobProblem::Kind::GateRows, names};
        break;
    default:
        break;
    }
    return std::nullopt;
}

// --- the run ---

struct SiteRun::Impl {
    // One turnstile's line in the loop.
    struct Lane {
        SiteTurnstile turnstile; // as the site file gives it
        TSerialPort port;
        std::unique_ptr<TracingLine> tap;
        Line *line = nullptr;
        std::unique_ptr<ControllerProtocol> protocol;
        std::unique_ptr<ParameterBatch> batch;
        SitePhase phase = SitePhase::Open;
        // The exchange under way and when its awaited byte is due.
        std::optional<ReplyReader> reply;
        Clock::time_point due{};
        // Angle watch: when the next reading is due.
        Clock::time_point nextAngle{};
        std::size_t slot = 0; // its place in `lanes`
        bool network = false;
        std::thread opener; // a network port's open
        bool done = false;
        SiteTurnstileResult result;
        // The writes about to begin, held until their intent is in the history and
        // durable (intentDurable, set by the history's writer).
        std::vector<BatchStep> pendingWrites;
        bool awaitingIntent = false;
        bool intentKept = false; // an intent went to the history's writer
        Values intended{};       // its rows and values
        std::atomic<bool> intentDurable{false};
        // A write exchange failed at `cutRow` (`cutFailure`) and the row is being
        // read back to learn what the controller holds.
        int cutRow = -1;
        std::uint8_t cutValue = 0;
        TransactionResult cutFailure{};
    };

    // What the history's writer is given, in order.
    struct HistoryItem {
        enum class Kind {
            Add,    // an entry
            Intent, // a write's entry before its first row, durable before the lane goes on
            Finish, // the lane's write entry as it ended, over its intent
        };
        Kind kind = Kind::Add;
        std::size_t lane = 0;
        ParameterSet set;
    };

    Impl(SiteRun &owner, const Site &site, const std::vector<int> &turnstiles, SiteJob job,
         SiteRunCallbacks callbacks, SiteRunOptions options);
    ~Impl();

    void run();
    bool stopping();
    void wake();

    void startOpen(Lane &lane);
    void openFinished(Lane &lane);
    void beginJob(Lane &lane);
    // `stoppable`: a stop ends it before its next step; the exchange that proves
    // a save is not, so that a stop right after "M" does not leave it unproved.
    void beginBatch(Lane &lane, SitePhase phase, std::vector<BatchStep> steps,
                    bool stoppable = true);
    // The writes of an apply or a write: their intent into the history first.
    void beginWrites(Lane &lane, std::vector<BatchStep> writes);
    void saved(Lane &lane);
    // Starts the lane's next transaction, or moves it on when there is none.
    void next(Lane &lane);
    void batchEnded(Lane &lane);
    void exchangeEnded(Lane &lane);
    void pump(Lane &lane, Clock::time_point now);
    void sendOne(Lane &lane, SitePhase phase);
    void startAngle(Lane &lane);
    void stopped(Lane &lane, SitePhase phase, int row, const TransactionResult &failure,
                 bool interrupted);
    void finish(Lane &lane);
    void remember(Lane &lane, ParameterSet set, HistoryItem::Kind kind = HistoryItem::Kind::Add);
    ParameterSet described(const Lane &lane, ParameterOperation operation) const;

    // The history's writer: entries are saved (synced) on a thread of their own,
    // so that no line waits for a disk.
    void historyLoop();
    void endHistory();

    SiteRun &owner;
    QString siteName;
    SiteJob job;
    SiteRunCallbacks callbacks;
    SiteRunOptions options;
    std::vector<std::unique_ptr<Lane>> lanes;
    std::vector<SiteTurnstileResult> results;
    Clock::time_point started{};
    bool ran = false;
    std::thread thread; // Start()

    // Opener threads and Stop wake the loop through it.
    WakeEvent woken;
    std::mutex openedMutex;
    std::vector<Lane *> openedLanes; // network lanes whose open has returned

    std::mutex historyMutex;
    std::condition_variable historyWake;
    std::deque<HistoryItem> historyQueue;
    std::vector<std::pair<std::size_t, HistoryFailure>> historyFailures;
    bool historyClosed = false;
    std::thread historyThread;
    int syncs = 0; // the history's, once the run has ended
};

SiteRun::Impl::Impl(SiteRun &owner, const Site &site, const std::vector<int> &turnstiles,
                    SiteJob job, SiteRunCallbacks callbacks, SiteRunOptions options)
    : owner(owner), siteName(site.name), job(std::move(job)), callbacks(std::move(callbacks)),
      options(std::move(options))
{
    std::vector<int> chosen = turnstiles;
    if (chosen.empty())
        for (std::size_t i = 0; i < site.turnstiles.size(); ++i)
            chosen.push_back(int(i));
    for (int i : chosen) {
        if (i < 0 || std::size_t(i) >= site.turnstiles.size())
            continue;
        auto lane = std::make_unique<Lane>();
        lane->slot = lanes.size();
        lane->turnstile = site.turnstiles[std::size_t(i)];
        lane->network = NetPortOf(lane->turnstile.port).has_value();
        SiteTurnstileResult &r = lane->result;
        r.turnstile = i;
        r.name = lane->turnstile.name;
        r.port = lane->turnstile.port;
        r.device = PortTargetOf(lane->turnstile.port);
        r.gate = lane->turnstile.gate;
        r.command = this->job.command;
        r.dryRun = this->job.dryRun;
        r.templated = lane->turnstile.templateSet.has_value();
        lanes.push_back(std::move(lane));
    }
}

SiteRun::Impl::~Impl()
{
    for (auto &lane : lanes)
        if (lane->opener.joinable())
            lane->opener.join();
    endHistory();
}

void SiteRun::Impl::wake()
{
    woken.Set();
}

bool SiteRun::Impl::stopping()
{
    if (owner.stop_.load())
        return true;
    if (options.stopEvent && options.stopEvent->IsSet()) {
        owner.stop_.store(true);
        return true;
    }
    if (options.stopCheck && options.stopCheck()) {
        owner.stop_.store(true);
        return true;
    }
    return false;
}

ParameterSet SiteRun::Impl::described(const Lane &lane, ParameterOperation operation) const
{
    ParameterSet set;
    set.time = QDateTime::currentDateTimeUtc();
    set.site = siteName;
    set.turnstile = lane.turnstile.name;
    set.port = lane.turnstile.port;
    set.device = lane.result.device;
    set.operation = operation;
    set.program = options.program;
    return set;
}

void SiteRun::Impl::startOpen(Lane &lane)
{
    lane.phase = SitePhase::Open;
    if (callbacks.phase)
        callbacks.phase(lane.result.turnstile, SitePhase::Open);
    // Always 8N1, at the turnstile's rate.
    lane.port.Dcb() = DefaultLineDcb(DWORD(lane.turnstile.baud));
    if (!lane.network) {
        lane.result.opened = lane.port.OpenPortStored(lane.turnstile.port);
        openFinished(lane);
        return;
    }
    Lane *own = &lane;
    lane.opener = std::thread([this, own] {
        own->result.opened = own->port.OpenPortStored(own->turnstile.port);
        {
            const std::lock_guard lock(openedMutex);
            openedLanes.push_back(own);
        }
        wake();
    });
}

void SiteRun::Impl::openFinished(Lane &lane)
{
    SiteTurnstileResult &r = lane.result;
    if (!r.opened) {
        SitePortFailure failure;
        failure.network = lane.network;
        failure.reason = lane.port.LastFailure();
        failure.error = lane.port.LastOpenError();
        if (!lane.network)
            failure.probe = ProbePort(lane.turnstile.port);
        else
            failure.probe.name = lane.turnstile.port;
        r.openFailure = failure;
        r.stoppedIn = SitePhase::Open;
        if (callbacks.opened)
            callbacks.opened(r);
        finish(lane);
        return;
    }
    if (options.trace) {
        lane.tap = std::make_unique<TracingLine>(lane.port, *options.trace, lane.turnstile.port);
        lane.line = lane.tap.get();
    } else {
        lane.line = &lane.port;
    }
    lane.protocol = std::make_unique<ControllerProtocol>(*lane.line);
    if (callbacks.opened)
        callbacks.opened(r);
    // A stop that came while a device server was being connected to: nothing is
    // sent on this line.
    if (stopping()) {
        stopped(lane, SitePhase::Open, -1, {}, true);
        return;
    }
    beginJob(lane);
}

void SiteRun::Impl::beginJob(Lane &lane)
{
    const std::vector<int> rows = lane.turnstile.rows();
    switch (job.command) {
    case SiteCommand::Read:
    case SiteCommand::Check:
    case SiteCommand::Apply:
        beginBatch(lane, SitePhase::Read, ReadSteps(rows));
        break;
    case SiteCommand::Verify:
        beginBatch(lane, SitePhase::Read, VerifySteps(onlyRows(job.values.values, rows)));
        break;
    case SiteCommand::Write:
        beginWrites(lane, WriteSteps(onlyRows(job.values.values, rows)));
        break;
    case SiteCommand::SaveEeprom:
        sendOne(lane, SitePhase::Save);
        break;
    case SiteCommand::LoadEeprom:
        sendOne(lane, SitePhase::Load);
        break;
    case SiteCommand::Angle:
        lane.phase = SitePhase::Angle;
        if (callbacks.phase)
            callbacks.phase(lane.result.turnstile, SitePhase::Angle);
        lane.nextAngle = Clock::now();
        next(lane);
        break;
    }
}

void SiteRun::Impl::beginBatch(Lane &lane, SitePhase phase, std::vector<BatchStep> steps,
                               bool stoppable)
{
    lane.phase = phase;
    if (callbacks.phase)
        callbacks.phase(lane.result.turnstile, phase);
    Lane *own = &lane;
    lane.batch = std::make_unique<ParameterBatch>(
        *lane.protocol, std::move(steps),
        [this, own](const BatchStep &step, const TransactionResult &result) {
            if (callbacks.row)
                callbacks.row(own->result.turnstile, own->phase, step, result);
        },
        [this, stoppable] { return stoppable && stopping(); });
    next(lane);
}

void SiteRun::Impl::beginWrites(Lane &lane, std::vector<BatchStep> writes)
{
    if (!options.recordHistory) {
        beginBatch(lane, SitePhase::Write, std::move(writes));
        return;
    }
    // A run killed in the middle of its writes leaves this entry, marked
    // unfinished, naming every row it was about to write.
    ParameterSet intent = described(lane, ParameterOperation::Write);
    intent.unfinished = true;
    for (const BatchStep &step : writes)
        intent.values[std::size_t(step.row)] = step.value;
    lane.intended = intent.values;
    lane.phase = SitePhase::Write;
    if (callbacks.phase)
        callbacks.phase(lane.result.turnstile, SitePhase::Write);
    lane.pendingWrites = std::move(writes);
    lane.awaitingIntent = true;
    lane.intentKept = true;
    remember(lane, std::move(intent), HistoryItem::Kind::Intent);
}

void SiteRun::Impl::next(Lane &lane)
{
    if (lane.done || lane.reply)
        return;
    if (lane.awaitingIntent) {
        if (stopping()) {
            lane.awaitingIntent = false;
            stopped(lane, SitePhase::Write, lane.pendingWrites.front().row, {}, true);
            return;
        }
        if (!lane.intentDurable.load())
            return;
        lane.awaitingIntent = false;
        beginBatch(lane, SitePhase::Write, std::move(lane.pendingWrites));
        return;
    }
    if (lane.phase == SitePhase::Angle) {
        if (stopping()) {
            // A watch ends by being stopped; that is how it is meant to end.
            if (job.watchMs > 0)
                finish(lane);
            else
                stopped(lane, SitePhase::Angle, -1, {}, true);
            return;
        }
        if (Clock::now() < lane.nextAngle)
            return;
        lane.reply = lane.protocol->BeginAngle();
        lane.due = Clock::now() + std::chrono::milliseconds(kReplyWaitMs);
        if (lane.reply->Ended())
            exchangeEnded(lane);
        return;
    }
    if (!lane.batch)
        return;
    const BatchStep *step = lane.batch->Begin();
    if (!step) {
        batchEnded(lane);
        return;
    }
    const std::uint8_t index = kParameterRows[step->row].deviceIndex;
    lane.reply = step->kind == BatchStep::Kind::Write
                     ? lane.protocol->BeginWrite(index, step->value)
                     : lane.protocol->BeginRead(index);
    lane.due = Clock::now() + std::chrono::milliseconds(kReplyWaitMs);
    // A command the line did not take has ended already: nothing to wait for.
    if (lane.reply->Ended())
        exchangeEnded(lane);
}

void SiteRun::Impl::pump(Lane &lane, Clock::time_point now)
{
    // Everything the line holds now, without waiting: a network line may hold
    // several bytes already decoded, which no poll of its socket would show.
    while (lane.reply && !lane.reply->Ended()) {
        std::uint8_t byte = 0;
        const int got = lane.line->ReadByte(&byte, 0);
        if (got == 0) {
            // The next byte's wait starts now.
            now = Clock::now();
            lane.due = now + std::chrono::milliseconds(kReplyWaitMs);
            lane.reply->Take(byte);
        } else if (got == 2) {
            if (now < lane.due)
                return;
            if (lane.tap)
                lane.tap->NoAnswer(kReplyWaitMs);
            lane.reply->Missed(ControllerProtocol::Reply::TimedOut);
        } else {
            lane.reply->Missed(ControllerProtocol::Reply::Failed);
        }
    }
    if (lane.reply)
        exchangeEnded(lane);
}

void SiteRun::Impl::exchangeEnded(Lane &lane)
{
    const ReplyReader reply = *lane.reply;
    lane.reply.reset();
    if (reply.kind() != ReplyReader::Kind::Angle) {
        lane.batch->Complete(reply.Result());
        next(lane);
        return;
    }
    const TransactionResult &r = reply.Result();
    const qint64 ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    if (callbacks.angle)
        callbacks.angle(lane.result.turnstile, ms,
                        r.ok() ? std::optional<std::uint8_t>(r.value) : std::nullopt);
    if (job.watchMs <= 0) {
        if (r.ok()) {
            lane.result.angle = r.value;
            finish(lane);
        } else {
            stopped(lane, SitePhase::Angle, -1, r, false);
        }
        return;
    }
    if (!r.ok()) {
        ++lane.result.readingsMissed;
        // A failed line (unplugged, hung up) will not answer again.
        if (r.outcome == TransactionOutcome::LineFailed) {
            stopped(lane, SitePhase::Angle, -1, r, false);
            return;
        }
    }
    // Readings keep to their deadlines, so the rate holds on average; one that
    // fell behind is skipped rather than made up in a burst.
    const auto interval = std::chrono::milliseconds(job.watchMs);
    lane.nextAngle += interval;
    if (Clock::now() > lane.nextAngle + interval)
        lane.nextAngle = Clock::now();
    next(lane);
}

void SiteRun::Impl::sendOne(Lane &lane, SitePhase phase)
{
    lane.phase = phase;
    if (callbacks.phase)
        callbacks.phase(lane.result.turnstile, phase);
    if (stopping()) {
        stopped(lane, phase, -1, {}, true);
        return;
    }
    const bool sent =
        phase == SitePhase::Save ? lane.protocol->SaveToEeprom() : lane.protocol->LoadFromEeprom();
    if (!sent) {
        stopped(lane, phase, -1, {TransactionOutcome::LineFailed, 0}, false);
        return;
    }
    if (phase == SitePhase::Load) {
        lane.result.loaded = true;
        finish(lane);
        return;
    }
    // "M" has no reply: a line that hung up on it took it as well as one that
    // saved. Only an answer after it proves the line carried it.
    lane.result.saved = true;
    lane.result.saveProof = SaveProof::NotConfirmed;
    beginBatch(lane, SitePhase::Save, ReadSteps({0}), false);
}

void SiteRun::Impl::saved(Lane &lane)
{
    lane.result.saveProof = SaveProof::Saved;
    finish(lane);
}

void SiteRun::Impl::batchEnded(Lane &lane)
{
    const BatchResult result = lane.batch->Result();
    const std::vector<BatchStep> steps = lane.batch->Steps();
    lane.batch.reset();
    SiteTurnstileResult &r = lane.result;
    const SitePhase phase = lane.phase;

    if (phase == SitePhase::Read) {
        r.values = described(lane, ParameterOperation::Read);
        r.values.values = result.values;
        r.differing = result.differing;
        if (!result.ok()) {
            stopped(lane, phase, result.stoppedAt, result.failure, result.interrupted);
            return;
        }
        r.readComplete = true;
        if (job.command == SiteCommand::Verify) {
            finish(lane);
            return;
        }
        remember(lane, r.values);
        const bool compares = job.command != SiteCommand::Read || lane.turnstile.templateSet;
        if (lane.turnstile.templateSet && compares)
            r.differences =
                templateDifferences(lane.turnstile, *lane.turnstile.templateSet, r.values);
        if (job.command != SiteCommand::Apply || !lane.turnstile.templateSet) {
            finish(lane);
            return;
        }
        if (r.differences.empty()) {
            r.verified = true;
            // Values written here earlier and never saved are in its RAM only.
            if (job.save && !job.dryRun && (r.before.unsaved || r.before.unfinished)) {
                sendOne(lane, SitePhase::Save);
                return;
            }
            finish(lane);
            return;
        }
        if (job.dryRun) {
            finish(lane);
            return;
        }
        std::vector<BatchStep> writes;
        for (const TemplateDifference &d : r.differences)
            writes.push_back({BatchStep::Kind::Write, d.row, d.templateValue});
        beginWrites(lane, std::move(writes));
        return;
    }

    if (phase == SitePhase::Save) {
        if (result.ok())
            saved(lane);
        else
            stopped(lane, phase, -1, result.failure, result.interrupted);
        return;
    }

    if (lane.cutRow >= 0) {
        // What the controller holds of the row whose write exchange failed: a
        // reply cut short may follow a value taken.
        const int row = lane.cutRow;
        lane.cutRow = -1;
        if (!result.ok())
            r.unknown.push_back(row);
        else if (result.values[std::size_t(row)] == lane.cutValue)
            r.written.values[std::size_t(row)] = lane.cutValue;
        stopped(lane, SitePhase::Write, row, lane.cutFailure, false);
        return;
    }

    if (phase == SitePhase::Write) {
        r.written = described(lane, ParameterOperation::Write);
        for (std::size_t n = 0; n < result.completed; ++n)
            r.written.values[std::size_t(steps[n].row)] = steps[n].value;
        if (!result.ok()) {
            const TransactionOutcome how = result.failure.outcome;
            if (!result.interrupted && result.completed < steps.size()) {
                const BatchStep &cut = steps[result.completed];
                if (how == TransactionOutcome::NoAnswer || how == TransactionOutcome::Refused) {
                    lane.cutRow = cut.row;
                    lane.cutValue = cut.value;
                    lane.cutFailure = result.failure;
                    beginBatch(lane, SitePhase::Write, ReadSteps({cut.row}), false);
                    return;
                }
                // The line went away: whether the command reached it is not known.
                if (how == TransactionOutcome::LineFailed)
                    r.unknown.push_back(cut.row);
            }
            stopped(lane, phase, result.stoppedAt, result.failure, result.interrupted);
            return;
        }
        if (job.command == SiteCommand::Apply || job.verifyAfter) {
            beginBatch(lane, SitePhase::Verify, VerifySteps(r.written.values));
            return;
        }
        if (job.save) {
            sendOne(lane, SitePhase::Save);
            return;
        }
        finish(lane);
        return;
    }

    // Verify: what was written, read back.
    r.readBack = described(lane, ParameterOperation::Read);
    r.readBack.values = result.values;
    r.differing = result.differing;
    if (!result.ok()) {
        stopped(lane, phase, result.stoppedAt, result.failure, result.interrupted);
        return;
    }
    if (!r.differing.empty()) {
        // Not saved: what the controller holds is not what was meant.
        r.stoppedIn = SitePhase::Verify;
        r.stoppedAt = r.differing.front();
        finish(lane);
        return;
    }
    r.verified = true;
    if (job.save) {
        sendOne(lane, SitePhase::Save);
        return;
    }
    finish(lane);
}

void SiteRun::Impl::stopped(Lane &lane, SitePhase phase, int row, const TransactionResult &failure,
                            bool interrupted)
{
    SiteTurnstileResult &r = lane.result;
    r.stoppedIn = phase;
    r.stoppedAt = row;
    r.failure = failure;
    r.interrupted = interrupted;
    finish(lane);
}

void SiteRun::Impl::finish(Lane &lane)
{
    if (lane.done)
        return;
    lane.done = true;
    lane.reply.reset();
    lane.batch.reset();
    lane.protocol.reset();
    lane.tap.reset();
    lane.line = nullptr;
    // The line is let go at once: the technician may want it for something else
    // while the other turnstiles are still being served.
    lane.port.ClosePort();
    lane.phase = SitePhase::Done;
    SiteTurnstileResult &r = lane.result;
    const bool confirmed =
        r.saveProof == SaveProof::Saved || r.saveProof == SaveProof::EepromVerified;
    if (lane.intentKept) {
        // Its write entry as it ended, over the intent: finished, with what was
        // written and what became of the save.
        ParameterSet entry =
            r.written.count() > 0 ? r.written : described(lane, ParameterOperation::Write);
        // A row that may have been taken is kept as written: its RAM may hold it.
        for (int row : r.unknown)
            entry.values[std::size_t(row)] = lane.intended[std::size_t(row)];
        entry.save = r.saved ? r.saveProof : SaveProof::None;
        remember(lane, entry, HistoryItem::Kind::Finish);
        if (entry.count() > 0 || !r.unknown.empty()) {
            r.after.unfinished.reset();
            r.after.unsaved = !confirmed;
        }
    } else if (r.saved) {
        ParameterSet entry = described(lane, ParameterOperation::Save);
        entry.save = r.saveProof;
        remember(lane, entry);
        if (confirmed)
            r.after = {};
    }
    r.status = Classify(r).status;
    if (callbacks.phase)
        callbacks.phase(lane.result.turnstile, SitePhase::Done);
    if (callbacks.finished)
        callbacks.finished(lane.result);
}

void SiteRun::Impl::remember(Lane &lane, ParameterSet set, HistoryItem::Kind kind)
{
    if (!options.recordHistory)
        return;
    const std::lock_guard lock(historyMutex);
    historyQueue.push_back({kind, lane.slot, std::move(set)});
    if (!historyThread.joinable())
        historyThread = std::thread([this] { historyLoop(); });
    historyWake.notify_one();
}

void SiteRun::Impl::historyLoop()
{
    History history(options.historyFolder.isEmpty() ? DefaultHistoryFolder()
                                                    : options.historyFolder);
    std::map<std::size_t, QString> intents; // each lane's intent entry
    const auto failed = [&](std::size_t lane, const std::optional<HistoryFailure> &failure) {
        if (failure) {
            const std::lock_guard lock(historyMutex);
            historyFailures.emplace_back(lane, *failure);
        }
    };
    std::unique_lock lock(historyMutex);
    for (;;) {
        historyWake.wait(lock, [this] { return historyClosed || !historyQueue.empty(); });
        if (historyQueue.empty())
            break;
        // Whatever has come meanwhile goes in together: entries are written
        // unsynced, and intents that came together share one sync, so that the
        // lanes that reached their writes at about the same time wait for one.
        std::deque<HistoryItem> items;
        items.swap(historyQueue);
        lock.unlock();
        std::vector<std::size_t> waiting;
        for (HistoryItem &item : items) {
            switch (item.kind) {
            case HistoryItem::Kind::Add:
                failed(item.lane, history.Add(item.set));
                break;
            case HistoryItem::Kind::Intent: {
                QString path;
                failed(item.lane, history.Add(item.set, &path));
                if (!path.isEmpty())
                    intents[item.lane] = path;
                waiting.push_back(item.lane);
                break;
            }
            case HistoryItem::Kind::Finish: {
                const auto it = intents.find(item.lane);
                if (it == intents.end()) {
                    if (item.set.count() > 0)
                        failed(item.lane, history.Add(item.set));
                } else if (item.set.count() > 0) {
                    failed(item.lane, history.Replace(it->second, item.set));
                } else if (const int error = RemoveName(it->second); error != 0) {
                    // Nothing was written after all: the intent goes.
                    HistoryFailure failure;
                    failure.kind = HistoryFailure::Kind::CannotRemoveOld;
                    failure.path = it->second;
                    failure.systemError = error;
                    failed(item.lane, failure);
                }
                if (it != intents.end())
                    intents.erase(it);
                break;
            }
            }
        }
        if (!waiting.empty()) {
            // A lane goes on with its writes also when its intent could not be
            // kept: the technician asked for them, and the failure is told.
            const std::optional<HistoryFailure> failure = history.Sync();
            for (std::size_t lane : waiting) {
                failed(lane, failure);
                lanes[lane]->intentDurable.store(true);
            }
            wake();
        }
        lock.lock();
    }
    lock.unlock();
    // The whole run's entries, durable at its end with one sync, and the history
    // trimmed once.
    const std::optional<HistoryFailure> synced = history.Sync();
    const std::optional<HistoryFailure> trimmed = synced ? synced : history.Trim();
    if (trimmed) {
        const std::lock_guard guard(historyMutex);
        historyFailures.emplace_back(std::numeric_limits<std::size_t>::max(), *trimmed);
    }
    syncs = history.Syncs();
}

void SiteRun::Impl::endHistory()
{
    {
        const std::lock_guard lock(historyMutex);
        historyClosed = true;
    }
    historyWake.notify_all();
    if (historyThread.joinable())
        historyThread.join();
}

void SiteRun::Impl::run()
{
    started = Clock::now();
    if (options.recordHistory) {
        // What this computer wrote to each before and did not see saved.
        std::vector<ParameterSet> who;
        for (const auto &lane : lanes)
            who.push_back(described(*lane, ParameterOperation::None));
        const std::vector<HistoryTurnstileState> states =
            History(options.historyFolder.isEmpty() ? DefaultHistoryFolder()
                                                    : options.historyFolder)
                .StatesOf(who);
        for (std::size_t i = 0; i < lanes.size(); ++i)
            lanes[i]->result.before = lanes[i]->result.after = states[i];
    }
    for (auto &lane : lanes) {
        // A stop before the run began: nothing is opened.
        if (stopping()) {
            lane->result.stoppedIn = SitePhase::Open;
            lane->result.interrupted = true;
            finish(*lane);
            continue;
        }
        startOpen(*lane);
    }

    WaitSet waits;
    std::vector<Lane *> polled;
    constexpr int kWoken = -1, kStopped = -2;
    for (;;) {
        bool opening = false, active = false;
        for (auto &lane : lanes) {
            if (lane->done)
                continue;
            active = true;
            if (lane->phase == SitePhase::Open)
                opening = true;
        }
        if (!active)
            break;

        // What to wait for: the wake event, a stop, every line awaiting a reply
        // byte, and the earliest time something is due.
        waits.Clear();
        polled.clear();
        waits.AddEvent(woken, kWoken);
        if (options.stopEvent)
            waits.AddEvent(*options.stopEvent, kStopped);
        Clock::time_point until = Clock::time_point::max();
        bool now = false;
        for (auto &lane : lanes) {
            if (lane->done || lane->phase == SitePhase::Open)
                continue;
            if (lane->reply) {
                if (!lane->port.AddLineTo(waits, int(polled.size())))
                    now = true; // a failed line: its read says so at once
                else
                    polled.push_back(lane.get());
                until = std::min(until, lane->due);
            } else if (lane->phase == SitePhase::Angle) {
                until = std::min(until, lane->nextAngle);
            }
        }
        if (options.stopCheck)
            until = std::min(until, Clock::now() + kStopLookEvery);
        // With nothing due and no port being opened there would be nothing to wake
        // the loop; no line is ever left so, but should one be, it is looked at
        // again rather than waited for without end.
        if (now)
            waits.AddDeadline(Clock::now());
        else if (until != Clock::time_point::max())
            waits.AddDeadline(until);
        else if (!opening)
            waits.AddDeadline(Clock::now() + kStopLookEvery);
        const WaitResult &ready = waits.Wait();
        if (ready.kind == WaitResult::Kind::Failed)
            break;

        if (woken.IsSet())
            woken.Reset();
        std::vector<Lane *> opened;
        {
            const std::lock_guard lock(openedMutex);
            opened.swap(openedLanes);
        }
        for (Lane *lane : opened) {
            lane->opener.join();
            openFinished(*lane);
        }

        const Clock::time_point at = Clock::now();
        for (std::size_t i = 0; i < polled.size(); ++i)
            if (!polled[i]->done && polled[i]->reply &&
                (ready.IsReady(int(i)) || at >= polled[i]->due))
                pump(*polled[i], at);
        for (auto &lane : lanes) {
            if (lane->done || lane->phase == SitePhase::Open)
                continue;
            if (lane->reply && !lane->port.HasLine())
                pump(*lane, at);
            else if (!lane->reply)
                next(*lane); // an angle watch whose reading is due
        }
    }

    // Should the loop have ended on a failure of poll itself, no line is left open
    // or unfinished.
    for (auto &lane : lanes) {
        if (lane->opener.joinable())
            lane->opener.join();
        if (!lane->done)
            stopped(*lane, lane->phase, -1, {TransactionOutcome::LineFailed, 0}, false);
    }
    endHistory();
    // A failure of the run's last sync or trim concerns every turnstile that
    // left entries; it is told with each.
    for (const auto &[index, failure] : historyFailures) {
        if (index < lanes.size()) {
            lanes[index]->result.historyFailures.push_back(failure);
            continue;
        }
        for (auto &lane : lanes)
            if (lane->result.readComplete || lane->intentKept || lane->result.saved)
                lane->result.historyFailures.push_back(failure);
    }
    results.clear();
    for (auto &lane : lanes)
        results.push_back(lane->result);
}

SiteRun::SiteRun(const Site &site, std::vector<int> turnstiles, SiteJob job,
                 SiteRunCallbacks callbacks, SiteRunOptions options)
    : impl_(std::make_unique<Impl>(*this, site, turnstiles, std::move(job), std::move(callbacks),
                                   std::move(options)))
{
}

SiteRun::~SiteRun()
{
    Stop();
    if (impl_->thread.joinable())
        impl_->thread.join();
}

const std::vector<SiteTurnstileResult> &SiteRun::Run()
{
    if (!impl_->ran) {
        impl_->ran = true;
        impl_->run();
        finished_.store(true);
        if (impl_->callbacks.ended)
            impl_->callbacks.ended();
    }
    return impl_->results;
}

void SiteRun::Start()
{
    if (impl_->ran || impl_->thread.joinable())
        return;
    impl_->thread = std::thread([this] { Run(); });
}

void SiteRun::Wait()
{
    if (impl_->thread.joinable())
        impl_->thread.join();
}

void SiteRun::Stop()
{
    stop_.store(true);
    impl_->wake();
}

const std::vector<SiteTurnstileResult> &SiteRun::Results() const
{
    return impl_->results;
}

int SiteRun::HistorySyncs() const
{
    return impl_->syncs;
}

int SiteRun::Status() const
{
    int status = Exit::Done;
    for (const SiteTurnstileResult &r : impl_->results)
        status = WorseStatus(status, r.status);
    return status;
}

// --- file names ---

QString SiteFileNameFor(const QString &turnstileName, const QString &suffix,
                        const QStringList &taken)
{
    QString base;
    for (const QChar c : turnstileName)
        base += (c == u'/' || c.isNull() || c.category() == QChar::Other_Control) ? QChar(u'_') : c;
    if (base.isEmpty() || base.startsWith(u'.'))
        base = u'_' + base.mid(base.startsWith(u'.') ? 1 : 0);
    const QString dotSuffix = suffix.isEmpty() ? QString() : u'.' + suffix;
    // Cut at whole code points until the name with its suffix and a possible
    // repeat mark fits a file name's 255 bytes.
    constexpr qsizetype kMaxBytes = 255;
    const auto fitted = [&](const QString &mark) {
        QString cut = base;
        while (!cut.isEmpty() && (cut + mark + dotSuffix).toUtf8().size() > kMaxBytes) {
            cut.chop(1);
            if (!cut.isEmpty() && cut.back().isHighSurrogate())
                cut.chop(1);
        }
        return cut + mark + dotSuffix;
    };
    QString name = fitted({});
    for (int n = 2; taken.contains(name, Qt::CaseSensitive); ++n)
        name = fitted(QStringLiteral(" (%1)").arg(n));
    return name;
}
