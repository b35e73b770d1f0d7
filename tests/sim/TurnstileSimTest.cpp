// The simulated controller, spoken to over its pseudo-terminal as the program
// would speak to a real one.

#include "TurnstileSim.h"
#include "PtyLine.h"
#include "TestEnv.h"
#include "Waiting.h"

#include <algorithm>
#include <atomic>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using sim::Fault;
using sim::TurnstileSim;

namespace
{

// Long enough for any answer of an unhurried simulator; what has not come by
// then counts as not sent.
constexpr auto kQuiet = 150ms;

// Fractional milliseconds, since the pacing test compares against 3.1. The steady clock keeps
// changes of the system time out of the result.
double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class SimTest : public MorvalinTest
{
  protected:
    // sim must stay declared before line: members are built in this order, and line opens the path
    // that sim provides. In the other direction, line is closed before sim goes.
    TurnstileSim sim;
    PtyLine line{sim.slavePath()};

    // Sends `command` and takes the whole answer: `expected` bytes, then checks
    // that nothing follows.
    Bytes exchange(const Bytes &command, std::size_t expected)
    {
        line.send(command);
        Bytes got = line.receive(expected, 2s);
        // A correct answer costs the full quiet time here. An extra byte is appended, so the
        // caller's comparison fails and shows it. With expected 0 the first receive returns at
        // once and this wait is the whole check for silence.
        const Bytes extra = line.receive(1, kQuiet);
        got.insert(got.end(), extra.begin(), extra.end());
        return got;
    }
};

TEST_F(SimTest, StartsWithStandardValuesInRamAndEeprom)
{
    const std::vector<std::pair<int, int>> values = {
        {0, 116},  {1, 0},    {2, 240},  {3, 117},  {4, 123}, {5, 6},    {6, 249},
        {7, 65},   {8, 175},  {9, 175},  {10, 240}, {11, 10}, {12, 120}, {13, 0},
        {14, 100}, {15, 140}, {18, 150}, {19, 110}, {20, 5}};
    for (const auto &[index, value] : values) {
        SCOPED_TRACE(index);
        // The cast is required: a braced list of bytes does not accept a narrowing int.
        line.send({'R', static_cast<std::uint8_t>(index)});
        EXPECT_EQ(line.receive(3, 1s), (Bytes{'R', 0, static_cast<std::uint8_t>(value)}));
        EXPECT_EQ(sim.eeprom(index), value);
    }
    // One quiet wait for all 19 reads instead of 150 ms after each. A surplus byte in the middle
    // would already have shifted the next answer and failed there.
    EXPECT_TRUE(line.receive(1, kQuiet).empty());
}

TEST_F(SimTest, WritesAndReadsBackAParameter)
{
    EXPECT_EQ(exchange({'S', 3, 255}, 2), (Bytes{'S', 0}));
    EXPECT_EQ(sim.ram(3), 255);
    EXPECT_EQ(sim.eeprom(3), 117) << "a write reaches RAM only";
    EXPECT_EQ(exchange({'R', 3}, 3), (Bytes{'R', 0, 255}));
    // commands() holds the decoded commands as text with decimal numbers, received() the raw bytes
    // in the order they came.
    EXPECT_EQ(sim.commands(), (std::vector<std::string>{"S 3 255", "R 3"}));
    EXPECT_EQ(sim.received(), (Bytes{'S', 3, 255, 'R', 3}));
}

TEST_F(SimTest, SaveAndLoadCopyAllParametersWithoutAnswer)
{
    // Two writes sent as one piece; each is answered with two bytes, hence four.
    line.send({'S', 5, 9, 'S', 20, 77});
    ASSERT_EQ(line.receive(4, 1s).size(), 4u);
    // Nothing is answered to M, so the quiet wait inside exchange is also what gives the simulator
    // time to copy before the EEPROM is looked at.
    EXPECT_TRUE(exchange({'M'}, 0).empty());
    EXPECT_EQ(sim.eeprom(5), 9);
    EXPECT_EQ(sim.eeprom(20), 77);

    // RAM and EEPROM are made to differ from both sides: parameter 5 is 1 against 9, parameter 12
    // is 120 against 33. After L both reads must give the EEPROM's value.
    sim.setRam(5, 1);
    sim.setEeprom(12, 33);
    EXPECT_TRUE(exchange({'L'}, 0).empty());
    EXPECT_EQ(exchange({'R', 5}, 3), (Bytes{'R', 0, 9}));
    EXPECT_EQ(exchange({'R', 12}, 3), (Bytes{'R', 0, 33}));
}

TEST_F(SimTest, AnswersTheAngle)
{
    // No angle has been set yet, so the bar is held at 0. The angle travels as one raw byte, with
    // neither echo nor status.
    EXPECT_EQ(exchange({'A'}, 1), (Bytes{0}));
    sim.setAngle(200);
    EXPECT_EQ(exchange({'A'}, 1), (Bytes{200}));
}

TEST_F(SimTest, ReadinessPollUsesQueuedAnswersThenReportsReady)
{
    // Each B takes one entry off the queue, and std::nullopt counts as an entry. Once the three
    // are used up, every further poll gets "!".
    sim.queueReadyAnswers({'#', std::nullopt, '?'});
    EXPECT_EQ(exchange({'B'}, 1), (Bytes{'#'}));
    EXPECT_TRUE(exchange({'B'}, 0).empty()) << "a queued silence answers nothing";
    EXPECT_EQ(exchange({'B'}, 1), (Bytes{'?'}));
    EXPECT_EQ(exchange({'B'}, 1), (Bytes{'!'}));
    EXPECT_EQ(exchange({'B'}, 1), (Bytes{'!'}));
}

TEST_F(SimTest, PermissionsAreCountedAndLapseAfterParameter11)
{
    EXPECT_FALSE(sim.entryPermitted());
    // Parameter 11 is the lifetime of a permission in seconds: 1 makes it lapse at 1000 ms.
    ASSERT_EQ(exchange({'S', 11, 1}, 2), (Bytes{'S', 0}));
    // Forgets the write above, so that waiting for three commands means exactly the three
    // permissions below.
    sim.clearReceived();
    // The controller's clock stands still while the permissions come in and moves
    // only when told, so the lapse is judged to the millisecond on any machine.
    static std::atomic<std::int64_t> elapsedMs; // outlives the serving thread's last look
    // A static keeps its value when the test is repeated in one process, so it is set back here.
    elapsedMs = 0;
    const auto granted = Clock::now();
    sim.setClock([&] { return granted + std::chrono::milliseconds(elapsedMs.load()); });
    line.send({'C', '1', 'C', '2', 'C', '1'});
    ASSERT_TRUE(sim.waitForCommands(3, 1s));
    EXPECT_EQ(sim.commands(), (std::vector<std::string>{"C1", "C2", "C1"}));
    EXPECT_EQ(sim.entryPermissions(), 2);
    EXPECT_EQ(sim.exitPermissions(), 1);
    EXPECT_TRUE(sim.entryPermitted());
    EXPECT_TRUE(sim.exitPermitted());
    EXPECT_TRUE(line.receive(1, kQuiet).empty()) << "permissions are not answered";

    // The limit itself is excluded: at 999 ms the permission still holds, at 1000 ms it is gone.
    elapsedMs = 999;
    EXPECT_TRUE(sim.entryPermitted());
    EXPECT_TRUE(sim.exitPermitted());
    elapsedMs = 1000;
    EXPECT_FALSE(sim.entryPermitted());
    EXPECT_FALSE(sim.exitPermitted());
    EXPECT_EQ(sim.entryPermissions(), 2) << "a lapse does not take back the count";
}

TEST_F(SimTest, CommandsSplitAcrossWritesAreJoined)
{
    line.send({'S'});
    // One byte of a three-byte command is on its way, so running out of time is the expected
    // result.
    EXPECT_FALSE(sim.waitForCommands(1, 30ms));
    line.send({7});
    // The second piece has reached the controller and still makes no command.
    WaitUntil([&] { return sim.received().size() >= 2; }, 2s);
    // An assertion, because an empty command list says something only once both bytes are known to
    // have arrived. It also catches the wait above running out.
    ASSERT_EQ(sim.received(), (Bytes{'S', 7}));
    EXPECT_TRUE(sim.commands().empty());
    line.send({42});
    EXPECT_EQ(line.receive(2, 1s), (Bytes{'S', 0}));
    EXPECT_EQ(sim.commands(), (std::vector<std::string>{"S 7 42"}));
    EXPECT_EQ(sim.ram(7), 42);
}

TEST_F(SimTest, StrayBytesAreRecordedAndSkipped)
{
    // "C" with no direction after it begins nothing; the byte after it is
    // looked at afresh, so the read right behind still gets its answer.
    EXPECT_EQ(exchange({'Z', 0xFF, 'C', 'R', 0}, 3), (Bytes{'R', 0, 116}));
    // Every stray byte gets an entry of its own in commands(), so strays count for waitForCommands
    // as well.
    EXPECT_EQ(sim.commands(), (std::vector<std::string>{"? 0x5A", "? 0xFF", "? 0x43", "R 0"}));
    EXPECT_EQ(sim.entryPermissions() + sim.exitPermissions(), 0);
}

TEST_F(SimTest, LogReportsEveryCommand)
{
    std::vector<std::string> logged;
    // The log function is called from the simulator's serving thread while the test reads the
    // list, so both sides take this lock.
    std::mutex guard;
    sim.setLog([&](const std::string &text) {
        std::lock_guard lock(guard);
        logged.push_back(text);
    });
    line.send({'A', 'x', 'C', '2'});
    // Three entries although only two are real commands: the stray "x" is counted too.
    ASSERT_TRUE(sim.waitForCommands(3, 1s));
    line.receive(1, 1s);
    // The log is written after the command is recorded: give it its moment.
    WaitUntil(
        [&] {
            std::lock_guard lock(guard);
            return logged.size() >= 3;
        },
        1s);
    std::lock_guard lock(guard);
    EXPECT_EQ(logged, (std::vector<std::string>{"A", "? 0x78", "C2"}));
}

// --- faults --------------------------------------------------------------

struct FaultCase {
    const char *name;
    Fault fault;
    Bytes command;
    Bytes answer;        // everything that arrives, noise included
    // Only a lower bound, since a busy machine can make any answer later but never sooner.
    int atLeastMs;       // the last byte cannot come sooner
    int ram3After = 117; // parameter 3 afterwards (117: untouched)
};

class SimFaultTest : public SimTest, public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P(SimFaultTest, AnswersAsTheFaultSays)
{
    const FaultCase &c = GetParam();
    sim.setFault(c.fault);
    // Taken before the command is sent, so the measured time cannot be shorter than the
    // simulator's own delay.
    const auto start = Clock::now();
    line.send(c.command);
    Bytes got = line.receive(c.answer.size(), 3s);
    const double elapsed = msSince(start);
    const Bytes extra = line.receive(1, kQuiet);
    got.insert(got.end(), extra.begin(), extra.end());

    EXPECT_EQ(got, c.answer);
    EXPECT_GE(elapsed, c.atLeastMs);
    // Checked for reads as well, where parameter 3 must keep its standard 117.
    EXPECT_EQ(sim.ram(3), c.ram3After);
    EXPECT_FALSE(sim.hungUp());
}

const Bytes kRead0 = {'R', 0};
// 200 differs from the standard 117, so RAM shows whether a write was carried out even when its
// answer is missing or wrong.
const Bytes kWrite3 = {'S', 3, 200};

// Silence, a wrong echo and a cut answer spoil only the reply, and the write is still stored; a
// status other than 0 refuses the write and drops the value from a read. The times count the gaps
// between bytes: a trickle of 60 ms over three bytes has two gaps, 120 ms; 50 ms late plus one gap
// of 40 ms for two bytes makes 90 ms.
INSTANTIATE_TEST_SUITE_P(
    Switches, SimFaultTest,
    ::testing::Values(
        FaultCase{"None", {}, kRead0, {'R', 0, 116}, 0},
        FaultCase{"Silent", {.silent = true}, kRead0, {}, 0},
        FaultCase{"SilentWriteStillStores", {.silent = true}, kWrite3, {}, 0, 200},
        FaultCase{"SilentAngle", {.silent = true}, {'A'}, {}, 0},
        FaultCase{"WrongEchoRead", {.wrongEcho = true}, kRead0, {'S', 0, 116}, 0},
        FaultCase{"WrongEchoWrite", {.wrongEcho = true}, kWrite3, {'R', 0}, 0, 200},
        FaultCase{"WrongEchoAngle", {.wrongEcho = true}, {'A'}, {'?'}, 0},
        FaultCase{"WrongEchoReady", {.wrongEcho = true}, {'B'}, {'?'}, 0},
        FaultCase{"StatusReadHasNoValue", {.status = 2}, kRead0, {'R', 2}, 0},
        FaultCase{"StatusWriteRefuses", {.status = 0xFF}, kWrite3, {'S', 0xFF}, 0},
        FaultCase{"StatusLeavesAngleAlone", {.status = 1}, {'A'}, {0}, 0},
        FaultCase{"Noise", {.noise = true}, kRead0, {0xFF, 0x00, 0xAA, 'R', 0, 116}, 0},
        FaultCase{"NoiseOnlyBeforeAnAnswer", {.noise = true}, {'M'}, {}, 0},
        FaultCase{"ReplyBytes1", {.replyBytes = 1}, kRead0, {'R'}, 0},
        FaultCase{"ReplyBytes2", {.replyBytes = 2}, kRead0, {'R', 0}, 0},
        FaultCase{"ReplyBytes0", {.replyBytes = 0}, kWrite3, {}, 0, 200},
        FaultCase{"Late", {.lateMs = 120}, kRead0, {'R', 0, 116}, 120},
        FaultCase{"Trickle", {.trickleMs = 60}, kRead0, {'R', 0, 116}, 120},
        FaultCase{"LateAndTrickle", {.lateMs = 50, .trickleMs = 40}, kWrite3, {'S', 0}, 90, 200}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SimTest, LateAnswerReallyWaitsBeforeItsFirstByte)
{
    sim.setFault({.lateMs = 200});
    const auto start = Clock::now();
    line.send({'A'});
    // The 150 ms wait ends before the 200 ms delay does, so a byte seen here would have come too
    // early.
    EXPECT_TRUE(line.receive(1, 150ms).empty());
    EXPECT_EQ(line.receive(1, 2s), (Bytes{0}));
    EXPECT_GE(msSince(start), 200);
}

TEST_F(SimTest, IndexFaultsTakePrecedenceAndClearFaultsRestores)
{
    sim.setFault({.wrongEcho = true});
    // A fault set for an index replaces the general one and is not mixed with it: the write to 4
    // below is answered S 5, with the right echo, although the general fault would swap the
    // letter.
    sim.setReadFault(3, {.silent = true});
    sim.setWriteFault(4, {.status = 5});

    EXPECT_TRUE(exchange({'R', 3}, 0).empty());
    EXPECT_EQ(exchange({'R', 4}, 3), (Bytes{'S', 0, 123}))
        << "other indices keep the general fault";
    EXPECT_EQ(exchange({'S', 4, 9}, 2), (Bytes{'S', 5}));
    // Status 5 refused the write, so the standard value is still there.
    EXPECT_EQ(sim.ram(4), 123);
    EXPECT_EQ(exchange({'S', 3, 9}, 2), (Bytes{'R', 0})) << "a read fault is not a write fault";
    EXPECT_EQ(sim.ram(3), 9);

    // Drops the general fault and those of single indices, but leaves the parameters alone: index
    // 3 still reads 9.
    sim.clearFaults();
    EXPECT_EQ(exchange({'R', 3}, 3), (Bytes{'R', 0, 9}));
    EXPECT_EQ(exchange({'S', 4, 9}, 2), (Bytes{'S', 0}));
}

// --- hang-up -------------------------------------------------------------

TEST_F(SimTest, HangUpAtCommandClosesTheLineInsteadOfAnswering)
{
    // Two counts differ here. The hang-up counts real commands: R is 1, M is 2, S is 3.
    // waitForCommands also counts the stray "x", so its 3 is reached with M, before the hang-up.
    sim.hangUpAtCommand(3);
    line.send({'x'}); // a stray byte is no command
    EXPECT_EQ(exchange({'R', 0}, 3), (Bytes{'R', 0, 116}));
    line.send({'M'});
    ASSERT_TRUE(sim.waitForCommands(3, 1s));
    EXPECT_FALSE(sim.hungUp());
    line.send({'S', 1, 50});
    EXPECT_TRUE(line.hungUp(1s));
    EXPECT_TRUE(sim.hungUp());
    EXPECT_EQ(sim.commands().back(), "S 1 50");
    EXPECT_EQ(sim.ram(1), 50) << "the command arrived and was carried out";
}

TEST_F(SimTest, HangUpFaultOnOneIndex)
{
    sim.setReadFault(9, {.hangUp = true});
    // The neighbouring index is read first to show that the fault is tied to 9.
    EXPECT_EQ(exchange({'R', 8}, 3), (Bytes{'R', 0, 175}));
    line.send({'R', 9});
    EXPECT_TRUE(line.hungUp(1s));
    EXPECT_TRUE(sim.hungUp());
}

TEST_F(SimTest, HangUpFromOutsideIsFinal)
{
    sim.setFault({.lateMs = 5000});
    line.send({'R', 0});
    // Once the command is recorded, its answer is pending for 5 seconds, so hangUp() has to break
    // into that wait.
    ASSERT_TRUE(sim.waitForCommands(1, 1s));
    const auto start = Clock::now();
    sim.hangUp();
    EXPECT_LT(msSince(start), 1000) << "a pending late answer must not hold the hang-up";
    EXPECT_TRUE(sim.hungUp());
    EXPECT_TRUE(line.hungUp(1s));
    sim.hangUp(); // twice is harmless
}

TEST(SimLifetime, StopsPromptlyInTheMiddleOfALateAnswer)
{
    // These tests have no fixture, so they make the private config folder themselves.
    TestConfigDir config;
    // Held by pointer so that the simulator can be destroyed in mid-test while the line stays open
    // to notice it.
    auto sim = std::make_unique<TurnstileSim>(9600);
    PtyLine line(sim->slavePath());
    sim->setFault({.lateMs = 10000});
    line.send({'R', 0});
    ASSERT_TRUE(sim->waitForCommands(1, 1s));
    const auto start = Clock::now();
    sim.reset();
    EXPECT_LT(msSince(start), 1000);
    EXPECT_TRUE(line.hungUp(1s));
}

TEST(SimLifetime, ServesOneOpenerAfterAnother)
{
    // The line must outlive a program that closes and reopens the port.
    TestConfigDir config;
    TurnstileSim sim;
    for (int round = 0; round < 3; ++round) {
        // The line closes at the end of each round, so between rounds the test has no opener on
        // the port, and the next round must still be answered.
        PtyLine line(sim.slavePath());
        line.send({'A'});
        EXPECT_EQ(line.receive(1, 1s), (Bytes{0})) << "round " << round;
    }
    EXPECT_FALSE(sim.hungUp());
}

// --- pacing --------------------------------------------------------------

TEST(SimPacing, ReplyAt9600TakesItsLineTime)
{
    TestConfigDir config;
    // The baud rate turns on the pacing: a byte takes 10 bits on the wire with its start and stop
    // bit, so three bytes take 30 / 9600 s = 3.125 ms.
    TurnstileSim sim(9600);
    PtyLine line(sim.slavePath());
    std::vector<double> times;
    for (int i = 0; i < 10; ++i) {
        const auto start = Clock::now();
        line.send({'R', 0});
        ASSERT_EQ(line.receive(3, 1s).size(), 3u);
        times.push_back(msSince(start));
    }
    std::sort(times.begin(), times.end());
    std::printf("3-byte reply at 9600 baud: min %.3f ms, median %.3f ms, max %.3f ms"
                " (line time 3.125 ms)\n",
                times.front(), times[times.size() / 2], times.back());
    // The fastest round is the strictest one for a lower bound; 3.1 leaves a little room below
    // 3.125.
    EXPECT_GE(times.front(), 3.1) << "three bytes at 9600 baud cannot arrive sooner";
    // The upper bound looks at the median, so a few rounds held up by a busy machine do not fail
    // the test.
    EXPECT_LT(times[times.size() / 2], 100.0);
}

} // namespace
