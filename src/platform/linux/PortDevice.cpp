#include "platform/PortDevice.h"

#include "platform/ConfigPaths.h"
#include "platform/NetPort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{

// Refuses character devices that sysfs files under another class than tty: opening
// some of them has effects of its own (a watchdog arms on open). Devices that
// sysfs does not list, such as pseudo-terminal slaves, are left to isatty.
bool isTerminalClass(const struct stat &st)
{
    const QString sysfs =
        QStringLiteral("/sys/dev/char/%1:%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev));
    const QFileInfo subsystem(sysfs + QStringLiteral("/subsystem"));
    if (!subsystem.exists())
        return true;
    return QFileInfo(subsystem.symLinkTarget()).fileName() == QLatin1String("tty");
}

// Whether a descriptor of process `pid` refers to the character device `rdev`.
bool processHolds(const QString &pid, dev_t rdev)
{
    const QString fdDir = QStringLiteral("/proc/") + pid + QStringLiteral("/fd");
    DIR *dir = opendir(QFile::encodeName(fdDir).constData());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const QByteArray path = QFile::encodeName(fdDir) + '/' + entry->d_name;
        struct stat st {
        };
        if (stat(path.constData(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == rdev) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

QString commOf(const QString &pid)
{
    QFile comm(QStringLiteral("/proc/") + pid + QStringLiteral("/comm"));
    QString name;
    if (comm.open(QIODevice::ReadOnly))
        name = QString::fromLocal8Bit(comm.readAll()).trimmed();
    return name;
}

// Whether process `pid` runs the same program as this one: the same executable
// when /proc lets us see it, else the same command name.
bool isThisProgram(const QString &pid)
{
    const QString own = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QString other =
        QFileInfo(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")).symLinkTarget();
    if (!own.isEmpty() && !other.isEmpty())
        return own == other;
    return commOf(pid) == commOf(QStringLiteral("self"));
}

// The pid that holds the flock on the inode, from /proc/locks: the process that
// keeps the port, which need not be the first one that has it open.
QString lockHolder(const struct stat &st)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // "1: FLOCK  ADVISORY  WRITE 1234 00:19:3 0 EOF"; the device is in hex.
    const QString inode = QStringLiteral("%1:%2:%3")
                              .arg(major(st.st_dev), 2, 16, QLatin1Char('0'))
                              .arg(minor(st.st_dev), 2, 16, QLatin1Char('0'))
                              .arg(st.st_ino);
    const QString self = QString::number(getpid());
    for (const QByteArray &raw : locks.readAll().split('\n')) {
        const QStringList fields =
            QString::fromLatin1(raw).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Lines of waiters ("->") carry one field more; they hold nothing.
        if (fields.size() < 6 || fields[1] != QLatin1String("FLOCK") || fields[4] == self)
            continue;
        if (fields[5].compare(inode, Qt::CaseInsensitive) == 0)
            return fields[4];
    }
    return {};
}

// A walk over every process is bounded: a probe answers a click, and a machine
// may run many processes with many descriptors each.
constexpr int kMaxProcessesLooked = 32768;
constexpr int kMaxDescriptorsLooked = 262144;
constexpr std::chrono::milliseconds kHolderSearchBound{300};

// The parent's pid from /proc/<pid>/stat ("pid (comm) state ppid ..."); the
// command name may hold blanks and parentheses, so it is read after the last ')'.
QString parentOf(const QString &pid)
{
    QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = text.mid(close + 1).simplified().split(' ');
    return fields.size() >= 2 ? QString::fromLatin1(fields[1]) : QString();
}

// Whether descriptor `fd` of `pid` is the open file that carries an flock: the
// kernel lists under "lock:" only the locks taken through that very open file,
// whichever process took them, so every process that inherited it shows it too.
bool descriptorCarriesFlock(const QString &pid, const char *fd)
{
    QFile info(QStringLiteral("/proc/") + pid + QStringLiteral("/fdinfo/") +
               QString::fromLatin1(fd));
    if (!info.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : info.readAll().split('\n'))
        if (line.startsWith("lock:") && line.contains(" FLOCK "))
            return true;
    return false;
}

struct Sharer {
    QString pid;
    QString parent;
};

// The other processes (as far as this user may look, within the bounds above)
// with a descriptor on the character device `rdev` for which `holds(pid, fd)`
// says yes.
std::vector<Sharer>
processesHolding(dev_t rdev, const std::function<bool(const QString &, const char *)> &holds)
{
    std::vector<Sharer> found;
    DIR *proc = opendir("/proc");
    if (!proc)
        return found;
    const auto deadline = std::chrono::steady_clock::now() + kHolderSearchBound;
    const QString self = QString::number(getpid());
    int processes = 0, descriptors = 0;
    while (const dirent *entry = readdir(proc)) {
        if (++processes > kMaxProcessesLooked || descriptors > kMaxDescriptorsLooked ||
            std::chrono::steady_clock::now() > deadline)
            break;
        const char *name = entry->d_name;
        if (*name < '1' || *name > '9' || std::strspn(name, "0123456789") != std::strlen(name))
            continue;
        const QString pid = QString::fromLatin1(name);
        if (pid == self)
            continue;
        const QByteArray fdDir = "/proc/" + QByteArray(name) + "/fd";
        DIR *fds = opendir(fdDir.constData());
        if (!fds)
            continue;
        bool listed = false;
        while (const dirent *fd = readdir(fds)) {
            if (fd->d_name[0] == '.' || ++descriptors > kMaxDescriptorsLooked)
                continue;
            struct stat st {
            };
            const QByteArray path = fdDir + '/' + fd->d_name;
            if (stat(path.constData(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == rdev &&
                holds(pid, fd->d_name)) {
                listed = true;
                break;
            }
        }
        closedir(fds);
        if (listed)
            found.push_back({pid, parentOf(pid)});
    }
    closedir(proc);
    return found;
}

// The processes that have the device open through the open file that holds its
// flock.
std::vector<Sharer> lockSharers(dev_t rdev)
{
    return processesHolding(rdev, descriptorCarriesFlock);
}

// The pseudo-terminal index of a slave device, or -1 for another device
// (Unix98 slaves have the majors 136 to 143).
int ptyIndexOf(dev_t rdev)
{
    const unsigned m = major(rdev);
    return m >= 136 && m <= 143 ? int((m - 136) * 256 + minor(rdev)) : -1;
}

// Whether `pid` holds the master of pseudo-terminal `index`: the far end of the
// line (a simulator, a device server's pty), which keeps its slave open too.
bool holdsPtyMaster(const QString &pid, int index)
{
    const QString fdinfo = QStringLiteral("/proc/") + pid + QStringLiteral("/fdinfo");
    const QByteArray wanted = "tty-index:\t" + QByteArray::number(index);
    for (const QString &fd : QDir(fdinfo).entryList(QDir::Files)) {
        QFile info(fdinfo + QLatin1Char('/') + fd);
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : info.readAll().split('\n'))
            if (line == wanted)
                return true;
    }
    return false;
}

// Of the processes sharing the lock, the one that works the line: a wrapper
// such as flock(1) hands its open file to the command it starts and waits, so a
// sharer whose child shares too is passed over for that child.
QString liveHolder(const std::vector<Sharer> &sharers)
{
    for (const Sharer &s : sharers) {
        const bool isParent = std::any_of(sharers.begin(), sharers.end(),
                                          [&](const Sharer &o) { return o.parent == s.pid; });
        if (!isParent)
            return s.pid;
    }
    return sharers.empty() ? QString() : sharers.front().pid;
}

// Who holds the device, looked up after the refusal: only a process that holds
// its lock now is named. Whoever else has the device open (a logger, the far end
// of a pseudo-terminal) need not be the one that refused us, and naming a
// bystander would send the technician after the wrong program. /proc/locks
// names the process that took the lock, which may have ended (or only wait for
// the command it started) while another keeps the device: the one named is the
// live process that has the locked open file. A Busy failure without a pid when
// no lock holder can be seen.
PortFailure findHolder(const struct stat &st)
{
    const QString taker = lockHolder(st);
    if (taker.isEmpty())
        return PortFailure::OfBusy(0, {}, false);
    QString holder = liveHolder(lockSharers(st.st_rdev));
    if (holder.isEmpty()) {
        // Nothing in sight: the taker is named while it lives and, where we may
        // look into it, still has the device (its pid may have been reused).
        const QString fdDir = QStringLiteral("/proc/") + taker + QStringLiteral("/fd");
        const bool alive = QFileInfo::exists(QStringLiteral("/proc/") + taker);
        const bool visible = QFileInfo(fdDir).isReadable() && QDir(fdDir).exists();
        if (alive && (!visible || processHolds(taker, st.st_rdev))) {
            holder = taker;
        } else {
            PortFailure f = PortFailure::OfBusy(0, {}, false);
            f.lockTakerPid = taker.toLongLong();
            f.lockTakerGone = true;
            return f;
        }
    }
    if (isThisProgram(holder))
        return PortFailure::OfBusy(holder.toLongLong(), {}, true);
    return PortFailure::OfBusy(holder.toLongLong(), commOf(holder), false);
}

QString groupName(quint32 gid)
{
    if (const group *g = getgrgid(static_cast<gid_t>(gid)))
        return QString::fromLocal8Bit(g->gr_name);
    return QString::number(gid);
}

// The user's groups as /etc/group lists them now (a login started before a
// usermod does not have them yet).
std::vector<quint32> listedGroups(uid_t uid)
{
    std::vector<gid_t> groups;
    const passwd *pw = getpwuid(uid);
    if (!pw)
        return groups;
    int count = 0;
    getgrouplist(pw->pw_name, pw->pw_gid, nullptr, &count);
    groups.resize(static_cast<size_t>(std::max(count, 1)));
    if (getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &count) < 0)
        return {};
    groups.resize(static_cast<size_t>(count));
    return {groups.begin(), groups.end()};
}

std::vector<quint32> sessionGroups()
{
    std::vector<gid_t> groups(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)));
    const int count = getgroups(static_cast<int>(groups.size()), groups.data());
    groups.resize(static_cast<size_t>(std::max(count, 0)));
    groups.push_back(getegid());
    return {groups.begin(), groups.end()};
}

bool contains(const std::vector<quint32> &groups, quint32 gid)
{
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// The path shown to the technician: where a link finally leads.
QString shownPath(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

} // namespace

PermissionAdvice PermissionAdviceFor(const PermissionFacts &f)
{
    PermissionAdvice advice;
    advice.group = groupName(f.deviceGroup);
    advice.owner = QString::number(f.deviceOwner);
    if (const passwd *pw = getpwuid(static_cast<uid_t>(f.deviceOwner)))
        advice.owner = QString::fromLocal8Bit(pw->pw_name);
    advice.mode = f.mode & 07777;
    const bool groupCanUse = (f.mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    if (groupCanUse && f.user != 0 && !contains(f.sessionGroups, f.deviceGroup))
        advice.kind = contains(f.listedGroups, f.deviceGroup) ? PermissionAdvice::Kind::LogInAgain
                                                              : PermissionAdvice::Kind::JoinGroup;
    else
        advice.kind = PermissionAdvice::Kind::NoGroupHelps;
    return advice;
}

std::optional<QString> ResolvePortName(const QString &name)
{
    static const QRegularExpression com(QStringLiteral("^com([1-9][0-9]{0,8})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = com.match(name);
    if (m.hasMatch()) {
        const unsigned n = m.captured(1).toUInt();
        const QString link =
            MorvalinConfigDir() + QStringLiteral("/ports/COM") + QString::number(n);
        struct stat st {
        };
        // The link itself decides, even when it leads nowhere: no silent fallback
        // onto a built-in port the technician did not mean.
        if (lstat(QFile::encodeName(link).constData(), &st) == 0)
            return link;
        return QStringLiteral("/dev/ttyS") + QString::number(n - 1);
    }
    if (name.startsWith(QLatin1Char('/')))
        return name;
    return std::nullopt;
}

int OpenPortDevice(const QString &name)
{
    const std::optional<QString> path = ResolvePortName(name);
    if (!path) {
        errno = ENOENT;
        return -1;
    }
    const QByteArray native = QFile::encodeName(*path);
    // Look before opening: no stored name may make the program open a plain file
    // or a device whose open has effects of its own.
    struct stat st {
    };
    if (stat(native.constData(), &st) != 0)
        return -1;
    if (!S_ISCHR(st.st_mode) || !isTerminalClass(st)) {
        errno = ENOTTY;
        return -1;
    }
    const int fd = open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    auto refuse = [fd](int error) {
        close(fd);
        errno = error;
        return -1;
    };
    if (!isatty(fd))
        return refuse(ENOTTY);
    // TIOCEXCL does not stop root; the lock does, also through other links to the
    // same device, and the kernel drops it with a process that dies.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return refuse(errno == EWOULDBLOCK ? EBUSY : errno);
    if (ioctl(fd, TIOCEXCL) != 0)
        return refuse(errno);
    return fd;
}

PortDeviceInfo ProbePort(const QString &name)
{
    if (const std::optional<NetPortName> net = NetPortOf(name))
        return ProbeNetPort(name, *net, true);
    PortDeviceInfo info;
    info.name = name;
    const std::optional<QString> path = ResolvePortName(name);
    if (!path) {
        info.state = PortState::NoSuchName;
        info.failure = PortFailure::Of(PortFailure::Kind::NotAPortName);
        return info;
    }
    info.devicePath = shownPath(*path);

    const QByteArray native = QFile::encodeName(*path);
    struct stat st {
    };
    if (stat(native.constData(), &st) != 0) {
        info.state = PortState::Missing;
        info.failure = PortFailure::OfSystem(errno);
        return info;
    }
    if (!S_ISCHR(st.st_mode) || !isTerminalClass(st)) {
        info.state = PortState::NotATerminal;
        info.failure = PortFailure::Of(PortFailure::Kind::NotSerial);
        return info;
    }
    // A second open of our own port would be refused by our own lock; say so
    // instead of opening it.
    if (processHolds(QString::number(getpid()), st.st_rdev)) {
        info.state = PortState::Available;
        info.openHere = true;
        return info;
    }

    const int fd = OpenPortDevice(*path);
    if (fd >= 0) {
        // The probe set the exclusive flag as well; a plain close would leave it on
        // a pseudo-terminal and refuse the very next open by a normal user.
        ClosePortDevice(fd);
        info.state = PortState::Available;
        return info;
    }
    const int error = errno;
    switch (error) {
    case EBUSY: {
        info.state = PortState::Busy;
        info.failure = findHolder(st);
        if (info.failure.holderPid != 0)
            break;
        // No lock holder now: if the device opens at once, whoever held it has let
        // go since the refusal.
        if (const int again = OpenPortDevice(*path); again >= 0) {
            ClosePortDevice(again);
            info.failure.holderLetGo = true;
        }
        break;
    }
    case EACCES:
    case EPERM:
        info.state = PortState::PermissionDenied;
        info.failure = PortFailure::OfPermission(
            PermissionAdviceFor(PermissionFacts{st.st_uid, st.st_gid, st.st_mode, geteuid(),
                                                sessionGroups(), listedGroups(geteuid())}));
        break;
    case ENOTTY:
        info.state = PortState::NotATerminal;
        info.failure = PortFailure::Of(PortFailure::Kind::NotSerial);
        break;
    default:
        // ENOENT, ENXIO, ENODEV, EIO: a node without hardware behind it.
        info.state = PortState::Missing;
        info.failure = PortFailure::OfSystem(error);
        break;
    }
    return info;
}

std::vector<LineSharer> OtherOpenersOf(const QString &name)
{
    std::vector<LineSharer> sharers;
    if (NetPortOf(name))
        return sharers;
    const std::optional<QString> path = ResolvePortName(name);
    struct stat st {
    };
    if (!path || stat(QFile::encodeName(*path).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return sharers;
    const int pty = ptyIndexOf(st.st_rdev);
    for (const Sharer &s :
         processesHolding(st.st_rdev, [](const QString &, const char *) { return true; })) {
        if (pty >= 0 && holdsPtyMaster(s.pid, pty))
            continue;
        sharers.push_back({s.pid.toLongLong(), commOf(s.pid)});
    }
    return sharers;
}

PortFailure PortFailureOf(const QString &name)
{
    const PortDeviceInfo info = ProbePort(name);
    if (info.state == PortState::Available)
        return {};
    return info.failure;
}

void ClosePortDevice(int fd)
{
    if (fd < 0)
        return;
    // Only the holder ever clears the flag, and only as it lets go.
    ioctl(fd, TIOCNXCL);
    ::close(fd);
}
