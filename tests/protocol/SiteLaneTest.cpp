// One turnstile's lane of a site run, driven by hand: each case gives the job,
// what its controller answers, and where a stop comes; the lane's steps and the
// verdict on its result are checked. No port, no line, no clock.
#include "controller/SiteLane.h"
#include "controller/ParameterRows.h"
#include "controller/ReadingSchedule.h"
#include "controller/Verdict.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <map>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace
{

using Steps = std::vector<std::string>;

// Both ends are included: reads(0, 7) gives the eight steps "R0" to "R7".
Steps reads(int first, int last)
{
    Steps s;
    for (int row = first; row <= last; ++row)
        s.push_back("R" + std::to_string(row));
    return s;
}

Steps operator+(Steps a, const Steps &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What the controller on the lane's line does.
struct Controller {
    // Keyed by row: {4, 1} makes row 4 hold 1 where the template wants 14.
    std::map<int, std::uint8_t> drift{};               // rows it holds otherwise than the template
    // A bare name fails every occurrence of the step; "#n" fails only the nth, counted from 1 over
    // the whole run.
    std::map<std::string, TransactionOutcome> fails{}; // a step ("R4", "W9", "R4#2") ends so
    // Only the presence of the row's key counts; the bool is not looked at.
    std::map<int, bool> keepsOld{}; // confirms a write of the row and keeps the old value
    bool noPort = false;
    bool notSent = false;    // "M"/"L" do not go out
    std::string stopAfter{}; // a stop comes during this step ("W4", "R4#2", "Wait#3")
    bool stopFirst = false;  // ... or before the run begins
};

// Each row gets a different value, so a value that lands in the wrong row shows as a difference.
std::uint8_t templateValue(int row)
{
    return std::uint8_t(10 + row);
}

struct Case {
    const char *name;
    SiteJob job;
    Controller controller;
    Steps steps; // "Open", "R4", "W4", "A", "Wait", "M", "L", then "Done"
    Outcome outcome;
    int status;
};

struct Driven {
    Steps steps;
    SiteTurnstileResult result;
};

// Plays the controller for one lane: it names the step the lane asks for, records it, feeds back
// the scripted end of that step, and takes the next step from the lane's reply. Time is a plain
// variable, so a run takes no real time and repeats exactly.
Driven drive(const SiteJob &job, const Controller &c)
{
    SiteTurnstile t;
    t.name = QStringLiteral("Lane 1");
    t.port = QStringLiteral("COM1");
    ParameterSet templateSet;
    for (int row = 0; row < kRowCount; ++row)
        templateSet.values[std::size_t(row)] = templateValue(row);
    t.templateSet = templateSet;
    std::array<std::uint8_t, kRowCount> ram{};
    for (int row = 0; row < kRowCount; ++row)
        ram[std::size_t(row)] = c.drift.count(row) ? c.drift.at(row) : templateValue(row);

    // The lane's stop callback reads this variable by reference, so setting it in the loop is seen
    // the next time the lane asks. It is declared before the lane and so outlives it.
    bool stop = c.stopFirst;
    SiteTurnstileResult head;
    head.turnstile = 0;
    SiteLane lane(head, t, job, QStringLiteral("North"), QStringLiteral("test"),
                  [&] { return stop; });
    Driven d;
    std::map<std::string, int> seen;
    SiteLane::Time now{0};
    LaneStep step = lane.Begin(now);
    // The longest table case takes 22 steps. A lane that never reaches Done leaves the loop after
    // 200, and the step comparison then fails instead of the test hanging.
    for (int guard = 0; guard < 200; ++guard) {
        std::string name;
        switch (step.kind) {
        case LaneStep::Kind::Open:
            name = "Open";
            break;
        case LaneStep::Kind::Read:
            name = "R" + std::to_string(step.row);
            break;
        case LaneStep::Kind::Write:
            name = "W" + std::to_string(step.row);
            break;
        case LaneStep::Kind::Angle:
            name = "A";
            break;
        case LaneStep::Kind::Save:
            name = "M";
            break;
        case LaneStep::Kind::Load:
            name = "L";
            break;
        case LaneStep::Kind::Wait:
            name = "Wait";
            break;
        case LaneStep::Kind::Hold:
            name = "Hold";
            break;
        case LaneStep::Kind::Done:
            name = "Done";
            break;
        }
        // Recorded before the step is carried out, so a step that fails, and the final "Done", are
        // in the list too.
        d.steps.push_back(name);
        if (step.kind == LaneStep::Kind::Done)
            break;
        // seen starts at 0 for a new name, so the first read of row 4 is "R4#1" and its read-back
        // after the full read is "R4#2".
        const std::string nth = name + "#" + std::to_string(++seen[name]);
        // The numbered key is looked up before the bare name; end() means the step succeeds.
        const auto failure = c.fails.count(nth) ? c.fails.find(nth) : c.fails.find(name);
        // The stop comes while this step is under way: the lane hears of it with
        // the step's end, before it chooses the next.
        if (c.stopAfter == nth || c.stopAfter == name)
            stop = true;
        // Each answered transaction costs 10 ms of the simulated clock, which moves before the
        // lane is told, so the lane sees the time at which the transaction ended.
        const auto answered = [&](TransactionResult r) {
            now += 10ms;
            step = lane.Answered(r, now);
        };
        switch (step.kind) {
        case LaneStep::Kind::Open:
            step = c.noPort ? lane.Opened(SitePortFailure{}, now) : lane.Opened(std::nullopt, now);
            break;
        case LaneStep::Kind::Read:
            if (failure != c.fails.end())
                answered({failure->second, 0});
            else
                answered({TransactionOutcome::Ok, ram[std::size_t(step.row)]});
            break;
        case LaneStep::Kind::Write:
            if (failure != c.fails.end()) {
                answered({failure->second, 0});
            } else {
                // The reply below confirms the new value either way, so a controller that kept the
                // old one is found out only by a later read of the row.
                if (!c.keepsOld.count(step.row))
                    ram[std::size_t(step.row)] = step.value;
                answered({TransactionOutcome::Ok, step.value});
            }
            break;
        case LaneStep::Kind::Angle:
            answered(failure != c.fails.end() ? TransactionResult{failure->second, 0}
                                              : TransactionResult{TransactionOutcome::Ok, 42});
            break;
        case LaneStep::Kind::Save:
        case LaneStep::Kind::Load:
            // The lane learns only whether the command went out. Whether the controller acted on
            // it has to come from a later exchange, such as the "R0" that follows "M".
            step = lane.Sent(!c.notSent, now);
            break;
        case LaneStep::Kind::Hold:
            // A hold is released at once, without moving the clock.
            step = lane.Released(now);
            break;
        case LaneStep::Kind::Wait:
            // The clock jumps straight to the moment the lane asked for, so a wait ends exactly on
            // time.
            now = step.at;
            step = lane.Woken(now);
            break;
        case LaneStep::Kind::Done:
            break;
        }
    }
    d.result = lane.Result();
    return d;
}

class LaneTable : public ::testing::TestWithParam<Case>
{
};

// The status is checked twice, once as Classify derives it from the result and once as the lane
// stored it, so the two cannot drift apart unnoticed.
TEST_P(LaneTable, TakesTheStepsAndComesToTheVerdict)
{
    const Case &c = GetParam();
    const Driven d = drive(c.job, c.controller);
    EXPECT_EQ(d.steps, c.steps);
    const Verdict v = Classify(d.result);
    EXPECT_EQ(v.outcome, c.outcome);
    EXPECT_EQ(v.status, c.status);
    EXPECT_EQ(d.result.status, c.status);
}

// The full read of rows 0 to 15. It must stay above kCases, which copies it while being
// initialized: within one source file such objects are initialized in order of definition.
const Steps kRead = reads(0, 15);

SiteJob job(SiteCommand command, bool save = false)
{
    SiteJob j;
    j.command = command;
    j.save = save;
    return j;
}

// save stays false here, so the case shows that the dry run alone keeps the write of a drifted row
// from being sent.
SiteJob dryRun()
{
    SiteJob j = job(SiteCommand::Apply);
    j.dryRun = true;
    return j;
}

// Only rows 0 and 1 are given values, so a job built here asks for "W0" and "W1" and no other
// write.
SiteJob writeRows01(bool verify, bool save)
{
    SiteJob j = job(SiteCommand::Write, save);
    j.verifyAfter = verify;
    j.values.values[0] = 1;
    j.values.values[1] = 2;
    return j;
}

// Stops and failures aimed at a read-back need the "#2" form: with a bare "R4" the stop would
// already come in the first full read, and the write would never be reached. Designated
// initializers must follow the order of Controller's fields, so drift comes before fails and
// stopAfter.
const Case kCases[] = {
    {"CheckMatches",
     job(SiteCommand::Check),
     {},
     Steps{"Open"} + kRead + Steps{"Done"},
     Outcome::Matches,
     Exit::Done},
    {"CheckDiffers",
     job(SiteCommand::Check),
     {.drift = {{4, 1}}},
     Steps{"Open"} + kRead + Steps{"Done"},
     Outcome::Differs,
     Exit::Differs},
    {"ApplyWritesReadsBackAndSaves",
     job(SiteCommand::Apply, true),
     {.drift = {{4, 1}}},
     Steps{"Open"} + kRead + Steps{"W4", "R4", "M", "R0", "Done"},
     Outcome::AppliedSaved,
     Exit::Done},
    // "M" has no reply: without an answer after it, it proves nothing.
    {"ApplyWhoseSaveIsNotConfirmed",
     job(SiteCommand::Apply, true),
     {.drift = {{4, 1}}, .fails = {{"R0#2", TransactionOutcome::NoAnswer}}},
     Steps{"Open"} + kRead + Steps{"W4", "R4", "M", "R0", "Done"},
     Outcome::SaveFailed,
     Exit::Controller},
    {"ApplyOnAMatchingTurnstileSendsNoM",
     job(SiteCommand::Apply, true),
     {},
     Steps{"Open"} + kRead + Steps{"Done"},
     Outcome::Matches,
     Exit::Done},
    {"ApplyStopsAtARefusedWrite",
     job(SiteCommand::Apply, true),
     {.drift = {{4, 1}, {9, 1}}, .fails = {{"W9", TransactionOutcome::Refused}}},
     Steps{"Open"} + kRead + Steps{"W4", "W9", "Done"},
     Outcome::WriteFailed,
     Exit::Controller},
    {"ApplyDoesNotSaveWhatReadBackOtherwise",
     job(SiteCommand::Apply, true),
     {.drift = {{4, 1}}, .keepsOld = {{4, true}}},
     Steps{"Open"} + kRead + Steps{"W4", "R4", "Done"},
     Outcome::VerifyFailed,
     Exit::Differs},
    {"ApplyStoppedBeforeM",
     job(SiteCommand::Apply, true),
     {.drift = {{4, 1}}, .stopAfter = "R4#2"},
     Steps{"Open"} + kRead + Steps{"W4", "R4", "Done"},
     Outcome::SaveFailed,
     Exit::Controller},
    {"ApplyWhoseMDidNotGoOut",
     job(SiteCommand::Apply, true),
     {.drift = {{4, 1}}, .notSent = true},
     Steps{"Open"} + kRead + Steps{"W4", "R4", "M", "Done"},
     Outcome::SaveFailed,
     Exit::Controller},
    {"ApplyStoppedBetweenWrites",
     job(SiteCommand::Apply, true),
     {.drift = {{4, 1}, {9, 1}}, .stopAfter = "W4"},
     Steps{"Open"} + kRead + Steps{"W4", "Done"},
     Outcome::WriteFailed,
     Exit::Controller},
    {"ApplyOnASilentController",
     job(SiteCommand::Apply, true),
     {.fails = {{"R0", TransactionOutcome::NoAnswer}}},
     Steps{"Open", "R0", "Done"},
     Outcome::NoAnswer,
     Exit::Controller},
    {"DryRunWritesNothing",
     dryRun(),
     {.drift = {{4, 1}}},
     Steps{"Open"} + kRead + Steps{"Done"},
     Outcome::Differs,
     Exit::Differs},
    {"PortDoesNotOpen",
     job(SiteCommand::Apply),
     {.noPort = true},
     Steps{"Open", "Done"},
     Outcome::PortNotOpen,
     Exit::PortClosed},
    {"StoppedBeforeTheRun",
     job(SiteCommand::Apply),
     {.stopFirst = true},
     Steps{"Done"},
     Outcome::NotRead,
     Exit::Controller},
    {"StoppedHalfWayThroughTheRead",
     job(SiteCommand::Read),
     {.stopAfter = "R7"},
     Steps{"Open"} + reads(0, 7) + Steps{"Done"},
     Outcome::NotRead,
     Exit::Controller},
    {"WriteVerifyAndSave",
     writeRows01(true, true),
     {},
     Steps{"Open", "W0", "W1", "R0", "R1", "M", "R0", "Done"},
     Outcome::Written,
     Exit::Done},
    {"WriteWithoutVerify",
     writeRows01(false, false),
     {},
     Steps{"Open", "W0", "W1", "Done"},
     Outcome::Written,
     Exit::Done},
    {"SaveEeprom",
     job(SiteCommand::SaveEeprom),
     {},
     Steps{"Open", "M", "R0", "Done"},
     Outcome::Saved,
     Exit::Done},
    {"LoadThatDidNotGoOut",
     job(SiteCommand::LoadEeprom),
     {.notSent = true},
     Steps{"Open", "L", "Done"},
     Outcome::NoAnswer,
     Exit::Controller},
    {"AngleOnce",
     job(SiteCommand::Angle),
     {},
     Steps{"Open", "A", "Done"},
     Outcome::AngleRead,
     Exit::Done},
    {"AngleNotAnswered",
     job(SiteCommand::Angle),
     {.fails = {{"A", TransactionOutcome::NoAnswer}}},
     Steps{"Open", "A", "Done"},
     Outcome::NoAnswer,
     Exit::Controller},
};

INSTANTIATE_TEST_SUITE_P(Jobs, LaneTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             // The name becomes part of the test's name, so it must be unique in
                             // the table and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// A watch reads on its deadlines, waits between them, goes on past a reading
// that got no answer (counted, status 1), and ends when stopped, as it should.
TEST(SiteLane, AWatchReadsOnDeadlinesUntilStopped)
{
    // The second reading fails and the third succeeds, which shows that the watch went on. The
    // stop comes during the third wait, so no fourth "A" follows.
    SiteJob watch = job(SiteCommand::Angle);
    watch.watchMs = 100;
    const Driven d =
        drive(watch, {.fails = {{"A#2", TransactionOutcome::NoAnswer}}, .stopAfter = "Wait#3"});
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas.
    EXPECT_EQ(d.steps, (Steps{"Open", "A", "Wait", "A", "Wait", "A", "Wait", "Done"}));
    EXPECT_EQ(d.result.readingsMissed, 1);
    EXPECT_EQ(Classify(d.result).outcome, Outcome::AngleRead);
    EXPECT_EQ(d.result.status, Exit::Controller);
}

// Readings keep to their deadlines; one that ran past deadlines has them
// skipped, never made up in a burst; a new period counts from its change.
TEST(ReadingSchedule, KeepsToDeadlinesAndSkipsThoseRunPast)
{
    ReadingSchedule s;
    // The first reading is due at the start itself, not one period later.
    s.Start(0ms, 100ms);
    EXPECT_TRUE(s.IsDue(0ms));
    // Taken gives the number of deadlines skipped by the reading that just ended, here none, as
    // the next one is at 100 ms.
    EXPECT_EQ(s.Taken(30ms), 0);
    EXPECT_EQ(s.Due(), 100ms) << "the rate holds however long a reading takes";
    EXPECT_EQ(s.Until(40ms), 60ms);
    EXPECT_EQ(s.Taken(230ms), 1) << "the reading due at 100 ms ran past 200 ms";
    EXPECT_EQ(s.Due(), 300ms);
    // The reading due at 300 ms ended at 655 ms, so 400, 500 and 600 are skipped and 700 is next.
    EXPECT_EQ(s.Taken(655ms), 3);
    EXPECT_EQ(s.Due(), 700ms);
    // The total over all readings so far: 0 + 1 + 3.
    EXPECT_EQ(s.Skipped(), 4);
    // The deadline pending at 700 ms is replaced: the next one is 710 + 50 = 760 ms.
    s.SetPeriod(710ms, 50ms);
    EXPECT_EQ(s.Due(), 760ms);
    // A deadline 40 ms in the past gives a wait of zero, never a negative one.
    EXPECT_EQ(s.Until(800ms), 0ms);
}

} // namespace
