// The port as a technician's account meets it: permission refusals, the advice
// they get, exclusivity that root would ignore, and who holds a busy port. Run as
// root, each case drops to "nobody" in a child process; run as a normal user (the
// test command runs this binary as one too), the cases that need a root-owned
// device are skipped and the rest run as that user.
#include "platform/PortDevice.h"

#include "HeldTerminal.h"
#include "PtyPair.h"
#include "TestEnv.h"
#include "Waiting.h"
#include "texts/PortTexts.h"

#include <QFile>
#include <QStringList>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

using namespace std::chrono_literals;

gid_t groupId(const char *name)
{
    const group *g = getgrnam(name);
    return g ? g->gr_gid : static_cast<gid_t>(-1);
}

// Runs `body` as a user without privileges and returns what it printed. As root,
// in a child that drops to nobody with exactly `groups`; otherwise in a child as
// this very user (whose groups are then its own).
std::string AsUnprivileged(const std::function<std::string()> &body,
                           const std::vector<gid_t> &groups = {})
{
    int out[2];
    if (pipe(out) != 0)
        return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        alarm(20);
        std::string result;
        if (geteuid() == 0) {
            const passwd *nobody = getpwnam("nobody");
            if (!nobody || setgroups(groups.size(), groups.data()) != 0 ||
                setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
                result = "cannot drop privileges";
        }
        if (result.empty())
            result = body();
        (void)!write(out[1], result.data(), result.size());
        _exit(0);
    }
    close(out[1]);
    std::string result;
    char buffer[512];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        result.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        result += " [child did not end normally]";
    return result;
}

std::string stateName(PortState state)
{
    switch (state) {
    case PortState::NoSuchName:
        return "NoSuchName";
    case PortState::Missing:
        return "Missing";
    case PortState::NotATerminal:
        return "NotATerminal";
    case PortState::Busy:
        return "Busy";
    case PortState::PermissionDenied:
        return "PermissionDenied";
    case PortState::Available:
        return "Available";
    }
    return "?";
}

// "State: detail" of a probe.
std::string probeText(const QString &path)
{
    const PortDeviceInfo info = ProbePort(path);
    return stateName(info.state) + ": " + PortDetailText(info).toStdString();
}

// "opened" or the errno name of a failed open.
std::string openText(int fd)
{
    return fd >= 0 ? "opened" : std::string("refused: ") + strerrorname_np(errno);
}

class UnprivilegedPortTest : public MorvalinTest
{
  protected:
    // The slave given the owner, group and mode of a device node.
    void setDevice(uid_t owner, gid_t group, mode_t mode)
    {
        const QByteArray path = QFile::encodeName(pty.slavePath());
        ASSERT_EQ(chown(path.constData(), owner, group), 0) << std::strerror(errno);
        ASSERT_EQ(chmod(path.constData(), mode), 0) << std::strerror(errno);
    }
    // Open for everyone, so that the exclusivity cases see nothing but the flags.
    void SetUp() override { setDevice(geteuid(), getegid(), 0666); }

    PtyPair pty;
};

// ---- refused by the device's mode ---------------------------------------------

struct DeviceMode {
    const char *label;
    const char *group; // the device's group
    mode_t mode;
    bool userInGroup;
    const char *state;
    const char *advice; // part of the detail
};

void PrintTo(const DeviceMode &c, std::ostream *os)
{
    *os << c.label;
}

class RefusedByMode : public UnprivilegedPortTest, public ::testing::WithParamInterface<DeviceMode>
{
};

TEST_P(RefusedByMode, ProbeAndOpenTellWhatWouldHelp)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a root-owned device takes root to make";
    const DeviceMode &c = GetParam();
    const gid_t gid = groupId(c.group);
    ASSERT_NE(gid, static_cast<gid_t>(-1)) << c.group;
    setDevice(0, gid, c.mode);

    const QString path = pty.slavePath();
    const std::string seen = AsUnprivileged(
        [&] {
            const std::string probe = probeText(path);
            const int fd = OpenPortDevice(path);
            const std::string open = openText(fd);
            ClosePortDevice(fd);
            return probe + " | " + open;
        },
        c.userInGroup ? std::vector<gid_t>{gid} : std::vector<gid_t>{});

    EXPECT_TRUE(seen.starts_with(std::string(c.state) + ":")) << seen;
    EXPECT_NE(seen.find(c.advice), std::string::npos) << seen;
    EXPECT_TRUE(seen.ends_with(std::string(c.state) == "Available" ? "opened" : "refused: EACCES"))
        << seen;
}

INSTANTIATE_TEST_SUITE_P(
    Devices, RefusedByMode,
    ::testing::Values(
        DeviceMode{"RootOnly", "root", 0600, false, "PermissionDenied",
                   "ask the device's owner (root) or add a udev rule that gives you access; "
                   "no group would help (root:root, mode 0600)"},
        DeviceMode{"DialoutWithoutTheGroup", "dialout", 0660, false, "PermissionDenied",
                   "join the group dialout: sudo usermod -aG dialout $USER"},
        DeviceMode{"DialoutWithTheGroup", "dialout", 0660, true, "Available", ""},
        // The group may only read: joining it would not help.
        DeviceMode{"GroupMayOnlyRead", "dialout", 0640, false, "PermissionDenied",
                   "no group would help"},
        // Refused although the user's own group is the device's: naming it helps no one.
        DeviceMode{"OwnGroupMayOnlyRead", "nogroup", 0640, false, "PermissionDenied",
                   "no group would help"}),
    [](const auto &info) { return std::string(info.param.label); });

// The advice on its own, for what a test cannot arrange: a user listed in the
// group since the running login began.
struct AdviceCase {
    const char *label;
    quint32 mode;
    std::vector<quint32> session;
    std::vector<quint32> listed;
    const char *advice;
};

void PrintTo(const AdviceCase &c, std::ostream *os)
{
    *os << c.label;
}

class Advice : public ::testing::TestWithParam<AdviceCase>
{
};

TEST_P(Advice, NamesAGroupOnlyWhereJoiningItHelps)
{
    const AdviceCase &c = GetParam();
    const quint32 dialout = 20;
    const QString advice = PermissionAdviceText(PermissionAdviceFor(
        PermissionFacts{0, dialout, S_IFCHR | c.mode, 1000, c.session, c.listed}));
    EXPECT_TRUE(advice.contains(QString::fromUtf8(c.advice))) << advice.toStdString();
    if (!advice.contains("join")) {
        EXPECT_FALSE(advice.contains("usermod")) << advice.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Advice,
    ::testing::Values(
        AdviceCase{"NotAMember", 0660, {1000}, {1000}, "sudo usermod -aG "},
        AdviceCase{"JoinedSinceLogin", 0660, {1000}, {1000, 20}, "since your last login"},
        AdviceCase{"AlreadyInTheSession", 0660, {1000, 20}, {1000, 20}, "no group would help"},
        AdviceCase{"GroupMayOnlyWrite", 0620, {1000}, {1000}, "no group would help"},
        AdviceCase{"OwnerOnly", 0600, {1000}, {1000, 20}, "ask the device's owner"}),
    [](const auto &info) { return std::string(info.param.label); });

// ---- exclusivity that root would not see ----------------------------------------

// The probe opens the device too; its exclusive flag must go with it, or the very
// next open by a normal user is refused.
TEST_F(UnprivilegedPortTest, AProbeThenAnOpenSucceed)
{
    const QString path = pty.slavePath();
    const std::string seen = AsUnprivileged([&] {
        const std::string probe = probeText(path);
        const int fd = OpenPortDevice(path);
        const std::string open = openText(fd);
        ClosePortDevice(fd);
        return probe + " | " + open;
    });
    EXPECT_EQ(seen, "Available:  | opened");
}

TEST_F(UnprivilegedPortTest, ASecondOpenerIsRefusedUntilTheFirstCloses)
{
    const QString path = pty.slavePath();
    const std::string seen = AsUnprivileged([&] {
        const int first = OpenPortDevice(path);
        std::string result = openText(first);
        const int second = OpenPortDevice(path);
        result += " | " + openText(second);
        // A plain open, as another program makes it, meets TIOCEXCL alone.
        const int plain = open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY);
        result += " | plain " + openText(plain);
        if (plain >= 0)
            close(plain);
        ClosePortDevice(second);
        ClosePortDevice(first);
        const int third = OpenPortDevice(path);
        result += " | " + openText(third);
        ClosePortDevice(third);
        return result;
    });
    EXPECT_EQ(seen, "opened | refused: EBUSY | plain refused: EBUSY | opened");
}

// ---- who holds a busy port ------------------------------------------------------

class Process
{
  public:
    explicit Process(const std::vector<std::string> &args) : child_(SpawnInOwnGroup(args), true) {}
    // A copy of this test program that keeps `path` open, plainly or as the
    // program opens its port.
    Process(const QString &path, bool locked)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        const pid_t pid = fork();
        if (pid == 0) {
            alarm(20);
            const QByteArray native = QFile::encodeName(path);
            const int fd = locked ? OpenPortDevice(path)
                                  : open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            (void)!write(ready[1], fd >= 0 ? "1" : "0", 1);
            pause();
            _exit(0);
        }
        child_ = ChildGuard(pid);
        close(ready[1]);
        char ok = '0';
        (void)!read(ready[0], &ok, 1);
        close(ready[0]);
        if (ok != '1')
            ADD_FAILURE() << "the holder could not open " << path.toStdString();
    }
    pid_t pid() const { return child_.pid(); }

  private:
    ChildGuard child_;
};

// The probe once the port is busy, within a few seconds.
PortDeviceInfo probeWhenBusy(const QString &path)
{
    PortDeviceInfo info;
    WaitUntil([&] {
        info = ProbePort(path);
        return info.state == PortState::Busy;
    });
    return info;
}

TEST_F(UnprivilegedPortTest, APortHeldByAnotherProcessIsRefusedAndProbedBusy)
{
    const Process holder(pty.slavePath(), true);
    const QString path = pty.slavePath();
    const std::string seen = AsUnprivileged([&] {
        const int fd = OpenPortDevice(path);
        const std::string open = openText(fd);
        ClosePortDevice(fd);
        return open + " | " + probeText(path).substr(0, 5);
    });
    EXPECT_EQ(seen, "refused: EBUSY | Busy:");
}

// A program that merely has the port open (a terminal, a logger) is not the one
// that keeps it: the lock's holder is named.
TEST_F(UnprivilegedPortTest, BusyNamesTheLockHolderNotTheFirstOpener)
{
    const Process firstOpener(pty.slavePath(), false);
    const Process locker(
        {"flock", "--exclusive", "--close", pty.slavePath().toStdString(), "sleep", "30"});
    ASSERT_GT(locker.pid(), 0);

    const PortDeviceInfo info = probeWhenBusy(pty.slavePath());
    EXPECT_EQ(info.state, PortState::Busy);
    EXPECT_EQ(PortDetailText(info), QStringLiteral("in use by flock (pid %1)").arg(locker.pid()));
}

// A device kept exclusive without the lock (TIOCEXCL alone, as some terminal
// programs do), beside a bystander that merely has it open: no one holds the
// lock, so no one is named; the bystander least of all.
TEST_F(UnprivilegedPortTest, BusyWithoutALockHolderNamesNoOne)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root ignores TIOCEXCL; the unprivileged run covers this";
    const Process bystander(pty.slavePath(), false);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t exclusive = fork();
    ASSERT_GE(exclusive, 0);
    if (exclusive == 0) {
        alarm(20);
        const int fd =
            open(QFile::encodeName(pty.slavePath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        (void)!write(ready[1], fd >= 0 && ioctl(fd, TIOCEXCL) == 0 ? "1" : "0", 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char ok = '0';
    (void)!read(ready[0], &ok, 1);
    close(ready[0]);
    ASSERT_EQ(ok, '1');

    const PortDeviceInfo info = probeWhenBusy(pty.slavePath());
    kill(exclusive, SIGKILL);
    waitpid(exclusive, nullptr, 0);
    EXPECT_EQ(info.state, PortState::Busy);
    EXPECT_EQ(PortDetailText(info), QStringLiteral("in use by another program"));
}

TEST_F(UnprivilegedPortTest, BusyByAnotherCopyOfThisProgramSaysSo)
{
    const Process firstOpener(pty.slavePath(), false);
    const Process copy(pty.slavePath(), true);

    const PortDeviceInfo info = probeWhenBusy(pty.slavePath());
    EXPECT_EQ(info.state, PortState::Busy);
    EXPECT_EQ(PortDetailText(info),
              QStringLiteral("in use by another copy of this program (pid %1)").arg(copy.pid()));
}

// The pid in a holder's words "... (pid N)"; 0 when there is none.
pid_t namedPid(const QString &detail)
{
    const qsizetype at = detail.lastIndexOf(QStringLiteral("(pid "));
    return at < 0 ? 0 : detail.mid(at + 5).section(u')', 0, 0).toInt();
}

// The parent of `pid` as /proc tells it; 0 when it cannot be read.
pid_t parentOf(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 1).simplified().split(' ');
    return fields.size() >= 2 ? fields[1].toInt() : 0;
}

// A lock whose taker has ended: it locked the device, started `sleep` with it
// and exited, as a wrapper killed before its command. Both sit in a process
// group of their own, which goes with the guard.
class OrphanedLock
{
  public:
    explicit OrphanedLock(const QString &path)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        const QByteArray native = QFile::encodeName(path);
        const pid_t taker = fork();
        if (taker == 0) {
            setpgid(0, 0);
            const int fd = open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0)
                _exit(1);
            const pid_t keeper = fork();
            if (keeper == 0) {
                execlp("sleep", "sleep", "30", static_cast<char *>(nullptr));
                _exit(127);
            }
            (void)!write(ready[1], &keeper, sizeof keeper);
            _exit(0);
        }
        close(ready[1]);
        if (taker > 0) {
            group_ = taker;
            (void)!read(ready[0], &keeper_, sizeof keeper_);
            waitpid(taker, nullptr, 0);
            taker_ = taker;
        }
        close(ready[0]);
    }
    ~OrphanedLock()
    {
        if (group_ > 0 && kill(-group_, 0) == 0)
            kill(-group_, SIGKILL);
    }
    OrphanedLock(const OrphanedLock &) = delete;
    OrphanedLock &operator=(const OrphanedLock &) = delete;

    pid_t taker() const { return taker_; }
    pid_t keeper() const { return keeper_; }

  private:
    pid_t group_ = 0, taker_ = 0, keeper_ = 0;
};

// The live process is named, not the one /proc/locks gives: a flock(1) wrapper
// only waits for the command it handed the device to, and a taker that has
// ended names no one at all.
TEST_F(UnprivilegedPortTest, BusyNamesTheLiveHolderOfTheLock)
{
    const QString path = pty.slavePath();
    const auto holderWhen = [&](const char *name) {
        QString detail;
        WaitUntil([&] {
            const PortDeviceInfo info = ProbePort(path);
            detail = PortDetailText(info);
            return info.state == PortState::Busy && detail.startsWith(name);
        });
        return detail;
    };
    {
        const Process wrapper({"flock", "--exclusive", path.toStdString(), "sleep", "30"});
        ASSERT_GT(wrapper.pid(), 0);
        const QString detail = holderWhen("in use by sleep (pid ");
        EXPECT_TRUE(detail.startsWith("in use by sleep (pid ")) << detail.toStdString();
        EXPECT_EQ(parentOf(namedPid(detail)), wrapper.pid()) << detail.toStdString();
    }
    ASSERT_TRUE(WaitUntil([&] { return ProbePort(path).state == PortState::Available; }));
    {
        const OrphanedLock orphan(path);
        ASSERT_GT(orphan.keeper(), 0);
        const QString detail = holderWhen("in use by sleep (pid ");
        EXPECT_EQ(detail, QStringLiteral("in use by sleep (pid %1)").arg(orphan.keeper()));
    }
}

// Another user's processes are closed to a technician's account: what is known
// is said, the taker while it lives, else that it has ended.
TEST_F(UnprivilegedPortTest, AHolderOutOfSightIsToldAsFarAsKnown)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a holder of another user takes root to make";
    const QString path = pty.slavePath();
    const auto seenAsNobody = [&] {
        std::string seen;
        WaitUntil([&] {
            seen = AsUnprivileged([&] {
                const PortDeviceInfo info = ProbePort(path);
                return stateName(info.state) + ": " + PortDetailText(info).toStdString();
            });
            return seen.find("pid") != std::string::npos;
        });
        return seen;
    };
    {
        const OrphanedLock orphan(path);
        ASSERT_GT(orphan.taker(), 0);
        EXPECT_EQ(seenAsNobody(), "Busy: in use by a program this user cannot see (the lock was "
                                  "taken by pid " +
                                      std::to_string(orphan.taker()) + ", which has ended since)");
    }
    ASSERT_TRUE(WaitUntil([&] { return ProbePort(path).state == PortState::Available; }));
    {
        const Process wrapper({"flock", "--exclusive", path.toStdString(), "sleep", "30"});
        EXPECT_EQ(seenAsNobody(),
                  "Busy: in use by flock (pid " + std::to_string(wrapper.pid()) + ")");
    }
}

// The far end of a pseudo-terminal in a process of its own, as a simulator or a
// device server keeps it: the master and a slave descriptor of its own.
class FarEnd
{
  public:
    FarEnd()
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        const pid_t pid = fork();
        if (pid == 0) {
            alarm(20);
            const int master = posix_openpt(O_RDWR | O_NOCTTY);
            char name[64] = {};
            if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
                ptsname_r(master, name, sizeof name) != 0 || open(name, O_RDWR | O_NOCTTY) < 0)
                _exit(1);
            (void)!write(ready[1], name, sizeof name);
            pause();
            _exit(0);
        }
        child_ = ChildGuard(pid);
        close(ready[1]);
        char name[64] = {};
        if (read(ready[0], name, sizeof name) == sizeof name)
            path_ = QString::fromLocal8Bit(name);
        close(ready[0]);
    }
    const QString &path() const { return path_; }

  private:
    ChildGuard child_;
    QString path_;
};

// A second program with the line open is named; the far end of the terminal,
// which keeps its slave open as well, is not.
TEST_F(UnprivilegedPortTest, OtherOpenersAreTheProgramsBesideTheLine)
{
    const FarEnd far;
    ASSERT_FALSE(far.path().isEmpty());
    EXPECT_TRUE(OtherOpenersOf(far.path()).empty());

    const OtherProgram reader({"cat", far.path().toStdString()});
    ASSERT_GT(reader.pid(), 0);
    std::vector<LineSharer> seen;
    EXPECT_TRUE(WaitUntil([&] {
        seen = OtherOpenersOf(far.path());
        return !seen.empty();
    }));
    EXPECT_EQ(seen, (std::vector<LineSharer>{{reader.pid(), QStringLiteral("cat")}}));
    EXPECT_TRUE(OtherOpenersOf(QStringLiteral("tcp://127.0.0.1:9")).empty());
}

} // namespace
