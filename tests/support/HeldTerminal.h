#pragma once
// A bare pseudo-terminal that another program holds with flock, as a technician's
// other tools hold a line: the holder's command name is the name it was started
// by, so a test can give it any name a process may have.

#include "TestEnv.h"
#include "Waiting.h"

#include <QFile>
#include <QString>
#include <QTest>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

// Another program, in a process group of its own so that its children end with it.
class OtherProgram : public ChildGuard
{
  public:
    explicit OtherProgram(const std::vector<std::string> &args)
        : ChildGuard(SpawnInOwnGroup(args), true)
    {
    }
};

// A terminal no simulator of this process holds, for another program to take.
class BareTerminal
{
  public:
    BareTerminal()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
            path_ = QString::fromLocal8Bit(ptsname(master_));
    }
    ~BareTerminal()
    {
        if (master_ >= 0)
            close(master_);
    }
    BareTerminal(const BareTerminal &) = delete;
    BareTerminal &operator=(const BareTerminal &) = delete;
    const QString &path() const { return path_; }

  private:
    int master_ = -1;
    QString path_;
};

// Whether `pid` holds an flock, as /proc/locks tells without opening anything.
inline bool HoldsALock(pid_t pid)
{
    QFile locks("/proc/locks");
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields[1] == "FLOCK" && fields[4] == QByteArray::number(pid))
            return true;
    }
    return false;
}

// A bare terminal that another program holds, once it holds it. `flock` is the
// program's path: a link to flock by another name makes a holder of that name.
// The command it waits on gets no copy of the device (--close), so the flock
// itself is the live holder.
struct HeldTerminal {
    explicit HeldTerminal(const std::string &flock = "flock")
        : holder{{flock, "--exclusive", "--close", terminal.path().toStdString(), "sleep", "60"}}
    {
    }
    BareTerminal terminal;
    OtherProgram holder;
    bool held() const
    {
        return holder.pid() > 0 &&
               QTest::qWaitFor([this] { return HoldsALock(holder.pid()); }, 5000);
    }
};

// A link to flock in `folder` named `name` (a command name as /proc shows it:
// at most 15 bytes); empty when flock is not found.
inline std::string FlockNamed(const QString &folder, const QByteArray &name)
{
    for (const char *dir : {"/usr/bin/", "/bin/"}) {
        const std::string flock = std::string(dir) + "flock";
        if (::access(flock.c_str(), X_OK) != 0)
            continue;
        const std::string link = QFile::encodeName(folder).toStdString() + '/' + name.toStdString();
        if (::symlink(flock.c_str(), link.c_str()) == 0)
            return link;
    }
    return {};
}
