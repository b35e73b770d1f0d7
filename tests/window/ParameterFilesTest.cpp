// Parameter set files, the review of differences and the history, worked from
// the main window's File menu with the controller simulator behind COM1. File
// names and the answers to the new dialogs come from the test through the
// window's seams; everything else is the real thing: files, edits, the line.
#include "WindowFixture.h"

#include "controller/History.h"
#include "texts/FileTexts.h"
#include "ui/HistoryDialog.h"
#include "ui/ParameterFiles.h"
#include "ui/ReviewDialog.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using Commands = std::vector<std::string>;
// Maps a row of the window, 0 to 18, to the index the controller uses for it in an "R" command.
// Rows 0 to 15 keep their number; the gate rows 16, 17 and 18 go to 18, 19 and 20, so indices 16
// and 17 are skipped.
constexpr int kDeviceIndex[19] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18, 19, 20};
// The message expected when the simulator stays silent on a read.
const QString kNoAnswer = QStringLiteral("Нет ответа от турникета!");

// Puts lambdas in place of the file chooser and the dialog runner, so a menu item runs from start
// to end without anyone at the screen. A test sets chosenFile, onReview or onHistory first, then
// calls trigger(), and afterwards checks the edits, the recorded messages and the commands the
// simulator received.
class ParameterFilesTest : public WindowTest
{
  protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(files.isValid());
        // The chooser in place before is kept for TearDown. The lambda captures the fixture, so it
        // must not stay installed once the fixture is gone.
        previousChooser = SetFileNameChooser([this](QWidget *, const FileRequest &request) {
            // The request is noted before it is answered, so a test can prove that no file name
            // was asked for by finding this list empty.
            chooserAsked.push_back(request.choice);
            return chosenFile;
        });
        // Stands where a dialog would be shown: the test's handler works the dialog's own widgets
        // and its return value is passed on as the dialog's result. With no handler set the dialog
        // counts as cancelled.
        previousRunner = SetDialogRunner([this](QDialog &dialog) {
            if (auto *review = qobject_cast<ReviewDialog *>(&dialog)) {
                // Counted before the handler is looked up, so a review that no handler answers is
                // counted too.
                ++reviewsShown;
                return onReview ? onReview(*review) : int(QDialog::Rejected);
            }
            if (auto *history = qobject_cast<HistoryDialog *>(&dialog))
                return onHistory ? onHistory(*history) : int(QDialog::Rejected);
            // A dialog of another kind fails the test and is rejected, so that the test goes on to
            // its end.
            ADD_FAILURE() << "unexpected dialog " << dialog.objectName().toStdString();
            return int(QDialog::Rejected);
        });
        // Started after both seams are set, so a dialog or file choice during the start would
        // already reach the lambdas.
        startConnected();
        // As if COM1 had been chosen in the port dialog.
        Form2->PortName = QStringLiteral("COM1");
    }
    void TearDown() override
    {
        // The base fixture is torn down while the lambdas are still installed and the members they
        // use still alive; the earlier seams come back after that.
        WindowTest::TearDown();
        SetFileNameChooser(previousChooser);
        SetDialogRunner(previousRunner);
    }

    // Finds the action by its object name, not by its menu text, and runs it as a click in the
    // menu would. The failed assertion leaves this helper only, so the calling test carries on
    // after a wrong name.
    void trigger(const char *name)
    {
        QAction *action = Form1->findChild<QAction *>(QLatin1String(name));
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    }
    // Writes a file into the test's temporary folder and returns its full path. The QFile closes
    // as it goes out of scope, so the text is on disk before the program opens it.
    QString writeFile(const QString &name, const QByteArray &text)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        // An EXPECT and not an ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    // Sets the edits from a list that may be shorter than 19: value(n) gives an empty string past
    // its end, so {"1", "2", "3"} fills the first three rows and clears the other sixteen.
    void setRows(const QStringList &texts)
    {
        for (int n = 0; n < 19; ++n)
            edit(n + 1)->setText(texts.value(n));
    }
    // Edits are numbered from 1 and rows from 0, so row r is at position r of the list and comes
    // from edit(r + 1).
    QStringList rowTexts() const
    {
        QStringList texts;
        for (int n = 1; n <= 19; ++n)
            texts << edit(n)->text();
        return texts;
    }
    // The sixteen standard values as text, then three empty strings for the gate rows, so that the
    // list has the same 19 places as rowTexts().
    QStringList standardTexts() const
    {
        QStringList texts;
        for (int n = 0; n < 16; ++n)
            texts << QString::number(kParameterRows[n].standardValue);
        return texts << ""
                     << ""
                     << "";
    }
    // The commands a read of rows 0 to lastRow sends, lastRow included. For example 5 gives six
    // commands, "R 0" to "R 5", while 18 gives nineteen, the last three being "R 18", "R 19" and
    // "R 20".
    Commands readCommands(int lastRow) const
    {
        Commands c;
        for (int row = 0; row <= lastRow; ++row)
            c.push_back("R " + std::to_string(kDeviceIndex[row]));
        return c;
    }
    // Made anew at each call from the data folder, so the tests look at the stored entries and not
    // at an object held by the window.
    History history() const { return History(config->dataDir() + "/morvalin/history"); }
    // The queued recording of a finished batch has run once the events posted
    // so far are delivered.
    void deliverQueuedCalls() { QCoreApplication::processEvents(); }

    QTemporaryDir files;
    // The chooser's answer; an empty string stands for a cancelled file dialog.
    QString chosenFile;
    std::vector<FileChoice> chooserAsked;
    int reviewsShown = 0;
    // Must be set before the menu item is triggered. The tests' handlers often capture local
    // variables by reference, so they are valid only while that test's body runs.
    std::function<int(ReviewDialog &)> onReview;
    std::function<int(HistoryDialog &)> onHistory;
    FileNameChooser previousChooser;
    DialogRunner previousRunner;
};

TEST_F(ParameterFilesTest, TheFileMenuHoldsTheNewItemsBetweenConnectToPortAndTheSeparator)
{
    // File is the first menu of the bar.
    QMenu *menu = Form1->menuBar()->actions().constFirst()->menu();
    ASSERT_NE(menu, nullptr);
    // Joined into one string with "-" for a separator, so a failure prints the whole menu and the
    // order is checked along with the texts.
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts.join(QLatin1Char('|')).toStdString(),
              (QStringList{"Connect To Port", "&Open Parameters...", "&Save Parameters As...",
                           "Compare With &File...", "Compare With &Controller...", "&History...",
                           "Open &Site...", "-", "E&xit"})
                  .join(QLatin1Char('|'))
                  .toStdString());
}

// --- the review dialog, from a file --------------------------------------------

// The window holds the standard values; the file agrees on row 00, differs on
// 05, 06 and 09 (09 outside its range 140..210, 06 inside "253...241" read as
// given) and fills the empty gate row 17. Rows it lacks are not compared.
const QByteArray kSiteFile = "MORVALIN-PARAMETERS 1\n"
                             "# Port: COM4\n"
                             "00=116\n05=7\n06=250\n09=100\n17=4\n";
// The rows of kSiteFile whose value is not the one in the window. Row 17 counts because its edit
// is empty; row 00 is left out because 116 is the standard value.
constexpr int kDiffering[] = {5, 6, 9, 17};

// One way through the review dialog, with the edits expected to change by it. A row missing from
// "changed" has to keep its text.
struct ReviewCase {
    const char *name;
    const char *menuItem;
    std::vector<int> untick; // rows the technician unticks
    bool apply;
    std::map<int, QString> changed; // rows whose edit changes, and to what
};

class ReviewFromFile : public ParameterFilesTest, public ::testing::WithParamInterface<ReviewCase>
{
};

// The handler checks the open dialog first, then unticks the case's rows and presses Apply or
// Cancel. What reached the window is checked after the menu item has returned.
TEST_P(ReviewFromFile, ShowsTheDifferencesFirstAndAppliesOnlyTickedRows)
{
    const ReviewCase &c = GetParam();
    click(button(8));
    const QStringList before = rowTexts();
    chosenFile = writeFile("site.mvp", kSiteFile);

    onReview = [&](ReviewDialog &d) {
        // Nothing has changed while the dialog is up.
        EXPECT_EQ(rowTexts(), before);
        // The file gives rows 00, 05, 06, 09 and 17, so five are compared; 00 agrees, which leaves
        // four that differ.
        EXPECT_EQ(d.comparison().differing, 4);
        EXPECT_EQ(d.comparison().compared, 5);
        EXPECT_TRUE(d.summaryText().startsWith("Rows that differ: 4 of 5"))
            << d.summaryText().toStdString();
        const std::set<int> differing(std::begin(kDiffering), std::end(kDiffering));
        for (int row = 0; row < 19; ++row) {
            const bool differs = differing.count(row) > 0;
            // The mark is tested for being there or not, whatever its text is: a row has one
            // exactly when it differs.
            EXPECT_EQ(!d.table()->item(row, ReviewDialog::ColumnMark)->text().isEmpty(), differs)
                << "mark, row " << row;
            // Row 09's value is outside its range: it starts unticked.
            EXPECT_EQ(d.isTicked(row), differs && row != 9) << "ticked by default, row " << row;
            EXPECT_EQ(!d.table()->item(row, ReviewDialog::ColumnNote)->text().isEmpty(), row == 9)
                << "range warning, row " << row;
        }
        EXPECT_EQ(d.table()->item(9, ReviewDialog::ColumnNote)->text(),
                  "Outside [ 140...210 ]: not ticked, so not applied");
        EXPECT_EQ(d.table()->item(5, ReviewDialog::ColumnWindow)->text(), "6");
        EXPECT_EQ(d.table()->item(5, ReviewDialog::ColumnOther)->text(), "7");
        // Only row 09 is counted, as 100 lies below 140. Row 06 brings 250, which falls between
        // 241 and 253 although its range is written with the higher end first.
        EXPECT_EQ(d.comparison().warnings, 1);

        // The filter hides exactly the rows that agree or are not compared.
        d.differencesOnlyBox()->click();
        // With the filter on, rows 5, 6, 9 and 17 stay in view and the other fifteen are hidden.
        for (int row = 0; row < 19; ++row)
            EXPECT_EQ(d.table()->isRowHidden(row), differing.count(row) == 0) << "row " << row;
        // The filter has to be reversible: every row must be back in view before the ticks are
        // changed below.
        d.setDifferencesOnly(false);
        for (int row = 0; row < 19; ++row)
            EXPECT_FALSE(d.table()->isRowHidden(row));

        // Unticking row 09 changes nothing, since it starts unticked; "OpenUntickAll" names it so
        // that no row at all is left to apply.
        for (int row : c.untick)
            d.setTicked(row, false);
        (c.apply ? d.applyButton() : d.cancelButton())->click();
        // The click on a button has set the result, which is handed back as a dialog run in the
        // usual way would do.
        return d.result();
    };
    trigger(c.menuItem);

    EXPECT_EQ(reviewsShown, 1);
    // The expected texts start from the old ones, so a row changed by mistake fails too. With 6
    // and 17 unticked, for example, only row 05 may change, from "6" to "7".
    QStringList expected = before;
    for (const auto &[row, text] : c.changed)
        expected[row] = text;
    EXPECT_EQ(rowTexts(), expected);
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join('|').toStdString();
    // Nothing went to the controller.
    EXPECT_TRUE(sim->commands().empty());
}

// Both menu items are run with Apply and with Cancel, as they must lead to the same review. Row 09
// is in no list of changes, because no case ticks it.
INSTANTIATE_TEST_SUITE_P(
    Window, ReviewFromFile,
    ::testing::Values(
        ReviewCase{"OpenApplyAll", "OpenParameters1", {}, true, {{5, "7"}, {6, "250"}, {17, "4"}}},
        ReviewCase{"OpenApplySome", "OpenParameters1", {6, 17}, true, {{5, "7"}}},
        ReviewCase{"OpenUntickAll", "OpenParameters1", {5, 6, 9, 17}, true, {}},
        ReviewCase{"OpenCancel", "OpenParameters1", {}, false, {}},
        ReviewCase{"CompareApplySome", "CompareWithFile1", {5}, true, {{6, "250"}, {17, "4"}}},
        ReviewCase{"CompareCancel", "CompareWithFile1", {}, false, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// A value outside its row's range is applied only when ticked, and the first
// such tick asks: a no leaves it unticked, a yes holds for the rest of the review.
TEST_F(ParameterFilesTest, TickingAValueOutsideItsRangeAsksOnce)
{
    click(button(8));
    chosenFile = writeFile("old.mvp", "MORVALIN-PARAMETERS 1\n05=200\n09=100\n13=7\n");
    // The refusal goes first because it leaves the edits as they were, so the second pass starts
    // from the same standard values.
    for (bool yes : {false, true}) {
        // The questions are counted for each pass, so those of the pass before have to go.
        recorder.questions.clear();
        recorder.answer = yes;
        onReview = [&](ReviewDialog &d) {
            // All three values are outside their ranges, so none may start ticked, although each
            // row differs from the window.
            for (int row : {5, 9, 13}) {
                EXPECT_FALSE(d.isTicked(row)) << row;
                EXPECT_TRUE(
                    d.table()->item(row, ReviewDialog::ColumnNote)->text().contains("not ticked"))
                    << row;
            }
            // Under "no", row 05 asks and stays unticked, then row 13 asks again: two questions.
            // Under "yes", the answer for row 05 also covers row 13: one question.
            d.setTicked(5, true);
            d.setTicked(13, true);
            EXPECT_EQ(d.isTicked(5), yes);
            EXPECT_EQ(d.isTicked(13), yes);
            d.applyButton()->click();
            return d.result();
        };
        trigger("OpenParameters1");
        ASSERT_EQ(recorder.questions.size(), yes ? 1 : 2) << "asked once, or at each refused tick";
        // The first question is about row 05, the first one ticked, and has to show both the value
        // 200 and the range it misses.
        EXPECT_TRUE(recorder.questions[0].contains("200")) << recorder.questions[0].toStdString();
        EXPECT_TRUE(recorder.questions[0].contains("[ 3...12 ]"));
        EXPECT_EQ(edit(6)->text(), yes ? "200" : "6");
        EXPECT_EQ(edit(14)->text(), yes ? "7" : "0");
        EXPECT_EQ(edit(10)->text(), "175") << "row 09 stays unticked";
    }
    EXPECT_TRUE(sim->commands().empty());
}

// Apply fills the edits only: the status bar says the controller is unchanged
// until "Записать", and the rows filled are marked until written or read.
TEST_F(ParameterFilesTest, AppliedRowsAreMarkedUntilWrittenOrRead)
{
    click(button(8));
    // The colour of an unmarked edit, taken before anything is applied.
    const QColor plain = edit(1)->palette().color(QPalette::Base);
    // Row 00 agrees with the window; 05 goes from 6 to 7 and 09 from 175 to 180. Both are inside
    // their ranges and so ticked by default, which gives the two rows the status bar speaks of.
    chosenFile = writeFile("site.mvp", "MORVALIN-PARAMETERS 1\n00=116\n05=7\n09=180\n");
    onReview = [&](ReviewDialog &d) {
        d.applyButton()->click();
        return d.result();
    };
    // Lists the rows whose background is no longer the plain one. Rows 16 and up are left out,
    // because a gate row that is off has a colour of its own and would pass for a marked one.
    const auto marked = [&] {
        std::vector<int> rows;
        for (int row = 0; row < 19; ++row)
            if (edit(row + 1)->palette().color(QPalette::Base) != plain && row < 16)
                rows.push_back(row);
        return rows;
    };
    QLabel *note = Form1->Files().appliedLabel();

    // Each pass applies the file afresh and ends with another button, since a write and a read
    // must both take the marks and the note away.
    for (int finish : {2, 1}) { // written, then read
        trigger("OpenParameters1");
        EXPECT_TRUE(note->isVisibleTo(Form1));
        EXPECT_EQ(note->text(), "2 rows applied in the window only: the controller is unchanged "
                                "until Записать");
        EXPECT_EQ(marked(), (std::vector<int>{5, 9}));
        EXPECT_TRUE(sim->commands().empty());

        click(button(finish));
        EXPECT_FALSE(note->isVisibleTo(Form1)) << "after Button" << finish;
        EXPECT_TRUE(marked().empty()) << "after Button" << finish;
        // Removing the marks must leave a switched-off gate row in its own colour, not in the
        // plain one.
        EXPECT_EQ(edit(17)->palette().color(QPalette::Base), GateRowOffColour());
        // The write or read has filled the simulator's command list and changed what the edits are
        // compared with. The list is emptied and the standard values put back, so that the next
        // pass again finds two differing rows and no commands.
        sim->clearReceived();
        click(button(8));
    }
}

TEST_F(ParameterFilesTest, AFileThatIsRefusedShowsWhyAndNoReview)
{
    setRows({"1", "2", "3"});
    const QStringList before = rowTexts();
    chosenFile = writeFile("bad.mvp", "MORVALIN-PARAMETERS 1\n00=1\n05=256\n");

    trigger("OpenParameters1");

    EXPECT_EQ(reviewsShown, 0);
    ASSERT_EQ(recorder.messages.size(), 1);
    // The message gives the file's name without its folder, and the number of the line at fault.
    EXPECT_TRUE(recorder.messages[0].startsWith("File \"bad.mvp\", line 3"))
        << recorder.messages[0].toStdString();
    EXPECT_EQ(rowTexts(), before);
}

// The program started with a set file (a file manager's "open with"): the same
// review as Open Parameters, with no file dialog; a refused file says why.
TEST_F(ParameterFilesTest, AFileNamedOnTheCommandLineIsOfferedForReviewWithoutAsking)
{
    // Row 00 differs from the file, 116 against 120, and row 02 agrees at 240. Row 01 is not in
    // the file and has to keep its "0".
    setRows({"116", "0", "240"});
    const QString path = writeFile("site.mvp", "MORVALIN-PARAMETERS 1\n00=120\n02=240\n");
    QString title;
    onReview = [&](ReviewDialog &d) {
        title = d.windowTitle();
        d.applyButton()->click();
        return d.result();
    };
    // Called directly with a path, so the chooser must not be asked, while the review and its
    // title are those of the menu item.
    Form1->Files().OpenParametersFile(path);
    EXPECT_TRUE(chooserAsked.empty());
    EXPECT_EQ(reviewsShown, 1);
    EXPECT_TRUE(title.startsWith(QStringLiteral("Open Parameters"))) << title.toStdString();
    EXPECT_EQ(rowTexts().mid(0, 3), (QStringList{"120", "0", "240"}));
    EXPECT_TRUE(recorder.messages.isEmpty());

    // For a file that does not exist the review count stays at 1 and one message names the file.
    Form1->Files().OpenParametersFile(files.filePath("missing.mvp"));
    EXPECT_EQ(reviewsShown, 1);
    ASSERT_EQ(recorder.messages.size(), 1);
    EXPECT_TRUE(recorder.messages[0].contains(QStringLiteral("missing.mvp")))
        << recorder.messages[0].toStdString();
}

TEST_F(ParameterFilesTest, CancellingTheFileChoiceDoesNothing)
{
    chosenFile.clear();
    trigger("CompareWithFile1");
    EXPECT_EQ(reviewsShown, 0);
    EXPECT_TRUE(recorder.messages.isEmpty());
}

TEST_F(ParameterFilesTest, TheStandardValuesAreOneMoreSourceForTheSameReview)
{
    // An empty window against a file of one row; then the standard values.
    click(button(6));
    // Text in gate row 16, to show that applying the standard values does not wipe a row they do
    // not cover.
    edit(17)->setText("9");
    chosenFile = writeFile("one.mvp", "MORVALIN-PARAMETERS 1\n03=117\n");
    onReview = [&](ReviewDialog &d) {
        // Row 03 is the one row in the file, and its 117 against an empty edit counts as a
        // difference.
        EXPECT_EQ(d.comparison().differing, 1);
        EXPECT_EQ(d.comparison().compared, 1);
        // Changes the source inside the open dialog. The sixteen standard values now stand against
        // sixteen empty edits, so every compared row differs, and row 16 with its "9" is not
        // compared.
        d.standardValuesButton()->click();
        EXPECT_EQ(d.comparison().differing, 16);
        EXPECT_EQ(d.comparison().compared, 16);
        EXPECT_EQ(d.comparison().warnings, 0);
        EXPECT_TRUE(d.sourceText().contains("Standard values"));
        d.applyButton()->click();
        return d.result();
    };
    trigger("CompareWithFile1");

    QStringList expected = standardTexts();
    expected[16] = "9"; // the gate rows have no standard value and keep their text
    EXPECT_EQ(rowTexts(), expected);
}

// --- save ----------------------------------------------------------------------

TEST_F(ParameterFilesTest, SaveWritesTheEditsWithTheSuffixAndLeavesEmptyRowsOut)
{
    click(button(8));
    edit(2)->setText("007"); // the write conversion: 7
    // Row 17, with the largest value a byte can hold; its neighbours 16 and 18 stay empty.
    edit(18)->setText("255");
    // Given without a suffix: the file is expected as "site-a.mvp" below.
    chosenFile = files.filePath("site-a");

    trigger("SaveParametersAs1");

    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join('|').toStdString();
    const ParameterSetResult saved = loadParameterSetFile(files.filePath("site-a.mvp"));
    ASSERT_TRUE(saved.ok()) << ParameterSetErrorText(saved.error).toStdString();
    // Sixteen rows with a standard value and gate row 17.
    EXPECT_EQ(saved.set->count(), 17);
    EXPECT_EQ(saved.set->values[1], 7);
    EXPECT_EQ(saved.set->values[17], 255);
    // An empty edit is saved as a row that is absent, not as 0.
    EXPECT_FALSE(saved.set->values[16]);
    EXPECT_EQ(saved.set->values[0], 116);
    EXPECT_EQ(saved.set->port, "COM1");

    // Opened again it agrees with the window in every row.
    chosenFile = files.filePath("site-a.mvp");
    onReview = [](ReviewDialog &d) {
        // Row 01 shows "007" in the window and holds 7 in the file: they are compared as numbers,
        // so they agree.
        EXPECT_EQ(d.comparison().differing, 0);
        EXPECT_EQ(d.comparison().compared, 17);
        return int(QDialog::Rejected);
    };
    trigger("OpenParameters1");
    EXPECT_EQ(reviewsShown, 1);
}

TEST_F(ParameterFilesTest, SaveRefusesABadEditByNameAndWritesNothing)
{
    click(button(8));
    // Rows 04 and 09 are both bad, but the message names just the first of them.
    edit(5)->setText("256");
    edit(10)->setText("x");
    chosenFile = files.filePath("never.mvp");

    trigger("SaveParametersAs1");

    EXPECT_EQ(recorder.messages,
              QStringList{"Недопустимое значение параметра '04  Угол включения двигателя для "
                          "возврата в исх. положение (-)'!"});
    // The edits are checked before a file name is asked for, so the user does not choose a name
    // for a save that cannot be made.
    EXPECT_TRUE(chooserAsked.empty());
    EXPECT_FALSE(QFile::exists(chosenFile));
}

// --- compare with the controller -------------------------------------------------

TEST_F(ParameterFilesTest, CompareWithControllerOnlyReadsAndLeavesTheEdits)
{
    // Brings the gate rows into the comparison, so that all nineteen rows are read; with the box
    // left alone a read ends at row 15.
    click(Form1->CheckBox1());
    // Each cell holds 100 plus its index, so a value shows where it was read from: row 18 is read
    // from index 20 and must show 120, not 118.
    for (int i = 0; i <= 20; ++i)
        sim->setRam(i, static_cast<std::uint8_t>(100 + i));
    // Row 00 equals the controller's 100 and the other eighteen rows hold 7, hence 18 differences
    // among 19 rows.
    setRows({"100", "7", "7", "7", "7", "7", "7", "7", "7", "7", "7", "7", "7", "7", "7", "7", "7",
             "7", "7"});
    const QStringList before = rowTexts();
    onReview = [&](ReviewDialog &d) {
        EXPECT_EQ(d.comparison().differing, 18);
        EXPECT_EQ(d.comparison().compared, 19);
        EXPECT_EQ(d.table()->item(18, ReviewDialog::ColumnOther)->text(), "120");
        EXPECT_TRUE(d.sourceText().contains("COM1"));
        EXPECT_EQ(rowTexts(), before);
        d.cancelButton()->click();
        return d.result();
    };

    trigger("CompareWithController1");

    EXPECT_EQ(reviewsShown, 1);
    // The full list of commands is compared, so a write, a second read of a row or another order
    // would fail here.
    EXPECT_EQ(sim->commands(), readCommands(18));
    EXPECT_EQ(rowTexts(), before);
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join('|').toStdString();
}

TEST_F(ParameterFilesTest, AFailedCompareReadShowsTheUsualMessageAndNoReview)
{
    setRows(QStringList(19, QStringLiteral("7")));
    const QStringList before = rowTexts();
    // Index 5 never answers. Rows 0 to 4 are read, "R 5" is sent once, and nothing is sent after
    // it.
    sim->setReadFault(5, sim::Fault{.silent = true});

    trigger("CompareWithController1");

    EXPECT_EQ(reviewsShown, 0);
    EXPECT_EQ(recorder.messages, QStringList{kNoAnswer});
    EXPECT_EQ(sim->commands(), readCommands(5));
    EXPECT_EQ(rowTexts(), before);
}

// --- history ---------------------------------------------------------------------

TEST_F(ParameterFilesTest, ReadAllAndWriteAllAreRecordedWithTheirValues)
{
    for (int i = 0; i <= 20; ++i)
        sim->setRam(i, static_cast<std::uint8_t>(30 + i));
    click(button(1));
    deliverQueuedCalls();
    setRows(standardTexts());
    click(button(2));
    deliverQueuedCalls();

    const auto entries = history().list();
    // The list runs from newest to oldest, so the write made last is entry 0 and the read is entry
    // 1.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].operation, ParameterOperation::Write);
    EXPECT_EQ(entries[1].operation, ParameterOperation::Read);
    for (const HistoryEntry &e : entries) {
        EXPECT_EQ(e.port, "COM1");
        // The entry keeps the device path behind the port's name as well, which here is the
        // simulator's end of the line.
        EXPECT_EQ(e.device, QString::fromStdString(sim->slavePath()));
        EXPECT_EQ(e.rowCount, 16);
    }
    const auto written = history().load(entries[0]);
    const auto read = history().load(entries[1]);
    // Both loads must have worked before their sets are used in the loop.
    ASSERT_TRUE(written.ok() && read.ok());
    for (int row = 0; row < 16; ++row) {
        EXPECT_EQ(read.set->values[row], 30 + row) << "row " << row;
        EXPECT_EQ(written.set->values[row], kParameterRows[row].standardValue) << "row " << row;
    }
    // The one message comes from the write; a read that succeeds says nothing.
    EXPECT_EQ(recorder.messages, QStringList{"Параметры загружены успешно!"});
}

// A batch button and the kind of fault that stops it: a silent write when writeFault is set,
// otherwise a silent read.
struct FailingBatch {
    const char *name;
    int button;
    bool writeFault;
};

class FailingBatchRecordsNothing : public ParameterFilesTest,
                                   public ::testing::WithParamInterface<FailingBatch>
{
};

// The fault is at index 5, so rows before it have already gone through. A batch that stops partway
// must leave no entry, not even one with the rows that worked.
TEST_P(FailingBatchRecordsNothing, NoEntry)
{
    // Valid values in the edits, so that the write gets as far as the line and fails there, not on
    // a check of the edits.
    setRows(standardTexts());
    if (GetParam().writeFault)
        sim->setWriteFault(5, sim::Fault{.silent = true});
    else
        sim->setReadFault(5, sim::Fault{.silent = true});

    click(button(GetParam().button));
    deliverQueuedCalls();

    EXPECT_EQ(recorder.messages.size(), 1);
    EXPECT_TRUE(history().list().empty());
}

INSTANTIATE_TEST_SUITE_P(Window, FailingBatchRecordsNothing,
                         ::testing::Values(FailingBatch{"ReadAll", 1, false},
                                           FailingBatch{"WriteAll", 2, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ParameterFilesTest, AnUnwritableHistoryDisturbsNoBatchAndIsToldOnceInTheHistory)
{
    // The data folder is a plain file: no history folder can be made under it,
    // for root too.
    writeFile("not-a-folder", "x");
    // Set when the window is already running, so this folder has to be looked up when the batch is
    // recorded.
    qputenv("XDG_DATA_HOME", QFile::encodeName(files.filePath("not-a-folder")));
    for (int i = 0; i <= 20; ++i)
        sim->setRam(i, static_cast<std::uint8_t>(60 + i));

    click(button(1));
    deliverQueuedCalls();

    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join('|').toStdString();
    // Edit 16 is row 15, read as 60 + 15: the read was completed although it could not be
    // recorded.
    EXPECT_EQ(edit(16)->text(), "75");
    EXPECT_EQ(sim->commands(), readCommands(15));

    QStringList statuses;
    onHistory = [&](HistoryDialog &d) {
        statuses << d.statusLabel()->text();
        EXPECT_TRUE(d.folderLabel()->text().contains(files.filePath("not-a-folder")));
        return int(QDialog::Rejected);
    };
    // Opened twice on purpose: the first status tells of the failed recording and the second must
    // no longer mention it.
    trigger("History1");
    trigger("History1");
    ASSERT_EQ(statuses.size(), 2);
    EXPECT_TRUE(statuses[0].startsWith("History not recorded: ")) << statuses[0].toStdString();
    EXPECT_FALSE(statuses[1].contains("History")) << statuses[1].toStdString();
}

TEST_F(ParameterFilesTest, AnEntryIsListedShownAndOpenedForReviewAgainstTheWindow)
{
    for (int i = 0; i <= 20; ++i)
        sim->setRam(i, static_cast<std::uint8_t>(140 + i));
    click(button(1));
    deliverQueuedCalls();
    click(button(6));

    onHistory = [&](HistoryDialog &d) {
        EXPECT_EQ(d.list()->topLevelItemCount(), 1);
        const QTreeWidgetItem *item = d.list()->topLevelItem(0);
        EXPECT_EQ(item->text(HistoryDialog::ColumnPort), "COM1");
        EXPECT_EQ(item->text(HistoryDialog::ColumnOperation), "Read all");
        EXPECT_EQ(item->text(HistoryDialog::ColumnRows), "16");
        // The line breaks on both sides make sure that this is a whole line of the entry, row 15
        // with 140 + 15.
        EXPECT_TRUE(d.entryText()->toPlainText().contains("\n15=155\n"));
        d.openButton()->click();
        return d.result();
    };
    // One use of the History item leads through both dialogs: the open button ends the first, and
    // the chosen entry then comes up for review. The window was emptied after the read, so all
    // sixteen rows differ.
    onReview = [&](ReviewDialog &d) {
        EXPECT_EQ(d.comparison().differing, 16);
        EXPECT_EQ(d.comparison().compared, 16);
        // Most of these values lie outside their ranges: applied only when
        // ticked, after one question.
        recorder.answer = true;
        for (int row = 0; row < 16; ++row)
            d.setTicked(row, true);
        d.applyButton()->click();
        return d.result();
    };
    trigger("History1");

    // Sixteen rows are ticked, but the first "yes" holds for the rest of the review.
    EXPECT_EQ(recorder.questions.size(), 1);
    EXPECT_EQ(reviewsShown, 1);
    for (int row = 0; row < 16; ++row)
        EXPECT_EQ(edit(row + 1)->text(), QString::number(140 + row)) << "row " << row;
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join('|').toStdString();
}

// A FIFO behind an entry's name (a link to it passes for a file in the listing),
// planted as the newest entry: the dialog shows it first, and says what it is
// instead of waiting for a writer that never comes. Should it wait, a writer
// does come after a few seconds, so that the test fails instead of hanging.
TEST_F(ParameterFilesTest, AFifoPlantedAsTheNewestEntryDoesNotHoldTheHistoryDialog)
{
    click(button(1));
    deliverQueuedCalls();
    ASSERT_EQ(history().list().size(), 1u);
    const QString fifo = files.filePath("fifo");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The name carries a time at the end of the year 2999, which puts it before the real entry in
    // a list that runs from newest to oldest.
    ASSERT_TRUE(QFile::link(fifo, history().folder() + "/29991231-235959-999-00.mvp"));

    // Shared by the test's thread and the writer's: "shown" says that the dialog came up,
    // "released" that a reader had to be freed from the FIFO.
    std::atomic<bool> shown{false}, released{false};
    // Waits up to three seconds for the dialog. If it has not come by then, the thread tries again
    // and again to open the FIFO for writing, which frees a reader stuck in open.
    std::thread writer([&] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!shown && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Only a reader waiting in open lets a non-blocking writer in.
        while (!shown) {
            // A non-blocking open for writing fails on a FIFO that nobody is reading, so a valid
            // descriptor proves that the dialog was waiting there.
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                released = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    QString text;
    int listed = 0;
    onHistory = [&](HistoryDialog &d) {
        shown = true;
        listed = d.list()->topLevelItemCount();
        text = d.entryText()->toPlainText();
        return int(QDialog::Rejected);
    };
    trigger("History1");
    // Set again here in case the handler was never called; without it the writer's loop would not
    // end and join() would hang.
    shown = true;
    writer.join();
    EXPECT_FALSE(released) << "the dialog waited on the FIFO";
    // The planted entry is still listed next to the real one; it is its preview that says why it
    // cannot be shown.
    EXPECT_EQ(listed, 2);
    EXPECT_TRUE(text.contains("not a regular file")) << text.toStdString();
}

// The list and the preview give local time with its zone (the file keeps UTC),
// and each entry says what changed from the one before it on the same port; a
// comparison with the controller is recorded as one, not as a read.
TEST_F(ParameterFilesTest, TheHistoryShowsLocalTimesWithTheirZoneAndWhatEachEntryChanged)
{
    // A null value means that the variable was not set at all, which the restoring code below
    // tells apart from an empty one.
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // The first read stores 100 plus the index, so row 05 starts at 105 and row 13 at 113.
    for (int i = 0; i <= 20; ++i)
        sim->setRam(i, static_cast<std::uint8_t>(100 + i));
    click(button(1)); // read all: the first entry on COM1
    deliverQueuedCalls();
    sim->setRam(5, 7);
    // The edits now differ from the controller in many rows. The changes listed below must come
    // from the entry before, not from the window.
    setRows(standardTexts());
    // No review handler is set, so the review is cancelled; the values read from the controller
    // are recorded all the same.
    trigger("CompareWithController1"); // row 05 changed on the controller
    deliverQueuedCalls();
    sim->setRam(13, 2);
    click(button(1)); // and row 13 since
    deliverQueuedCalls();

    // Accepts CET and CEST, so the test holds in winter and in summer.
    const QRegularExpression localWithZone(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d CES?T$"));
    QStringList operations, changes, previews;
    onHistory = [&](HistoryDialog &d) {
        for (int i = 0; i < d.list()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = d.list()->topLevelItem(i);
            EXPECT_TRUE(localWithZone.match(item->text(HistoryDialog::ColumnTime)).hasMatch())
                << item->text(HistoryDialog::ColumnTime).toStdString();
            operations << item->text(HistoryDialog::ColumnOperation);
            changes << item->text(HistoryDialog::ColumnChanges);
            // Selects the entry, so that the preview taken next belongs to the same row of the
            // list.
            d.showEntry(i);
            previews << d.entryText()->toPlainText();
        }
        return int(QDialog::Rejected);
    };
    trigger("History1");
    // The time zone goes back before the checks, because the ASSERT below can leave the test
    // early.
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);

    EXPECT_EQ(operations, (QStringList{"Read all", "Compare with controller", "Read all"}));
    // Newest first. The last read shows row 13 alone, since the comparison before it already held
    // 7 in row 05; the oldest entry has nothing before it and stays empty.
    EXPECT_EQ(changes, (QStringList{"13: 113 → 2", "05: 105 → 7", ""}));
    ASSERT_EQ(previews.size(), 3);
    const QStringList newest = previews[0].split('\n');
    EXPECT_TRUE(newest[0].startsWith("Time: ")) << newest[0].toStdString();
    // Skips the six characters of "Time: ".
    EXPECT_TRUE(localWithZone.match(newest[0].mid(6)).hasMatch()) << newest[0].toStdString();
    EXPECT_TRUE(previews[0].contains("\n13: 113 → 2  Режим прохода")) << previews[0].toStdString();
    // The file itself keeps the time in UTC.
    EXPECT_TRUE(QRegularExpression("\n# Time: [-0-9T:.]+Z\n").match(previews[0]).hasMatch())
        << previews[0].toStdString();
    EXPECT_TRUE(previews[2].contains("The first entry on this port")) << previews[2].toStdString();
    EXPECT_TRUE(previews[1].contains("# Operation: compare")) << previews[1].toStdString();
}

} // namespace
