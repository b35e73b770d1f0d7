// The file dialogs of the program's own commands, answered by a stand-in that
// records what each was asked: where it starts (the folder of the last file of
// its kind, kept in the settings folder), the name a save suggests, its title,
// and the extension a name typed without one gets.
#include "ui/FileDialogs.h"
#include "Waiting.h"
#include "WindowFixture.h"
#include "ui/LiveAngle.h"
#include "ui/ParameterFiles.h"
#include "ui/TraceWindow.h"

#include <QAction>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <vector>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

class FileDialogsTest : public WindowTest
{
  protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(files.isValid());
        previousChooser = SetFileNameChooser([this](QWidget *, const FileRequest &request) {
            requests.push_back(request);
            return chosenFile;
        });
        // The review of an opened file is not this test's business.
        previousRunner = SetDialogRunner([](QDialog &) { return int(QDialog::Rejected); });
        startConnected();
        Form2->PortName = QStringLiteral("COM1");
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        SetFileNameChooser(previousChooser);
        SetDialogRunner(previousRunner);
    }
    void trigger(const char *name) { Form1->findChild<QAction *>(QLatin1String(name))->trigger(); }
    QString folder(const char *name)
    {
        const QString path = files.filePath(QLatin1String(name));
        QDir().mkpath(path);
        return path;
    }

    QTemporaryDir files;
    QString chosenFile;
    std::vector<FileRequest> requests;
    FileNameChooser previousChooser;
    DialogRunner previousRunner;
    const QString today = QDate::currentDate().toString(Qt::ISODate);
};

TEST_F(FileDialogsTest, ParameterDialogsStartWhereTheLastSetWasSavedOrOpened)
{
    for (int n = 1; n <= 16; ++n)
        edit(n)->setText(QStringLiteral("5"));
    const QString north = folder("sites/north");
    chosenFile = north + "/gate-7"; // typed without an extension
    trigger("SaveParametersAs1");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].choice, FileChoice::Save);
    EXPECT_EQ(requests[0].title, "Save Parameters As");
    EXPECT_EQ(requests[0].folder, QDir::homePath()) << "nothing remembered yet";
    EXPECT_EQ(requests[0].suggestedName, "COM1-" + today + ".mvp");
    EXPECT_TRUE(QFileInfo::exists(north + "/gate-7.mvp"));

    chosenFile.clear(); // cancelled
    trigger("CompareWithFile1");
    trigger("OpenParameters1");
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].title, "Compare With File");
    EXPECT_EQ(requests[2].title, "Open Parameters");
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(requests[i].choice, FileChoice::Open);
        EXPECT_EQ(requests[i].folder, north);
        EXPECT_TRUE(requests[i].suggestedName.isEmpty());
    }

    // A set opened elsewhere moves the start there; it is the user's, in the
    // settings folder, and the other kinds keep theirs.
    const QString south = folder("sites/south");
    chosenFile = south + "/gate-2.mvp";
    QFile set(chosenFile);
    ASSERT_TRUE(set.open(QIODevice::WriteOnly));
    set.write("MORVALIN-PARAMETERS 1\n00=116\n");
    set.close();
    trigger("OpenParameters1");
    EXPECT_EQ(StartFolder(FileKind::Parameters), south);
    EXPECT_TRUE(QFileInfo(config->morvalinDir() + "/folders").isFile());
    EXPECT_EQ(StartFolder(FileKind::Trace), QDir::homePath());
    EXPECT_EQ(StartFolder(FileKind::AngleReadings), QDir::homePath());
}

TEST_F(FileDialogsTest, TheTraceAndTheReadingsSuggestANameAndGetTheirExtension)
{
    Form1->LineTrace1Click();
    Form1->LiveAngle1Click();
    const QString traces = folder("traces");
    chosenFile = traces + "/unplug";
    Form1->LineTrace->findChild<QPushButton *>("SaveButton")->click();
    const QString readings = folder("readings");
    chosenFile = readings + "/passage";
    Form1->LiveAngle->findChild<QPushButton *>("ExportButton")->click();

    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].kind, FileKind::Trace);
    EXPECT_EQ(requests[0].suggestedName, "COM1-" + today + ".txt");
    EXPECT_EQ(requests[1].kind, FileKind::AngleReadings);
    EXPECT_EQ(requests[1].suggestedName, "COM1-" + today + ".csv");
    EXPECT_TRUE(QFileInfo::exists(traces + "/unplug.txt"));
    EXPECT_TRUE(QFileInfo::exists(readings + "/passage.csv"));

    // Each kind starts next time where its own file went.
    Form1->LineTrace->findChild<QPushButton *>("SaveButton")->click();
    Form1->LiveAngle->findChild<QPushButton *>("ExportButton")->click();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[2].folder, traces);
    EXPECT_EQ(requests[3].folder, readings);
}

// A FIFO planted where the folders are remembered is not read: the dialogs
// start at home at once instead of waiting for a writer that never comes; nor is
// it replaced, as nothing but a regular file ever is.
TEST_F(FileDialogsTest, AFifoWhereTheFoldersAreKeptHoldsNothingUp)
{
    const QString kept = config->morvalinDir() + "/folders";
    QFile::remove(kept);
    ASSERT_EQ(mkfifo(QFile::encodeName(kept).constData(), 0600), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(StartFolder(FileKind::Parameters) == QDir::homePath() ? 0 : 1);
    int status = 0;
    const bool ended = WaitUntilWithoutEvents(
        [&] { return waitpid(child, &status, WNOHANG) == child; }, std::chrono::seconds(5));
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the dialog's start waited on the FIFO";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const QString north = folder("sites/north");
    EXPECT_FALSE(RememberFolder(FileKind::Parameters, north + "/gate-7.mvp"));
    struct stat st {
    };
    ASSERT_EQ(lstat(QFile::encodeName(kept).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(StartFolder(FileKind::Parameters), QDir::homePath());
}

TEST(SuggestedFileNameTest, NamesThePortAndTheDayAndNothingThatCouldLeaveTheFolder)
{
    const QDate day(2026, 12, 16);
    EXPECT_EQ(SuggestedFileName(FileKind::Parameters, "COM1", day), "COM1-2026-12-16.mvp");
    EXPECT_EQ(SuggestedFileName(FileKind::Trace, "COM12", day), "COM12-2026-12-16.txt");
    EXPECT_EQ(SuggestedFileName(FileKind::AngleReadings, "", day), "morvalin-2026-12-16.csv");
    EXPECT_EQ(SuggestedFileName(FileKind::Parameters, "/dev/ttyUSB0", day),
              "ttyUSB0-2026-12-16.mvp");
    EXPECT_EQ(SuggestedFileName(FileKind::Parameters, "../..", day), "morvalin-2026-12-16.mvp");
}

struct ReportNameCase {
    const char *name;
    const char *site;
    const char *file;
};

void PrintTo(const ReportNameCase &c, std::ostream *os)
{
    *os << c.name;
}

class SiteReportFileNames : public ::testing::TestWithParam<ReportNameCase>
{
};

// A site's name as it was typed, in any letters, less what would make the name
// another folder's, a hidden file, one Windows refuses, or one that reads
// otherwise than it is.
TEST_P(SiteReportFileNames, KeepTheSitesNameAndNothingAFileNameCannotHold)
{
    EXPECT_EQ(SiteReportFileName(QString::fromUtf8(GetParam().site), QDate(2026, 12, 16)),
              QString::fromUtf8(GetParam().file));
}

INSTANTIATE_TEST_SUITE_P(
    FileDialogs, SiteReportFileNames,
    ::testing::Values(ReportNameCase{"Latin", "Stadium North", "Stadium North-2026-12-16.pdf"},
                      ReportNameCase{"Cyrillic", "Стадион «Север», вход 2",
                                     "Стадион «Север», вход 2-2026-12-16.pdf"},
                      ReportNameCase{"Separators", "North/South: gate*1?",
                                     "NorthSouth gate1-2026-12-16.pdf"},
                      ReportNameCase{"Reserved", "a\\b<c>|\"d\"", "abcd-2026-12-16.pdf"},
                      ReportNameCase{"Dots", "../..", "morvalin-2026-12-16.pdf"},
                      ReportNameCase{"Hidden", " .hidden. ", "hidden-2026-12-16.pdf"},
                      ReportNameCase{"Blanks", "Lane\n\t 3", "Lane 3-2026-12-16.pdf"},
                      ReportNameCase{"Controls",
                                     "ab\u202Ec\x01"
                                     "d",
                                     "abcd-2026-12-16.pdf"},
                      ReportNameCase{"Empty", "", "morvalin-2026-12-16.pdf"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
