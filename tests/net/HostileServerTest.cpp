// A device server that misbehaves on purpose, on the loopback: one that floods
// and never negotiates, floods an idle line, floods option requests and never
// reads the answers, toggles the COM port option without end, or resets the
// connection just before a command that awaits no reply. What is asserted are the
// hard bounds (an open ends within its bound, what a line holds stays within its
// 64 KiB, resident memory does not grow with what the server sends); the figures
// measured are printed, and how fast things go is the benchmarks' business.

#include "platform/LineWatch.h"
#include "platform/ModeText.h"
#include "platform/NetLine.h"
#include "platform/linux/LineNative.h"

#include "LoopbackPeers.h"
#include "TestEnv.h"
#include "Waiting.h"
#include "WindowFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace
{

using namespace std::chrono_literals;
using namespace telnet;
using Clock = std::chrono::steady_clock;

// Slack for a loaded two-core machine on top of each hard bound.
constexpr long long kSlackMs = 1500;
// A paint waits for one slice of input at most, a few milliseconds: this much
// on top of the 100 ms bound is a loaded machine, not a loop held up.
constexpr long long kPaintSlackMs = 400;
// Resident growth allowed while a server sends hundreds of megabytes.
constexpr long kMaxGrowthKiB = 32 * 1024;

long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

NetAddress address(const std::string &text)
{
    const NetAddressParse p = ParseNetAddress(text);
    if (!p.address)
        throw std::runtime_error("bad test address " + text);
    return *p.address;
}

DCB defaultDcb()
{
    DCB d{};
    d.DCBlength = sizeof(DCB);
    BuildCommDCB(QStringLiteral("baud=9600 parity=N data=8 stop=1"), d);
    return d;
}

std::string rfc2217(int port)
{
    return "rfc2217://127.0.0.1:" + std::to_string(port);
}

std::string tcp(int port)
{
    return "tcp://127.0.0.1:" + std::to_string(port);
}

// Sends `pattern` over and over until told to stop, the peer goes, or `limit`
// passes (so that a line that never lets go still ends the test). Reads nothing.
void flood(int fd, const Bytes &pattern, const std::atomic<bool> &stop,
           std::chrono::milliseconds limit = 20s)
{
    Bytes chunk;
    while (chunk.size() < 64 * 1024)
        chunk.insert(chunk.end(), pattern.begin(), pattern.end());
    const auto end = Clock::now() + limit;
    while (!stop && Clock::now() < end) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        if (send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
            errno != EAGAIN && errno != EINTR)
            return;
    }
}

// Lock files go to a runtime folder of the test's own.
class HostileServerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    }
    void TearDown() override { qunsetenv("XDG_RUNTIME_DIR"); }

    QTemporaryDir runtime;
    NetLine line;
};

struct FloodCase {
    const char *name;
    Bytes pattern;
};

void PrintTo(const FloodCase &c, std::ostream *os)
{
    *os << c.name;
}

class OpenFloodTest : public HostileServerTest, public ::testing::WithParamInterface<FloodCase>
{
};

// A server that sends without pause from the first moment and never takes the
// option: data, or commands that carry no data at all. The open keeps its bound,
// the line keeps the newest 64 KiB, and the waits after it keep theirs.
TEST_P(OpenFloodTest, OpenAndEveryWaitKeepTheirBoundsAndTheLineItsSize)
{
    std::atomic<bool> stop{false};
    ScriptedServer server([&](int fd) { flood(fd, GetParam().pattern, stop); });
    const long before = residentKiB();
    const auto start = Clock::now();
    const NetOpenResult opened = line.Open(address(rfc2217(server.port())), defaultDcb());
    const long long took = msSince(start);
    const long grown = residentKiB() - before;
    std::printf("[ figures  ] %s: open %lld ms, resident +%ld KiB, held %zu bytes\n",
                GetParam().name, took, grown, line.Unread());
    EXPECT_LT(took, kNetOpenBound.count() + kSlackMs);
    EXPECT_TRUE(opened) << "a server that never answers the option gets the line without it";
    EXPECT_LE(line.Unread(), 64u * 1024);
    EXPECT_LT(grown, kMaxGrowthKiB);

    // Each wait on the flooded line keeps its own bound.
    auto t = Clock::now();
    std::uint8_t b = 0;
    const ReadResult r = line.ReadByte(&b, 100);
    EXPECT_LT(msSince(t), 100 + kSlackMs);
    EXPECT_EQ(r, GetParam().pattern[0] == IAC ? ReadResult::TimedOut : ReadResult::Received);
    t = Clock::now();
    line.DiscardInput();
    const long long discard = msSince(t);
    t = Clock::now();
    const bool polled = line.Poll();
    const long long poll = msSince(t);
    std::printf("[ figures  ] %s: discard %lld ms, poll %lld ms\n", GetParam().name, discard, poll);
    EXPECT_LT(discard, 100 + kSlackMs);
    EXPECT_TRUE(polled);
    EXPECT_LT(poll, 100 + kSlackMs);
    EXPECT_LE(line.Unread(), 64u * 1024);
    EXPECT_LT(residentKiB() - before, kMaxGrowthKiB);
    stop = true;
}

INSTANTIATE_TEST_SUITE_P(Floods, OpenFloodTest,
                         ::testing::Values(FloodCase{"data", {'x', 'y', 'z'}},
                                           FloodCase{"commands", {IAC, 241 /* NOP */}}),
                         [](const auto &info) { return std::string(info.param.name); });

// An idle line in the window's event loop, flooded by its server: the loop keeps
// turning (a timer stands for the paint), and memory stays where it was.
TEST_F(HostileServerTest, FloodedIdleLineKeepsTheEventLoopTurningAndTheMemoryFlat)
{
    std::atomic<bool> stop{false};
    ScriptedServer server([&](int fd) { flood(fd, {'f', 'l', 'o', 'o', 'd'}, stop); });
    ASSERT_TRUE(line.Open(address(tcp(server.port())), defaultDcb()));
    const long before = residentKiB();

    // Watched as the window watches an idle connection.
    LineWatch notifier(line);
    bool open = true;
    long long longestPoll = 0;
    const auto poll = [&] {
        const auto t = Clock::now();
        open = line.Poll() && open;
        longestPoll = std::max(longestPoll, msSince(t));
    };
    QObject::connect(&notifier, &LineWatch::Input, poll);
    QObject::connect(&notifier, &LineWatch::HungUp, poll);
    QElapsedTimer gap;
    gap.start();
    long long longestGap = 0;
    int ticks = 0;
    QTimer paint;
    QObject::connect(&paint, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, gap.restart());
        ++ticks;
    });
    paint.start(10);
    const auto end = Clock::now() + 3s;
    while (Clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    paint.stop();
    notifier.SetEnabled(false);
    const long grown = residentKiB() - before;
    std::printf("[ figures  ] flooded idle line: longest poll %lld ms, longest gap between "
                "timer ticks %lld ms (%d ticks in 3 s), resident +%ld KiB, held %zu bytes\n",
                longestPoll, longestGap, ticks, grown, line.Unread());
    EXPECT_TRUE(open);
    EXPECT_LT(longestGap, 100 + kSlackMs);
    EXPECT_GT(ticks, 10);
    EXPECT_LE(line.Unread(), 64u * 1024);
    EXPECT_LT(grown, kMaxGrowthKiB);
    stop = true;
    EXPECT_TRUE(line.Close());
}

// What keeps the loop above turning on any machine, however fast the server
// against the reader: one Poll takes a slice of what is waiting and leaves the
// rest for the next turn, instead of reading until the socket is empty (which a
// flood that outpaces the reader never lets it be). The server stuffs the
// connection (its send buffer and this end's receive buffer) and stops.
TEST_F(HostileServerTest, OnePollTakesASliceAndLeavesTheRestForTheNextTurn)
{
    std::atomic<bool> stop{false};
    std::atomic<int> serverFd{-1};
    std::atomic<std::size_t> stuffed{0};
    ScriptedServer server([&](int fd) {
        const Bytes chunk(64 * 1024, 's');
        std::size_t sent = 0;
        for (int idle = 0; idle < 5;) {
            const ssize_t n = send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                idle = 0;
            } else {
                ++idle;
                std::this_thread::sleep_for(20ms);
            }
        }
        stuffed = sent;
        serverFd = fd;
        WaitUntil([&] { return stop.load(); }, 20s);
    });
    ASSERT_TRUE(line.Open(address(tcp(server.port())), defaultDcb()));
    ASSERT_TRUE(WaitUntil([&] { return serverFd >= 0; }, 10s));
    // Everything sent and not yet taken in: on its way out at the server, and
    // arrived here.
    auto waiting = [&] {
        int queuedOut = 0, arrived = 0;
        ioctl(serverFd, SIOCOUTQ, &queuedOut);
        ioctl(LineNative::Descriptor(line), FIONREAD, &arrived);
        return static_cast<std::size_t>(queuedOut) + static_cast<std::size_t>(arrived);
    };
    const std::size_t before = waiting();
    ASSERT_GT(before, 512u * 1024) << "the connection holds too little to tell a slice";
    ASSERT_TRUE(line.Poll());
    const std::size_t after = waiting();
    stop = true;
    std::printf("[ figures  ] stuffed connection: %zu bytes sent, %zu waiting, one Poll took %zu\n",
                stuffed.load(), before, before - after);
    EXPECT_LE(before - after, 256u * 1024) << "one Poll reads no more than its slice";
    EXPECT_GT(after, 0u) << "the rest is left for the event loop's next turn";
    EXPECT_LE(line.Unread(), 64u * 1024);
}

// The same in the real main window, idle on a raw TCP port whose server floods
// it: the window watches the connection and takes in what arrives, and still
// paints within 100 ms of being asked, the whole time, with its memory flat.
TEST_F(WindowTest, FloodedIdleWindowStillPaintsAndKeepsItsMemory)
{
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    std::atomic<bool> stop{false};
    ScriptedServer server([&](int fd) { flood(fd, {'f', 'l', 'o', 'o', 'd'}, stop); });
    config->linkPort(QStringLiteral("COM1"), QString::fromStdString(tcp(server.port())));
    createWindows();
    ASSERT_TRUE(Form1->Port.OpenPort(QStringLiteral("COM1"), TForm2::kModeDefinition));
    Form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
    QLabel *painted = label(1);

    // A paint is asked for every 20 ms: the longest stretch between two paints is
    // how long the window could not show anything.
    struct PaintClock : QObject {
        Clock::time_point last{};
        long long longest = 0;
        int paints = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint) {
                if (last != Clock::time_point{})
                    longest = std::max(longest, msSince(last));
                last = Clock::now();
                ++paints;
            }
            return false;
        }
    } clock;
    QTimer ask;
    QObject::connect(&ask, &QTimer::timeout, [&] { painted->update(); });
    QTest::qWait(200);
    const long before = residentKiB();
    painted->installEventFilter(&clock);
    ask.start(20);
    QTest::qWait(3000);
    ask.stop();
    const long grown = residentKiB() - before;
    std::printf("[ figures  ] flooded idle window: %d paints in 3 s, at most %lld ms apart, "
                "resident +%ld KiB\n",
                clock.paints, clock.longest, grown);
    EXPECT_GT(clock.paints, 60) << "fewer than one paint in 50 ms";
    EXPECT_LT(clock.longest, 100 + kPaintSlackMs);
    EXPECT_LT(grown, kMaxGrowthKiB);
    EXPECT_NE(Form1->Port.WatchConnection(), nullptr) << "a flood is no drop";
    painted->removeEventFilter(&clock);
    stop = true;
    destroyWindows();
    qunsetenv("XDG_RUNTIME_DIR");
}

// Option requests without end, and not one answer read: the answers owed are
// bounded, and the open fails with that reason rather than blaming a close.
TEST_F(HostileServerTest, ServerThatDoesNotReadItsAnswersFailsTheOpenWithItsOwnReason)
{
    std::atomic<bool> stop{false};
    // Options this end declines, so that every request is owed an answer.
    ScriptedServer server([&](int fd) { flood(fd, {IAC, WILL, 7, IAC, DO, 9}, stop); });
    const long before = residentKiB();
    const auto start = Clock::now();
    const NetOpenResult opened = line.Open(address(rfc2217(server.port())), defaultDcb());
    const long long took = msSince(start);
    const long grown = residentKiB() - before;
    stop = true;
    std::printf("[ figures  ] unread answers: open failed after %lld ms, resident +%ld KiB\n", took,
                grown);
    EXPECT_EQ(opened.failure, NetOpenFailure::NotReading);
    EXPECT_FALSE(line.IsOpen());
    EXPECT_LT(took, kNetOpenBound.count() + kSlackMs);
    EXPECT_LT(grown, kMaxGrowthKiB);
}

// A server that takes the option, drops it, takes it again, ... : after a few
// rounds the option is declined for good, and what this end sends stays small.
TEST_F(HostileServerTest, OptionToggledWithoutEndIsRefusedAndTheAnswersStaySmall)
{
    std::atomic<bool> stop{false};
    std::size_t answered = 0;
    ScriptedServer server([&](int fd) {
        const Bytes cycle{IAC, DO, COM_PORT_OPTION, IAC, DONT, COM_PORT_OPTION};
        Bytes many;
        for (int i = 0; i < 10000; ++i)
            many.insert(many.end(), cycle.begin(), cycle.end());
        SendAll(fd, many);
        // Everything this end answered to 60 000 bytes of toggles.
        while (!stop) {
            const Bytes got = ReceiveCount(fd, 1 << 20, 200ms);
            answered += got.size();
            if (got.empty() && answered > 0)
                break;
        }
    });
    const NetOpenResult opened = line.Open(address(rfc2217(server.port())), defaultDcb());
    ASSERT_TRUE(opened);
    std::uint8_t b = 0;
    for (int i = 0; i < 20 && line.ReadByte(&b, 100) != ReadResult::Failed && !line.Failed(); ++i) {
    }
    stop = true;
    server.join();
    std::printf("[ figures  ] 10000 option toggles: %zu bytes answered\n", answered);
    EXPECT_EQ(line.LineControl(), ComPortControl::Refused);
    // One WONT of three bytes at most for each toggle of six, where it was ten
    // times the toggle's bytes.
    EXPECT_LE(answered, 1024u + 10000u * 3);
}

// `write --save` against a controller whose device server resets the connection
// right after the last reply: the "M" never leaves, and the tool says so instead
// of reporting the save. The tool's output goes into a pipe that is full, so
// that it waits after the reply, printing its row, until the reset is in.
TEST(HostileServerCliTest, SaveWhoseSendFailedIsAFailure)
{
    TestConfigDir config;
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    std::atomic<bool> replied{false};
    ScriptedServer server([&](int fd) {
        const Bytes command = ReceiveCount(fd, 3, 5s);
        if (command.size() != 3 || command[0] != 'S')
            return;
        // An abortive close: the connection is reset, not ended.
        const linger reset{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        SendAll(fd, {'S', 0});
        replied = true;
    });

    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC | O_NONBLOCK), 0);
    const char filler[4096] = {};
    std::size_t filled = 0;
    for (ssize_t n; (n = write(out[1], filler, sizeof filler)) > 0;)
        filled += static_cast<std::size_t>(n);
    for (ssize_t n; (n = write(out[1], filler, 1)) > 0;)
        filled += static_cast<std::size_t>(n);
    // The tool's writes wait for room, and the reads below for the tool.
    ASSERT_EQ(fcntl(out[1], F_SETFL, 0), 0);
    ASSERT_EQ(fcntl(out[0], F_SETFL, 0), 0);
    QTemporaryDir logs;
    const std::string errPath = logs.filePath("err").toStdString();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string tool =
        qEnvironmentVariable("MORVALIN_CLI_BIN", QStringLiteral(MORVALIN_CLI_BIN)).toStdString();
    const std::string port = tcp(server.port());
    std::vector<char *> argv;
    for (const char *a : {tool.c_str(), "--port", port.c_str(), "write", "--save", "00=120"})
        argv.push_back(const_cast<char *>(a));
    argv.push_back(nullptr);
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, tool.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);

    EXPECT_TRUE(WaitUntil([&] { return replied.load(); }, 10s));
    server.join(); // the reply went out and the connection was reset
    qunsetenv("XDG_RUNTIME_DIR");
    std::string printed;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        printed.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const QString text = QString::fromUtf8(printed.substr(filled));
    QFile errFile(logs.filePath("err"));
    ASSERT_TRUE(errFile.open(QIODevice::ReadOnly));
    const QString err = QString::fromUtf8(errFile.readAll());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << text.toStdString() << err.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("120"))) << "the row was written";
    EXPECT_FALSE(text.contains(QStringLiteral("EEPROM"))) << text.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("\"M\""))) << err.toStdString();
}

} // namespace
