// The network line through a real device server: ser2net on 127.0.0.1 in front
// of the simulated controller's pseudo-terminal, once as raw TCP and once with
// RFC 2217. The controller's bytes are spoken directly ("R" i -> "R" 0 v,
// "S" i v -> "S" 0).
#include "platform/ModeText.h"
#include "platform/NetLine.h"

#include "LoopbackPeers.h"
#include "TurnstileSim.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace
{

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

DCB dcbFor(const char *mode)
{
    DCB d{};
    d.DCBlength = sizeof(DCB);
    BuildCommDCB(QString::fromLatin1(mode), d);
    return d;
}

long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

struct Flavour {
    const char *label;
    bool rfc2217;
};

void PrintTo(const Flavour &f, std::ostream *os)
{
    *os << f.label;
}

class Ser2netTest : public ::testing::TestWithParam<Flavour>
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
        // Our own view of the terminal, for its attributes: they belong to the
        // device, whoever set them.
        slave = ::open(controller.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(slave, 0);
        server = std::make_unique<Ser2net>(controller.slavePath(), GetParam().rfc2217);
        const std::string text = std::string(GetParam().rfc2217 ? "rfc2217" : "tcp") +
                                 "://127.0.0.1:" + std::to_string(server->port());
        address = *ParseNetAddress(text).address;
    }
    void TearDown() override
    {
        line.Close();
        server.reset();
        if (slave >= 0)
            ::close(slave);
        unsetenv("XDG_RUNTIME_DIR");
    }

    // Opens the line and waits until the server has the device open and set up
    // (raw TCP: with the server's own settings).
    bool open(const char *mode)
    {
        const DCB dcb = dcbFor(mode);
        if (!line.Open(address, dcb))
            return false;
        const speed_t rate = GetParam().rfc2217 ? StandardRate(dcb.BaudRate) : B9600;
        return WaitUntil([&] { return speed() == rate; }, 2s);
    }

    static speed_t StandardRate(DWORD baud)
    {
        switch (baud) {
        case 4800:
            return B4800;
        case 19200:
            return B19200;
        default:
            return B9600;
        }
    }

    // The command's reply, as many bytes as arrived before the line failed or two
    // seconds passed. What is checked here is what arrives, not how fast (that is
    // the benchmark's): a loaded machine may take longer than one read's 100 ms.
    Bytes exchange(const Bytes &command, std::size_t replyBytes)
    {
        line.DiscardInput();
        if (!line.WriteData(command.data(), static_cast<int>(command.size())))
            return {};
        Bytes reply;
        const auto deadline = Clock::now() + 2s;
        while (reply.size() < replyBytes && Clock::now() < deadline) {
            std::uint8_t b = 0;
            const ReadResult r = line.ReadByte(&b, 100);
            if (r == ReadResult::Received)
                reply.push_back(b);
            else if (r == ReadResult::Failed)
                break;
        }
        return reply;
    }

    speed_t speed() const
    {
        const termios t = attributes();
        return cfgetospeed(&t);
    }

    termios attributes() const
    {
        termios t{};
        tcgetattr(slave, &t);
        return t;
    }

    QTemporaryDir runtime;
    sim::TurnstileSim controller;
    int slave = -1;
    std::unique_ptr<Ser2net> server;
    NetAddress address;
    NetLine line;
};

TEST_P(Ser2netTest, ReadsSixteenRowsIncluding255)
{
    for (int i = 0; i < 16; ++i)
        controller.setRam(i, static_cast<std::uint8_t>(i == 5 ? 255 : i * 17 + 3));
    ASSERT_TRUE(open("baud=9600 parity=N data=8 stop=1"));
    for (std::uint8_t i = 0; i < 16; ++i)
        EXPECT_EQ(exchange({'R', i}, 3), (Bytes{'R', 0, controller.ram(i)}))
            << int(i) << ::testing::PrintToString(controller.commands());
}

TEST_P(Ser2netTest, WritesRowsIncluding255AsIndexAndValue)
{
    ASSERT_TRUE(open("baud=9600 parity=N data=8 stop=1"));
    const std::pair<std::uint8_t, std::uint8_t> rows[] = {{1, 0}, {2, 255}, {255, 255}, {255, 7}};
    for (const auto &[index, value] : rows) {
        EXPECT_EQ(exchange({'S', index, value}, 2), (Bytes{'S', 0}));
        EXPECT_EQ(controller.ram(index), value);
        EXPECT_EQ(exchange({'R', index}, 3), (Bytes{'R', 0, value}));
    }
    // Each command reached the controller exactly as sent: no byte doubled or lost.
    EXPECT_EQ(controller.commands().back(), "R 255");
    EXPECT_EQ(controller.received().size(), 4u * (3 + 2));
}

TEST_P(Ser2netTest, SilentControllerGivesNothingWithinTheWait)
{
    ASSERT_TRUE(open("baud=9600 parity=N data=8 stop=1"));
    controller.setFault(sim::Fault{.silent = true});
    // As before every command that awaits a reply: nothing left over from the
    // server's setup of the device may pass for an answer.
    line.DiscardInput();
    ASSERT_TRUE(line.WriteData("R\x01", 2));
    std::uint8_t b = 0;
    const auto start = Clock::now();
    EXPECT_EQ(line.ReadByte(&b, 1000), ReadResult::TimedOut);
    EXPECT_GE(msSince(start), 100);
}

TEST_P(Ser2netTest, LineSettingsReachTheTerminalOnlyThroughRfc2217)
{
    ASSERT_TRUE(open("baud=4800 parity=N data=8 stop=1"));
    // The server opens the device on the connection; wait until it has set it up.
    const bool telnet = GetParam().rfc2217;
    const speed_t atOpen = telnet ? B4800 : B9600; // raw: the server's own configuration
    EXPECT_TRUE(WaitUntil([&] { return speed() == atOpen; }, 2s)) << speed();
    EXPECT_EQ(exchange({'R', 1}, 3).size(), 3u);

    DCB changed = dcbFor("baud=19200 parity=N data=8 stop=2");
    dcbSet(changed, dcbf::fOutxCtsFlow, 1);
    dcbSet(changed, dcbf::fRtsControl, RTS_CONTROL_HANDSHAKE);
    ASSERT_TRUE(line.ApplySettings(changed));
    if (telnet) {
        EXPECT_TRUE(WaitUntil(
            [&] {
                const termios t = attributes();
                return cfgetospeed(&t) == B19200 && (t.c_cflag & CSTOPB) && (t.c_cflag & CRTSCTS);
            },
            2s));
        // The server's answers come in with whatever is read next.
        EXPECT_TRUE(WaitUntil(
            [&] {
                std::uint8_t b = 0;
                line.ReadByte(&b, 10);
                return line.ServerReport()->stopSize == telnet::STOP_2;
            },
            2s));
        EXPECT_EQ(line.ServerReport()->baud, 19200u);
        EXPECT_EQ(line.ServerReport()->stopSize, telnet::STOP_2);
    } else {
        EXPECT_FALSE(line.LineControl());
        // Nothing can have been sent: the exchange still works, the device is unchanged.
        EXPECT_EQ(exchange({'R', 1}, 3).size(), 3u);
        EXPECT_EQ(speed(), B9600);
        EXPECT_FALSE(attributes().c_cflag & CSTOPB);
    }
}

TEST_P(Ser2netTest, ServerStoppedMidExchangeFailsPromptlyAndAReopenWorks)
{
    ASSERT_TRUE(open("baud=9600 parity=N data=8 stop=1"));
    ASSERT_EQ(exchange({'R', 1}, 3).size(), 3u);
    controller.setFault(sim::Fault{.silent = true}); // the reply is still to come
    ASSERT_TRUE(line.WriteData("R\x02", 2));
    ASSERT_TRUE(controller.waitForCommands(2, 2s));
    server->stop();
    // Within the first wait or two the line knows; no read blocks past its limit.
    const auto start = Clock::now();
    std::uint8_t b = 0;
    ReadResult r = ReadResult::TimedOut;
    int reads = 0;
    while (r == ReadResult::TimedOut && reads < 20) {
        r = line.ReadByte(&b, 100);
        ++reads;
    }
    EXPECT_EQ(r, ReadResult::Failed);
    EXPECT_LE(reads, 2);
    EXPECT_LT(msSince(start), 1000);
    EXPECT_TRUE(line.Failed());
    EXPECT_EQ(line.ReadByte(&b, 100), ReadResult::Failed);
    EXPECT_FALSE(line.WriteData("R\x01", 2));

    // The same address opens again once the server is back.
    controller.clearFaults();
    EXPECT_EQ(NetLine().Open(address, dcbFor("baud=9600 parity=N data=8 stop=1")).failure,
              NetOpenFailure::Busy)
        << "the failed line still holds the port until it is closed";
    line.Close();
    EXPECT_EQ(line.Open(address, dcbFor("baud=9600 parity=N data=8 stop=1")).failure,
              NetOpenFailure::Refused);
    server->start();
    ASSERT_TRUE(open("baud=9600 parity=N data=8 stop=1"));
    controller.setRam(3, 255);
    EXPECT_EQ(exchange({'R', 3}, 3), (Bytes{'R', 0, 255}))
        << ::testing::PrintToString(controller.commands());
}

INSTANTIATE_TEST_SUITE_P(Servers, Ser2netTest,
                         ::testing::Values(Flavour{"RawTcp", false}, Flavour{"Rfc2217", true}),
                         [](const auto &info) { return std::string(info.param.label); });

} // namespace
