/*
 * Takes over process-wide state for the length of a test and then gives it back: constructors save
 * the XDG variables and the message handlers before putting in their own, and destructors restore
 * what was saved. Objects of the same type that overlap must therefore end in reverse order of
 * their making. The free functions work on the system itself, one starting a program as leader of
 * a new group, the other searching this process's open descriptors for a device.
 */
#include "TestEnv.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>

extern char **environ;

TestConfigDir::TestConfigDir()
{
    const char *old = std::getenv("XDG_CONFIG_HOME");
    hadXdg_ = old != nullptr;
    // Copied at once, since the qputenv below may invalidate the pointer getenv gave.
    if (old)
        oldXdg_ = old;
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary config folder");
    qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
    hadXdgData_ = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    oldXdgData_ = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dataDir().toLocal8Bit());
    QDir().mkpath(morvalinDir() + "/ports");
    for (int n = 1; n <= 9; ++n)
        linkPort(QStringLiteral("COM%1").arg(n), dir_.path() + "/no-such-device");
}

TestConfigDir::~TestConfigDir()
{
    if (hadXdg_)
        qputenv("XDG_CONFIG_HOME", oldXdg_);
    else
        qunsetenv("XDG_CONFIG_HOME");
    if (hadXdgData_)
        qputenv("XDG_DATA_HOME", oldXdgData_);
    else
        qunsetenv("XDG_DATA_HOME");
}

void TestConfigDir::linkPort(const QString &name, const QString &target)
{
    const QString link = morvalinDir() + "/ports/" + name;
    // QFile::link does not overwrite, so an earlier link goes first; only the link is removed, not
    // its target.
    QFile::remove(link);
    if (!QFile::link(target, link))
        throw std::runtime_error("cannot link " + link.toStdString());
}

MessageRecorder::MessageRecorder()
{
    previous_ = SetMessagePresenter([this](const QString &text) { messages << text; });
    previousAsker_ = SetQuestionAsker([this](const QString &text) {
        questions << text;
        return answer;
    });
}

MessageRecorder::~MessageRecorder()
{
    SetMessagePresenter(previous_);
    SetQuestionAsker(previousAsker_);
}

pid_t SpawnInOwnGroup(const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Group 0 means the child's own pid becomes the group number, so a kill of -pid reaches its
    // children too.
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, &attr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attr);
    return pid;
}

int FindOwnDescriptor(const QString &path)
{
    struct stat wanted {
    };
    if (stat(QFile::encodeName(path).constData(), &wanted) != 0)
        return -1;
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int found = -1;
    while (const dirent *entry = readdir(dir)) {
        const int fd = atoi(entry->d_name);
        struct stat st {
        };
        // atoi turns "." into 0, which would pass for standard input, and the scan's own
        // descriptor is no find either.
        if (entry->d_name[0] != '.' && fd != dirfd(dir) && fstat(fd, &st) == 0 &&
            S_ISCHR(st.st_mode) && st.st_rdev == wanted.st_rdev) {
            found = fd;
            break;
        }
    }
    closedir(dir);
    return found;
}
