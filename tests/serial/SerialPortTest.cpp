// TSerialPort over real pseudo-terminals: names, exclusivity, the byte exchange
// with its time limits, hang-up, and the held configuration.
#include "controller/Serialport.h"
#include "controller/Protocol.h"
#include "platform/PortDevice.h"
#include "platform/linux/CustomRate.h"
#include "ui/LineSettingsDialog.h"

#include "PtyPair.h"
#include "TestEnv.h"
#include "Waiting.h"
#include "texts/PortTexts.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
const QString kDefinition = QStringLiteral("baud=9600 parity=N data=8 stop=1");

long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class SerialPortTest : public MorvalinTest
{
  protected:
    void SetUp() override
    {
        config->linkPort(QStringLiteral("COM1"), pty.slavePath());
        // The window layer installs the dialog at start-up; these tests have no window set.
        previousRunner_ = SetLineSettingsRunner(RunLineSettingsDialog);
    }
    void TearDown() override { SetLineSettingsRunner(previousRunner_); }

    PtyPair pty;
    TSerialPort port;
    LineSettingsRunner previousRunner_;
};

// Opened and ready for an exchange.
class OpenSerialPortTest : public SerialPortTest
{
  protected:
    void SetUp() override
    {
        SerialPortTest::SetUp();
        ASSERT_TRUE(port.OpenPort(QStringLiteral("COM1"), kDefinition));
    }

    // Waits until `n` bytes sent from the master side wait unread at the port.
    bool waitForInput(int n) { return WaitForUnread(FindOwnDescriptor(pty.slavePath()), n); }
};

// Waits until thread `tid` of this process sleeps (in the port's wait, for the
// one reading).
bool waitUntilAsleep(pid_t tid)
{
    const QString stat = QStringLiteral("/proc/self/task/%1/stat").arg(tid);
    return WaitUntil([&] {
        QFile file(stat);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        // "tid (name) S ...": the state follows the closing parenthesis.
        const QByteArray line = file.readAll();
        const int close = line.lastIndexOf(')');
        return close >= 0 && line.size() > close + 2 && line[close + 2] == 'S';
    });
}

TEST_F(SerialPortTest, ConstructedClosed)
{
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.GetBaudRate(), 0u);
    EXPECT_EQ(port.Dcb().DCBlength, 28u);
}

TEST_F(SerialPortTest, OpenPortLinkedToPtySetsRaw8N1)
{
    ASSERT_TRUE(port.OpenPort(QStringLiteral("COM1"), kDefinition));
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.GetBaudRate(), 9600u);

    const int fd = FindOwnDescriptor(pty.slavePath());
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON | IXOFF), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
}

TEST_F(OpenSerialPortTest, RawLineDeliversEveryByteUnchangedAndEchoesNothing)
{
    // CR, ^C, XON, XOFF, DEL, NUL and a byte above 127: each would be translated,
    // swallowed or echoed by a cooked terminal.
    const QByteArray bytes("\r\x03\x11\x13\x7f\x00\xe9\n", 8);
    pty.send(bytes);
    QByteArray got;
    for (int i = 0; i < bytes.size(); ++i) {
        std::uint8_t b = 0;
        ASSERT_EQ(port.ReadByte(&b, 100), ReadResult::Received) << "byte " << i;
        got.append(char(b));
    }
    EXPECT_EQ(got, bytes);
    EXPECT_TRUE(pty.receive(1, 100).isEmpty());

    const QByteArray out("\n\r\x11", 3);
    EXPECT_TRUE(port.WriteData(out.constData(), int(out.size())));
    EXPECT_EQ(pty.receive(int(out.size())), out);
}

TEST_F(SerialPortTest, NamesResolveAsDocumented)
{
    EXPECT_EQ(ResolvePortName(QStringLiteral("COM1")),
              config->morvalinDir() + QStringLiteral("/ports/COM1"));
    EXPECT_EQ(ResolvePortName(QStringLiteral("com1")),
              config->morvalinDir() + QStringLiteral("/ports/COM1"));
    // Unlinked numbers fall back to the built-in ports (only resolved, never opened).
    QFile::remove(config->morvalinDir() + QStringLiteral("/ports/COM3"));
    EXPECT_EQ(ResolvePortName(QStringLiteral("COM3")), QStringLiteral("/dev/ttyS2"));
    EXPECT_EQ(ResolvePortName(QStringLiteral("/dev/pts/7")), QStringLiteral("/dev/pts/7"));
    for (const char *name : {"", "NULL", "LPT1", "com", "COM", "COM0", "COM01", "COM1 ", " COM1",
                             "COM-1", "COM1x", "dev/ttyS0", "./COM1", "ttyUSB0"}) {
        EXPECT_FALSE(ResolvePortName(QString::fromLatin1(name))) << '"' << name << '"';
    }
}

TEST_F(SerialPortTest, LowerCaseNameOpensTheSameLink)
{
    EXPECT_TRUE(port.OpenPort(QStringLiteral("com1"), kDefinition));
}

TEST_F(SerialPortTest, NamesThatAreNoOpenablePortFailAndKeepTheDcb)
{
    const QString plainFile = config->path() + QStringLiteral("/plain.txt");
    {
        QFile f(plainFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    config->linkPort(QStringLiteral("COM4"), plainFile);
    port.Dcb().BaudRate = 1200;
    port.Dcb().ByteSize = 7;
    const DCB before = port.Dcb();
    const QString names[] = {QStringLiteral("COM2"), // dangling link, no fallback
                             QStringLiteral("COM4"), // link to a plain file
                             plainFile,
                             config->path(),              // a folder
                             QStringLiteral("/dev/null"), // a device but no terminal
                             QStringLiteral("LPT1"),
                             QStringLiteral("com"),
                             QStringLiteral("relative/path"),
                             QStringLiteral("NULL"),
                             QString()};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(port.OpenPort(name, kDefinition));
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(std::memcmp(&port.Dcb(), &before, sizeof(DCB)), 0);
        EXPECT_FALSE(port.OpenPortStored(name));
        EXPECT_FALSE(port.IsOpen());
    }
    QFile f(plainFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));
}

TEST_F(SerialPortTest, ProbeTellsTheStateOfEachName)
{
    const QString plainFile = config->path() + QStringLiteral("/plain.txt");
    QFile(plainFile).open(QIODevice::WriteOnly);
    struct Row {
        QString name;
        PortState state;
    };
    const Row rows[] = {{QStringLiteral("NULL"), PortState::NoSuchName},
                        {QStringLiteral("COM2"), PortState::Missing},
                        {plainFile, PortState::NotATerminal},
                        {QStringLiteral("COM1"), PortState::Available}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name.toStdString());
        EXPECT_EQ(ProbePort(r.name).state, r.state);
    }
    EXPECT_EQ(ProbePort(QStringLiteral("COM1")).devicePath, pty.slavePath());

    // Held by another opener in this process: the probe knows the holder is this
    // program and calls the port available, without opening it a second time.
    const int holder = OpenPortDevice(pty.slavePath());
    ASSERT_GE(holder, 0);
    EXPECT_EQ(ProbePort(QStringLiteral("COM1")).state, PortState::Available)
        << "our own descriptor counts as ours";
    close(holder);
}

TEST_F(SerialPortTest, ProbeNamesTheProcessThatHoldsThePort)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const QByteArray slave = QFile::encodeName(pty.slavePath());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(10);
        const int fd = OpenPortDevice(QString::fromLocal8Bit(slave));
        const char ok = fd >= 0 ? '1' : '0';
        (void)!write(ready[1], &ok, 1);
        pause(); // hold it until killed
        _exit(0);
    }
    ChildGuard holder(child);
    close(ready[1]);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    EXPECT_EQ(ok, '1');

    const PortDeviceInfo info = ProbePort(QStringLiteral("COM1"));
    EXPECT_EQ(info.state, PortState::Busy);
    EXPECT_TRUE(PortDetailText(info).contains(QString::number(child)))
        << PortDetailText(info).toStdString();
    std::printf("probe of a held port: %s\n", qPrintable(PortDetailText(info)));
    EXPECT_FALSE(port.OpenPort(QStringLiteral("COM1"), kDefinition));

    holder.stop();
    // The kernel dropped the dead holder's lock.
    QFile locks("/proc/locks");
    ASSERT_TRUE(locks.open(QIODevice::ReadOnly | QIODevice::Text));
    EXPECT_FALSE(QString::fromLatin1(locks.readAll()).contains(QStringLiteral(" %1 ").arg(child)));
    // A pseudo-terminal keeps a dead holder's exclusive flag while its master
    // lives (a serial device drops it with its last descriptor): only root gets
    // past it then.
    if (geteuid() == 0) {
        EXPECT_TRUE(port.OpenPort(QStringLiteral("COM1"), kDefinition));
    }
}

TEST_F(OpenSerialPortTest, SecondOpenerInThisProcessIsRefusedAndHolderStaysExclusive)
{
    const DCB before = port.Dcb();
    TSerialPort other;
    other.Dcb() = before;
    config->linkPort(QStringLiteral("COM5"), pty.slavePath());
    for (const QString &name : {QStringLiteral("COM1"), QStringLiteral("COM5"), pty.slavePath()}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(other.OpenPort(name, QStringLiteral("baud=1200")));
        EXPECT_FALSE(other.IsOpen());
        EXPECT_EQ(other.Dcb().BaudRate, 9600u);
        EXPECT_EQ(OpenPortDevice(name), -1);
        EXPECT_EQ(errno, EBUSY);
    }
    // The refused attempts closed only their own descriptors: the holder still has
    // the terminal exclusively and still talks on it.
    const int fd = FindOwnDescriptor(pty.slavePath());
    ASSERT_GE(fd, 0);
    int exclusive = 0;
    ASSERT_EQ(ioctl(fd, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);
    EXPECT_FALSE(other.OpenPort(QStringLiteral("COM1"), kDefinition));
    std::uint8_t b = 0;
    pty.send("A");
    EXPECT_EQ(port.ReadByte(&b, 100), ReadResult::Received);
    EXPECT_EQ(b, 'A');
}

TEST_F(OpenSerialPortTest, ClosingGivesUpExclusivitySoTheProgramCanReopen)
{
    // A pseudo-terminal keeps its exclusive flag while its master lives; a program
    // not running as root would then be refused its own port after reopening it.
    ASSERT_TRUE(port.ClosePort());
    const int probe = ::open(pty.slavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(probe, 0);
    int exclusive = -1;
    ASSERT_EQ(ioctl(probe, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    ::close(probe);
    EXPECT_TRUE(port.OpenPortStored(QStringLiteral("COM1")));
}

TEST_F(OpenSerialPortTest, SecondOpenerInAnotherProcessIsRefused)
{
    const QByteArray slave = QFile::encodeName(pty.slavePath());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(10);
        const int viaName = OpenPortDevice(QStringLiteral("COM1"));
        const int viaPath = OpenPortDevice(QString::fromLocal8Bit(slave));
        _exit(viaName < 0 && viaPath < 0 && errno == EBUSY ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // Still ours after the other process gave up.
    EXPECT_EQ(OpenPortDevice(QStringLiteral("COM1")), -1);
    pty.send("Z");
    std::uint8_t b = 0;
    EXPECT_EQ(port.ReadByte(&b, 100), ReadResult::Received);
}

TEST_F(SerialPortTest, OpenPortStoredWithoutHeldConfigurationTouchesNothing)
{
    EXPECT_FALSE(port.OpenPortStored(QStringLiteral("COM1")));
    EXPECT_FALSE(port.IsOpen());
    // The device was not even opened: nobody holds it.
    EXPECT_EQ(FindOwnDescriptor(pty.slavePath()), -1);
    const int fd = OpenPortDevice(QStringLiteral("COM1"));
    EXPECT_GE(fd, 0);
    close(fd);
}

TEST_F(SerialPortTest, NoPortOpenFailsAtOnce)
{
    std::uint8_t b = 0x5A;
    const char bytes[2] = {'R', 0};
    const auto start = Clock::now();
    EXPECT_FALSE(port.WriteData(bytes, 2));
    EXPECT_EQ(port.ReadByte(&b, 100), ReadResult::Failed);
    EXPECT_EQ(port.ReadByte(&b, 1000), ReadResult::Failed);
    EXPECT_FALSE(port.ClosePort());
    port.DiscardInput();
    EXPECT_LT(msSince(start), 50);
    EXPECT_EQ(b, 0x5A);
}

// The port's fixed read timeout (100 ms in total) bounds a longer wait asked for.
TEST_F(OpenSerialPortTest, AReadOfASilentLineEndsAtTheFixedTimeout)
{
    std::uint8_t b = 0;
    const auto start = Clock::now();
    EXPECT_EQ(port.ReadByte(&b, 5000), ReadResult::TimedOut);
    EXPECT_GE(msSince(start), 90);
    EXPECT_LT(msSince(start), 2000);
}

TEST_F(OpenSerialPortTest, ClosePortOnceThenNothingToClose)
{
    EXPECT_TRUE(port.ClosePort());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.ClosePort());
    // Released: someone else may open it now.
    const int fd = OpenPortDevice(QStringLiteral("COM1"));
    EXPECT_GE(fd, 0);
    close(fd);
}

TEST_F(OpenSerialPortTest, SuccessiveWritesArriveInOrder)
{
    QByteArray expected;
    for (int i = 0; i < 64; ++i) {
        const std::uint8_t pair[2] = {std::uint8_t('R'), std::uint8_t(i)};
        EXPECT_TRUE(port.WriteData(pair, 2));
        expected.append('R').append(char(i));
    }
    const std::uint8_t one = 'E';
    EXPECT_TRUE(port.WriteData(&one, 1));
    expected.append('E');
    EXPECT_EQ(pty.receive(int(expected.size())), expected);
}

// A command leaves in one write, so the far end takes it in one read: a reader
// that wakes at the first byte finds the whole command there, never a part.
TEST_F(OpenSerialPortTest, BackToBackBytesComeOutOneByOneWithoutWaiting)
{
    pty.send(QByteArray("R\x00\x2a", 3));
    const std::uint8_t expected[3] = {'R', 0x00, 0x2a};
    // Let them all arrive first; then each read takes its waiting byte even when
    // allowed no wait at all.
    ASSERT_TRUE(waitForInput(3));
    for (std::uint8_t want : expected) {
        std::uint8_t b = 0xEE;
        EXPECT_EQ(port.ReadByte(&b, 0), ReadResult::Received);
        EXPECT_EQ(b, want);
    }
}

TEST_F(OpenSerialPortTest, SilentLineTimesOutAfterAtMostTheReadTimeout)
{
    for (int limit : {100, 1000}) {
        std::uint8_t b = 0x5A;
        const auto start = Clock::now();
        EXPECT_EQ(port.ReadByte(&b, limit), ReadResult::TimedOut);
        const long long took = msSince(start);
        std::printf("ReadByte(..., %d) on a silent line: 2 after %lld ms\n", limit, took);
        EXPECT_GE(took, 90);
        EXPECT_LT(took, 1000);
        EXPECT_EQ(b, 0x5A);
    }
    std::uint8_t b = 0x5A;
    const auto start = Clock::now();
    EXPECT_EQ(port.ReadByte(&b, 10), ReadResult::TimedOut);
    EXPECT_LT(msSince(start), 90);
    EXPECT_EQ(port.ReadByte(&b, 0), ReadResult::TimedOut);
    EXPECT_EQ(b, 0x5A);
}

TEST_F(OpenSerialPortTest, ByteArrivingDuringTheWaitEndsItAtOnce)
{
    // The byte is sent once the reader sleeps in its wait: without the wait
    // ending on arrival, the read would time out with 2. On a loaded machine the
    // sender may come only after the wait is over; such a try proves nothing and
    // is made again.
    const pid_t reader = ::gettid();
    for (int attempt = 0; attempt < 20; ++attempt) {
        Clock::time_point sentAt;
        std::thread late([&] {
            waitUntilAsleep(reader);
            sentAt = Clock::now();
            pty.send("S");
        });
        std::uint8_t b = 0;
        const ReadResult result = port.ReadByte(&b, 100);
        const auto returned = Clock::now();
        late.join();
        if (result == ReadResult::TimedOut && sentAt >= returned) {
            ASSERT_TRUE(waitForInput(1));
            port.DiscardInput();
            continue;
        }
        EXPECT_EQ(result, ReadResult::Received);
        EXPECT_EQ(b, 'S');
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(returned - sentAt).count(),
                  90);
        return;
    }
    FAIL() << "the byte never came while the reader waited";
}

TEST_F(OpenSerialPortTest, HangUpFailsReadsQuicklyEveryTime)
{
    pty.closeMaster();
    const auto start = Clock::now();
    for (int i = 0; i < 20; ++i) {
        std::uint8_t b = 0x5A;
        EXPECT_EQ(port.ReadByte(&b, 100), ReadResult::Failed) << "read " << i;
        EXPECT_EQ(b, 0x5A);
    }
    const long long took = msSince(start);
    std::printf("20 reads on a hung-up line: %lld ms\n", took);
    EXPECT_LT(took, 500);
    const char byte = 'R';
    EXPECT_FALSE(port.WriteData(&byte, 1));
    EXPECT_TRUE(port.ClosePort());
}

TEST_F(OpenSerialPortTest, DiscardInputDropsAStaleByte)
{
    pty.send("L");
    ASSERT_TRUE(waitForInput(1));
    port.DiscardInput();
    std::uint8_t b = 0;
    EXPECT_EQ(port.ReadByte(&b, 100), ReadResult::TimedOut);
    pty.send("N");
    EXPECT_EQ(port.ReadByte(&b, 100), ReadResult::Received);
    EXPECT_EQ(b, 'N');
}

TEST_F(OpenSerialPortTest, HeldConfigurationSurvivesCloseAndReopens)
{
    port.Dcb().BaudRate = 19200;
    ASSERT_TRUE(port.ClosePort());
    EXPECT_EQ(port.GetBaudRate(), 19200u);
    ASSERT_TRUE(port.OpenPortStored(QStringLiteral("COM1")));
    EXPECT_EQ(port.GetBaudRate(), 19200u);
    const int fd = FindOwnDescriptor(pty.slavePath());
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
    pty.send("K");
    std::uint8_t b = 0;
    EXPECT_EQ(port.ReadByte(&b, 100), ReadResult::Received);
}

TEST_F(SerialPortTest, NonStandardRateReachesTheDriver)
{
    port.Dcb().BaudRate = 250000;
    port.Dcb().ByteSize = 8;
    ASSERT_TRUE(port.OpenPortStored(QStringLiteral("COM1")));
    const int fd = FindOwnDescriptor(pty.slavePath());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(GetCustomRate(fd), 250000);
}

TEST_F(SerialPortTest, OpenPortSucceedsEvenWhenTheLineRejectsTheSettings)
{
    // A rate no driver offers: the open still succeeds and the text is held.
    EXPECT_TRUE(port.OpenPort(QStringLiteral("COM1"), QStringLiteral("baud=4294967295")));
    EXPECT_EQ(port.GetBaudRate(), 4294967295u);
}

TEST_F(SerialPortTest, ConfigDialogForNoPortNameShowsNothingAndChangesNothing)
{
    port.Dcb().BaudRate = 4800;
    const DCB before = port.Dcb();
    for (const char *name : {"NULL", "LPT1"}) {
        EXPECT_FALSE(port.ShowConfigDialog(QString::fromLatin1(name), nullptr)) << name;
        EXPECT_EQ(std::memcmp(&port.Dcb(), &before, sizeof(DCB)), 0);
    }
}

TEST_F(SerialPortTest, ConfigDialogWithoutAnInstalledRunnerIsFalseAndChangesNothing)
{
    // A program without windows (the simulator, a command-line tool) installs none.
    SetLineSettingsRunner({});
    port.Dcb().BaudRate = 4800;
    const DCB before = port.Dcb();
    EXPECT_FALSE(port.ShowConfigDialog(QStringLiteral("COM1"), nullptr));
    EXPECT_EQ(std::memcmp(&port.Dcb(), &before, sizeof(DCB)), 0);
    ASSERT_TRUE(port.OpenPortStored(QStringLiteral("COM1")));
    EXPECT_FALSE(port.ShowConfigDialog(QStringLiteral("COM1"), nullptr));
    EXPECT_EQ(std::memcmp(&port.Dcb(), &before, sizeof(DCB)), 0);
}

TEST_F(OpenSerialPortTest, WriteIntoAStuckLineGivesUpWithinItsBound)
{
    // Nobody reads the master: the line takes a few kilobytes, then holds, as a
    // line held by flow control does.
    const QByteArray lots(1 << 20, 'W');
    const auto start = Clock::now();
    EXPECT_FALSE(port.WriteData(lots.constData(), int(lots.size())));
    const long long took = msSince(start);
    std::printf("WriteData of 1 MiB into a stuck line: false after %lld ms\n", took);
    EXPECT_LT(took, 3000);
    // The line still works once the other side reads again.
    EXPECT_FALSE(pty.receive(1).isEmpty());
}

// Answers the next modal dialog with OK or Cancel as soon as it shows.
void answerNextDialog(bool confirm)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, confirm] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            confirm ? dialog->accept() : dialog->reject();
        }
    });
    timer->start(10);
}

speed_t appliedRate(const QString &device)
{
    termios t{};
    const int fd = FindOwnDescriptor(device);
    if (fd < 0 || tcgetattr(fd, &t) != 0)
        return B0;
    return cfgetospeed(&t);
}

TEST_F(OpenSerialPortTest, ConfigDialogForAnotherPortAppliesConfirmedSettingsToTheOpenOne)
{
    PtyPair second;
    config->linkPort(QStringLiteral("COM5"), second.slavePath());
    port.Dcb().BaudRate = 19200; // held, not yet applied
    ASSERT_EQ(appliedRate(pty.slavePath()), speed_t(B9600));

    answerNextDialog(false);
    EXPECT_FALSE(port.ShowConfigDialog(QStringLiteral("COM5"), nullptr));
    EXPECT_EQ(appliedRate(pty.slavePath()), speed_t(B9600));
    EXPECT_EQ(port.GetBaudRate(), 19200u);

    answerNextDialog(true);
    EXPECT_TRUE(port.ShowConfigDialog(QStringLiteral("COM5"), nullptr));
    EXPECT_EQ(port.GetBaudRate(), 19200u);
    EXPECT_EQ(appliedRate(pty.slavePath()), speed_t(B19200));
    // The probe of the other port left it free.
    const int fd = OpenPortDevice(QStringLiteral("COM5"));
    EXPECT_GE(fd, 0);
    close(fd);
}

// A COMn whose link leads nowhere gets its dialog (that is where it is given a
// device); cancelled, it changes nothing.
TEST_F(SerialPortTest, ConfigDialogForAMissingDeviceIsShownAndCancelChangesNothing)
{
    port.Dcb().BaudRate = 4800;
    const DCB before = port.Dcb();
    answerNextDialog(false);
    EXPECT_FALSE(port.ShowConfigDialog(QStringLiteral("COM2"), nullptr));
    EXPECT_EQ(std::memcmp(&port.Dcb(), &before, sizeof(DCB)), 0);
    answerNextDialog(true);
    EXPECT_TRUE(port.ShowConfigDialog(QStringLiteral("COM2"), nullptr));
    EXPECT_EQ(port.GetBaudRate(), 4800u);
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(SerialPortTest, ConfirmedConfigDialogWithNoPortOpenOnlyHoldsTheSettings)
{
    port.Dcb().BaudRate = 4800;
    answerNextDialog(true);
    EXPECT_TRUE(port.ShowConfigDialog(QStringLiteral("COM1"), nullptr));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.GetBaudRate(), 4800u);
    EXPECT_EQ(FindOwnDescriptor(pty.slavePath()), -1);
}

} // namespace
