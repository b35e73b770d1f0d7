// The measured pass test against the simulator on a real pseudo-terminal, in
// real time: the commands and their moments, and the verdicts of a bar that
// moves, one that is stuck and one whose stroke is too short.

#include "TestEnv.h"
#include "TurnstileSim.h"

#include "controller/PassTest.h"
#include "controller/Serialport.h"
#include "platform/ModeText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

PassTestSettings cycle(int passes, int periodSeconds)
{
    PassTestSettings s;
    s.passes = passes;
    s.periodSeconds = periodSeconds;
    return s;
}

struct Stamped {
    std::string command;
    Clock::time_point at;
};

class PassTestTest : public MorvalinTest
{
  protected:
    void SetUp() override
    {
        config->linkPort(QStringLiteral("COM1"), QString::fromStdString(sim.slavePath()));
        sim.setLog([this](const std::string &command) {
            std::lock_guard lock(mutex);
            log.push_back({command, Clock::now()});
        });
        sim.setRam(3, 110);
        sim.setRam(4, 125);
        serial.Dcb() = DefaultLineDcb(9600);
        ASSERT_TRUE(serial.OpenPortStored(QStringLiteral("COM1")));
    }

    // Runs the test to its end as the shell tool does: waits for each deadline.
    void run(PassTest &test)
    {
        test.start();
        while (const auto due = test.nextDue()) {
            std::this_thread::sleep_until(*due);
            test.step();
        }
    }

    // The cycle's own commands, the live angle's left out, with their moments
    // in ms since the first permission.
    std::vector<std::pair<std::string, int>> cycleCommands()
    {
        std::lock_guard lock(mutex);
        Clock::time_point first{};
        for (const Stamped &s : log)
            if (s.command == "C1") {
                first = s.at;
                break;
            }
        std::vector<std::pair<std::string, int>> out;
        for (const Stamped &s : log)
            if (s.command != "A")
                out.emplace_back(
                    s.command,
                    int(std::chrono::duration_cast<std::chrono::milliseconds>(s.at - first)
                            .count()));
        return out;
    }

    sim::TurnstileSim sim;
    TSerialPort serial;
    ControllerProtocol protocol{serial};
    std::mutex mutex;
    std::vector<Stamped> log;
};

TEST_F(PassTestTest, SendsTheDesignedCycleAtItsMomentsWithTheAngleReadOnlyInBetween)
{
    sim.setStuck(true); // at rest throughout: the first poll finds it ready
    PassTest test(protocol, cycle(3, 1));
    std::vector<std::uint8_t> saved;
    test.keepSaved = [&](std::uint8_t a, std::uint8_t b) {
        saved = {a, b};
        // Kept before anything is changed.
        EXPECT_EQ(sim.ram(3), 110);
        return true;
    };
    run(test);

    const auto commands = cycleCommands();
    const std::vector<std::string> expected = {"R 3", "R 4", "S 3 123", "S 4 117", "C1",
                                               "C2",  "C1",  "B",       "S 3 110", "S 4 125"};
    ASSERT_EQ(commands.size(), expected.size());
    // Permissions one period apart; the stop one period after the last, its poll
    // 500 ms later; the restore right after the "!" (100 ms pause, then the answer).
    const int at[] = {-1, -1, -1, -1, 0, 1000, 2000, 3500, 3600, 3600};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(commands[i].first, expected[i]) << i;
        if (at[i] >= 0) {
            EXPECT_NEAR(commands[i].second, at[i], 60) << expected[i];
        }
    }
    EXPECT_EQ(saved, (std::vector<std::uint8_t>{110, 125}));
    EXPECT_EQ(sim.ram(3), 110);
    EXPECT_EQ(sim.ram(4), 125);
    EXPECT_TRUE(test.result().restored());
    EXPECT_FALSE(test.result().interrupted);

    // The rest angle was read first, before anything changed; then the live
    // angle, never within the 100 ms before a command of the cycle, so the
    // cycle's moments stay its own.
    std::lock_guard lock(mutex);
    ASSERT_EQ(log.front().command, "A");
    int readings = 0;
    for (std::size_t i = 1; i + 1 < log.size(); ++i) {
        if (log[i].command != "A")
            continue;
        ++readings;
        for (std::size_t j = i + 1; j < log.size(); ++j)
            if (log[j].command == "C1" || log[j].command == "C2" || log[j].command == "B") {
                EXPECT_GE(log[j].at - log[i].at, 95ms) << "A before " << log[j].command;
                break;
            }
    }
    EXPECT_GT(readings, 20);
}

struct VerdictCase {
    const char *name;
    bool stuck;
    int entryEnd; // parameter 01: where an entry stroke ends
    PassVerdict entry, exit;
};

class PassTestVerdict : public PassTestTest, public ::testing::WithParamInterface<VerdictCase>
{
};

TEST_P(PassTestVerdict, JudgesEachPassByWhatTheBarDid)
{
    const VerdictCase &c = GetParam();
    sim.setRam(1, std::uint8_t(c.entryEnd));
    if (c.stuck)
        sim.setStuck(true);
    else
        sim.setBarMotion({});
    PassTest test(protocol, cycle(2, 3));
    run(test);

    const PassTestResult &r = test.result();
    ASSERT_TRUE(r.restored());
    ASSERT_EQ(r.passes.size(), 2u);
    EXPECT_EQ(r.passes[0].direction, PassDirection::Entry);
    EXPECT_EQ(r.passes[1].direction, PassDirection::Exit);
    EXPECT_EQ(r.passes[0].verdict, c.entry);
    EXPECT_EQ(r.passes[1].verdict, c.exit);
    EXPECT_EQ(r.passed(), c.entry == PassVerdict::Passed && c.exit == PassVerdict::Passed);
    for (const PassMeasurement &p : r.passes) {
        EXPECT_EQ(p.restBefore, 116);
        EXPECT_GT(p.readings, 10);
        if (c.stuck) {
            EXPECT_FALSE(p.leftMs);
            EXPECT_EQ(p.restAfter, 116);
        }
    }
    if (!c.stuck) {
        // The simulated strokes: to 01 on entry, to 240 on exit, and back; read
        // every 100 ms, the end can be missed by one reading's travel at the low
        // speed (87.5 units a second).
        EXPECT_NEAR(*r.passes[0].farthest, c.entryEnd, 9);
        EXPECT_NEAR(*r.passes[1].farthest, 240, 9);
        EXPECT_LT(*r.passes[0].leftMs, 250);
        EXPECT_LT(*r.passes[1].backMs, 3000);
        EXPECT_EQ(r.passes[1].restAfter, 116);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bars, PassTestVerdict,
    ::testing::Values(VerdictCase{"Moving", false, 0, PassVerdict::Passed, PassVerdict::Passed},
                      VerdictCase{"Stuck", true, 0, PassVerdict::NotMoved, PassVerdict::NotMoved},
                      // 116 - 60 = 56: less than three quarters of a working stroke.
                      VerdictCase{"ShortEntryStroke", false, 60, PassVerdict::ShortSwing,
                                  PassVerdict::Passed}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PassTestTest, StopEndsThePermissionsAndStillRestores)
{
    sim.setBarMotion({});
    PassTest test(protocol, cycle(10, 1));
    test.start();
    while (const auto due = test.nextDue()) {
        std::this_thread::sleep_until(*due);
        if (test.result().permissions == 2 && test.state() == PassTestState::Cycling)
            test.stop();
        test.step();
    }
    const PassTestResult &r = test.result();
    EXPECT_EQ(sim.entryPermissions() + sim.exitPermissions(), 2);
    EXPECT_TRUE(r.restored());
    EXPECT_TRUE(r.interrupted);
    EXPECT_FALSE(r.passed());
    EXPECT_EQ(sim.ram(3), 110);
    EXPECT_EQ(sim.ram(4), 125);
    // While the bar was still in its passage the poll was answered "not ready".
    EXPECT_GT(r.polls, 1);
}

TEST_F(PassTestTest, AStartWhoseValuesCannotBeKeptChangesNothing)
{
    PassTest test(protocol, cycle(1, 1));
    test.keepSaved = [](std::uint8_t, std::uint8_t) { return false; };
    run(test);
    EXPECT_EQ(test.state(), PassTestState::StartFailed);
    EXPECT_TRUE(test.result().notRecorded);
    for (const Stamped &s : log)
        EXPECT_TRUE(s.command == "A" || s.command[0] == 'R') << s.command;
}

TEST_F(PassTestTest, AFailedTestValueWriteRestoresWithoutAnyPermission)
{
    sim::Fault refused;
    refused.status = 1;
    sim.setWriteFault(4, refused);
    PassTest test(protocol, cycle(2, 1));
    test.start();
    sim.clearFaults();
    while (const auto due = test.nextDue()) {
        std::this_thread::sleep_until(*due);
        test.step();
    }
    EXPECT_EQ(test.state(), PassTestState::Restored);
    EXPECT_EQ(test.result().failedRow, 4);
    EXPECT_EQ(sim.entryPermissions(), 0);
    EXPECT_EQ(sim.ram(3), 110);
}

TEST(PassTestRecord, EncodesAndDecodesEveryFigure)
{
    PassTestSettings settings = cycle(2, 7);
    settings.tolerances.minSwing = 80;
    PassTestResult r;
    r.state = PassTestState::Restored;
    r.saved03 = 117;
    r.saved04 = 123;
    PassMeasurement entry{.direction = PassDirection::Entry,
                          .sentMs = 0,
                          .restBefore = 116,
                          .leftMs = 40,
                          .backMs = 2400,
                          .farthest = 0,
                          .restAfter = 116,
                          .readings = 30,
                          .verdict = PassVerdict::Passed};
    PassMeasurement exit;
    exit.direction = PassDirection::Exit;
    exit.sentMs = 7001;
    exit.restBefore = 116;
    exit.readings = 12;
    exit.verdict = PassVerdict::NotMoved;
    r.passes = {entry, exit};
    const auto back = DecodePassTest(EncodePassTest(settings, r));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->periodSeconds, 7);
    EXPECT_TRUE(back->restored);
    EXPECT_EQ(back->tolerances, settings.tolerances);
    EXPECT_EQ(back->passes, r.passes);
    EXPECT_EQ(back->passed(PassDirection::Entry), 1);
    EXPECT_EQ(back->count(PassDirection::Exit), 1);
    EXPECT_FALSE(back->passed());
    EXPECT_FALSE(DecodePassTest(QStringLiteral("restore")));
    EXPECT_FALSE(DecodePassTest(QStringLiteral("period=1; sideways sent=0")));
}

} // namespace
