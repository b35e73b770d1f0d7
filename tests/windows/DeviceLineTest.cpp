// The serial port as the program uses it on Windows (a COM name, ReadByte's
// results, the hang-up, the wait set, the port's state) over Wine's COM port
// mapping to the Linux controller simulator.

#include "WineSimPort.h"

#include "platform/ModeText.h"
#include "platform/PortDevice.h"
#include "platform/PortLine.h"
#include "platform/WaitSet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Folds three steps into one flag: the simulated port is up, the line opens, the settings are
// accepted. A step is tried only if the one before it worked. The name is passed in lower case,
// such as com13, so each test using this struct also relies on Open ignoring case. The line is
// declared after the port and is therefore destroyed before it.
struct Line {
    WineSimPort port;
    DeviceLine line;
    bool opened = false;
    explicit Line(int number, const QStringList &simArguments = {}) : port(number, simArguments)
    {
        opened = port.ok() && line.Open(port.name().toLower()) &&
                 line.ApplySettings(DefaultLineDcb(9600));
    }
};

// A macro and not a function, because a failing ASSERT only returns from the function it stands
// in; inside a helper the test would carry on with a closed line. It expands to two statements, so
// it must not be the body of an if without braces.
#define ASSERT_OPEN(l)                                                                             \
    ASSERT_TRUE((l).port.ok()) << (l).port.problem().toStdString();                                \
    ASSERT_TRUE((l).opened)

TEST(DeviceLine, GivesTheReplyByteByByteThenNothingWithinItsLimit)
{
    Line l(13);
    ASSERT_OPEN(l);
    // Two commands go out in one write. Their replies must come back whole and in order: 'S', 0
    // for the store, then 'R', 0, 77 for the read, five bytes together.
    const std::uint8_t command[] = {'S', 3, 77, 'R', 3};
    ASSERT_TRUE(l.line.WriteData(command, sizeof command));
    std::vector<int> reply;
    std::uint8_t byte = 0;
    while (reply.size() < 5 && l.line.ReadByte(&byte, 100) == ReadResult::Received)
        reply.push_back(byte);
    EXPECT_EQ(reply, (std::vector<int>{'S', 0, 'R', 0, 77}));
    for (const int limit : {-1, 100, 500, 20}) {
        byte = 0x5a;
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(l.line.ReadByte(&byte, limit), ReadResult::TimedOut) << limit;
        // A negative limit and one above 100 both come down to 100 ms; smaller ones hold as given.
        // So -1 and 500 must each measure 98 to 159 ms, and 20 must measure 18 to 79 ms.
        const long long expected = limit < 0 || limit > 100 ? 100 : limit;
        EXPECT_GE(msSince(start), expected - 2) << limit;
        EXPECT_LT(msSince(start), expected + 60) << limit;
        EXPECT_EQ(byte, 0x5a);
    }
    EXPECT_FALSE(l.line.Failed());
}

TEST(DeviceLine, DiscardDropsALateReplyBeforeTheNextCommand)
{
    // The first read ends at 100 ms, before the reply held back for 150 ms. The 250 ms sleep lets
    // it arrive, so DiscardInput has something to drop and the last read must again find nothing.
    Line l(14, {QStringLiteral("--late"), QStringLiteral("150")});
    ASSERT_OPEN(l);
    const std::uint8_t read[] = {'R', 1};
    ASSERT_TRUE(l.line.WriteData(read, sizeof read));
    std::uint8_t byte = 0;
    EXPECT_EQ(l.line.ReadByte(&byte, 100), ReadResult::TimedOut);
    QThread::msleep(250);
    l.line.DiscardInput();
    EXPECT_EQ(l.line.ReadByte(&byte, 100), ReadResult::TimedOut);
}

TEST(DeviceLine, AHangUpFailsTheLineOnceAndForAll)
{
    Line l(15);
    ASSERT_OPEN(l);
    l.port.Retire();
    std::uint8_t byte = 0;
    ReadResult result = ReadResult::TimedOut;
    const Clock::time_point start = Clock::now();
    while (result == ReadResult::TimedOut && msSince(start) < 3000)
        result = l.line.ReadByte(&byte, 100);
    EXPECT_EQ(result, ReadResult::Failed);
    EXPECT_TRUE(l.line.Failed());
    // At once from now on, never a wait: a hung-up port must not become a busy
    // loop that waits its limit every time, nor one that says anything else.
    const Clock::time_point again = Clock::now();
    EXPECT_EQ(l.line.ReadByte(&byte, 100), ReadResult::Failed);
    // 50 ms is half the limit asked for, so a read that waited out its limit before failing would
    // not pass.
    EXPECT_LT(msSince(again), 50);
    const std::uint8_t read[] = {'R', 1};
    EXPECT_FALSE(l.line.WriteData(read, sizeof read));
    // Closing a failed line still reports success, and the line no longer counts as open
    // afterwards.
    EXPECT_TRUE(l.line.Close());
    EXPECT_FALSE(l.line.IsOpen());
}

TEST(DeviceLine, OpensOnlyAPortName)
{
    DeviceLine line;
    // The same object is used for every name, so each refusal must also leave it closed for the
    // next try. The list mixes numbers out of range, another kind of port, a real file path and a
    // device that is not a serial port.
    for (const char *name : {"", "COM0", "COM256", "LPT1", "C:\\windows\\win.ini", "NUL"}) {
        EXPECT_FALSE(line.Open(QLatin1String(name))) << name;
        EXPECT_FALSE(line.IsOpen()) << name;
    }
}

TEST(PortState, MissingAvailableAndHeldHere)
{
    WineSimPort port(16);
    ASSERT_TRUE(port.ok()) << port.problem().toStdString();
    PortDeviceInfo info = ProbePort(QStringLiteral("COM16"));
    EXPECT_EQ(info.state, PortState::Available);
    EXPECT_FALSE(info.openHere);
    EXPECT_EQ(info.devicePath, QStringLiteral("\\\\.\\COM16"));
    {
        // While this process holds the port it still counts as Available, and only openHere tells
        // the difference. The probe spells the name in lower case, so the match with the open line
        // must ignore case. The inner block ends the line's life before the port is retired.
        DeviceLine line;
        ASSERT_TRUE(line.Open(QStringLiteral("COM16")));
        info = ProbePort(QStringLiteral("com16"));
        EXPECT_EQ(info.state, PortState::Available);
        EXPECT_TRUE(info.openHere);
    }
    port.Retire();
    info = ProbePort(QStringLiteral("COM16"));
    EXPECT_EQ(info.state, PortState::Missing);
    EXPECT_EQ(info.failure.kind, PortFailure::Kind::System);
    // A well-formed name with nothing behind it is Missing and carries a system failure; a name
    // that is no COM name at all is NoSuchName.
    EXPECT_EQ(ProbePort(QStringLiteral("PORT7")).state, PortState::NoSuchName);
}

TEST(WaitSet, WakesForALineForTheStopAndAtItsDeadline)
{
    Line l(17);
    ASSERT_OPEN(l);
    WakeEvent stop;
    WaitSet set;
    // The set is built anew for each wait, with the line as 1 and the stop event as 2. The
    // deadline is counted from the moment of the call, so the waits do not share their time.
    const auto waitOnce = [&](Clock::duration within) {
        set.Clear();
        set.AddLine(l.line, 1);
        set.AddEvent(stop, 2);
        set.AddDeadline(Clock::now() + within);
        return set.Wait();
    };

    Clock::time_point start = Clock::now();
    WaitResult r = waitOnce(std::chrono::milliseconds(300));
    EXPECT_EQ(r.kind, WaitResult::Kind::TimedOut);
    EXPECT_GE(msSince(start), 298);

    const std::uint8_t read[] = {'R', 2};
    ASSERT_TRUE(l.line.WriteData(read, sizeof read));
    r = waitOnce(std::chrono::seconds(3));
    EXPECT_EQ(r.kind, WaitResult::Kind::Ready);
    EXPECT_TRUE(r.IsReady(1));
    std::uint8_t byte = 0;
    // The limit of 0 means that the byte must already be there when the wait reports the line
    // ready.
    EXPECT_EQ(l.line.ReadByte(&byte, 0), ReadResult::Received);
    EXPECT_EQ(byte, 'R');
    // Only the first byte of the reply has been read. The rest is dropped here, as it would
    // otherwise make the line ready in the next wait, where only the stop event may be.
    l.line.DiscardInput();

    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.Set();
    });
    start = Clock::now();
    r = waitOnce(std::chrono::seconds(3));
    // The thread uses the local event by reference, so it is joined before anything else can end
    // the test.
    setter.join();
    EXPECT_EQ(r.kind, WaitResult::Kind::Ready);
    EXPECT_TRUE(r.IsReady(2));
    EXPECT_FALSE(r.IsReady(1));
    // The deadline is 3 seconds off and the event comes after about 100 ms, so returning within a
    // second shows that the event ended the wait.
    EXPECT_LT(msSince(start), 1000);
    // With the stop event cleared, only the line can end the next wait before its deadline.
    stop.Reset();

    l.port.Retire();
    r = waitOnce(std::chrono::seconds(3));
    EXPECT_TRUE(r.IsReady(1)) << "a hang-up wakes the wait";
    EXPECT_EQ(l.line.ReadByte(&byte, 0), ReadResult::Failed);
}

} // namespace
