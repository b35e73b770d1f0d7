// Every file the program reads by name (a parameter set, a site, the settings,
// the dialogs' remembered folders) may be something else by the time it is
// opened: a FIFO with no writer would hold an open without end (the shell tool,
// the window opening a file given on its command line). Each reader refuses it
// at once, saying why; each is tried in a child that is killed if it blocks.

#include "controller/ParameterSet.h"
#include "controller/SiteFile.h"
#include "platform/RegistryFile.h"
#include "platform/SmallFile.h"
#include "texts/FileTexts.h"
#include "texts/SiteTexts.h"
#include "texts/StoreTexts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

struct Reader {
    const char *name;
    const char *fileName;
    // What the reader says of `path`: its message, or "read" when it took it.
    std::function<QString(const QString &path)> read;
};

std::ostream &operator<<(std::ostream &out, const Reader &r)
{
    return out << r.name;
}

class PlantedFifo : public ::testing::TestWithParam<Reader>
{
};

TEST_P(PlantedFifo, IsRefusedAtOnceSayingWhy)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QString::fromLatin1(GetParam().fileName));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const QByteArray message = GetParam().read(fifo).toUtf8();
        (void)!write(report[1], message.constData(), static_cast<std::size_t>(message.size()));
        _exit(0);
    }
    close(report[1]);
    pollfd p{report[0], POLLIN, 0};
    const bool answered = poll(&p, 1, 5000) == 1;
    char text[1024] = {};
    const ssize_t n = answered ? read(report[0], text, sizeof text - 1) : 0;
    close(report[0]);
    if (!answered)
        kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(answered) << "opening the FIFO blocked";
    const QString message = QString::fromUtf8(text, n > 0 ? n : 0);
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(fifo))) << message.toStdString();
    EXPECT_TRUE(message.contains("not a regular file")) << message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    EveryReader, PlantedFifo,
    ::testing::Values(Reader{"ParameterSet", "fifo.mvp",
                             [](const QString &path) {
                                 const ParameterSetResult r = loadParameterSetFile(path);
                                 return r.ok() ? QStringLiteral("read")
                                               : ParameterSetErrorText(r.error);
                             }},
                      Reader{"Site", "fifo.mvsite",
                             [](const QString &path) {
                                 const SiteFileResult r = loadSiteFile(path);
                                 return r.ok() ? QStringLiteral("read")
                                               : SiteFileErrorText(r.error);
                             }},
                      Reader{"Settings", "registry.reg",
                             [](const QString &path) {
                                 try {
                                     loadRegistryFile(path);
                                     return QStringLiteral("read");
                                 } catch (const RegistryFileError &e) {
                                     return RegistryFileErrorText(e);
                                 }
                             }},
                      Reader{"AnyFile", "folders",
                             [](const QString &path) {
                                 const SmallFileRead r = ReadSmallFile(path, 64);
                                 return r.failure == SmallFileRead::Failure::NotRegular
                                            ? path + QStringLiteral(": not a regular file")
                                            : QStringLiteral("read");
                             }}),
    [](const auto &info) { return std::string(info.param.name); });

// The reader's own cases: a file up to its limit and one byte more, nothing,
// a folder, and a file that cannot be read.
TEST(SmallFile, ReadsUpToItsLimitAndOneByteMoreAndSaysWhyItCannot)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(10000, 'x'));
    f.close();

    EXPECT_EQ(ReadSmallFile(path, 20000).bytes.size(), 10000);
    EXPECT_EQ(ReadSmallFile(path, 10000).bytes.size(), 10000);
    const SmallFileRead over = ReadSmallFile(path, 9999);
    EXPECT_TRUE(over.ok());
    EXPECT_EQ(over.bytes, QByteArray(10000, 'x'));
    EXPECT_EQ(ReadSmallFile(path, 100).bytes.size(), 101);

    const SmallFileRead none = ReadSmallFile(dir.filePath("none"), 100);
    EXPECT_EQ(none.failure, SmallFileRead::Failure::System);
    EXPECT_EQ(none.error, ENOENT);
    const SmallFileRead folder = ReadSmallFile(dir.path(), 100);
    EXPECT_EQ(folder.failure, SmallFileRead::Failure::System);
    EXPECT_EQ(folder.error, EISDIR);
    if (geteuid() != 0) {
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0), 0);
        const SmallFileRead denied = ReadSmallFile(path, 100);
        EXPECT_EQ(denied.failure, SmallFileRead::Failure::System);
        EXPECT_EQ(denied.error, EACCES);
        EXPECT_TRUE(denied.bytes.isEmpty());
    }
}

} // namespace
