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
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using Stage = AtomicWriteResult::Stage;
using Refusal = AtomicWriteResult::Refusal;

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

// What is at a path, as lstat tells: the writer must leave a refused one as it was.
mode_t typeAt(const QString &path)
{
    struct stat st {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// Something that is no regular file, under the name the writer is given.
struct Planted {
    const char *label;
    bool needsRoot;
    // Makes it in `dir` and gives the path to write; the thing itself is `dir/x`.
    std::function<QString(const QString &dir)> arrange;
};

void PrintTo(const Planted &c, std::ostream *os)
{
    *os << c.label;
}

class AtomicFileNotAFile : public ::testing::TestWithParam<Planted>
{
};

TEST_P(AtomicFileNotAFile, IsRefusedAndLeftAsItIs)
{
    if (GetParam().needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "only root makes a device node";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = GetParam().arrange(dir.path());
    const mode_t before = typeAt(dir.filePath("x"));
    ASSERT_NE(before, 0u);

    const AtomicWriteResult checked = CheckReplaceable(path);
    const AtomicWriteResult written = WriteFileAtomically(path, kNew);
    for (const AtomicWriteResult &r : {checked, written}) {
        EXPECT_EQ(r.stage, Stage::Refused);
        EXPECT_EQ(r.refusal, Refusal::NotAFile);
        EXPECT_EQ(r.error, EPERM);
    }
    EXPECT_EQ(typeAt(dir.filePath("x")), before);
    EXPECT_EQ(QDir(dir.path()).entryList({"*.??????"}, QDir::Files | QDir::Hidden), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AtomicFileNotAFile,
    ::testing::Values(Planted{"Fifo", false,
                              [](const QString &d) {
                                  ::mkfifo(QFile::encodeName(d + "/x").constData(), 0644);
                                  return d + "/x";
                              }},
                      Planted{"LinkToAFifo", false,
                              [](const QString &d) {
                                  ::mkfifo(QFile::encodeName(d + "/x").constData(), 0644);
                                  QFile::link(d + "/x", d + "/r.csv");
                                  return d + "/r.csv";
                              }},
                      Planted{"Socket", false,
                              [](const QString &d) {
                                  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                                  sockaddr_un address{};
                                  address.sun_family = AF_UNIX;
                                  const QByteArray name = QFile::encodeName(d + "/x");
                                  std::strncpy(address.sun_path, name.constData(),
                                               sizeof address.sun_path - 1);
                                  ::bind(fd, reinterpret_cast<sockaddr *>(&address),
                                         sizeof address);
                                  ::close(fd);
                                  return d + "/x";
                              }},
                      // /dev/null's own numbers, in the test's folder: a writer
                      // that failed would replace only this one.
                      Planted{"DeviceNode", true,
                              [](const QString &d) {
                                  ::mknod(QFile::encodeName(d + "/x").constData(), S_IFCHR | 0666,
                                          makedev(1, 3));
                                  return d + "/x";
                              }}),
    [](const auto &info) { return std::string(info.param.label); });

// Runs `step` as nobody in a child (root only); whether it succeeded there.
bool asNobody(const std::function<bool()> &step)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(::setgid(65534) == 0 && ::setuid(65534) == 0 && step() ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A shared folder as /tmp is (sticky, everyone may write), another user's link
// in it to a file of this user's, and this user saving a report under the
// link's name. The kernel would not follow that link; nor does the writer.
class AtomicFileLinks : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "a second user's link needs root to make (CI runs as root)";
        ASSERT_TRUE(top.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(top.path()).constData(), 0755), 0);
        shared = top.filePath("shared");
        ASSERT_TRUE(QDir().mkpath(shared));
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        precious = top.filePath("precious.txt");
        writeFile(precious, kOld, 0644);
    }
    // A link at `shared/visit.csv` to `target`, made by `nobody` or by this user.
    void plantLink(const QString &target, bool byNobody)
    {
        const QByteArray from = QFile::encodeName(target), at = QFile::encodeName(link());
        if (byNobody)
            ASSERT_TRUE(asNobody([&] { return ::symlink(from.constData(), at.constData()) == 0; }));
        else
            ASSERT_EQ(::symlink(from.constData(), at.constData()), 0);
    }
    QString link() const { return shared + "/visit.csv"; }

    QTemporaryDir top;
    QString shared, precious;
};

TEST_F(AtomicFileLinks, AnotherUsersLinkInASharedFolderIsNotFollowed)
{
    plantLink(precious, true);
    for (const AtomicWriteResult &r :
         {CheckReplaceable(link()), WriteFileAtomically(link(), kNew)}) {
        EXPECT_EQ(r.stage, Stage::Refused);
        EXPECT_EQ(r.refusal, Refusal::SharedLink);
    }
    EXPECT_EQ(contentOf(precious), kOld);
    EXPECT_EQ(typeAt(link()), mode_t(S_IFLNK));
    EXPECT_EQ(QDir(shared).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{"visit.csv"});
}

TEST_F(AtomicFileLinks, OnesOwnLinkThereIsFollowedToOnesOwnFile)
{
    plantLink(precious, false);
    EXPECT_TRUE(CheckReplaceable(link()).ok());
    EXPECT_TRUE(WriteFileAtomically(link(), kNew).ok());
    EXPECT_EQ(contentOf(precious), kNew);
    EXPECT_EQ(typeAt(link()), mode_t(S_IFLNK));
}

// Wherever the link is, the file it leads to must be this user's own.
TEST_F(AtomicFileLinks, NoLinkIsWrittenThroughToAnotherUsersFile)
{
    ASSERT_EQ(::chown(QFile::encodeName(precious).constData(), 65534, 65534), 0);
    const QString mine = top.filePath("mine.csv");
    ASSERT_TRUE(QFile::link(precious, mine));
    for (const AtomicWriteResult &r : {CheckReplaceable(mine), WriteFileAtomically(mine, kNew)}) {
        EXPECT_EQ(r.stage, Stage::Refused);
        EXPECT_EQ(r.refusal, Refusal::OthersFile);
    }
    EXPECT_EQ(contentOf(precious), kOld);
    // Named directly, it is written as any file this user may write.
    EXPECT_TRUE(WriteFileAtomically(precious, kNew).ok());
}

// A name just within the longest a folder takes still saves: the temporary
// name beside it is cut to fit. One byte more is refused before anything.
TEST(AtomicFileLimits, NamesUpToTheLongestSaveAndLongerOnesAreRefusedFirst)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const long max = ::pathconf(QFile::encodeName(dir.path()).constData(), _PC_NAME_MAX);
    ASSERT_GT(max, 16);
    // ASCII, and two-byte letters cut at an odd byte by the temporary name.
    const QString ascii = QString(int(max) - 4, u'a') + ".csv";
    const QString cyrillic =
        QString(int(max - 5) / 2, u'ж') + QString(int(max - 5) % 2, u'a') + QStringLiteral("1.csv");
    for (const QString &name : {ascii, cyrillic}) {
        ASSERT_EQ(QFile::encodeName(name).size(), max) << name.toStdString();
        const QString path = dir.filePath(name);
        EXPECT_TRUE(CheckReplaceable(path).ok());
        const AtomicWriteResult r = WriteFileAtomically(path, kNew);
        EXPECT_TRUE(r.ok()) << std::strerror(r.error);
        EXPECT_EQ(contentOf(path), kNew);
    }
    const QString tooLong = dir.filePath(QString(int(max) - 3, u'b') + ".csv");
    for (const AtomicWriteResult &r :
         {CheckReplaceable(tooLong), WriteFileAtomically(tooLong, kNew)}) {
        EXPECT_EQ(r.stage, Stage::Create);
        EXPECT_EQ(r.error, ENAMETOOLONG);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

} // namespace
