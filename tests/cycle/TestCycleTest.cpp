// The pass test cycle behind its (disabled) controls: the handlers are driven
// directly, the controller is the simulator on a real pseudo-terminal, and ticks
// are direct Timer1Timer calls or short real timer periods.

#include "WindowFixture.h"

#include "platform/Timer.h"

#include <chrono>
#include <string>
#include <vector>

namespace
{

using Strings = std::vector<std::string>;

class TestCycleTest : public WindowTest
{
  protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        startConnected();
        sim->setRam(3, 110);
        sim->setRam(4, 125);
    }

    // Runs one tick and returns the commands it sent.
    Strings tick()
    {
        settle();
        sim->clearReceived();
        Form1->Timer1Timer();
        return settledCommands();
    }

    // Waits until every byte sent so far has reached the controller: an angle
    // request goes last, and the line keeps the order, so its answer proves that
    // all earlier commands arrived. Qt events are not processed, so the real timer
    // cannot slip a tick in between.
    void settle() { barrier(); }

    // Commands that reached the controller, the barrier's own excluded.
    Strings settledCommands()
    {
        barrier();
        Strings commands = sim->commands();
        EXPECT_FALSE(commands.empty());
        if (!commands.empty())
            commands.pop_back();
        return commands;
    }

    // Bytes that reached the controller, the barrier's own excluded.
    std::vector<std::uint8_t> settledBytes()
    {
        barrier();
        std::vector<std::uint8_t> bytes = sim->received();
        if (!bytes.empty())
            bytes.pop_back();
        return bytes;
    }

    void barrier()
    {
        ControllerProtocol probe(Form1->Port);
        std::uint8_t angle = 0;
        ASSERT_EQ(probe.CurrentAngle(angle), ControllerProtocol::Reply::Received);
        ASSERT_EQ(sim->commands().back(), "A");
    }

    void start()
    {
        Form1->Button11Click();
        ASSERT_EQ(CycleState().CycleRunning, 1);
    }
};

TEST_F(TestCycleTest, StartSavesThenSetsTestValuesAndSendsEntryPermissionAtOnce)
{
    edit(20)->setText(QStringLiteral("5"));
    sim->clearReceived();
    start();

    EXPECT_EQ(settledCommands(), (Strings{"R 3", "R 4", "S 3 123", "S 4 117", "C1"}));
    EXPECT_EQ(CycleState().Saved03, 110);
    EXPECT_EQ(CycleState().Saved04, 125);
    EXPECT_EQ(sim->ram(3), 123);
    EXPECT_EQ(sim->ram(4), 117);
    EXPECT_EQ(edit(4)->text(), QStringLiteral("123"));
    EXPECT_EQ(edit(5)->text(), QStringLiteral("117"));
    EXPECT_TRUE(Form1->Timer1->Enabled());
    EXPECT_EQ(Form1->Timer1->Interval(), 5000);
    EXPECT_EQ(CycleState().CyclePhase, 0);
    EXPECT_EQ(CycleState().RestorePending, 0);
    EXPECT_TRUE(recorder.messages.isEmpty());

    // Each tick sends the other permission, starting with exit.
    EXPECT_EQ(tick(), Strings{"C2"});
    EXPECT_EQ(tick(), Strings{"C1"});
    EXPECT_EQ(tick(), Strings{"C2"});
    EXPECT_EQ(CycleState().CycleRunning, 1);
}

TEST_F(TestCycleTest, PeriodComesFromEdit20)
{
    struct Case {
        const char *typed;
        int interval;
        const char *shownAfter;
        bool ticks;
    };
    const Case cases[] = {
        {"5", 5000, "5", true},
        {"ab", 10000, "10", true}, // not an integer: 10 s, and the edit says so
        {"", 10000, "10", true},
        {"10", 10000, "10", true},
        {"0", 0, "0", false},       // enabled, but an interval of 0 never ticks
        {"-5", -5000, "-5", false}, // two typed characters allow a negative period
        {"$F", 15000, "$F", true},  // hexadecimal is an integer too
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        Form1->Timer1->SetEnabled(false);
        edit(20)->setText(QString::fromUtf8(c.typed));
        start();
        EXPECT_EQ(Form1->Timer1->Interval(), c.interval);
        EXPECT_EQ(edit(20)->text(), QString::fromUtf8(c.shownAfter));
        EXPECT_TRUE(Form1->Timer1->Enabled());
        EXPECT_EQ(Form1->Timer1->Ticking(), c.ticks);
    }
}

TEST_F(TestCycleTest, StartStopsAtTheFirstFailedTransactionAndArmsNothing)
{
    sim->setWriteFault(4, sim::Fault{.status = 1});
    Form1->Button11Click();

    EXPECT_EQ(recorder.messages,
              QStringList{QStringLiteral("Ошибка записи параметра: ") + label(5)->text()});
    EXPECT_EQ(sim->ram(3), 123); // nothing is undone
    EXPECT_EQ(CycleState().Saved03, 110);
    EXPECT_EQ(CycleState().Saved04, 125);
    EXPECT_EQ(CycleState().CycleRunning, 0);
    EXPECT_EQ(CycleState().RestorePending, 0);
    EXPECT_FALSE(Form1->Timer1->Enabled());
    EXPECT_EQ(sim->entryPermissions(), 0);
}

TEST_F(TestCycleTest, StopDuringACycleRestoresAtHalfSecondTicks)
{
    start();
    Form1->Button12Click();

    EXPECT_TRUE(edit(4)->text().isEmpty());
    EXPECT_TRUE(edit(5)->text().isEmpty());
    EXPECT_EQ(Form1->Timer1->Interval(), 500);
    EXPECT_TRUE(Form1->Timer1->Enabled());
    EXPECT_EQ(CycleState().CycleRunning, 0);
    EXPECT_EQ(CycleState().RestorePending, 1);
    EXPECT_EQ(CycleState().RestoreTimeouts, 0);

    // The real timer now polls; the controller is ready, so the first tick restores.
    settle();
    sim->clearReceived();
    ASSERT_TRUE(QTest::qWaitFor([] { return CycleState().RestorePending == 0; }, 3000));
    EXPECT_EQ(settledCommands(), (Strings{"B", "S 3 110", "S 4 125"}));
    EXPECT_EQ(sim->ram(3), 110);
    EXPECT_EQ(sim->ram(4), 125);
    EXPECT_EQ(edit(4)->text(), QStringLiteral("110"));
    EXPECT_EQ(edit(5)->text(), QStringLiteral("125"));
    EXPECT_FALSE(Form1->Timer1->Enabled());
    EXPECT_TRUE(recorder.messages.isEmpty());
}

TEST_F(TestCycleTest, StopWithoutARunningTimerOnlyArms)
{
    edit(4)->setText(QStringLiteral("1"));
    edit(5)->setText(QStringLiteral("2"));
    sim->clearReceived();
    Form1->Button12Click();

    EXPECT_TRUE(edit(4)->text().isEmpty());
    EXPECT_TRUE(edit(5)->text().isEmpty());
    EXPECT_FALSE(Form1->Timer1->Enabled());
    EXPECT_EQ(CycleState().RestorePending, 1);
    EXPECT_TRUE(settledCommands().empty());

    // The next start both cycles and polls; "!" with two good writes writes back what
    // that start read and leaves the cycle flag set with the timer off.
    start();
    EXPECT_EQ(tick(), (Strings{"C2", "B", "S 3 110", "S 4 125"}));
    EXPECT_EQ(CycleState().RestorePending, 0);
    EXPECT_EQ(CycleState().CycleRunning, 1);
    EXPECT_FALSE(Form1->Timer1->Enabled());
}

TEST_F(TestCycleTest, OnlyTimedOutPollsCountAndTheFiftiethGivesUpOnce)
{
    start();
    Form1->Button12Click();

    // Answers other than "!" are not counted.
    sim->queueReadyAnswers({std::uint8_t{'?'}, std::uint8_t{'x'}});
    tick();
    tick();
    EXPECT_EQ(CycleState().RestoreTimeouts, 0);
    EXPECT_EQ(CycleState().RestorePending, 1);

    // A failed poll (nothing open) is not counted either.
    Form1->Port.ClosePort();
    Form1->Timer1Timer();
    EXPECT_EQ(CycleState().RestoreTimeouts, 0);
    ASSERT_TRUE(Form1->Port.OpenPort(QStringLiteral("COM1"), TForm2::kModeDefinition));

    // A timed-out poll is.
    sim->queueReadyAnswers({std::nullopt});
    EXPECT_EQ(tick(), Strings{"B"});
    EXPECT_EQ(CycleState().RestoreTimeouts, 1);

    // The 50th gives up: the timer is off before the box shows, and only one shows.
    CycleState().RestoreTimeouts = 48;
    bool timerOffWhenShown = false;
    QStringList shown;
    SetMessagePresenter([&](const QString &text) {
        shown << text;
        timerOffWhenShown = !Form1->Timer1->Enabled();
    });
    sim->queueReadyAnswers({std::nullopt, std::nullopt});
    tick();
    EXPECT_EQ(CycleState().RestoreTimeouts, 49);
    EXPECT_TRUE(shown.isEmpty());
    tick();
    EXPECT_EQ(shown, QStringList{
                         QStringLiteral("Исходные значения параметров 03 и 04 не восстановлены!")});
    EXPECT_TRUE(timerOffWhenShown);
    EXPECT_EQ(CycleState().RestorePending, 0);
    EXPECT_TRUE(edit(4)->text().isEmpty());
    EXPECT_EQ(sim->ram(3), 123);  // the controller keeps the test values
    EXPECT_EQ(tick(), Strings{}); // nothing pending any more
}

TEST_F(TestCycleTest, ReadyAfterFortyNineTimedOutPollsStillRestores)
{
    start();
    Form1->Button12Click();
    CycleState().RestoreTimeouts = 48;
    sim->queueReadyAnswers({std::nullopt, std::uint8_t{'!'}});
    tick();
    EXPECT_EQ(CycleState().RestoreTimeouts, 49);
    EXPECT_EQ(tick(), (Strings{"B", "S 3 110", "S 4 125"}));
    EXPECT_EQ(CycleState().RestorePending, 0);
    EXPECT_TRUE(recorder.messages.isEmpty());
}

TEST_F(TestCycleTest, FailedRestoreWriteOfParameter04KeepsTheRestorePending)
{
    start();
    Form1->Button12Click();
    sim->setWriteFault(4, sim::Fault{.status = 2});
    tick();

    EXPECT_EQ(sim->ram(3), 110);
    EXPECT_EQ(edit(4)->text(), QStringLiteral("110"));
    EXPECT_EQ(edit(5)->text(), QStringLiteral("125"));
    EXPECT_EQ(recorder.messages,
              QStringList{QStringLiteral("Ошибка записи параметра: ") + label(5)->text()});
    EXPECT_EQ(CycleState().RestorePending, 1);
    EXPECT_TRUE(Form1->Timer1->Enabled());

    // The next "!" retries both writes.
    sim->clearFaults();
    EXPECT_EQ(tick(), (Strings{"B", "S 3 110", "S 4 125"}));
    EXPECT_EQ(CycleState().RestorePending, 0);
}

TEST_F(TestCycleTest, SecondStartDuringACycleSavesTheTestValues)
{
    start();
    start();
    EXPECT_EQ(CycleState().Saved03, 123);
    EXPECT_EQ(CycleState().Saved04, 117);

    Form1->Button12Click();
    tick();
    EXPECT_EQ(sim->ram(3), 123);
    EXPECT_EQ(sim->ram(4), 117);
}

TEST_F(TestCycleTest, PermissionButtonsSendOneCommandAndChangeNothing)
{
    for (bool cycling : {false, true}) {
        SCOPED_TRACE(cycling);
        if (cycling)
            start();
        const auto phase = CycleState().CyclePhase;
        const auto running = CycleState().CycleRunning;
        const bool enabled = Form1->Timer1->Enabled();
        settle();
        sim->clearReceived();
        Form1->Button9Click();
        Form1->Button10Click();
        // Two bytes in one write each: the controller saw exactly these four bytes.
        EXPECT_EQ(settledBytes(), (std::vector<std::uint8_t>{'C', '1', 'C', '2'}));
        EXPECT_EQ(sim->commands(), (Strings{"C1", "C2", "A"}));
        EXPECT_EQ(CycleState().CyclePhase, phase);
        EXPECT_EQ(CycleState().CycleRunning, running);
        EXPECT_EQ(Form1->Timer1->Enabled(), enabled);
    }
}

TEST_F(TestCycleTest, TicksGoOnWhileAMessageBoxIsOpen)
{
    start();
    Form1->Button12Click();
    // Every restore write of 04 fails, so each tick opens a box; the first box runs
    // a nested loop as a modal box does, until the timer's next tick has opened a
    // second box inside it.
    sim->setWriteFault(4, sim::Fault{.status = 1});
    int depth = 0, maxDepth = 0, shown = 0;
    SetMessagePresenter([&](const QString &) {
        ++shown;
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        // The wait outside judges whether the second box came.
        if (depth == 1)
            static_cast<void>(QTest::qWaitFor([&] { return shown >= 2; }, 4000));
        --depth;
    });
    sim->clearReceived();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown >= 2; }, 4000));
    EXPECT_EQ(maxDepth, 2);
    Form1->Timer1->SetEnabled(false);
}

TEST_F(TestCycleTest, ControlsStayDisabledAsDesigned)
{
    for (int n : {9, 10, 11, 12})
        EXPECT_FALSE(button(n)->isEnabled()) << n;
    EXPECT_FALSE(edit(20)->isEnabled());
    EXPECT_EQ(edit(20)->palette().color(QPalette::Disabled, QPalette::Text),
              edit(20)->palette().color(QPalette::Disabled, QPalette::Base));
    EXPECT_EQ(edit(20)->text(), QStringLiteral("10"));
    EXPECT_FALSE(Form1->Timer1->Enabled());
    EXPECT_EQ(Form1->Timer1->Interval(), 5000);
}

// The timer's own rules, on real time with wide margins.
TEST(TTimerTest, IntervalChangesRestartOnlyWhenDifferent)
{
    TTimer timer;
    timer.SetEnabled(false);
    timer.SetInterval(10000);
    EXPECT_FALSE(timer.Ticking());
    timer.SetEnabled(true);
    ASSERT_TRUE(timer.Ticking());

    // Some of the period has gone by, so that a restart would show.
    ASSERT_TRUE(QTest::qWaitFor([&] { return timer.RemainingTime() < 9950; }, 5000));
    const int before = timer.RemainingTime();
    EXPECT_LT(before, 9950);
    timer.SetInterval(10000); // the same interval: nothing restarts
    EXPECT_LE(timer.RemainingTime(), before);
    timer.SetEnabled(true); // enabling an enabled timer: nothing restarts
    EXPECT_LE(timer.RemainingTime(), before);

    timer.SetInterval(20000); // a different one restarts the period from now
    EXPECT_GT(timer.RemainingTime(), 19900);

    for (int interval : {0, -1, -9000}) {
        timer.SetInterval(interval);
        EXPECT_TRUE(timer.Enabled());
        EXPECT_FALSE(timer.Ticking()) << interval;
    }
}

TEST(TTimerTest, ZeroAndNegativeIntervalsNeverTick)
{
    TTimer timer;
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    // A 20 ms timer beside it: once it has ticked five times, the other one has
    // had every chance to tick too.
    TTimer reference;
    int referenceTicks = 0;
    reference.OnTimer = [&] { ++referenceTicks; };
    reference.SetInterval(20);
    for (int interval : {0, -3000}) {
        timer.SetInterval(interval);
        const int target = referenceTicks + 5;
        ASSERT_TRUE(QTest::qWaitFor([&] { return referenceTicks >= target; }, 5000));
        EXPECT_EQ(ticks, 0) << interval;
    }
    reference.SetEnabled(false);
    timer.SetInterval(20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, 2000));
}

} // namespace
