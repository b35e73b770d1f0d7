// Commissioning in the window, offscreen, against the simulator on a real
// pseudo-terminal: the Pass Test window's verdicts for a moving and a stuck bar,
// its close that still puts rows 03 and 04 back, the offer at the next
// connection, and teach-in from the live angle's Take buttons with Undo.

#include "Waiting.h"
#include "WindowFixture.h"

#include "controller/Commissioning.h"
#include "controller/History.h"
#include "ui/LiveAngle.h"
#include "ui/PassTestWindow.h"
#include "ui/TeachIn.h"

#include <QApplication>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include <functional>

namespace
{

using namespace std::chrono_literals;

// Starts each test with a connected main window and known limits in rows 03 and 04. A pass test
// changes these two rows for a while, so 110 and 125 are the values the tests look for afterwards.
class CommissionWindowTest : public WindowTest
{
  protected:
    void SetUp() override
    {
        // The base class has to go first, as the simulator and the forms used below come from it.
        WindowTest::SetUp();
        startConnected();
        // The port is part of a turnstile's identity in the history: entries are expected under
        // COM1, and the pending restore further down is recorded for the same name.
        Form2->PortName = QStringLiteral("COM1");
        sim->setRam(3, 110);
        sim->setRam(4, 125);
    }

    PassTestWindow *passTest()
    {
        Form1->PassTest1Click();
        return Form1->PassTestView;
    }

    // Opens the folder anew on each call, so the tests see what was stored and not what the window
    // remembers. The list runs from newest to oldest.
    std::vector<HistoryEntry> history() const
    {
        return History(config->dataDir() + QStringLiteral("/morvalin/history")).list();
    }

    // Runs `onDialog` on the teach-in dialog once it is up, from inside its own
    // event loop.
    static void whenDialog(std::function<void(TeachDialog *)> onDialog)
    {
        // Has to be queued before the click that opens the dialog, because that click does not
        // return until the dialog closes. The callback is captured by value, since this function
        // has long returned when the timer fires.
        QTimer::singleShot(0, [onDialog] {
            auto *dialog = qobject_cast<TeachDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            onDialog(dialog);
        });
    }
};

// The name becomes the last part of the test's name, so it may hold only letters, digits and
// underscores.
struct BarCase {
    const char *name;
    bool stuck;
    const char *verdict; // of each pass
    bool passed;
};

class PassTestWindowVerdict : public CommissionWindowTest,
                              public ::testing::WithParamInterface<BarCase>
{
};

TEST_P(PassTestWindowVerdict, MeasuresEachPassAndPutsRowsBack)
{
    const BarCase &c = GetParam();
    if (c.stuck)
        sim->setStuck(true);
    else
        sim->setBarMotion({});
    PassTestWindow *w = passTest();
    // Nothing starts before the lane is confirmed clear.
    EXPECT_FALSE(w->StartButton()->isEnabled());
    // Calls the slot directly, past the disabled button: the lane check must hold in Start()
    // itself, so no test object may appear.
    w->Start();
    EXPECT_EQ(w->Test(), nullptr);
    w->LaneClearBox()->setChecked(true);
    EXPECT_TRUE(w->StartButton()->isEnabled());
    EXPECT_EQ(w->PeriodBox()->value(), 10);
    // Shorter than the default of 10 to keep the run brief. Two passes are the least that cover
    // both directions, entry and then exit.
    w->PeriodBox()->setValue(3);
    w->PassesBox()->setValue(2);
    click(w->StartButton());
    EXPECT_TRUE(w->Running());
    EXPECT_TRUE(w->StopButton()->isEnabled());
    // Running() must stay true until the rows are restored, because the simulator's memory is
    // checked right after this wait.
    ASSERT_TRUE(WaitUntil([&] { return !w->Running(); }, 15s));

    QTableWidget *table = w->PassTable();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("entry"));
    EXPECT_EQ(table->item(1, 1)->text(), QStringLiteral("exit"));
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(table->item(row, 7)->text(), QString::fromLatin1(c.verdict)) << row;
    EXPECT_EQ(w->Verdict().endsWith(c.passed ? u"passed" : u"failed"), true)
        << w->Verdict().toStdString();
    EXPECT_TRUE(w->Dial()->Angle().has_value());
    EXPECT_EQ(sim->ram(3), 110);
    EXPECT_EQ(sim->ram(4), 125);
    // Edit fields count from 1 and rows from 0, so edit(4) shows row 03. The form has to agree
    // with the controller after the restore.
    EXPECT_EQ(edit(4)->text(), QStringLiteral("110"));
    EXPECT_EQ(edit(5)->text(), QStringLiteral("125"));
    // Even a failed verdict is shown in the window only; no message box may interrupt the test.
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(u'\n').toStdString();
    const auto entries = history();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].operation, ParameterOperation::PassTestEnd);
    EXPECT_EQ(entries[0].port, QStringLiteral("COM1"));
}

INSTANTIATE_TEST_SUITE_P(Bars, PassTestWindowVerdict,
                         ::testing::Values(BarCase{"Moving", false, "passed", true},
                                           BarCase{"Stuck", true, "failed: the bar did not move",
                                                   false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CommissionWindowTest, ClosingTheRunningTestStopsItAndClosesOnceRowsAreBack)
{
    sim->setBarMotion({});
    PassTestWindow *w = passTest();
    w->LaneClearBox()->setChecked(true);
    // Twenty passes make sure the run is far from finished when the window is closed.
    w->PeriodBox()->setValue(1);
    w->PassesBox()->setValue(20);
    w->Start();
    // The first exit permission marks the second pass, so the close arrives in the middle of a run
    // with rows 03 and 04 in use.
    ASSERT_TRUE(WaitUntil([&] { return sim->exitPermissions() == 1; }, 5s));
    w->close();
    EXPECT_TRUE(w->isVisible()) << "open until the values are back";
    ASSERT_TRUE(WaitUntil([&] { return !w->isVisible(); }, 10s));
    // One entry and one exit: after the close no further pass was let through.
    EXPECT_EQ(sim->entryPermissions() + sim->exitPermissions(), 2);
    EXPECT_EQ(sim->ram(3), 110);
    EXPECT_EQ(sim->ram(4), 125);
    EXPECT_TRUE(w->Test()->result().interrupted);
}

TEST_F(CommissionWindowTest, TheNextConnectionOffersToPutBackWhatATestLeft)
{
    History history;
    TurnstileIdentity who;
    who.port = QStringLiteral("COM1");
    // Leaves a start record without its end, the trace of a test that was cut off. The originals
    // 110 and 125 are in the record, while the simulator then gets 123 and 117 as the values left
    // behind.
    ASSERT_FALSE(RecordPassTestStart(history, who, 110, 125));
    sim->setRam(3, 123);
    sim->setRam(4, 117);

    // Refused: the values stay, and no pass test starts over them.
    recorder.answer = false;
    Form1->OfferPendingRestore();
    ASSERT_EQ(recorder.questions.size(), 1);
    EXPECT_TRUE(recorder.questions[0].contains(u"put back 03=110 and 04=125"));
    PassTestWindow *w = passTest();
    // With the lane confirmed, only the pending record can hold the test back. Starting now would
    // take 123 and 117 for the turnstile's own values and lose the real ones.
    w->LaneClearBox()->setChecked(true);
    w->Start();
    EXPECT_EQ(w->Test(), nullptr);
    EXPECT_EQ(sim->ram(3), 123);

    // The refusal did not settle the record, so the same offer comes again. Once accepted it is
    // settled, and the third call must ask nothing.
    recorder.answer = true;
    Form1->OfferPendingRestore();
    EXPECT_EQ(sim->ram(3), 110);
    EXPECT_EQ(sim->ram(4), 125);
    EXPECT_EQ(edit(4)->text(), QStringLiteral("110"));
    recorder.questions.clear();
    Form1->OfferPendingRestore();
    EXPECT_TRUE(recorder.questions.isEmpty());
}

TEST_F(CommissionWindowTest, TakeWritesTheAngleOnAcceptAndUndoPutsTheOldValueBack)
{
    Form1->LiveAngle1Click();
    LiveAngleWindow *view = Form1->LiveAngle;
    // Every angle row has its button, no other row has one.
    for (int row = 0; row < kRowCount; ++row)
        EXPECT_EQ(view->TakeButton(row) != nullptr, IsTeachableRow(row)) << row;
    EXPECT_FALSE(view->UndoButton()->isEnabled());

    // The simulator's memory is changed behind the form's back; the "116" in the status shows that
    // the old value is read from the controller when the button is pressed.
    sim->setRam(0, 116);
    sim->setAngle(118);
    whenDialog([](TeachDialog *d) { d->AcceptButton()->click(); });
    click(view->TakeButton(0));
    EXPECT_EQ(sim->ram(0), 118);
    EXPECT_EQ(edit(1)->text(), QStringLiteral("118"));
    EXPECT_TRUE(view->UndoButton()->isEnabled());
    EXPECT_TRUE(view->TeachStatus().contains(u"116 → 118")) << view->TeachStatus().toStdString();
    const auto commands = sim->commands();
    // Guards the end() - 4 below, which would be out of range on a shorter list.
    ASSERT_GE(commands.size(), 4u);
    // The order matters: read the angle, read the old value for Undo, write, then read back to
    // confirm that the write took.
    EXPECT_EQ(std::vector<std::string>(commands.end() - 4, commands.end()),
              (std::vector<std::string>{"A", "R 0", "S 0 118", "R 0"}));

    click(view->UndoButton());
    EXPECT_EQ(sim->ram(0), 116);
    EXPECT_EQ(edit(1)->text(), QStringLiteral("116"));
    EXPECT_FALSE(view->UndoButton()->isEnabled());
    const auto entries = history();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].operation, ParameterOperation::TeachUndo);
    EXPECT_EQ(entries[1].operation, ParameterOperation::Teach);
    // The entry holds the value after the change, 118, not the 116 it replaced.
    EXPECT_EQ(entries[1].values[0], 118);
}

TEST_F(CommissionWindowTest, AnAngleOutsideTheRangeIsWrittenOnlyWhenToldSo)
{
    Form1->LiveAngle1Click();
    LiveAngleWindow *view = Form1->LiveAngle;
    sim->setAngle(130); // row 03 takes 110..119
    // Starts as true so that the check below also fails if the dialog never came up.
    bool acceptEnabled = true;
    // Capturing by reference is fine here because the click below returns only after the callback
    // has run.
    whenDialog([&](TeachDialog *d) {
        acceptEnabled = d->AcceptButton()->isEnabled();
        d->reject();
    });
    click(view->TakeButton(3));
    EXPECT_FALSE(acceptEnabled);
    EXPECT_EQ(sim->ram(3), 110);

    // The same angle of 130 again, now with the force box ticked. That has to enable the accept
    // button first, as a click on a disabled button does nothing.
    whenDialog([](TeachDialog *d) {
        d->ForceBox()->setChecked(true);
        d->AcceptButton()->click();
    });
    click(view->TakeButton(3));
    EXPECT_EQ(sim->ram(3), 130);
}

} // namespace
