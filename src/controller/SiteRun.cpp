#include "controller/SiteRun.h"

#include "controller/History.h"
#include "controller/ParameterRows.h"
#include "controller/RunHistory.h"
#include "controller/Serialport.h"
#include "controller/SiteLane.h"
#include "controller/Trace.h"
#include "controller/Verdict.h"
#include "platform/ModeText.h"
#include "platform/NetPort.h"
#include "platform/WaitSet.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace
{

using Clock = std::chrono::steady_clock;

// Should nothing be due and no port be opening, the loop looks again this often
// rather than wait without end.
constexpr std::chrono::milliseconds kStopLookEvery{100};

using Values = std::array<std::optional<std::uint8_t>, kRowCount>;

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

// The loop: every lane's line, waited on in one wait set, each lane told how its
// step went and asked for the next. The lanes decide; the loop only does.
struct SiteRun::Impl {
    // One turnstile's line in the loop, and the lane that says what to do on it.
    struct Slot {
        std::unique_ptr<SiteLane> lane;
        QString port;
        int baud = kSiteDefaultBaud;
        TSerialPort serial;
        std::unique_ptr<TracingLine> tap;
        Line *line = nullptr;
        std::unique_ptr<ControllerProtocol> protocol;
        // The exchange under way and when its awaited byte is due.
        std::optional<ReplyReader> reply;
        Clock::time_point due{};
        bool network = false;
        std::thread opener; // a network port's open
        bool opening = false;
        bool done = false;
        // Its writes' intent lasts: set by the history's writer.
        std::atomic<bool> released{false};
        // Its line hung up or its connection dropped (told by the port).
        std::atomic<bool> lost{false};
    };

    Impl(SiteRun &owner, const Site &site, const std::vector<int> &turnstiles, SiteJob job,
         SiteRunCallbacks callbacks, SiteRunOptions options);
    ~Impl();

    void run();
    bool stopping();
    void wake() { woken.Set(); }

    // Does what the lane's step says, as far as it can without waiting.
    void perform(Slot &slot, LaneStep step);
    void openFinished(Slot &slot, bool opened);
    void pump(Slot &slot);
    void close(Slot &slot);

    static SiteLane::Time since(Clock::time_point at)
    {
        return std::chrono::duration_cast<SiteLane::Time>(at.time_since_epoch());
    }
    static Clock::time_point at(SiteLane::Time time)
    {
        return Clock::time_point(std::chrono::duration_cast<Clock::duration>(time));
    }

    SiteRun &owner;
    SiteJob job;
    SiteRunCallbacks callbacks;
    SiteRunOptions options;
    std::vector<std::unique_ptr<Slot>> lanes;
    std::vector<SiteTurnstileResult> results;
    Clock::time_point started{};
    bool ran = false;
    std::thread thread; // Start()

    // Opener threads and Stop wake the loop through it.
    WakeEvent woken;
    std::mutex openedMutex;
    std::vector<Slot *> openedLanes; // network lanes whose open has returned

    std::unique_ptr<RunHistory> history;
    int historySyncs = 0;
    QString siteName;
};

SiteRun::Impl::Impl(SiteRun &owner, const Site &site, const std::vector<int> &turnstiles,
                    SiteJob givenJob, SiteRunCallbacks givenCallbacks, SiteRunOptions givenOptions)
    : owner(owner), job(std::move(givenJob)), callbacks(std::move(givenCallbacks)),
      options(std::move(givenOptions))
{
    siteName = site.name;
    if (options.recordHistory)
        history = std::make_unique<RunHistory>(options.historyFolder);
    std::vector<int> chosen = turnstiles;
    if (chosen.empty())
        for (std::size_t i = 0; i < site.turnstiles.size(); ++i)
            chosen.push_back(int(i));
    for (int i : chosen) {
        if (i < 0 || std::size_t(i) >= site.turnstiles.size())
            continue;
        const SiteTurnstile &t = site.turnstiles[std::size_t(i)];
        auto slot = std::make_unique<Slot>();
        slot->port = t.port;
        slot->baud = t.baud;
        slot->network = NetPortOf(t.port).has_value();
        {
            Slot *own = slot.get();
            slot->serial.SetLinkObserver([own](LinkEvent event) {
                if (event == LinkEvent::HungUp || event == LinkEvent::ConnectionLost)
                    own->lost.store(true);
            });
        }
        SiteTurnstileResult head;
        head.turnstile = i;
        head.name = t.name;
        head.port = t.port;
        head.device = PortTargetOf(t.port);
        const std::size_t index = lanes.size();
        LaneNews news;
        news.phase = [this, i](SitePhase phase) {
            if (callbacks.phase)
                callbacks.phase(i, phase);
        };
        news.row = [this, i](SitePhase phase, const BatchStep &step, const TransactionResult &r) {
            if (callbacks.row)
                callbacks.row(i, phase, step, r);
        };
        news.angle = [this, i](std::optional<std::uint8_t> angle) {
            if (callbacks.angle)
                callbacks.angle(
                    i,
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started)
                        .count(),
                    angle);
        };
        news.keep = [this, index](const ParameterSet &set) {
            if (history)
                history->Keep(index, set);
        };
        if (history) {
            Slot *own = slot.get();
            news.intend = [this, index, own](const ParameterSet &set) {
                history->Intend(index, set, [this, own] {
                    own->released.store(true);
                    wake();
                });
            };
            news.written = [this, index](const ParameterSet &set) { history->Written(index, set); };
        }
        slot->lane = std::make_unique<SiteLane>(
            std::move(head), t, job, site.name, options.program, [this] { return stopping(); },
            std::move(news));
        lanes.push_back(std::move(slot));
    }
}

SiteRun::Impl::~Impl()
{
    for (auto &slot : lanes)
        if (slot->opener.joinable())
            slot->opener.join();
    if (history)
        history->End();
}

bool SiteRun::Impl::stopping()
{
    if (owner.stop_.load())
        return true;
    if (options.stopEvent && options.stopEvent->IsSet()) {
        owner.stop_.store(true);
        return true;
    }
    return false;
}

void SiteRun::Impl::perform(Slot &slot, LaneStep step)
{
    for (;;) {
        const Clock::time_point now = Clock::now();
        switch (step.kind) {
        case LaneStep::Kind::Open:
            // 8N1 at the turnstile's rate, unless the run was given a record of its own.
            slot.serial.Dcb() =
                options.lineDcb ? *options.lineDcb : DefaultLineDcb(DWORD(slot.baud));
            if (slot.network) {
                // A device server may take up to the connect bound: its line joins
                // the loop once open, and the others go on meanwhile.
                slot.opening = true;
                Slot *own = &slot;
                slot.opener = std::thread([this, own] {
                    own->opening = own->serial.OpenPortStored(own->port);
                    {
                        const std::lock_guard lock(openedMutex);
                        openedLanes.push_back(own);
                    }
                    wake();
                });
                return;
            }
            openFinished(slot, slot.serial.OpenPortStored(slot.port));
            return;
        case LaneStep::Kind::Read:
        case LaneStep::Kind::Write:
        case LaneStep::Kind::Angle: {
            const std::uint8_t index =
                step.row >= 0 ? kParameterRows[std::size_t(step.row)].deviceIndex : 0;
            slot.reply = step.kind == LaneStep::Kind::Read ? slot.protocol->BeginRead(index)
                         : step.kind == LaneStep::Kind::Write
                             ? slot.protocol->BeginWrite(index, step.value)
                             : slot.protocol->BeginAngle();
            slot.due = now + std::chrono::milliseconds(kReplyWaitMs);
            // A command the line did not take has ended already: nothing to wait for.
            if (!slot.reply->Ended())
                return;
            const TransactionResult r = slot.reply->Result();
            slot.reply.reset();
            step = slot.lane->Answered(r, since(Clock::now()));
            continue;
        }
        case LaneStep::Kind::Save:
        case LaneStep::Kind::Load: {
            const bool sent = step.kind == LaneStep::Kind::Save ? slot.protocol->SaveToEeprom()
                                                                : slot.protocol->LoadFromEeprom();
            step = slot.lane->Sent(sent, since(Clock::now()));
            continue;
        }
        case LaneStep::Kind::Wait:
        case LaneStep::Kind::Hold:
            return;
        case LaneStep::Kind::Done:
            close(slot);
            return;
        }
    }
}

void SiteRun::Impl::openFinished(Slot &slot, bool opened)
{
    slot.opening = false;
    std::optional<SitePortFailure> failure;
    if (!opened) {
        SitePortFailure f;
        f.network = slot.network;
        f.reason = slot.serial.LastFailure();
        f.error = slot.serial.LastOpenError();
        // A network port is not probed: connecting again would wait out another
        // connect bound.
        if (!slot.network)
            f.probe = ProbePort(slot.port);
        else
            f.probe.name = slot.port;
        failure = f;
    } else {
        if (options.trace) {
            slot.tap = std::make_unique<TracingLine>(slot.serial, *options.trace, slot.port);
            slot.line = slot.tap.get();
        } else {
            slot.line = &slot.serial;
        }
        slot.protocol = std::make_unique<ControllerProtocol>(*slot.line);
    }
    if (callbacks.opened) {
        SiteTurnstileResult told = slot.lane->Result();
        told.opened = opened;
        told.openFailure = failure;
        if (failure)
            told.stoppedIn = SitePhase::Open;
        callbacks.opened(told);
    }
    perform(slot, slot.lane->Opened(failure, since(Clock::now())));
}

void SiteRun::Impl::pump(Slot &slot)
{
    // Everything the line holds now, without waiting: a network line may hold
    // several bytes already decoded, which no wait on its socket would show.
    while (slot.reply && !slot.reply->Ended()) {
        std::uint8_t byte = 0;
        const ReadResult got = slot.line->ReadByte(&byte, 0);
        if (got == ReadResult::Received) {
            // The next byte's wait starts now.
            slot.due = Clock::now() + std::chrono::milliseconds(kReplyWaitMs);
            slot.reply->Take(byte);
        } else if (got == ReadResult::TimedOut) {
            if (Clock::now() < slot.due)
                return;
            if (slot.tap)
                slot.tap->NoAnswer(kReplyWaitMs);
            slot.reply->Missed(ControllerProtocol::Reply::TimedOut);
        } else {
            slot.reply->Missed(ControllerProtocol::Reply::Failed);
        }
    }
    if (!slot.reply)
        return;
    const TransactionResult r = slot.reply->Result();
    slot.reply.reset();
    perform(slot, slot.lane->Answered(r, since(Clock::now())));
}

void SiteRun::Impl::close(Slot &slot)
{
    if (slot.done)
        return;
    slot.done = true;
    slot.reply.reset();
    slot.protocol.reset();
    slot.tap.reset();
    slot.line = nullptr;
    slot.lane->Result().hungUp = slot.lost.load() || slot.serial.IsHungUp();
    // The line is let go at once: the technician may want it for something else
    // while the other turnstiles are still being served.
    slot.serial.ClosePort();
    if (callbacks.finished)
        callbacks.finished(slot.lane->Result());
}

void SiteRun::Impl::run()
{
    started = Clock::now();
    if (history)
        history->Begin();
    if (history && options.historyStates) {
        // What this computer wrote to each before and did not see saved.
        std::vector<ParameterSet> who;
        for (const auto &slot : lanes) {
            const SiteTurnstileResult &r = slot->lane->Result();
            ParameterSet set;
            set.site = siteName;
            set.turnstile = r.name;
            set.port = r.port;
            who.push_back(set);
        }
        const std::vector<HistoryTurnstileState> states =
            History(options.historyFolder.isEmpty() ? DefaultHistoryFolder()
                                                    : options.historyFolder)
                .StatesOf(who);
        for (std::size_t i = 0; i < lanes.size(); ++i)
            lanes[i]->lane->Result().before = lanes[i]->lane->Result().after = states[i];
    }
    for (auto &slot : lanes)
        perform(*slot, slot->lane->Begin(since(Clock::now())));

    WaitSet waits;
    std::vector<Slot *> polled;
    constexpr int kWoken = -1, kStopped = -2;
    for (;;) {
        bool opening = false, active = false;
        for (auto &slot : lanes) {
            if (slot->done)
                continue;
            active = true;
            opening = opening || slot->opener.joinable();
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
        for (auto &slot : lanes) {
            if (slot->done || slot->opener.joinable())
                continue;
            if (slot->reply) {
                if (!slot->serial.AddLineTo(waits, int(polled.size())))
                    now = true; // a failed line: its read says so at once
                else
                    polled.push_back(slot.get());
                until = std::min(until, slot->due);
            } else if (slot->lane->Step().kind == LaneStep::Kind::Wait) {
                until = std::min(until, at(slot->lane->Step().at));
            }
        }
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
        std::vector<Slot *> opened;
        {
            const std::lock_guard lock(openedMutex);
            opened.swap(openedLanes);
        }
        for (Slot *slot : opened) {
            slot->opener.join();
            openFinished(*slot, slot->opening);
        }

        const Clock::time_point t = Clock::now();
        for (std::size_t i = 0; i < polled.size(); ++i)
            if (!polled[i]->done && polled[i]->reply &&
                (ready.IsReady(int(i)) || t >= polled[i]->due))
                pump(*polled[i]);
        const bool stop = stopping();
        for (auto &slot : lanes) {
            if (slot->done || slot->opener.joinable())
                continue;
            if (slot->reply && !slot->serial.HasLine())
                pump(*slot);
            else if (!slot->reply && slot->lane->Step().kind == LaneStep::Kind::Wait &&
                     (stop || Clock::now() >= at(slot->lane->Step().at)))
                perform(*slot, slot->lane->Woken(since(Clock::now())));
            else if (!slot->reply && slot->lane->Step().kind == LaneStep::Kind::Hold &&
                     (stop || slot->released.load()))
                perform(*slot, slot->lane->Released(since(Clock::now())));
        }
    }

    // Should the loop have ended on a failure of the wait itself, no line is left
    // open or unfinished.
    for (auto &slot : lanes) {
        if (slot->opener.joinable())
            slot->opener.join();
        if (!slot->done)
            perform(*slot, slot->lane->Abandoned());
    }
    if (history) {
        for (const auto &[index, failure] : history->End()) {
            if (index < lanes.size()) {
                lanes[index]->lane->Result().historyFailures.push_back(failure);
                continue;
            }
            // The run's last sync or trim: every turnstile that left entries.
            for (auto &slot : lanes) {
                SiteTurnstileResult &r = slot->lane->Result();
                if (r.readComplete || r.saved || r.written.count() > 0 || !r.unknown.empty())
                    r.historyFailures.push_back(failure);
            }
        }
        historySyncs = history->Syncs();
    }
    results.clear();
    for (auto &slot : lanes)
        results.push_back(slot->lane->Result());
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

QString SiteRun::DeviceOf(int n) const
{
    return n >= 0 && std::size_t(n) < impl_->lanes.size()
               ? impl_->lanes[std::size_t(n)]->lane->Result().device
               : QString();
}

int SiteRun::HistorySyncs() const
{
    return impl_->historySyncs;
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
