// The one writer and the one reader of the program's files on Windows: device
// names are never opened, a folder or a read-only file is never replaced, and
// the replacement is whole.

#include "platform/AtomicFile.h"
#include "platform/SmallFile.h"
#include "platform/windows/DeviceNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace
{

// Each parameter is a name paired with the expected answer, true for a device and false for an
// ordinary file.
class DeviceName : public ::testing::TestWithParam<std::pair<const char *, bool>>
{
};

TEST_P(DeviceName, IsToldFromAFile)
{
    const auto &[name, device] = GetParam();
    // Read as UTF-8 because one of the names holds a superscript one, which is not an ASCII
    // character.
    EXPECT_EQ(IsWindowsDeviceName(QString::fromUtf8(name)), device) << name;
}

// Case, folder, drive letter, trailing space and everything after the first dot make no
// difference, so lpt1.tar.gz is still a device. A superscript digit counts as a digit. COM10 is a
// file because a plain name has just one digit from 1 to 9, yet the device prefix makes \\.\COM12
// a device. Only the last part of a path is judged: NUL as a folder in the middle does not count.
INSTANTIATE_TEST_SUITE_P(
    Names, DeviceName,
    ::testing::Values(
        std::pair{"NUL", true}, std::pair{"nul", true}, std::pair{"CON", true},
        std::pair{"prn.txt", true}, std::pair{"C:\\reports\\AUX.pdf", true},
        std::pair{"COM1.csv", true}, std::pair{"com9", true}, std::pair{"LPT3 ", true},
        std::pair{"lpt1.tar.gz", true}, std::pair{"CONIN$", true}, std::pair{"COM\u00B9", true},
        std::pair{"\\\\.\\COM12", true}, std::pair{"//./pipe/x", true}, std::pair{"D:nul", true},
        // Files after all.
        std::pair{"COM10", false}, std::pair{"COM0", false}, std::pair{"console.txt", false},
        std::pair{"nullable", false}, std::pair{"C:\\NUL\\..\\site.mvsite", false},
        std::pair{"aux-1.csv", false}, std::pair{"readings.csv", false}));

TEST(FileWriter, RefusesADeviceNameBeforeOpeningAnything)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The names are placed inside an ordinary folder, which does not make files of them.
    // CheckReplaceable must give the same refusal as the write, so that a caller can ask
    // beforehand.
    for (const char *name : {"NUL", "com1.csv", "CON.txt"}) {
        const QString path = dir.filePath(QLatin1String(name));
        const AtomicWriteResult r = WriteFileAtomically(path, "x");
        EXPECT_EQ(r.stage, AtomicWriteResult::Stage::Refused) << name;
        EXPECT_EQ(r.refusal, AtomicWriteResult::Refusal::NotAFile) << name;
        EXPECT_EQ(r.error, EPERM) << name;
        EXPECT_EQ(CheckReplaceable(path).refusal, AtomicWriteResult::Refusal::NotAFile) << name;
    }
    // Nothing was left beside them.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(FileWriter, ReplacesWholeAndKeepsNoTemporaryFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("set.mvp"));
    // The second text is shorter on purpose. Written over the first in place it would leave
    // "secondversion"; only a whole replacement reads back as "second".
    ASSERT_TRUE(WriteFileAtomically(path, "first version").ok());
    ASSERT_TRUE(WriteFileAtomically(path, "second").ok());
    EXPECT_EQ(ReadSmallFile(path, 1024).bytes, QByteArray("second"));
    EXPECT_TRUE(CheckReplaceable(path).ok());
    EXPECT_EQ(CheckReplaceable(dir.filePath(QStringLiteral("no/such/folder.csv"))).error, ENOENT);
    // Hidden files are listed too, so a temporary file left behind would show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("set.mvp")});
}

TEST(FileWriter, LeavesAFolderAndAReadOnlyFileAsTheyWere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const AtomicWriteResult intoFolder = WriteFileAtomically(folder, "x");
    // A folder is not turned away as a name, as a device is. The write gets as far as the Create
    // stage and fails there with a system error.
    EXPECT_EQ(intoFolder.stage, AtomicWriteResult::Stage::Create);
    EXPECT_EQ(intoFolder.error, EISDIR);

    const QString locked = dir.filePath(QStringLiteral("locked.csv"));
    ASSERT_TRUE(WriteFileAtomically(locked, "old").ok());
    // Leaving out the write permission sets the file's read-only attribute on Windows. The write
    // must then fail with EACCES and the old content must still be readable.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner));
    const AtomicWriteResult overLocked = WriteFileAtomically(locked, "new");
    EXPECT_EQ(overLocked.stage, AtomicWriteResult::Stage::Create);
    EXPECT_EQ(overLocked.error, EACCES);
    EXPECT_EQ(ReadSmallFile(locked, 1024).bytes, QByteArray("old"));
    // Write permission is given back so that the temporary folder can delete the file when it is
    // cleaned up.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST(SmallFile, ReadsNoDeviceAndNoFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A device name is reported as NotRegular, with no bytes. The folder and the missing file
    // below are System failures instead, told apart by their error codes.
    for (const char *name : {"NUL", "CON", "COM1", "aux.txt"}) {
        const SmallFileRead r = ReadSmallFile(dir.filePath(QLatin1String(name)), 1024);
        EXPECT_EQ(r.failure, SmallFileRead::Failure::NotRegular) << name;
        EXPECT_TRUE(r.bytes.isEmpty()) << name;
    }
    const SmallFileRead folder = ReadSmallFile(dir.path(), 1024);
    EXPECT_EQ(folder.failure, SmallFileRead::Failure::System);
    EXPECT_EQ(folder.error, EISDIR);
    const SmallFileRead missing = ReadSmallFile(dir.filePath(QStringLiteral("none")), 1024);
    EXPECT_EQ(missing.failure, SmallFileRead::Failure::System);
    EXPECT_EQ(missing.error, ENOENT);
}

TEST(SmallFile, ReadsUpToTheLimitAndOneByteMore)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("big.mvsite"));
    ASSERT_TRUE(WriteFileAtomically(path, QByteArray(100, 'a')).ok());
    // One byte beyond the limit is returned so that a caller can tell a file that is too big from
    // one that just fits: 100 bytes read with limit 10 give 11, and with limit 100 they give 100.
    EXPECT_EQ(ReadSmallFile(path, 10).bytes.size(), 11);
    EXPECT_EQ(ReadSmallFile(path, 100).bytes.size(), 100);
}

} // namespace
