// The network line against small servers on the loopback: raw bytes, the three
// ReadByte results, the open failures as distinct reasons, exclusivity, and the
// Telnet side (escapes split across packets, a server that refuses the COM port
// option, one that never answers it, flow-control suspend).
#include "platform/NetLine.h"
#include "platform/ModeText.h"
#include "platform/NetPort.h"
#include "platform/PortFailure.h"
#include "texts/PortTexts.h"

#include "LoopbackPeers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using namespace std::chrono_literals;
using namespace telnet;
using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

NetAddress address(const std::string &text)
{
    const NetAddressParse p = ParseNetAddress(text);
    if (!p.address)
        throw std::runtime_error("bad test address " + text);
    return *p.address;
}

DCB dcbFor(const char *mode)
{
    DCB d{};
    d.DCBlength = sizeof(DCB);
    BuildCommDCB(QString::fromLatin1(mode), d);
    return d;
}

const DCB kDefault = dcbFor("baud=9600 parity=N data=8 stop=1");

Bytes sb(std::uint8_t code, Bytes value)
{
    Bytes out{IAC, SB, COM_PORT_OPTION, code};
    TelnetCodec::EscapeData(value.data(), value.size(), out);
    out.insert(out.end(), {IAC, SE});
    return out;
}

bool contains(const Bytes &haystack, const Bytes &needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

// Reads `n` bytes through ReadByte, each within the line's 100 ms or a few rounds.
Bytes readBytes(NetLine &line, std::size_t n)
{
    Bytes got;
    for (int round = 0; got.size() < n && round < 50; ++round) {
        std::uint8_t b = 0;
        const ReadResult r = line.ReadByte(&b, 100);
        if (r == ReadResult::Received)
            got.push_back(b);
        else if (r == ReadResult::Failed)
            break;
    }
    return got;
}

// Lock files go to a runtime folder of the test's own.
class NetLineTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        const char *old = std::getenv("XDG_RUNTIME_DIR");
        if (old)
            oldRuntime = old;
        hadRuntime = old != nullptr;
        setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
    }
    void TearDown() override
    {
        if (hadRuntime)
            setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }

    QTemporaryDir runtime;
    std::string oldRuntime;
    bool hadRuntime = false;
    NetLine line;
};

// A listener that never accepts: the kernel completes `backlog` + 1 connections
// on its own and drops the handshakes of any more.
class SilentListener
{
  public:
    explicit SilentListener(int backlog = 16)
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            listen(fd_, backlog) != 0)
            throw std::runtime_error("cannot listen");
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~SilentListener()
    {
        for (int fd : fillers_)
            close(fd);
        close(fd_);
    }
    int port() const { return port_; }
    // Connects until the kernel stops completing handshakes.
    void fill()
    {
        for (int n = 0; n < 8; ++n) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<std::uint16_t>(port_));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
            fillers_.push_back(fd);
        }
    }

  private:
    int fd_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

std::string tcp(int port)
{
    return "tcp://127.0.0.1:" + std::to_string(port);
}

std::string rfc2217(int port)
{
    return "rfc2217://127.0.0.1:" + std::to_string(port);
}

// ---- raw TCP ----------------------------------------------------------------

TEST_F(NetLineTest, RawBytesPassUntouchedBothWays)
{
    // Bytes that mean something to Telnet must not mean anything here.
    const Bytes up{IAC, WILL, COM_PORT_OPTION, 0, '\r', '\n', IAC, IAC};
    const Bytes down{IAC, DO, COM_PORT_OPTION, IAC, 0, 255, '\r', 0};
    Bytes received;
    ScriptedServer server([&](int fd) {
        received = ReceiveCount(fd, up.size(), 2s);
        SendAll(fd, down);
        PeerClosed(fd, 2s);
    });
    ASSERT_TRUE(line.Open(address(tcp(server.port())), kDefault));
    EXPECT_FALSE(line.LineControl());
    ASSERT_TRUE(line.WriteData(up.data(), static_cast<int>(up.size())));
    EXPECT_EQ(readBytes(line, down.size()), down);
    line.Close();
    server.join();
    EXPECT_EQ(received, up);
}

struct WaitCase {
    const char *label;
    int askedMs;
    int expectedMs;
};

void PrintTo(const WaitCase &c, std::ostream *os)
{
    *os << c.label;
}

class NetLineWaitTest : public NetLineTest, public ::testing::WithParamInterface<WaitCase>
{
};

TEST_P(NetLineWaitTest, NothingArrivesWithinTheSmallerOfTheArgumentAnd100)
{
    SilentListener server;
    ASSERT_TRUE(line.Open(address(tcp(server.port())), kDefault));
    std::uint8_t b = 0x5A;
    const auto start = Clock::now();
    EXPECT_EQ(line.ReadByte(&b, GetParam().askedMs), ReadResult::TimedOut);
    const long long took = msSince(start);
    EXPECT_GE(took, GetParam().expectedMs);
    EXPECT_LT(took, GetParam().expectedMs + 150);
    EXPECT_EQ(b, 0x5A) << "no byte may be written when none arrived";
}

INSTANTIATE_TEST_SUITE_P(Waits, NetLineWaitTest,
                         ::testing::Values(WaitCase{"Zero", 0, 0}, WaitCase{"Short", 30, 30},
                                           WaitCase{"Exact", 100, 100},
                                           WaitCase{"Longer", 1000, 100},
                                           WaitCase{"Negative", -1, 100}),
                         [](const auto &info) { return std::string(info.param.label); });

TEST_F(NetLineTest, BytesBeforeTheServerClosesAreReadThenOneAtOnce)
{
    ScriptedServer server([](int fd) { SendAll(fd, {'a', 255, 'b'}); });
    ASSERT_TRUE(line.Open(address(tcp(server.port())), kDefault));
    EXPECT_EQ(readBytes(line, 3), (Bytes{'a', 255, 'b'}));
    std::uint8_t b = 0;
    // The close may still be on its way: the first 1 comes within one wait...
    const auto start = Clock::now();
    ReadResult r = ReadResult::TimedOut;
    while (r == ReadResult::TimedOut && msSince(start) < 2000)
        r = line.ReadByte(&b, 100);
    EXPECT_EQ(r, ReadResult::Failed);
    EXPECT_TRUE(line.Failed());
    // ...and every later read or write fails at once.
    const auto again = Clock::now();
    EXPECT_EQ(line.ReadByte(&b, 100), ReadResult::Failed);
    EXPECT_LT(msSince(again), 50);
    EXPECT_FALSE(line.WriteData("R", 1));
    EXPECT_FALSE(line.ApplySettings(kDefault));
    EXPECT_TRUE(line.IsOpen());
    EXPECT_TRUE(line.Close());
    EXPECT_FALSE(line.IsOpen());
}

// Between commands the line takes in what arrives with nobody reading, keeps the
// newest 64 KiB of it for a reader, and finds a server that closed.
TEST_F(NetLineTest, PollTakesInWhatArrivesKeepsTheNewestAndFindsTheClose)
{
    Bytes chatter(100 * 1024);
    for (std::size_t i = 0; i < chatter.size(); ++i)
        chatter[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    std::atomic<bool> sent{false};
    ScriptedServer server([&](int fd) {
        SendAll(fd, chatter);
        sent = true;
        ReceiveCount(fd, 1, 5s); // then closes
    });
    ASSERT_TRUE(line.Open(address(tcp(server.port())), kDefault));
    // More than the socket buffers hold: the server's send ends only as polls take
    // it in; once it has, the loopback has handed over the rest.
    bool open = true;
    ASSERT_TRUE(WaitUntil(
        [&] {
            open = open && line.Poll();
            return sent.load();
        },
        5s));
    ASSERT_TRUE(open && line.Poll());
    Bytes kept;
    std::uint8_t b = 0;
    while (line.ReadByte(&b, 0) == ReadResult::Received)
        kept.push_back(b);
    EXPECT_EQ(kept.size(), 64u * 1024);
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), chatter.end() - 64 * 1024));

    ASSERT_TRUE(line.WriteData("!", 1));
    EXPECT_TRUE(WaitUntil([&] { return !line.Poll(); }, 5s));
    EXPECT_TRUE(line.Failed());
    EXPECT_FALSE(line.Poll());
}

TEST_F(NetLineTest, ClosedLineFailsEverythingAtOnce)
{
    std::uint8_t b = 7;
    EXPECT_EQ(line.ReadByte(&b, 100), ReadResult::Failed);
    EXPECT_EQ(b, 7);
    EXPECT_FALSE(line.WriteData("R", 1));
    EXPECT_FALSE(line.ApplySettings(kDefault));
    EXPECT_FALSE(line.Close());
    line.DiscardInput();
}

TEST_F(NetLineTest, DiscardDropsWhatArrivedAndKeepsWhatFollows)
{
    ScriptedServer server([](int fd) {
        SendAll(fd, {'a', 'b', 'c'});
        if (ReceiveCount(fd, 1, 2s) == Bytes{'!'})
            SendAll(fd, {'d'});
        PeerClosed(fd, 2s);
    });
    ASSERT_TRUE(line.Open(address(tcp(server.port())), kDefault));
    EXPECT_EQ(readBytes(line, 1), Bytes{'a'});
    line.DiscardInput();
    ASSERT_TRUE(line.WriteData("!", 1));
    EXPECT_EQ(readBytes(line, 1), Bytes{'d'});
    line.Close();
}

// ---- open failures, each its own reason ---------------------------------------

TEST_F(NetLineTest, RefusedWhenNothingListens)
{
    const NetOpenResult r = line.Open(address(tcp(FreeLoopbackPort())), kDefault);
    EXPECT_EQ(r.failure, NetOpenFailure::Refused);
    EXPECT_FALSE(line.IsOpen());
}

TEST_F(NetLineTest, TimeoutWhenTheHandshakeNeverCompletes)
{
    SilentListener server(0);
    server.fill();
    const auto start = Clock::now();
    const NetOpenResult r = line.Open(address(tcp(server.port())), kDefault, 300ms);
    const long long took = msSince(start);
    EXPECT_EQ(r.failure, NetOpenFailure::Timeout);
    EXPECT_GE(took, 300);
    EXPECT_LT(took, 1000);
    EXPECT_FALSE(line.IsOpen());
}

// Opens `text` in a child in a network namespace of its own, where no query can
// leave this machine: why it failed and the system's error number, or nullopt
// when no such namespace can be made here.
struct IsolatedOpen {
    bool isolated = false;
    NetOpenFailure failure = NetOpenFailure::None;
    int error = 0;
};
IsolatedOpen openInANetworkOfItsOwn(const std::string &text)
{
    IsolatedOpen result;
    int report[2];
    if (pipe(report) != 0)
        return result;
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        const int flags = geteuid() == 0 ? CLONE_NEWNET : CLONE_NEWUSER | CLONE_NEWNET;
        int outcome[2] = {-1, 0};
        if (unshare(flags) == 0) {
            NetLine probe;
            const NetOpenResult r = probe.Open(address(text), kDefault);
            outcome[0] = static_cast<int>(r.failure);
            outcome[1] = r.error;
        }
        (void)!write(report[1], outcome, sizeof outcome);
        _exit(0);
    }
    close(report[1]);
    int outcome[2] = {-1, 0};
    const ssize_t n = child > 0 ? read(report[0], outcome, sizeof outcome) : -1;
    close(report[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    if (n == static_cast<ssize_t>(sizeof outcome) && outcome[0] != -1) {
        result.isolated = true;
        result.failure = static_cast<NetOpenFailure>(outcome[0]);
        result.error = outcome[1];
    }
    return result;
}

// The resolver fails in a network of its own as it does for an unknown name.
TEST_F(NetLineTest, UnknownHostWhenTheNameDoesNotResolve)
{
    const IsolatedOpen opened = openInANetworkOfItsOwn("tcp://no-such-host.invalid:4001");
    if (!opened.isolated)
        GTEST_SKIP() << "no network namespace can be made here";
    EXPECT_EQ(opened.failure, NetOpenFailure::UnknownHost);
}

// The longest names a host may have, with the longest port: the lock file's name
// stays within what a folder takes, so the name gets as far as the resolver
// (which fails for it, in a network of its own as above).
TEST_F(NetLineTest, LongestHostNameIsLockedAndLookedUp)
{
    std::string host;
    while (host.size() < 240)
        host += std::string(59, 'h') + ".";
    host += "invalid"; // 247 characters
    const IsolatedOpen opened = openInANetworkOfItsOwn("tcp://" + host + ":65535");
    if (!opened.isolated)
        GTEST_SKIP() << "no network namespace can be made here";
    EXPECT_EQ(opened.failure, NetOpenFailure::UnknownHost) << std::strerror(opened.error);
}

TEST_F(NetLineTest, OneHolderPerNetworkPortInThisProcess)
{
    SilentListener server;
    ASSERT_TRUE(line.Open(address(tcp(server.port())), kDefault));
    NetLine second;
    // The same port, spelled as itself, with the other scheme, and by another name
    // that leads to the same peer.
    for (const std::string &text : {tcp(server.port()), rfc2217(server.port()),
                                    "tcp://localhost:" + std::to_string(server.port())}) {
        const auto start = Clock::now();
        EXPECT_EQ(second.Open(address(text), kDefault).failure, NetOpenFailure::Busy) << text;
        EXPECT_FALSE(second.IsOpen()) << text;
        EXPECT_LT(msSince(start), 1000) << text;
    }
    // Given up on Close, the port is free for the next holder.
    line.Close();
    EXPECT_TRUE(second.Open(address(tcp(server.port())), kDefault));
    // A failed open leaves no lock behind either.
    EXPECT_EQ(line.Open(address(tcp(FreeLoopbackPort())), kDefault).failure,
              NetOpenFailure::Refused);
    second.Close();
    EXPECT_TRUE(line.Open(address(tcp(server.port())), kDefault));
}

TEST_F(NetLineTest, OneHolderPerNetworkPortAcrossProcesses)
{
    SilentListener server;
    ASSERT_TRUE(line.Open(address(tcp(server.port())), kDefault));
    auto otherProcessOpens = [&]() {
        const pid_t child = fork();
        if (child == 0) {
            NetLine other;
            _exit(static_cast<int>(other.Open(address(tcp(server.port())), kDefault).failure));
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? static_cast<NetOpenFailure>(WEXITSTATUS(status))
                                 : NetOpenFailure::System;
    };
    EXPECT_EQ(otherProcessOpens(), NetOpenFailure::Busy);
    line.Close();
    EXPECT_EQ(otherProcessOpens(), NetOpenFailure::None);
}

// A lock folder that others could write, or one that leads elsewhere, could let
// another user hold or swap our locks: the line is not opened on it.
TEST_F(NetLineTest, LockFolderMustBeOursAlone)
{
    SilentListener server;
    const std::string folder = runtime.path().toStdString() + "/morvalin";
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    NetOpenResult r = line.Open(address(tcp(server.port())), kDefault);
    EXPECT_EQ(r.failure, NetOpenFailure::System);
    EXPECT_EQ(r.error, EPERM);

    ASSERT_EQ(rmdir(folder.c_str()), 0);
    const std::string elsewhere = runtime.path().toStdString() + "/elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0);
    r = line.Open(address(tcp(server.port())), kDefault);
    EXPECT_EQ(r.failure, NetOpenFailure::System);
    EXPECT_FALSE(line.IsOpen());

    // Without a runtime folder the locks go to a private folder under /tmp.
    unsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(line.Open(address(tcp(server.port())), kDefault));
    struct stat st {
    };
    const std::string fallback = "/tmp/morvalin-" + std::to_string(geteuid());
    ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(NetLine().Open(address(tcp(server.port())), kDefault).failure, NetOpenFailure::Busy);
}

// Each fault of the lock folder is named with the folder, not only as the
// system's "Operation not permitted" or "No such file or directory".
TEST_F(NetLineTest, LockFolderFaultsNameTheFolderAndTheFault)
{
    SilentListener server;
    const std::string root = runtime.path().toStdString();
    const std::string folder = root + "/morvalin";
    struct Case {
        const char *label;
        std::function<void()> plant;
        NetLockFault fault;
        std::string named; // the folder the text must name
        const char *says;
    };
    std::vector<Case> cases = {
        {"open to others", [&] { mkdir(folder.c_str(), 0700), chmod(folder.c_str(), 0777); },
         NetLockFault::OpenToOthers, folder, "0777"},
        {"a symbolic link",
         [&] {
             mkdir((root + "/elsewhere").c_str(), 0700);
             symlink((root + "/elsewhere").c_str(), folder.c_str());
         },
         NetLockFault::SymbolicLink, folder, "symbolic link"},
        {"a file", [&] { close(creat(folder.c_str(), 0600)); }, NetLockFault::NotAFolder, folder,
         "not a folder"},
        {"runtime folder missing", [&] { setenv("XDG_RUNTIME_DIR", (root + "/gone").c_str(), 1); },
         NetLockFault::RuntimeFolderMissing, root + "/gone", "XDG_RUNTIME_DIR"},
    };
    // Another user's folder can be planted only by root (the unprivileged run
    // meets the other cases).
    if (geteuid() == 0)
        cases.push_back({"another user's",
                         [&] {
                             mkdir(folder.c_str(), 0700);
                             (void)!chown(folder.c_str(), 65534, 65534);
                         },
                         NetLockFault::NotOurs, folder, "another user"});
    for (const Case &c : cases) {
        c.plant();
        const NetOpenResult r = line.Open(address(tcp(server.port())), kDefault);
        EXPECT_EQ(r.failure, NetOpenFailure::System) << c.label;
        EXPECT_EQ(r.lock.fault, c.fault) << c.label;
        const QString text =
            PortFailureText(PortFailure::OfNetOpen(address(tcp(server.port())), r));
        EXPECT_TRUE(text.contains(QString::fromStdString(c.named))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.says))) << text.toStdString();
        EXPECT_FALSE(line.IsOpen()) << c.label;
        // As it was for the next case.
        setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
        unlink(folder.c_str());
        rmdir(folder.c_str());
    }
}

// ---- Telnet with the COM port control option ---------------------------------------

const Bytes kStart{IAC, WILL, BINARY, IAC, DO, BINARY, IAC, WILL, COM_PORT_OPTION};
const Bytes kAgree{IAC, DO, COM_PORT_OPTION};
// The last of the commands that carry the held settings (RTS on).
const Bytes kSettingsEnd = sb(SET_CONTROL, {RTS_ON});

// A server's part up to a line in use: take the option, read the settings and
// answer each with the value in use (the default 9600 8N1, DTR and RTS on).
void agree(int fd)
{
    SendAll(fd, kAgree);
    ReceiveUntil(fd, kSettingsEnd, 2s);
    Bytes answers;
    for (const Bytes &a :
         {sb(SERVER + SET_BAUDRATE, {0, 0, 0x25, 0x80}), sb(SERVER + SET_DATASIZE, {8}),
          sb(SERVER + SET_PARITY, {PARITY_NONE}), sb(SERVER + SET_STOPSIZE, {STOP_1}),
          sb(SERVER + SET_CONTROL, {FLOW_NONE}), sb(SERVER + SET_CONTROL, {DTR_ON}),
          sb(SERVER + SET_CONTROL, {RTS_ON})})
        answers.insert(answers.end(), a.begin(), a.end());
    SendAll(fd, answers);
}

TEST_F(NetLineTest, EscapesBothWaysAlsoSplitAcrossPackets)
{
    Bytes fromClient;
    ScriptedServer server([&](int fd) {
        if (ReceiveUntil(fd, kStart, 2s) != kStart)
            return;
        agree(fd);
        // "R", 0 and the first half of an escaped 255 ...
        SendAll(fd, {'R', 0, IAC});
        // ... the second half only once the client has asked for more.
        if (ReceiveCount(fd, 1, 2s) != Bytes{'g'})
            return;
        SendAll(fd, {IAC, 'x'});
        fromClient = ReceiveCount(fd, 5, 2s);
        PeerClosed(fd, 2s);
    });
    const auto start = Clock::now();
    ASSERT_TRUE(line.Open(address(rfc2217(server.port())), kDefault));
    EXPECT_LT(msSince(start), kNetNegotiationBound.count()) << "answered settings end the wait";
    EXPECT_EQ(line.LineControl(), ComPortControl::Agreed);
    EXPECT_EQ(readBytes(line, 2), (Bytes{'R', 0}));
    std::uint8_t b = 0;
    // Half an escape is no byte yet.
    EXPECT_EQ(line.ReadByte(&b, 50), ReadResult::TimedOut);
    ASSERT_TRUE(line.WriteData("g", 1));
    EXPECT_EQ(readBytes(line, 2), (Bytes{255, 'x'}));
    const Bytes up{255, 'y', 255};
    ASSERT_TRUE(line.WriteData(up.data(), 3));
    line.Close();
    server.join();
    EXPECT_EQ(fromClient, (Bytes{IAC, IAC, 'y', IAC, IAC}));
}

// A server that hangs up on arrival (one that serves a single client, say): on
// RFC 2217 the open sees it; raw TCP has nothing to wait for, so the first read does.
TEST_F(NetLineTest, ServerThatHangsUpAtOnce)
{
    {
        ScriptedServer server([](int) {});
        EXPECT_EQ(line.Open(address(rfc2217(server.port())), kDefault).failure,
                  NetOpenFailure::Closed);
        EXPECT_FALSE(line.IsOpen());
    }
    ScriptedServer server([](int) {});
    ASSERT_TRUE(line.Open(address(tcp(server.port())), kDefault));
    server.join();
    std::uint8_t b = 0;
    EXPECT_EQ(line.ReadByte(&b, 100), ReadResult::Failed);
}

TEST_F(NetLineTest, RefusedOptionOpensAtOnceWithoutLineSettings)
{
    Bytes fromClient;
    ScriptedServer server([&](int fd) {
        if (ReceiveUntil(fd, kStart, 2s) != kStart)
            return;
        SendAll(fd, {IAC, DONT, COM_PORT_OPTION, IAC, DONT, BINARY, IAC, WONT, BINARY, 'h'});
        fromClient = ReceiveUntil(fd, {'p'}, 2s);
        PeerClosed(fd, 2s);
    });
    const auto start = Clock::now();
    ASSERT_TRUE(line.Open(address(rfc2217(server.port())), kDefault));
    EXPECT_LT(msSince(start), kNetNegotiationBound.count());
    EXPECT_EQ(line.LineControl(), ComPortControl::Refused);
    EXPECT_TRUE(line.ApplySettings(dcbFor("baud=19200 parity=N data=8 stop=2")));
    EXPECT_EQ(readBytes(line, 1), Bytes{'h'});
    ASSERT_TRUE(line.WriteData("p", 1));
    line.Close();
    server.join();
    EXPECT_EQ(fromClient, Bytes{'p'}) << "no answer to the refusals, no settings, only the data";
}

TEST_F(NetLineTest, SilentServerGetsTheLineAfterTheNegotiationBoundAndSettingsLater)
{
    Bytes afterAgreeing;
    ScriptedServer server([&](int fd) {
        if (ReceiveUntil(fd, kStart, 2s) != kStart)
            return;
        if (ReceiveCount(fd, 1, 4s) != Bytes{'q'})
            return;
        SendAll(fd, kAgree);
        afterAgreeing = ReceiveUntil(fd, kSettingsEnd, 2s);
        SendAll(fd, {'k'});
        PeerClosed(fd, 2s);
    });
    const auto start = Clock::now();
    ASSERT_TRUE(line.Open(address(rfc2217(server.port())), kDefault));
    const long long took = msSince(start);
    EXPECT_GE(took, kNetNegotiationBound.count());
    EXPECT_LT(took, kNetOpenBound.count());
    EXPECT_EQ(line.LineControl(), ComPortControl::Pending);
    ASSERT_TRUE(line.WriteData("q", 1));
    EXPECT_EQ(readBytes(line, 1), Bytes{'k'});
    EXPECT_EQ(line.LineControl(), ComPortControl::Agreed);
    line.Close();
    server.join();
    EXPECT_TRUE(contains(afterAgreeing, sb(SET_BAUDRATE, {0, 0, 0x25, 0x80})));
    EXPECT_TRUE(contains(afterAgreeing, kSettingsEnd));
}

TEST_F(NetLineTest, ServerRequestsAreAnsweredWhileOnlyReading)
{
    Bytes answers;
    const Bytes signature = sb(SIGNATURE, {'M', 'o', 'r', 'v', 'a', 'l', 'i', 'n'});
    ScriptedServer server([&](int fd) {
        if (ReceiveUntil(fd, kStart, 2s) != kStart)
            return;
        agree(fd);
        Bytes ask{IAC, WILL, ECHO, IAC, DO, 31};
        for (const Bytes &part :
             {sb(SERVER + SIGNATURE, {}), sb(SERVER + NOTIFY_MODEMSTATE, {0x30}),
              sb(SERVER + SET_BAUDRATE, {0, 0, 0x25, 0x80})})
            ask.insert(ask.end(), part.begin(), part.end());
        SendAll(fd, ask);
        answers = ReceiveUntil(fd, signature, 2s);
        SendAll(fd, {'z'});
        PeerClosed(fd, 2s);
    });
    ASSERT_TRUE(line.Open(address(rfc2217(server.port())), kDefault));
    EXPECT_EQ(readBytes(line, 1), Bytes{'z'});
    const auto report = line.ServerReport();
    line.Close();
    server.join();
    EXPECT_TRUE(contains(answers, {IAC, DONT, ECHO}));
    EXPECT_TRUE(contains(answers, {IAC, WONT, 31}));
    EXPECT_TRUE(contains(answers, signature));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->modemState, 0x30);
    EXPECT_EQ(report->baud, 9600u);
}

TEST_F(NetLineTest, FlowControlSuspendHoldsWritesWithinTheirBound)
{
    Bytes data;
    ScriptedServer server([&](int fd) {
        if (ReceiveUntil(fd, kStart, 2s) != kStart)
            return;
        agree(fd);
        SendAll(fd, sb(SERVER + FLOWCONTROL_SUSPEND, {}));
        // Settings are commands, not data: they pass a held line, and serve here
        // as the test's go-ahead for the resume.
        if (!contains(ReceiveUntil(fd, kSettingsEnd, 4s), kSettingsEnd))
            return;
        SendAll(fd, sb(SERVER + FLOWCONTROL_RESUME, {}));
        data = ReceiveCount(fd, 1, 2s);
        PeerClosed(fd, 2s);
    });
    ASSERT_TRUE(line.Open(address(rfc2217(server.port())), kDefault));
    std::uint8_t b = 0;
    EXPECT_EQ(line.ReadByte(&b, 100), ReadResult::TimedOut); // takes the suspend in
    const auto start = Clock::now();
    EXPECT_FALSE(line.WriteData("w", 1));
    EXPECT_GE(msSince(start), 1000);
    EXPECT_FALSE(line.Failed()) << "a held line is no broken connection";
    ASSERT_TRUE(line.ApplySettings(kDefault));
    EXPECT_TRUE(line.WriteData("w", 1)); // waits for the resume
    line.Close();
    server.join();
    EXPECT_EQ(data, Bytes{'w'});
}

} // namespace
