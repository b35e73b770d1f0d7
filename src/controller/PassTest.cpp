/*
 * Runs a lane's pass test as a state machine over single protocol transactions, judges the
 * measured passes, and turns the outcome into one text line and back. The caller sets keepSaved
 * and onEvent, calls start() once, then calls step() whenever nextDue() falls due until ended() is
 * true. Cycle commands and angle readings share result_: readings go into its last pass, and the
 * next permission or the end of the restore closes that pass with a verdict. The deadlines are
 * computed from first_ while cycling and from stoppedAt_ while restoring, so both must be set
 * before their state is used.
 */
#include "controller/PassTest.h"

#include "controller/ParameterRows.h"

#include <QStringList>
#include <algorithm>
#include <cstdlib>

namespace
{

constexpr int kRow03 = 3;
constexpr int kRow04 = 4;
// A reading of the angle is begun only when it has ended, answered or not,
// before the cycle's next command is due: the cycle keeps its own timing.
constexpr int kAngleRoomMs = kReplyWaitMs + 20;

// The dash keeps a figure that was not measured apart from a measured 0; DecodePassTest turns it
// back into nullopt.
QString figure(const std::optional<qint64> &v)
{
    return v ? QString::number(*v) : QStringLiteral("-");
}

QString figure(const std::optional<int> &v)
{
    return v ? QString::number(*v) : QStringLiteral("-");
}

// These words are stored in records and read back by verdictNamed, so changing one makes
// DecodePassTest refuse lines already written with it.
const char *verdictName(PassVerdict v)
{
    switch (v) {
    case PassVerdict::Passed:
        return "passed";
    case PassVerdict::NotMeasured:
        break;
    case PassVerdict::NotMoved:
        return "not-moved";
    case PassVerdict::NotBack:
        return "not-back";
    case PassVerdict::ShortSwing:
        return "short-swing";
    case PassVerdict::RestMoved:
        return "rest-moved";
    }
    return "not-measured";
}

// Searches by verdictName, so the two cannot disagree on a word. A new verdict must join this list
// as well, or lines holding it will not decode.
std::optional<PassVerdict> verdictNamed(const QString &name)
{
    for (PassVerdict v : {PassVerdict::Passed, PassVerdict::NotMeasured, PassVerdict::NotMoved,
                          PassVerdict::NotBack, PassVerdict::ShortSwing, PassVerdict::RestMoved})
        if (name == QLatin1String(verdictName(v)))
            return v;
    return std::nullopt;
}

int countOf(const std::vector<PassMeasurement> &passes, PassDirection d, bool passedOnly)
{
    return int(std::count_if(passes.begin(), passes.end(), [&](const PassMeasurement &p) {
        return p.direction == d && (!passedOnly || p.verdict == PassVerdict::Passed);
    }));
}

} // namespace

QString PassVerdictCode(PassVerdict verdict)
{
    return QLatin1String(verdictName(verdict));
}

// The 0 for an unknown angle makes JudgePass see a short swing at any positive minSwing. With rest
// 60 and farthest 180 the result is 120.
int PassMeasurement::swing() const
{
    return restBefore && farthest ? std::abs(*farthest - *restBefore) : 0;
}

// The first failed check names the verdict, so the order matters. With the default tolerances,
// rest 60, farthest 140 and rest after 66, a pass that came back in time is ShortSwing (80 < 90),
// although its rest angle also moved by 6.
PassVerdict JudgePass(const PassMeasurement &pass, const PassTolerances &t)
{
    if (pass.readings == 0 || !pass.restBefore)
        return PassVerdict::NotMeasured;
    if (!pass.leftMs)
        return PassVerdict::NotMoved;
    // The limit itself still passes: with the default, back at 8000 ms is in time and 8001 ms is
    // not.
    if (!pass.backMs || *pass.backMs > t.maxPassMs)
        return PassVerdict::NotBack;
    if (pass.swing() < t.minSwing)
        return PassVerdict::ShortSwing;
    if (!pass.restAfter || std::abs(*pass.restAfter - *pass.restBefore) > t.restDrift)
        return PassVerdict::RestMoved;
    return PassVerdict::Passed;
}

bool PassTestResult::passed() const
{
    // The check for an empty list is needed because all_of is true for no passes at all.
    return restored() && !interrupted && failedRow < 0 && !passes.empty() &&
           std::all_of(passes.begin(), passes.end(),
                       [](const PassMeasurement &p) { return p.verdict == PassVerdict::Passed; });
}

int PassTestResult::passed(PassDirection d) const
{
    return countOf(passes, d, true);
}

int PassTestResult::count(PassDirection d) const
{
    return countOf(passes, d, false);
}

// The protocol is held by reference and must outlive the test.
PassTest::PassTest(ControllerProtocol &protocol, PassTestSettings settings,
                   std::function<Clock::time_point()> now)
    : protocol_(protocol), settings_(settings), now_(std::move(now))
{
    // With a period of 0 every cycle deadline would equal first_, and the permissions would go out
    // back to back.
    settings_.passes = std::max(settings_.passes, 1);
    settings_.periodSeconds = std::max(settings_.periodSeconds, 1);
}

bool PassTest::ended() const
{
    return result_.state == PassTestState::Restored || result_.state == PassTestState::GivenUp ||
           result_.state == PassTestState::StartFailed;
}

qint64 PassTest::msSince(Clock::time_point t) const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(now_() - t).count();
}

void PassTest::tell(PassTestEvent::Kind kind, int pass)
{
    if (!onEvent)
        return;
    PassTestEvent e;
    e.kind = kind;
    // Until a permission has been counted there is no zero point to measure from, so the event
    // carries 0.
    e.ms = result_.permissions > 0 ? msSince(first_) : 0;
    e.pass = pass;
    onEvent(e);
}

// Only a failure while still Idle, that is during start(), is kept as the start's failed
// transaction. Failed writes of the restore are counted by poll() instead.
bool PassTest::write(int row, std::uint8_t value)
{
    const TransactionResult r = protocol_.WriteParameter(kParameterRows[row].deviceIndex, value);
    if (!r.ok() && result_.failedRow < 0 && result_.state == PassTestState::Idle) {
        result_.failedRow = row;
        result_.failedWrite = true;
        result_.failure = r;
    }
    return r.ok();
}

void PassTest::start()
{
    if (result_.state != PassTestState::Idle)
        return;
    // No pass exists yet, so this reading lands in restReference_ and becomes the first pass's
    // restBefore. With anglePeriodMs 0 no angle is read, and every pass ends as NotMeasured.
    if (settings_.anglePeriodMs > 0)
        readAngle();
    std::uint8_t saved[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const int row = i == 0 ? kRow03 : kRow04;
        const TransactionResult r = protocol_.ReadParameter(kParameterRows[row].deviceIndex);
        if (!r.ok()) {
            result_.failedRow = row;
            result_.failure = r;
            end(PassTestState::StartFailed);
            return;
        }
        saved[i] = r.value;
    }
    result_.saved03 = saved[0];
    result_.saved04 = saved[1];
    // This must stay between the reads and the first write: the values are known by now and the
    // controller still holds them.
    if (keepSaved && !keepSaved(saved[0], saved[1])) {
        result_.notRecorded = true;
        end(PassTestState::StartFailed);
        return;
    }
    // The state is still Idle here, so write() records which row failed. If row 03 fails, row 04
    // is not tried, yet the restore writes both.
    if (!write(kRow03, kTestValue03) || !write(kRow04, kTestValue04)) {
        // The failed write may have reached the controller all the same.
        result_.state = PassTestState::Restoring;
        stoppedAt_ = now_();
        tell(PassTestEvent::Kind::Stopped);
        return;
    }
    result_.state = PassTestState::Cycling;
    // Zero point for the permission deadlines and the times of all passes, so it is set before the
    // first permission goes out.
    first_ = now_();
    permission();
}

void PassTest::stop()
{
    if (result_.state != PassTestState::Cycling)
        return;
    // step() also comes here once all permissions are out, and then this is false. With two passes
    // planned, a stop after the first gives 1 < 2, an interrupted test.
    result_.interrupted = result_.permissions < settings_.passes;
    result_.state = PassTestState::Restoring;
    stoppedAt_ = now_();
    tell(PassTestEvent::Kind::Stopped);
}

PassTest::Clock::time_point PassTest::cycleDue() const
{
    // Counted from first_, so a late command does not shift the later ones. With a period of 10 s
    // and two passes, the second permission is due at 10 s and the stop at 20 s, which gives the
    // last pass a full period too.
    if (result_.state == PassTestState::Cycling)
        return first_ + std::chrono::seconds(settings_.periodSeconds) *
                            std::min(result_.permissions, settings_.passes);
    // The first poll is due 500 ms after the stop, the third 1500 ms after it.
    return stoppedAt_ + std::chrono::milliseconds(kPollIntervalMs) * (result_.polls + 1);
}

std::optional<PassTest::Clock::time_point> PassTest::angleDue() const
{
    if (settings_.anglePeriodMs <= 0)
        return std::nullopt;
    const Clock::time_point due =
        anglesStarted_
            ? Clock::time_point(std::chrono::duration_cast<Clock::duration>(angles_.Due()))
            : now_();
    // A reading that could run into the cycle's next command is withheld; nextDue() then names the
    // cycle command alone.
    if (due + std::chrono::milliseconds(kAngleRoomMs) > cycleDue())
        return std::nullopt;
    return due;
}

std::optional<PassTest::Clock::time_point> PassTest::nextDue() const
{
    if (result_.state != PassTestState::Cycling && result_.state != PassTestState::Restoring)
        return std::nullopt;
    const Clock::time_point cycle = cycleDue();
    const std::optional<Clock::time_point> angle = angleDue();
    return angle ? std::min(*angle, cycle) : cycle;
}

void PassTest::step()
{
    if (result_.state != PassTestState::Cycling && result_.state != PassTestState::Restoring)
        return;
    const Clock::time_point now = now_();
    // The cycle's command goes before an angle reading that is due as well, and the return keeps
    // it to one transaction per call.
    if (now >= cycleDue()) {
        if (result_.state == PassTestState::Restoring)
            poll();
        else if (result_.permissions < settings_.passes)
            permission();
        else
            stop();
        return;
    }
    if (const auto due = angleDue(); due && now >= *due)
        readAngle();
}

void PassTest::permission()
{
    // The previous pass must be judged while it is still the last in the list, before the new one
    // is appended.
    judgeLast();
    PassMeasurement pass;
    // Counts 0, 2, 4 are entries and 1, 3, 5 are exits.
    pass.direction = result_.permissions % 2 == 0 ? PassDirection::Entry : PassDirection::Exit;
    pass.sentMs = result_.permissions == 0 ? 0 : msSince(first_);
    if (!result_.passes.empty()) {
        const PassMeasurement &before = result_.passes.back();
        // A pass without any reading hands on the rest angle it started from, so one silent pass
        // does not leave the next without a reference.
        pass.restBefore = before.restAfter ? before.restAfter : before.restBefore;
    } else {
        pass.restBefore = restReference_;
    }
    const bool sent = pass.direction == PassDirection::Entry ? protocol_.EntryPermission()
                                                             : protocol_.ExitPermission();
    if (!sent) {
        // The line is gone: no permission went, and the restore tries at once.
        result_.interrupted = true;
        result_.state = PassTestState::Restoring;
        // Backdated by one poll interval, so that cycleDue() gives the present moment for the
        // first poll.
        stoppedAt_ = now_() - std::chrono::milliseconds(kPollIntervalMs);
        tell(PassTestEvent::Kind::Stopped);
        return;
    }
    // Appended only once the permission was sent, so passes holds no entry for one that never went
    // out.
    result_.passes.push_back(pass);
    ++result_.permissions;
    tell(PassTestEvent::Kind::Permission, int(result_.passes.size()) - 1);
}

// Feeds the reading into the running pass. With rest 60 and band 5, the readings 62, 66, 180, 64
// set leftMs at 66, farthest to 180 and backMs at 64; a deviation of exactly 5 still counts as at
// rest.
void PassTest::readAngle()
{
    if (!anglesStarted_) {
        angles_.Start(now_().time_since_epoch(),
                      std::chrono::milliseconds(settings_.anglePeriodMs));
        anglesStarted_ = true;
    }
    std::uint8_t value = 0;
    const bool got = protocol_.CurrentAngle(value) == ControllerProtocol::Reply::Received;
    // Deadlines a cycle command or a slow answer took are skipped, not made up.
    angles_.Taken(now_().time_since_epoch());
    if (got) {
        if (result_.passes.empty()) {
            restReference_ = value;
        } else {
            PassMeasurement &p = result_.passes.back();
            ++p.readings;
            if (p.restBefore) {
                const int dev = std::abs(int(value) - *p.restBefore);
                const qint64 t = msSince(first_) - p.sentMs;
                const int band = settings_.tolerances.leaveBand;
                if (!p.leftMs && dev > band)
                    p.leftMs = t;
                // On a tie the earlier reading stays.
                if (!p.farthest || dev > p.swing())
                    p.farthest = value;
                // The reading that sets leftMs lies outside the band, so it cannot set backMs too.
                // Once set, neither time is moved by later readings.
                if (p.leftMs && !p.backMs && dev <= band)
                    p.backMs = t;
            }
            // Overwritten by each reading, so the last one stands. It is kept even without a
            // restBefore, since the next pass can take its reference from it.
            p.restAfter = value;
        }
    }
    if (onEvent) {
        PassTestEvent e;
        e.kind = PassTestEvent::Kind::Angle;
        e.ms = result_.permissions > 0 ? msSince(first_) : 0;
        if (got)
            e.angle = value;
        onEvent(e);
    }
}

void PassTest::poll()
{
    std::uint8_t answer = 0;
    const ControllerProtocol::Reply reply = protocol_.ReadinessPoll(answer);
    ++result_.polls;
    if (onEvent) {
        PassTestEvent e;
        e.kind = PassTestEvent::Kind::Poll;
        e.ms = result_.permissions > 0 ? msSince(first_) : 0;
        if (reply == ControllerProtocol::Reply::Received)
            e.answer = answer;
        onEvent(e);
    }
    if (reply == ControllerProtocol::Reply::Received) {
        // Any other answer means polling again at the next interval, without counting towards
        // kPollLimit.
        if (answer != Cmd::Ready)
            return;
        // Both values are known here, because Restoring is entered only after start() has read
        // them. If either write fails, the state stays Restoring and the next ready answer writes
        // both again.
        if (write(kRow03, *result_.saved03) && write(kRow04, *result_.saved04)) {
            judgeLast();
            end(PassTestState::Restored);
        } else {
            ++result_.restoreWriteFailures;
        }
        return;
    }
    // A line that failed (unplugged, hung up) does not come back by itself: the
    // test ends at once and its record is left for the next connection.
    if (reply == ControllerProtocol::Reply::Failed || ++result_.timedOutPolls >= kPollLimit) {
        // Angles read during the restore still belonged to the last pass, so its verdict is made
        // only now.
        judgeLast();
        end(PassTestState::GivenUp);
    }
}

void PassTest::judgeLast()
{
    if (result_.passes.empty())
        return;
    PassMeasurement &p = result_.passes.back();
    p.verdict = JudgePass(p, settings_.tolerances);
    tell(PassTestEvent::Kind::PassJudged, int(result_.passes.size()) - 1);
}

void PassTest::end(PassTestState state)
{
    // Set before the event goes out, so a watcher handling Ended already sees the final state.
    result_.state = state;
    tell(PassTestEvent::Kind::Ended);
}

// A pass reads like "entry sent=0 rest=60 left=300 back=2100 far=180 after=61 n=40 v=passed". The
// values are numbers, dashes or fixed words, so none contains the separators DecodePassTest splits
// at.
QString EncodePassTest(const PassTestSettings &settings, const PassTestResult &result)
{
    const PassTolerances &t = settings.tolerances;
    QStringList parts;
    parts << QStringLiteral("period=%1 restored=%2 interrupted=%3 band=%4 swing=%5 drift=%6 "
                            "max=%7")
                 .arg(settings.periodSeconds)
                 .arg(result.restored() ? u"yes" : u"no")
                 .arg(result.interrupted ? u"yes" : u"no")
                 .arg(t.leaveBand)
                 .arg(t.minSwing)
                 .arg(t.restDrift)
                 .arg(t.maxPassMs);
    for (const PassMeasurement &p : result.passes)
        parts << QStringLiteral("%1 sent=%2 rest=%3 left=%4 back=%5 far=%6 after=%7 n=%8 v=%9")
                     .arg(p.direction == PassDirection::Entry ? u"entry" : u"exit")
                     .arg(p.sentMs)
                     .arg(figure(p.restBefore), figure(p.leftMs), figure(p.backMs),
                          figure(p.farthest), figure(p.restAfter))
                     .arg(p.readings)
                     .arg(QLatin1String(verdictName(p.verdict)));
    return parts.join(QStringLiteral("; "));
}

std::optional<PassTestSummary> DecodePassTest(const QString &line)
{
    const QStringList parts = line.split(QStringLiteral("; "));
    PassTestSummary s;
    bool sawHead = false;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QStringList tokens = parts[i].split(u' ', Qt::SkipEmptyParts);
        std::optional<PassMeasurement> pass;
        // The first part is the head with the settings and the ending; each later part is a pass
        // and must open with its direction.
        if (i > 0) {
            if (tokens.isEmpty())
                return std::nullopt;
            const QString dir = tokens.takeFirst();
            if (dir != u"entry" && dir != u"exit")
                return std::nullopt;
            pass.emplace();
            pass->direction = dir == u"entry" ? PassDirection::Entry : PassDirection::Exit;
        }
        for (const QString &token : tokens) {
            const qsizetype eq = token.indexOf(u'=');
            if (eq <= 0)
                return std::nullopt;
            const QString key = token.left(eq), value = token.mid(eq + 1);
            bool ok = true;
            // A dash counts as a valid 0 here; the optional fields use `none` below to become
            // nullopt instead.
            const qint64 n = value == u"-" ? 0 : value.toLongLong(&ok);
            const bool none = value == u"-";
            // Only these three keys may hold words. An unknown key with a number is skipped, while
            // one with a word refuses the line.
            if (!ok && key != u"restored" && key != u"interrupted" && key != u"v")
                return std::nullopt;
            if (!pass) {
                sawHead = true;
                if (key == u"period")
                    s.periodSeconds = int(n);
                else if (key == u"restored")
                    s.restored = value == u"yes";
                else if (key == u"interrupted")
                    s.interrupted = value == u"yes";
                else if (key == u"band")
                    s.tolerances.leaveBand = int(n);
                else if (key == u"swing")
                    s.tolerances.minSwing = int(n);
                else if (key == u"drift")
                    s.tolerances.restDrift = int(n);
                else if (key == u"max")
                    s.tolerances.maxPassMs = int(n);
                continue;
            }
            const auto opt = [&]() { return none ? std::nullopt : std::optional<int>(int(n)); };
            const auto optMs = [&]() { return none ? std::nullopt : std::optional<qint64>(n); };
            if (key == u"sent") {
                pass->sentMs = n;
            } else if (key == u"rest") {
                pass->restBefore = opt();
            } else if (key == u"left") {
                pass->leftMs = optMs();
            } else if (key == u"back") {
                pass->backMs = optMs();
            } else if (key == u"far") {
                pass->farthest = opt();
            } else if (key == u"after") {
                pass->restAfter = opt();
            } else if (key == u"n") {
                pass->readings = int(n);
            } else if (key == u"v") {
                // The recorded verdict is taken as it stands and not judged again from the
                // figures.
                const auto v = verdictNamed(value);
                if (!v)
                    return std::nullopt;
                pass->verdict = *v;
            }
        }
        if (pass)
            s.passes.push_back(*pass);
    }
    // An empty line ends here: it splits into one part without tokens.
    if (!sawHead)
        return std::nullopt;
    return s;
}

int PassTestSummary::passed(PassDirection d) const
{
    return countOf(passes, d, true);
}

int PassTestSummary::count(PassDirection d) const
{
    return countOf(passes, d, false);
}

bool PassTestSummary::passed() const
{
    // The line does not carry a failed start's row, but such a test has no passes and so cannot
    // count as passed.
    return restored && !interrupted && !passes.empty() &&
           std::all_of(passes.begin(), passes.end(),
                       [](const PassMeasurement &p) { return p.verdict == PassVerdict::Passed; });
}
