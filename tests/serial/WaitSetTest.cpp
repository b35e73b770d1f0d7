// The wait set against real lines: pseudo-terminals whose master the test holds,
// events set from other threads and from a signal handler.

#include "platform/WaitSet.h"
#include "PtyPair.h"
#include "TestEnv.h"
#include "platform/ModeText.h"
#include "platform/PortLine.h"

#include <chrono>
#include <csignal>
#include <pthread.h>
#include <thread>

namespace
{

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::chrono::milliseconds since(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

class WaitSetTest : public MorvalinTest
{
};

TEST_F(WaitSetTest, EndsAtTheEarliestDeadlineWhenNothingComes)
{
    PtyPair pty;
    DeviceLine line;
    ASSERT_TRUE(line.Open(pty.slavePath()));
    WakeEvent event;
    WaitSet set;
    set.AddLine(line, 1);
    set.AddEvent(event, 2);
    const Clock::time_point start = Clock::now();
    set.AddDeadline(start + 200ms);
    set.AddDeadline(start + 40ms);
    const WaitResult &r = set.Wait();
    EXPECT_EQ(r.kind, WaitResult::Kind::TimedOut);
    EXPECT_TRUE(r.ready.empty());
    EXPECT_GE(since(start), 40ms);
    EXPECT_LT(since(start), 180ms);
    // A deadline already past ends the wait at once.
    set.Clear();
    set.AddLine(line, 1);
    set.AddDeadline(start);
    EXPECT_EQ(set.Wait().kind, WaitResult::Kind::TimedOut);
}

TEST_F(WaitSetTest, InputAndHangUpMakeOnlyThatLineReady)
{
    PtyPair quiet, busy;
    DeviceLine a, b;
    ASSERT_TRUE(a.Open(quiet.slavePath()));
    ASSERT_TRUE(b.Open(busy.slavePath()));
    // Raw, as the port object sets every line: no line editing holds the byte.
    ASSERT_TRUE(a.ApplySettings(DefaultLineDcb(9600)));
    ASSERT_TRUE(b.ApplySettings(DefaultLineDcb(9600)));
    WaitSet set;
    const auto wait = [&] {
        set.Clear();
        set.AddLine(a, 10);
        set.AddLine(b, 20);
        set.AddDeadline(Clock::now() + 2s);
        return set.Wait();
    };
    busy.send("x");
    WaitResult r = wait();
    ASSERT_EQ(r.kind, WaitResult::Kind::Ready);
    EXPECT_EQ(r.ready, std::vector<int>{20});
    // Ready means a read does not wait; the read takes the byte.
    std::uint8_t byte = 0;
    EXPECT_EQ(b.ReadByte(&byte, 0), ReadResult::Received);
    EXPECT_EQ(byte, 'x');

    quiet.closeMaster();
    r = wait();
    ASSERT_EQ(r.kind, WaitResult::Kind::Ready);
    EXPECT_EQ(r.ready, std::vector<int>{10});
    EXPECT_EQ(a.ReadByte(&byte, 0), ReadResult::Failed);
    EXPECT_TRUE(a.Failed());

    // A closed line has nothing to wait on: it is ready at once, and its read
    // says why.
    b.Close();
    set.Clear();
    set.AddLine(b, 20);
    const Clock::time_point start = Clock::now();
    r = set.Wait();
    EXPECT_EQ(r.kind, WaitResult::Kind::Ready);
    EXPECT_TRUE(r.IsReady(20));
    EXPECT_LT(since(start), 50ms);
    EXPECT_EQ(b.ReadByte(&byte, 0), ReadResult::Failed);
}

TEST_F(WaitSetTest, AnEventWakesTheWaitFromAnotherThreadAndStaysSetUntilReset)
{
    WakeEvent event;
    WaitSet set;
    set.AddEvent(event, 7);
    set.AddDeadline(Clock::now() + 5s);
    const Clock::time_point start = Clock::now();
    std::thread setter([&] {
        std::this_thread::sleep_for(30ms);
        event.Set();
    });
    const WaitResult r = set.Wait();
    setter.join();
    ASSERT_EQ(r.kind, WaitResult::Kind::Ready);
    EXPECT_EQ(r.ready, std::vector<int>{7});
    EXPECT_GE(since(start), 30ms);
    EXPECT_LT(since(start), 2s);

    // Set before the wait began: not lost, and the wait leaves it set.
    EXPECT_TRUE(event.IsSet());
    EXPECT_EQ(set.Wait().kind, WaitResult::Kind::Ready);
    EXPECT_TRUE(event.IsSet());

    // Reset, and twice set then reset: the wait sleeps to its deadline rather
    // than waking at once for a count left over.
    event.Reset();
    event.Set();
    event.Set();
    event.Reset();
    set.Clear();
    set.AddEvent(event, 7);
    const Clock::time_point again = Clock::now();
    set.AddDeadline(again + 40ms);
    EXPECT_EQ(set.Wait().kind, WaitResult::Kind::TimedOut);
    EXPECT_GE(since(again), 40ms);
}

WakeEvent *signalled = nullptr;

extern "C" void setFromHandler(int)
{
    signalled->Set();
}

TEST_F(WaitSetTest, AnEventSetFromASignalHandlerWakesTheWait)
{
    WakeEvent event;
    signalled = &event;
    struct sigaction action {
    }, old{};
    action.sa_handler = setFromHandler;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &old), 0);

    WaitSet set;
    set.AddEvent(event, 3);
    set.AddDeadline(Clock::now() + 5s);
    const pthread_t waiter = ::pthread_self();
    std::thread sender([waiter] {
        std::this_thread::sleep_for(30ms);
        ::pthread_kill(waiter, SIGUSR1);
    });
    const Clock::time_point start = Clock::now();
    const WaitResult r = set.Wait();
    sender.join();
    ::sigaction(SIGUSR1, &old, nullptr);
    signalled = nullptr;
    EXPECT_EQ(r.kind, WaitResult::Kind::Ready);
    EXPECT_TRUE(r.IsReady(3));
    EXPECT_LT(since(start), 2s);
}

TEST_F(WaitSetTest, NothingToWaitOnAndNoDeadlineFailsRatherThanWaitingForever)
{
    WaitSet set;
    const WaitResult &r = set.Wait();
    EXPECT_EQ(r.kind, WaitResult::Kind::Failed);
    EXPECT_EQ(r.error, 0);
}

} // namespace
