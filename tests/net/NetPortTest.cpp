// Network ports as the program uses them: a port name or a COMn link that names
// a device server, through TSerialPort and the real windows, with ser2net on
// 127.0.0.1 in front of the simulated controller's pseudo-terminal (raw TCP and
// RFC 2217). Nothing here connects anywhere but the loopback.
#include "LoopbackPeers.h"
#include "TurnstileSim.h"
#include "WindowFixture.h"

#include "platform/LineWatch.h"
#include "platform/NetPort.h"
#include "platform/PortDevice.h"
#include "texts/PortTexts.h"
#include "ui/LineSettingsDialog.h"
#include "ui/PortStatus.h"

#include <QElapsedTimer>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace
{

using namespace std::chrono_literals;
using Commands = std::vector<std::string>;

const QString kNoAnswer = QStringLiteral("Нет ответа от турникета!");
const QString kReadError00 = QStringLiteral("Ошибка чтения параметра: 00  Угол инициализации");
const QString kWriteError00 = QStringLiteral("Ошибка записи параметра: 00  Угол инициализации");
const QString kWritten = QStringLiteral("Параметры загружены успешно!");

Commands readCommands(int firstRow, int lastRow)
{
    Commands c;
    for (int row = firstRow; row <= lastRow; ++row)
        c.push_back("R " + std::to_string(row));
    return c;
}

// The lock files of network ports go to a runtime folder of the test's own.
class RuntimeDir
{
  public:
    RuntimeDir() { setenv("XDG_RUNTIME_DIR", dir_.path().toLocal8Bit().constData(), 1); }
    ~RuntimeDir() { unsetenv("XDG_RUNTIME_DIR"); }

  private:
    QTemporaryDir dir_;
};

// --- names and the reasons a network port does not open ----------------------

struct ReasonCase {
    const char *label;
    const char *target; // %1: a loopback port nothing listens on
    bool throughLink;   // as the target of ports/COM3 rather than as the name
    PortState state;
    const char *detailPart;
};

void PrintTo(const ReasonCase &c, std::ostream *os)
{
    *os << c.label;
}

class NetPortReasonTest : public MorvalinTest, public ::testing::WithParamInterface<ReasonCase>
{
  protected:
    RuntimeDir runtime;
};

TEST_P(NetPortReasonTest, ProbeSaysWhyAndOpenFailsWithTheSameReason)
{
    const ReasonCase &c = GetParam();
    QString target = QString::fromLatin1(c.target);
    if (target.contains(QStringLiteral("%1")))
        target = target.arg(FreeLoopbackPort());
    QString name = target;
    if (c.throughLink) {
        config->linkPort(QStringLiteral("COM3"), target);
        name = QStringLiteral("COM3");
    }
    const PortDeviceInfo info = ProbePort(name);
    EXPECT_EQ(info.state, c.state);
    EXPECT_TRUE(PortDetailText(info).contains(QString::fromUtf8(c.detailPart)))
        << PortDetailText(info).toStdString();
    EXPECT_EQ(PortFailureText(PortFailureOf(name)), PortDetailText(info));

    TSerialPort port;
    EXPECT_FALSE(port.OpenPort(name, QStringLiteral("baud=9600 parity=N data=8 stop=1")));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(PortFailureText(port.LastFailure()), PortDetailText(info));
    EXPECT_EQ(port.GetBaudRate(), 0u); // the held settings stay as they were
}

INSTANTIATE_TEST_SUITE_P(
    Names, NetPortReasonTest,
    ::testing::Values(ReasonCase{"RefusedByName", "tcp://127.0.0.1:%1", false, PortState::Missing,
                                 "refused the connection"},
                      ReasonCase{"RefusedThroughLink", "rfc2217://127.0.0.1:%1", true,
                                 PortState::Missing, "refused the connection"},
                      ReasonCase{"RefusedIPv6", "tcp://[::1]:%1", true, PortState::Missing,
                                 "[::1]:"},
                      ReasonCase{"MissingPort", "tcp://127.0.0.1", true, PortState::NoSuchName,
                                 "has no port number"},
                      ReasonCase{"BadPort", "tcp://127.0.0.1:70000", false, PortState::NoSuchName,
                                 "port number in the address is not valid"},
                      ReasonCase{"UnknownScheme", "telnet://127.0.0.1:%1", true,
                                 PortState::NoSuchName, "unknown kind of address"}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(MorvalinTest, ASecondOpenerOfAHeldNetworkPortIsRefusedAsBusy)
{
    RuntimeDir runtime;
    ScriptedServer server([&](int fd) { PeerClosed(fd, 5s); });
    const QString name = QStringLiteral("tcp://127.0.0.1:%1").arg(server.port());
    config->linkPort(QStringLiteral("COM2"), name);
    TSerialPort holder;
    ASSERT_TRUE(holder.OpenPort(QStringLiteral("COM2"), QStringLiteral("baud=9600")));

    const PortDeviceInfo info = ProbePort(name);
    EXPECT_EQ(info.state, PortState::Busy);
    EXPECT_TRUE(PortDetailText(info).contains(QStringLiteral("held by")))
        << PortDetailText(info).toStdString();
    TSerialPort second;
    EXPECT_FALSE(second.OpenPort(name, QStringLiteral("baud=9600")));
    EXPECT_EQ(PortFailureText(second.LastFailure()), PortDetailText(info));
    holder.ClosePort();
}

// Whoever shows the line's state is told of a drop once, of each new reason why
// connecting again failed once (not of every command that meets the same one),
// and of the connection made again.
TEST_F(MorvalinTest, ADropAndTheReconnectionAreToldOnceEach)
{
    RuntimeDir runtime;
    sim::TurnstileSim controller;
    Ser2net server(controller.slavePath(), false);
    const QString name = QStringLiteral("tcp://127.0.0.1:%1").arg(server.port());
    const QString endpoint = QStringLiteral("127.0.0.1:%1").arg(server.port());
    TSerialPort port;
    std::vector<std::pair<LinkEvent, QString>> told;
    port.SetLinkObserver(
        [&](LinkEvent e) { told.emplace_back(e, PortFailureText(port.LastFailure())); });
    ASSERT_TRUE(port.OpenPort(name, QStringLiteral("baud=9600 parity=N data=8 stop=1")));
    ASSERT_NE(port.WatchConnection(), nullptr);

    server.stop();
    for (int command = 0; command < 3; ++command)
        port.DiscardInput(); // as every command begins
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.WatchConnection(), nullptr);
    server.start();
    port.DiscardInput();
    EXPECT_NE(port.WatchConnection(), nullptr);

    const std::vector<std::pair<LinkEvent, QString>> expected = {
        {LinkEvent::Opened, QString()},
        {LinkEvent::ConnectionLost, QStringLiteral("the connection to %1 was lost").arg(endpoint)},
        {LinkEvent::ConnectionLost, QStringLiteral("%1 refused the connection").arg(endpoint)},
        {LinkEvent::Reconnected, QString()},
    };
    EXPECT_EQ(told, expected);
    port.ClosePort();
    EXPECT_EQ(told.back().first, LinkEvent::Closed);
}

// The port dialog keeps its designed message; the reason is the port's to tell.
TEST_F(WindowTest, PortDialogSaysUnableForAnAddressThatRefuses)
{
    RuntimeDir runtime;
    config->linkPort(QStringLiteral("COM1"),
                     QStringLiteral("rfc2217://127.0.0.1:%1").arg(FreeLoopbackPort()));
    createWindows();
    recorder.clear();
    Form2->RadioButton(1)->setChecked(true);
    click(Form2->findChild<QPushButton *>(QStringLiteral("Button2")));
    EXPECT_EQ(recorder.messages, QStringList{QStringLiteral("COM1 UNABLE!")});
    EXPECT_FALSE(Form1->Port.IsOpen());
    EXPECT_TRUE(PortFailureText(Form1->Port.LastFailure()).contains(QStringLiteral("refused")))
        << PortFailureText(Form1->Port.LastFailure()).toStdString();
}

// --- the real windows through ser2net ----------------------------------------

struct Flavour {
    const char *label;
    bool rfc2217;
};

void PrintTo(const Flavour &f, std::ostream *os)
{
    *os << f.label;
}

const Flavour kFlavours[] = {{"RawTcp", false}, {"Rfc2217", true}};

class NetWindowBase : public WindowTest
{
  protected:
    void startThrough(bool rfc2217)
    {
        rfc2217_ = rfc2217;
        server = std::make_unique<Ser2net>(sim->slavePath(), rfc2217);
        // Our own view of the terminal, for its attributes.
        slave = ::open(sim->slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(slave, 0);
        address = QStringLiteral("%1://127.0.0.1:%2")
                      .arg(rfc2217 ? "rfc2217" : "tcp")
                      .arg(server->port());
        config->linkPort(QStringLiteral("COM1"), address);
        createWindows();
        ASSERT_TRUE(Form1->Port.OpenPort(QStringLiteral("COM1"), TForm2::kModeDefinition))
            << PortFailureText(Form1->Port.LastFailure()).toStdString();
        waitUntilServerHasTheDevice();
    }
    // The server opens and sets up the device when the connection comes; the
    // designed 100 ms of a reply must not be spent on that.
    void waitUntilServerHasTheDevice()
    {
        ASSERT_TRUE(WaitUntil([&] { return speed() == B9600; }, 3s));
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        server.reset();
        if (slave >= 0)
            ::close(slave);
    }
    speed_t speed() const
    {
        termios t{};
        tcgetattr(slave, &t);
        return cfgetospeed(&t);
    }
    termios attributes() const
    {
        termios t{};
        tcgetattr(slave, &t);
        return t;
    }
    std::string status() const { return Form1->LinkStatus()->text().toStdString(); }
    std::string statusHead() const { return "COM1 → " + address.toStdString() + " · 9600 8N1 · "; }
    QStringList rowTexts(int first, int last) const
    {
        QStringList texts;
        for (int n = first; n <= last; ++n)
            texts << edit(n)->text();
        return texts;
    }

    RuntimeDir runtime;
    std::unique_ptr<Ser2net> server;
    int slave = -1;
    QString address;
    bool rfc2217_ = false;
};

class NetWindowTest : public NetWindowBase, public ::testing::WithParamInterface<Flavour>
{
  protected:
    void SetUp() override
    {
        NetWindowBase::SetUp();
        startThrough(GetParam().rfc2217);
    }
};

TEST_P(NetWindowTest, ReadAllAndWriteAllCarryEveryValueIncluding255)
{
    QStringList expected;
    for (int i = 0; i < 16; ++i) {
        const int value = i == 3 ? 255 : i == 4 ? 0 : i * 13 + 1;
        sim->setRam(i, static_cast<std::uint8_t>(value));
        expected << QString::number(value);
    }
    click(button(1));
    EXPECT_EQ(recorder.messages, QStringList{});
    EXPECT_EQ(rowTexts(1, 16), expected);
    EXPECT_EQ(sim->commands(), readCommands(0, 15));

    for (int n = 1; n <= 16; ++n)
        edit(n)->setText(QString::number(n == 16 ? 255 : 255 - n * 7));
    click(button(2));
    EXPECT_EQ(recorder.messages, QStringList{kWritten});
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(sim->ram(i), i == 15 ? 255 : 255 - (i + 1) * 7) << i;
}

// The settings dialog behind the port dialog's button, on the real dialog: it
// says who owns the settings, and RFC 2217 takes a change to the device.
TEST_P(NetWindowTest, LineSettingsReachTheTerminalOnlyThroughRfc2217)
{
    QString note;
    bool visible = false;
    const LineSettingsRunner previous =
        SetLineSettingsRunner([&](DCB &dcb, const PortDeviceInfo &device, QWidget *owner) {
            LineSettingsDialog dialog(dcb, device, owner);
            note = dialog.networkLabel()->text();
            visible = !dialog.networkLabel()->isHidden();
            dcb.BaudRate = 19200;
            dcb.StopBits = TWOSTOPBITS;
            return true;
        });
    const bool shown = Form1->Port.ShowConfigDialog(QStringLiteral("COM1"), Form1);
    SetLineSettingsRunner(previous);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(visible);
    EXPECT_EQ(Form1->Port.GetBaudRate(), 19200u);
    if (GetParam().rfc2217) {
        EXPECT_TRUE(note.contains(QStringLiteral("sent to the device server")))
            << note.toStdString();
        EXPECT_TRUE(WaitUntil(
            [&] {
                const termios t = attributes();
                return cfgetospeed(&t) == B19200 && (t.c_cflag & CSTOPB);
            },
            3s))
            << speed() << " " << (attributes().c_cflag & CSTOPB);
    } else {
        EXPECT_TRUE(note.contains(QStringLiteral("belong to the device server")))
            << note.toStdString();
        // Nothing reaches the device: give a change every chance to arrive first.
        sim->setRam(1, 9);
        click(button(1));
        EXPECT_EQ(speed(), B9600);
        EXPECT_FALSE(attributes().c_cflag & CSTOPB);
    }
}

// The server killed in the middle of read all: one message, at once, the rows
// read before it kept; while it is away each command fails quickly; once it is
// back, the next command reconnects and works.
TEST_P(NetWindowTest, ServerStoppedMidReadAllThenStartedAgain)
{
    for (int i = 0; i < 16; ++i)
        sim->setRam(i, static_cast<std::uint8_t>(40 + i));
    std::atomic<bool> stopped{false};
    std::thread killer([&] {
        WaitUntil([&] { return sim->commands().size() >= 6; }, 5s);
        server->stop();
        stopped = true;
    });
    QElapsedTimer clock;
    clock.start();
    click(button(1));
    const qint64 took = clock.elapsed();
    killer.join();
    ASSERT_TRUE(stopped);
    EXPECT_LT(took, 2000);
    EXPECT_EQ(recorder.messages, QStringList{kNoAnswer});
    EXPECT_GE(sim->commands().size(), 6u);
    EXPECT_EQ(edit(1)->text(), "40");
    EXPECT_TRUE(Form1->Port.IsOpen());
    EXPECT_FALSE(PortFailureText(Form1->Port.LastFailure()).isEmpty());
    // Found by a read (lost), or by the next command's start, which has then tried
    // to connect again at once (refused).
    const std::string endpoint = "127.0.0.1:" + std::to_string(server->port());
    const std::string lost = statusHead() +
                             "connection lost; the next command reconnects (the connection to " +
                             endpoint + " was lost)";
    const std::string refused = statusHead() + "connection lost; the next command reconnects (" +
                                endpoint + " refused the connection)";
    EXPECT_TRUE(status() == lost || status() == refused) << status();

    // Away: refused at once, one message each time, and the status bar says why.
    recorder.clear();
    clock.restart();
    click(button(1));
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(recorder.messages, QStringList{kNoAnswer});
    EXPECT_TRUE(PortFailureText(Form1->Port.LastFailure()).contains(QStringLiteral("refused")))
        << PortFailureText(Form1->Port.LastFailure()).toStdString();
    EXPECT_EQ(status(), refused);

    // The reply under way when the server went is still in the device's input;
    // a raw TCP server that reopens the device passes it to the new connection
    // after our discard, where the protocol would take it for the next reply.
    // Only the turnstile's side can drop it, as a power cycle would; so too a
    // command whose index byte went down with the server ("R" alone would take
    // the next command's "R" for its index).
    tcflush(slave, TCIFLUSH);
    sim->forgetPartialCommand();
    server->start();
    recorder.clear();
    for (int n = 1; n <= 16; ++n)
        edit(n)->setText(QString());
    sim->setRam(15, 255);
    // The reconnection waits for nothing: the first command after it goes out at
    // once, so give the server its device first (its reply has the designed 100 ms).
    click(button(1));
    if (!recorder.messages.isEmpty()) {
        // ser2net set the device up only as this connection came; a slow machine
        // may have spent the first reply's time on that.
        waitUntilServerHasTheDevice();
        recorder.clear();
        click(button(1));
    }
    EXPECT_EQ(recorder.messages, QStringList{});
    EXPECT_EQ(edit(1)->text(), "40");
    EXPECT_EQ(edit(16)->text(), "255");
    EXPECT_TRUE(PortFailureText(Form1->Port.LastFailure()).isEmpty());
    EXPECT_EQ(status(), statusHead() + "open again: connected anew");
}

// A server that goes while nobody is talking to it is seen by the idle window at
// once, without a command; the port is let go, so the server's single connection
// and our hold on the address are free for whoever comes first.
TEST_P(NetWindowTest, ServerStoppedWhileIdleIsShownWithoutACommand)
{
    ASSERT_EQ(status(), statusHead() + "open");
    const std::size_t sent = sim->commands().size();
    server->stop();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return status().find("connection lost") != std::string::npos; }, 5000))
        << status();
    EXPECT_THAT(status(), ::testing::HasSubstr("was lost"));
    EXPECT_EQ(recorder.messages, QStringList{});
    EXPECT_EQ(sim->commands().size(), sent);
    EXPECT_EQ(Form1->Port.WatchConnection(), nullptr);
    // Refused by the absent server, not held here.
    TSerialPort other;
    EXPECT_FALSE(other.OpenPort(address, TForm2::kModeDefinition));
    EXPECT_TRUE(PortFailureText(other.LastFailure()).contains(QStringLiteral("refused")))
        << PortFailureText(other.LastFailure()).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ser2net, NetWindowTest, ::testing::ValuesIn(kFlavours),
                         [](const auto &info) { return std::string(info.param.label); });

// Every failure row of the protocol, read and write, through each server.
struct FailureCase {
    const char *name;
    bool write;
    sim::Fault fault;
    QString message;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class NetFailureTest : public NetWindowBase,
                       public ::testing::WithParamInterface<std::tuple<Flavour, FailureCase>>
{
  protected:
    void SetUp() override
    {
        NetWindowBase::SetUp();
        startThrough(std::get<0>(GetParam()).rfc2217);
    }
};

TEST_P(NetFailureTest, AtRow00GivesTheTransactionsMessage)
{
    const FailureCase &c = std::get<1>(GetParam());
    if (c.write) {
        Form1->Button8Click(); // the standard values
        sim->setWriteFault(0, c.fault);
        click(button(2));
    } else {
        sim->setReadFault(0, c.fault);
        click(button(1));
    }
    EXPECT_EQ(recorder.messages, QStringList{c.message});
    EXPECT_EQ(sim->commands(), Commands{c.write ? "S 0 116" : "R 0"});
}

INSTANTIATE_TEST_SUITE_P(
    Protocol, NetFailureTest,
    ::testing::Combine(
        ::testing::ValuesIn(kFlavours),
        ::testing::Values(
            FailureCase{"ReadSilent", false, sim::Fault{.silent = true}, kNoAnswer},
            FailureCase{"ReadNoStatusByte", false, sim::Fault{.replyBytes = 1}, kNoAnswer},
            FailureCase{"ReadNoValueByte", false, sim::Fault{.replyBytes = 2}, kNoAnswer},
            FailureCase{"ReadEchoOfAWrite", false, sim::Fault{.wrongEcho = true}, kReadError00},
            FailureCase{"ReadJunkFirst", false, sim::Fault{.noise = true}, kReadError00},
            FailureCase{"ReadRefused", false, sim::Fault{.status = 1}, kReadError00},
            FailureCase{"WriteSilent", true, sim::Fault{.silent = true}, kNoAnswer},
            FailureCase{"WriteNoStatusByte", true, sim::Fault{.replyBytes = 1}, kNoAnswer},
            FailureCase{"WriteEchoOfARead", true, sim::Fault{.wrongEcho = true}, kWriteError00},
            FailureCase{"WriteJunkFirst", true, sim::Fault{.noise = true}, kWriteError00},
            FailureCase{"WriteRefused", true, sim::Fault{.status = 1}, kWriteError00})),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).label) + "_" + std::get<1>(info.param).name;
    });

} // namespace
