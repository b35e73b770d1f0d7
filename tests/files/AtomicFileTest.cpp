// The one writer every saved file goes through, in a real folder: what it
// replaces, what it refuses, and that a refusal leaves the old file whole and no
// temporary file behind.

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <ostream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using Stage = AtomicWriteResult::Stage;

const QByteArray kOld = "the old file, longer than the new one, which must not show through\n";
const QByteArray kNew = "new\n";

// Root ignores file modes: the cases about them run as nobody in a child.
enum class As { Self, Unprivileged };

// A failing write on a small file: as a full disk would.
class FileSizeLimit
{
  public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

  private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

struct Case {
    const char *label;
    // Prepares the folder (holding "old.txt" with kOld, mode 0644) and gives
    // the path to write.
    std::function<QString(const QString &dir)> arrange;
    As as;
    int mode; // passed on; -1 keeps the old file's
    Stage stage;
    int error;
    // Where the new bytes, or on failure the old ones, must be; and its mode
    // afterwards (0: not checked).
    const char *check;
    unsigned checkMode;
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.label;
}

void writeFile(const QString &path, const QByteArray &bytes, mode_t mode)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Runs the write as this user, or as nobody in a child when this is root.
AtomicWriteResult writeAs(As as, const QString &path, const QByteArray &bytes, int mode)
{
    if (as == As::Self || ::geteuid() != 0)
        return WriteFileAtomically(path, bytes, mode);
    int pipe[2];
    if (::pipe(pipe) != 0)
        return {Stage::Create, errno};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        AtomicWriteResult r{Stage::Create, EPERM};
        if (::setgid(65534) == 0 && ::setuid(65534) == 0)
            r = WriteFileAtomically(path, bytes, mode);
        const int out[2] = {static_cast<int>(r.stage), r.error};
        const bool sent = ::write(pipe[1], out, sizeof out) == sizeof out;
        ::_exit(sent ? 0 : 1);
    }
    ::close(pipe[1]);
    int in[2] = {static_cast<int>(Stage::Create), -1};
    const bool got = ::read(pipe[0], in, sizeof in) == sizeof in;
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!got)
        return {Stage::Create, -1};
    return {static_cast<Stage>(in[0]), in[1]};
}

class AtomicFile : public ::testing::TestWithParam<Case>
{
};

TEST_P(AtomicFile, ReplacesWholeOrLeavesTheOldFile)
{
    const Case &c = GetParam();
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    // Nobody must reach the folder to be refused by its mode, not by the way in.
    ASSERT_EQ(::chmod(QFile::encodeName(top.path()).constData(), 0755), 0);
    const QString dir = top.filePath("d");
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0755), 0);
    writeFile(dir + "/old.txt", kOld, 0644);
    const QString path = c.arrange(dir);
    if (HasFatalFailure())
        return;

    const AtomicWriteResult r = writeAs(c.as, path, kNew, c.mode);
    EXPECT_EQ(r.stage, c.stage);
    EXPECT_EQ(r.error, c.error) << std::strerror(r.error);
    EXPECT_EQ(r.ok(), c.stage == Stage::Done);

    const QString checked = dir + '/' + c.check;
    EXPECT_EQ(contentOf(checked), r.ok() ? kNew : kOld);
    if (c.checkMode != 0) {
        struct stat st {
        };
        ASSERT_EQ(::stat(QFile::encodeName(checked).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.checkMode);
    }
    // No temporary file stays, whatever the outcome.
    EXPECT_EQ(QDir(dir).entryList({"*.??????"}, QDir::Files | QDir::Hidden), QStringList());
    ::chmod(QFile::encodeName(dir).constData(), 0755); // for the clean-up
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AtomicFile,
    ::testing::Values(Case{"NewFile", [](const QString &d) { return d + "/new.txt"; }, As::Self,
                           0640, Stage::Done, 0, "new.txt", 0640},
                      Case{"ReplacesALongerFileKeepingItsMode",
                           [](const QString &d) {
                               ::chmod(QFile::encodeName(d + "/old.txt").constData(), 0604);
                               return d + "/old.txt";
                           },
                           As::Self, -1, Stage::Done, 0, "old.txt", 0604},
                      Case{"GivenModeOverTheOldOne",
                           [](const QString &d) { return d + "/old.txt"; }, As::Self, 0600,
                           Stage::Done, 0, "old.txt", 0600},
                      // A link the technician made keeps leading to the saved file.
                      Case{"FollowsALink",
                           [](const QString &d) {
                               QFile::link(d + "/old.txt", d + "/link.txt");
                               return d + "/link.txt";
                           },
                           As::Self, -1, Stage::Done, 0, "old.txt", 0644},
                      Case{"FolderDoesNotExist",
                           [](const QString &d) { return d + "/no/such/old.txt"; }, As::Self, -1,
                           Stage::Create, ENOENT, "old.txt", 0644},
                      Case{"PathIsAFolder",
                           [](const QString &d) {
                               QDir().mkpath(d + "/sub");
                               return d + "/sub";
                           },
                           As::Self, -1, Stage::Create, EISDIR, "old.txt", 0644},
                      // The file may be written, its folder not: no temporary file can go there.
                      Case{"ReadOnlyFolder",
                           [](const QString &d) {
                               ::chmod(QFile::encodeName(d + "/old.txt").constData(), 0666);
                               ::chmod(QFile::encodeName(d).constData(), 0555);
                               return d + "/old.txt";
                           },
                           As::Unprivileged, -1, Stage::Create, EACCES, "old.txt", 0666},
                      // The folder may be written, the file not: a rename would replace it all
                      // the same, so the writer refuses first.
                      Case{"ReadOnlyFile",
                           [](const QString &d) {
                               ::chmod(QFile::encodeName(d).constData(), 0777);
                               ::chmod(QFile::encodeName(d + "/old.txt").constData(), 0444);
                               return d + "/old.txt";
                           },
                           As::Unprivileged, -1, Stage::Create, EACCES, "old.txt", 0444}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(AtomicFileLimits, AWriteCutShortReplacesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("old.txt");
    writeFile(path, kOld, 0644);
    const QByteArray big(4096, 'x');
    AtomicWriteResult r;
    {
        FileSizeLimit limit(1024);
        r = WriteFileAtomically(path, big);
    }
    EXPECT_EQ(r.stage, Stage::Write);
    EXPECT_EQ(r.error, EFBIG);
    EXPECT_EQ(contentOf(path), kOld);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.txt"});
}

} // namespace
