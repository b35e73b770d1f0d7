// The Win32 serial calls against a real byte stream: Wine's COM port mapping
// to a pseudo-terminal with the Linux controller simulator on its other end.

#include "WineSimPort.h"

#include "platform/Dcb.h"
#include "platform/ModeText.h"
#include "platform/windows/ComDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
using win::ComDevice;

// The time-outs the port object sets: a read returns what is there, else waits
// up to 100 ms for one byte.
constexpr std::uint32_t kDesignedTimeouts[5] = {MAXDWORD, MAXDWORD, 100, 0, 0};

// Ties one simulated port to one opened device. The constructor stops at the first step that fails
// and leaves that step's code in error. A port that did not come up leaves error at 0, so a test
// has to check port.ok() before error means anything. The port is declared before the device
// because Open needs its path, and so the device is also destroyed first, while the port still
// exists.
struct Opened {
    WineSimPort port;
    ComDevice device;

    explicit Opened(int number, const QStringList &simArguments = {}) : port(number, simArguments)
    {
        if (!port.ok())
            return;
        error = device.Open(port.devicePath().toStdString());
        if (error != 0)
            return;
        // The line settings go in before the time-outs, and the time-outs only if the settings
        // were accepted, so that error keeps the code of the first failure and is not overwritten
        // by a later success.
        const DCB dcb = DefaultLineDcb(9600);
        error = device.SetState(&dcb);
        if (error == 0)
            error = device.SetTimeouts(kDesignedTimeouts);
    }
    std::uint32_t error = 0;
};

// Every byte until `count` came or a read timed out.
std::vector<std::uint8_t> readReply(ComDevice &device, std::size_t count)
{
    // The 100 ms limit holds for each byte, not for the whole reply, so three bytes may take
    // nearly 300 ms. A time-out and a failure both end the loop and give a short vector. The error
    // code is dropped, so callers notice trouble by comparing the contents or the size.
    std::vector<std::uint8_t> bytes;
    std::uint8_t byte = 0;
    std::uint32_t error = 0;
    while (bytes.size() < count && device.ReadOne(&byte, 100, &error) == ComDevice::Read::Byte)
        bytes.push_back(byte);
    return bytes;
}

long long msSince(Clock::time_point start)
{
    // The cast cuts off the fraction, so 99.9 ms counts as 99. The lower bounds in the tests
    // therefore allow 2 ms less than the limit.
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(ComDevice, ExchangesACommandWithTheController)
{
    Opened line(5);
    ASSERT_TRUE(line.port.ok()) << line.port.problem().toStdString();
    ASSERT_EQ(line.error, 0u);
    // Stores 42 under number 7 and expects 'S', 0. The read of number 7 below must then bring back
    // the same 42, which shows that the value really reached the simulator and that no byte of the
    // first reply was left in the input.
    const std::uint8_t write[] = {'S', 7, 42};
    ASSERT_EQ(line.device.Write(write, sizeof write, 1000), 0u);
    EXPECT_EQ(readReply(line.device, 2), (std::vector<std::uint8_t>{'S', 0}));
    const std::uint8_t read[] = {'R', 7};
    ASSERT_EQ(line.device.Write(read, sizeof read, 1000), 0u);
    EXPECT_EQ(readReply(line.device, 3), (std::vector<std::uint8_t>{'R', 0, 42}));
}

TEST(ComDevice, ReadWaitsNoLongerThanItsLimitAndGivesNothing)
{
    Opened line(12, {QStringLiteral("--silent")});
    ASSERT_TRUE(line.port.ok()) << line.port.problem().toStdString();
    ASSERT_EQ(line.error, 0u) << "COM12 needs the \\\\.\\ prefix";
    // Each limit is shorter than or equal to the 100 ms set as the port's time-out, so the limit
    // passed to ReadOne has to win. For 30 the wait may measure 28 to 89 ms. For 0 only the upper
    // bound tells anything, since no time measured is below -2.
    for (const std::uint32_t limit : {100u, 30u, 0u}) {
        std::uint8_t byte = 0x5a;
        std::uint32_t error = 0;
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(line.device.ReadOne(&byte, limit, &error), ComDevice::Read::TimedOut);
        const long long took = msSince(start);
        EXPECT_GE(took, static_cast<long long>(limit) - 2) << limit;
        EXPECT_LT(took, static_cast<long long>(limit) + 60) << limit;
        EXPECT_EQ(byte, 0x5a) << "a read that got nothing wrote the caller's byte";
    }
}

TEST(ComDevice, PurgeDropsALateReply)
{
    // The reply is held back 150 ms. The first read gives up at 100 ms, and the sleep then runs to
    // about 300 ms, so the reply is waiting in the input when PurgeInput is called. Without the
    // purge the second read would return its 'R' as if it answered a newer command.
    Opened line(6, {QStringLiteral("--late"), QStringLiteral("150")});
    ASSERT_TRUE(line.port.ok()) << line.port.problem().toStdString();
    ASSERT_EQ(line.error, 0u);
    const std::uint8_t read[] = {'R', 1};
    ASSERT_EQ(line.device.Write(read, sizeof read, 1000), 0u);
    std::uint8_t byte = 0;
    std::uint32_t error = 0;
    EXPECT_EQ(line.device.ReadOne(&byte, 100, &error), ComDevice::Read::TimedOut);
    QThread::msleep(200); // the late reply arrives meanwhile
    line.device.PurgeInput();
    EXPECT_EQ(line.device.ReadOne(&byte, 100, &error), ComDevice::Read::TimedOut);
}

TEST(ComDevice, WaitWakesForInputAndTheReadTakesIt)
{
    Opened line(7);
    ASSERT_TRUE(line.port.ok()) << line.port.problem().toStdString();
    ASSERT_EQ(line.error, 0u);
    // The wait is armed before the command goes out, so the reply arrives while a wait is pending.
    // The reads that follow must still deliver all three bytes in order, without losing one to the
    // wait.
    void *event = line.device.PrepareWait();
    ASSERT_NE(event, nullptr);
    const std::uint8_t read[] = {'R', 0};
    ASSERT_EQ(line.device.Write(read, sizeof read, 1000), 0u);
    const std::vector<std::uint8_t> reply = readReply(line.device, 3);
    ASSERT_EQ(reply.size(), 3u);
    EXPECT_EQ(reply[0], 'R');
    EXPECT_EQ(reply[1], 0);
    // An idle line's wait does not come back every 100 ms with nothing.
    line.device.PrepareWait();
    std::uint8_t byte = 0;
    std::uint32_t error = 0;
    // Nothing is sent in this part. After 350 ms, longer than three of the port's 100 ms
    // time-outs, a read with limit 0 must still find no byte and report a time-out, not a failure.
    const Clock::time_point start = Clock::now();
    QThread::msleep(350);
    EXPECT_EQ(line.device.ReadOne(&byte, 0, &error), ComDevice::Read::TimedOut);
    EXPECT_GE(msSince(start), 350);
}

TEST(ComDevice, AHungUpLineFailsAtOnceAndStaysFailed)
{
    Opened line(10);
    ASSERT_TRUE(line.port.ok()) << line.port.problem().toStdString();
    ASSERT_EQ(line.error, 0u);
    line.port.Retire(); // the simulator closes its side, as an unplugged adapter does
    std::uint8_t byte = 0;
    std::uint32_t error = 0;
    // The hang-up may take a moment to be noticed, so time-outs are tolerated for up to 3 seconds.
    // The loop ends at the first other result, which must be Failed and not a stray byte.
    ComDevice::Read result = ComDevice::Read::TimedOut;
    const Clock::time_point start = Clock::now();
    while (msSince(start) < 3000 &&
           (result = line.device.ReadOne(&byte, 100, &error)) == ComDevice::Read::TimedOut) {
    }
    ASSERT_EQ(result, ComDevice::Read::Failed);
    EXPECT_TRUE(win::IsGoneError(error)) << error;
    // The failure has to last: the check, another read and a write are each tried after it, and
    // none may succeed.
    EXPECT_TRUE(win::IsGoneError(line.device.CheckDevice()));
    EXPECT_EQ(line.device.ReadOne(&byte, 100, &error), ComDevice::Read::Failed);
    const std::uint8_t read[] = {'R', 0};
    EXPECT_NE(line.device.Write(read, sizeof read, 1000), 0u);
}

TEST(ComDevice, NoSuchPortIsNotFound)
{
    // A port we made and ended again: the name is linked to nothing.
    WineSimPort gone(40);
    ASSERT_TRUE(gone.ok()) << gone.problem().toStdString();
    gone.Retire();
    ComDevice device;
    EXPECT_NE(device.Open("\\\\.\\COM40"), 0u);
    EXPECT_FALSE(device.IsOpen());
}

} // namespace
