// The files the tool writes, told before a byte goes to a controller: a FIFO, a
// device node or a socket under an output's name, a link another user planted
// in a shared folder, a name too long, a trace FIFO nobody reads. Each ends with
// status 2 at once, the thing at the name as it was and the controller untouched;
// a name just within the longest one is written.

#include "TestEnv.h"
#include "TurnstileSim.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using ::testing::HasSubstr;

namespace
{

struct ToolRun {
    int status = -1;
    QString out, err;
    qint64 ms = 0;
};

ToolRun runCli(const QStringList &args, const QString &folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    QElapsedTimer clock;
    clock.start();
    p.start(QStringLiteral(MORVALIN_CLI_BIN), args);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(2000);
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError()), clock.elapsed()};
}

mode_t typeAt(const QString &path)
{
    struct stat st {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

void makeFifo(const QString &path)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
}

struct Refused {
    const char *label;
    bool needsRoot;
    // Prepares the test's folder and gives the tool's arguments ("SITE": the
    // site file of one turnstile on COM1); `watched` is what must stay as it is.
    std::function<QStringList(const QString &dir)> arrange;
    const char *watched;
    const char *says;
};

void PrintTo(const Refused &c, std::ostream *os)
{
    *os << c.label;
}

class OutputPath : public MorvalinTest, public ::testing::WithParamInterface<Refused>
{
};

TEST_P(OutputPath, IsRefusedBeforeAnythingIsSent)
{
    if (GetParam().needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "needs root (CI runs as root)";
    sim::TurnstileSim controller;
    config->linkPort("COM1", QString::fromStdString(controller.slavePath()));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile site(dir.filePath("site.mvsite"));
    ASSERT_TRUE(site.open(QIODevice::WriteOnly));
    site.write("MORVALIN-SITE 1\nname = North\n\n[Lane 1]\nport = COM1\n");
    site.close();
    QStringList args = GetParam().arrange(dir.path());
    if (HasFatalFailure())
        return;
    args.replaceInStrings(QRegularExpression("^SITE$"), site.fileName());
    const QString watched = dir.filePath(QString::fromUtf8(GetParam().watched));
    const mode_t before = typeAt(watched);

    const ToolRun r = runCli(args, dir.path());

    EXPECT_EQ(r.status, 2) << r.err.toStdString();
    EXPECT_THAT(r.err.toStdString(), HasSubstr(GetParam().says));
    EXPECT_LT(r.ms, 2000);
    EXPECT_TRUE(controller.commands().empty());
    EXPECT_EQ(typeAt(watched), before);
}

// A link to `target` named `at`, made by nobody: a second user, as another
// account of the site PC would be.
bool nobodysLink(const QString &target, const QString &at)
{
    const QByteArray from = QFile::encodeName(target), name = QFile::encodeName(at);
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(::setgid(65534) == 0 && ::setuid(65534) == 0 &&
                        ::symlink(from.constData(), name.constData()) == 0
                    ? 0
                    : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputPath,
    ::testing::Values(
        Refused{"ReadIntoAFifo", false,
                [](const QString &d) {
                    makeFifo(d + "/x.mvp");
                    return QStringList{"--port", "COM1", "read", "-o", d + "/x.mvp"};
                },
                "x.mvp", "not a regular file"},
        Refused{"ReadThroughALinkToAFifo", false,
                [](const QString &d) {
                    makeFifo(d + "/x");
                    QFile::link(d + "/x", d + "/x.mvp");
                    return QStringList{"--port", "COM1", "read", "-o", d + "/x.mvp"};
                },
                "x", "not a regular file"},
        // /dev/null's numbers in the test's folder: a tool that failed would
        // replace only this node.
        Refused{"ReadIntoADeviceNode", true,
                [](const QString &d) {
                    ::mknod(QFile::encodeName(d + "/null").constData(), S_IFCHR | 0666,
                            makedev(1, 3));
                    return QStringList{"--port", "COM1", "read", "-o", d + "/null"};
                },
                "null", "not a regular file"},
        Refused{"ReportThroughALinkToAFifo", false,
                [](const QString &d) {
                    makeFifo(d + "/x");
                    QFile::link(d + "/x", d + "/r.csv");
                    return QStringList{"--site", "SITE", "report", "-o", "r.csv"};
                },
                "x", "not a regular file"},
        Refused{"SiteReadOverAFifoNamedAsATurnstile", false,
                [](const QString &d) {
                    QDir().mkdir(d + "/sets");
                    makeFifo(d + "/sets/Lane 1.mvp");
                    return QStringList{"--site", "SITE", "read", "-o", d + "/sets"};
                },
                "sets/Lane 1.mvp", "not a regular file"},
        Refused{"ReportThroughAnotherUsersLinkInASharedFolder", true,
                [](const QString &d) {
                    QFile precious(d + "/precious.txt");
                    EXPECT_TRUE(precious.open(QIODevice::WriteOnly));
                    precious.write("the victim's\n");
                    precious.close();
                    QDir().mkdir(d + "/shared");
                    ::chmod(QFile::encodeName(d).constData(), 0755);
                    ::chmod(QFile::encodeName(d + "/shared").constData(), 01777);
                    EXPECT_TRUE(nobodysLink(d + "/precious.txt", d + "/shared/visit.csv"));
                    return QStringList{"--site", "SITE", "report", "-o", d + "/shared/visit.csv"};
                },
                "shared/visit.csv", "in a folder open to everyone"},
        Refused{"ReadUnderANameTooLong", false,
                [](const QString &d) {
                    return QStringList{"--port", "COM1", "read", "-o",
                                       d + '/' + QString(252, u'n') + ".mvp"};
                },
                "site.mvsite", "File name too long"},
        Refused{"TraceIntoAFifoNobodyReads", false,
                [](const QString &d) {
                    makeFifo(d + "/trace");
                    return QStringList{"--trace", d + "/trace", "--port", "COM1", "read"};
                },
                "trace", "a FIFO that no program reads"}),
    [](const auto &info) { return std::string(info.param.label); });

// The longest name a folder takes is written whole: the temporary file beside
// it has a name cut to fit.
using LongName = MorvalinTest;

TEST_F(LongName, ReadSavesUnderTheLongestName)
{
    sim::TurnstileSim controller;
    config->linkPort("COM1", QString::fromStdString(controller.slavePath()));
    QTemporaryDir dir;
    const QString path = dir.filePath(QString(251, u'n') + ".mvp");
    const ToolRun r = runCli({"--port", "COM1", "read", "-o", path}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("MORVALIN-PARAMETERS 1"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

} // namespace
