// The pass test cycle by itself over a scripted line: no window, no port. Ticks
// are direct tick() calls and every reply is scripted, so nothing waits for a
// controller; what the cycle sent, showed and left armed is checked exactly.

#include "ScriptedLine.h"
#include "TestCycleProbe.h"

#include "controller/TestCycle.h"
#include "platform/Timer.h"
#include "texts/Texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using R = ScriptedLine::Reply;
using Bytes = std::vector<std::uint8_t>;
constexpr auto B = ScriptedLine::byte;

// What the cycle asked the window to show, in order, as one text each.
using Shown = std::vector<std::string>;

// A failed transaction the cycle reported: its row, whether a write, how it ended.
struct Failure {
    int row;
    bool write;
    TransactionOutcome outcome;
    bool operator==(const Failure &) const = default;
};

class TestCycleLineTest : public ::testing::Test
{
  protected:
    TestCycleLineTest()
    {
        // As designed on the main window: off, five seconds.
        timer.SetEnabled(false);
        timer.SetInterval(5000);
    }

    TestCycleView view()
    {
        return TestCycleView{
            .showValue =
                [this](int row, const QString &text) {
                    shown.push_back("row " + std::to_string(row) + " = " + text.toStdString());
                },
            .showPeriod =
                [this](const QString &text) { shown.push_back("period = " + text.toStdString()); },
            .showFailure =
                [this](int row, bool write, const TransactionResult &r) {
                    failures.push_back({row, write, r.outcome});
                },
            // The window's box says the designed text.
            .restoreGivenUp =
                [this] {
                    messages.push_back(Msg::RestoreGivenUp);
                    timerOnAtMessage.push_back(timer.Enabled());
                },
        };
    }

    // Scripts the answers of a whole successful start: 03 and 04 read as 110
    // and 125, both test values accepted.
    void scriptStart()
    {
        line.answer(2, {B('R'), B(0), B(110)});
        line.answer(4, {B('R'), B(0), B(125)});
        line.answer(7, {B('S'), B(0)});
        line.answer(10, {B('S'), B(0)});
    }

    // The bytes written since `from`.
    Bytes writtenSince(std::size_t from) const
    {
        return Bytes(line.written.begin() + static_cast<std::ptrdiff_t>(from), line.written.end());
    }

    // Scripts the answer to the next readiness poll ("B" and nothing else).
    void answerNextPoll(std::vector<R> replies)
    {
        line.answer(line.written.size() + 1, std::move(replies));
    }

    ScriptedLine line;
    ControllerProtocol protocol{line};
    TTimer timer;
    Shown shown;
    std::vector<Failure> failures;
    QStringList messages;
    std::vector<bool> timerOnAtMessage;
    TestCycle cycle{protocol, timer, view()};
    TestCycleProbe state{cycle};
};

TEST_F(TestCycleLineTest, StartSavesSetsTestValuesArmsTheTimerAndGrantsEntry)
{
    scriptStart();
    cycle.start(QStringLiteral("5"));

    EXPECT_EQ(line.written, (Bytes{'R', 3, 'R', 4, 'S', 3, 123, 'S', 4, 117, 'C', '1'}));
    // Each transaction drops stale input first; the permission awaits nothing.
    EXPECT_EQ(line.discardsAt, (std::vector<std::size_t>{0, 2, 4, 7}));
    EXPECT_EQ(line.writeSizes.back(), 2) << "C1 goes out in one write";
    EXPECT_EQ(shown, (Shown{"row 3 = 110", "row 4 = 125", "row 3 = 123", "row 4 = 117"}));
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(state.Saved03, 110);
    EXPECT_EQ(state.Saved04, 125);
    EXPECT_EQ(state.CycleRunning, 1);
    EXPECT_EQ(state.CyclePhase, 0);
    EXPECT_EQ(state.RestorePending, 0);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 5000);
}

TEST_F(TestCycleLineTest, TicksAlternateExitAndEntryAndAwaitNothing)
{
    scriptStart();
    cycle.start(QStringLiteral("5"));
    const std::size_t before = line.written.size();
    const std::size_t waits = line.waits.size();

    for (int i = 0; i < 3; ++i)
        cycle.tick();

    EXPECT_EQ(writtenSince(before), (Bytes{'C', '2', 'C', '1', 'C', '2'}));
    EXPECT_EQ(line.waits.size(), waits) << "a permission is not answered";
    EXPECT_EQ(state.CyclePhase, 1);
    EXPECT_EQ(state.CycleRunning, 1);
}

struct PeriodCase {
    const char *name;
    const char *text;
    int interval;
    bool showsTen; // the period edit is set to "10"
};

class PeriodTest : public TestCycleLineTest, public ::testing::WithParamInterface<PeriodCase>
{
};

TEST_P(PeriodTest, FromThePeriodText)
{
    scriptStart();
    cycle.start(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(timer.Interval(), GetParam().interval);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Ticking(), GetParam().interval > 0);
    const bool showedTen = std::find(shown.begin(), shown.end(), "period = 10") != shown.end();
    EXPECT_EQ(showedTen, GetParam().showsTen);
}

INSTANTIATE_TEST_SUITE_P(Texts, PeriodTest,
                         ::testing::Values(PeriodCase{"Five", "5", 5000, false},
                                           PeriodCase{"Letters", "ab", 10000, true},
                                           PeriodCase{"Empty", "", 10000, true},
                                           PeriodCase{"TypedTen", "10", 10000, true},
                                           PeriodCase{"Hex", "$F", 15000, false},
                                           PeriodCase{"Zero", "0", 0, false},
                                           PeriodCase{"Negative", "-5", -5000, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// A start that fails part-way shows that transaction's failure, arms nothing and
// undoes nothing.
struct StartFailureCase {
    const char *name;
    std::vector<std::pair<std::size_t, std::vector<R>>> script;
    Bytes sent;
    Failure failure;
};

class StartFailureTest : public TestCycleLineTest,
                         public ::testing::WithParamInterface<StartFailureCase>
{
};

TEST_P(StartFailureTest, StopsThere)
{
    for (const auto &[after, replies] : GetParam().script)
        line.answer(after, replies);
    cycle.start(QStringLiteral("5"));

    EXPECT_EQ(line.written, GetParam().sent);
    EXPECT_EQ(failures, std::vector<Failure>{GetParam().failure});
    EXPECT_EQ(state.CycleRunning, 0);
    EXPECT_EQ(state.RestorePending, 0);
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 5000);
}

INSTANTIATE_TEST_SUITE_P(
    EachStep, StartFailureTest,
    ::testing::Values(
        StartFailureCase{"Read03Silent", {}, {'R', 3}, {3, false, TransactionOutcome::NoAnswer}},
        StartFailureCase{"Read04Refused",
                         {{2, {B('R'), B(0), B(110)}}, {4, {B('R'), B(1)}}},
                         {'R', 3, 'R', 4},
                         {4, false, TransactionOutcome::Refused}},
        StartFailureCase{
            "Write03LineFailed",
            {{2, {B('R'), B(0), B(110)}}, {4, {B('R'), B(0), B(125)}}, {7, {ScriptedLine::fail()}}},
            {'R', 3, 'R', 4, 'S', 3, 123},
            {3, true, TransactionOutcome::LineFailed}},
        StartFailureCase{"Write04Refused",
                         {{2, {B('R'), B(0), B(110)}},
                          {4, {B('R'), B(0), B(125)}},
                          {7, {B('S'), B(0)}},
                          {10, {B('S'), B(2)}}},
                         {'R', 3, 'R', 4, 'S', 3, 123, 'S', 4, 117},
                         {4, true, TransactionOutcome::Refused}}),
    [](const auto &info) { return std::string(info.param.name); });

// --- stop and restore ----------------------------------------------------------

class RestoreTest : public TestCycleLineTest
{
  protected:
    void SetUp() override
    {
        scriptStart();
        cycle.start(QStringLiteral("5"));
        cycle.stop();
        shown.clear();
        mark = line.written.size();
    }
    std::size_t mark = 0;
};

TEST_F(RestoreTest, StopEmptiesTheRowsAndPollsEveryHalfSecond)
{
    EXPECT_EQ(state.CycleRunning, 0);
    EXPECT_EQ(state.RestorePending, 1);
    EXPECT_EQ(state.RestoreTimeouts, 0);
    EXPECT_EQ(timer.Interval(), 500);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(mark, 12u) << "a stop sends nothing";
}

TEST_F(RestoreTest, ReadyAnswerRestoresBothAndStopsTheTimer)
{
    answerNextPoll({B('!')});
    line.answer(mark + 4, {B('S'), B(0)});
    line.answer(mark + 7, {B('S'), B(0)});

    cycle.tick();

    EXPECT_EQ(writtenSince(mark), (Bytes{'B', 'S', 3, 110, 'S', 4, 125}));
    EXPECT_EQ(shown, (Shown{"row 3 = 110", "row 4 = 125"}));
    EXPECT_EQ(state.RestorePending, 0);
    EXPECT_FALSE(timer.Enabled());
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(messages.isEmpty());
}

// Answers that are not "ready" and failed polls neither restore nor count.
TEST_F(RestoreTest, OtherAnswersAndFailedPollsOnlyPollAgain)
{
    for (const R &reply : {B('#'), B('?'), ScriptedLine::fail()}) {
        answerNextPoll({reply});
        cycle.tick();
    }
    EXPECT_EQ(writtenSince(mark), (Bytes{'B', 'B', 'B'}));
    EXPECT_EQ(state.RestoreTimeouts, 0);
    EXPECT_EQ(state.RestorePending, 1);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_TRUE(shown.empty());
}

TEST_F(RestoreTest, TheFiftiethSilentPollGivesUpOnceWithTheTimerAlreadyOff)
{
    // 48 silent polls counted already (each takes the designed settle pause;
    // the count is what matters here).
    state.RestoreTimeouts = 48;
    cycle.tick();
    EXPECT_EQ(state.RestoreTimeouts, 49);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(state.RestorePending, 1);

    cycle.tick();
    EXPECT_EQ(messages, QStringList{Msg::RestoreGivenUp});
    EXPECT_EQ(timerOnAtMessage, std::vector<bool>{false});
    EXPECT_EQ(state.RestorePending, 0);

    // Nothing polls any more, even if a tick was still queued.
    const std::size_t sent = line.written.size();
    cycle.tick();
    EXPECT_EQ(line.written.size(), sent);
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(RestoreTest, AFailedRestoreOf04KeepsItPendingAndTheNextReadyRetriesBoth)
{
    answerNextPoll({B('!')});
    line.answer(mark + 4, {B('S'), B(0)});
    line.answer(mark + 7, {B('S'), B(1)});
    cycle.tick();

    EXPECT_EQ(failures, (std::vector<Failure>{{4, true, TransactionOutcome::Refused}}));
    EXPECT_EQ(state.RestorePending, 1);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(shown, (Shown{"row 3 = 110", "row 4 = 125"}));

    const std::size_t retry = line.written.size();
    answerNextPoll({B('!')});
    line.answer(retry + 4, {B('S'), B(0)});
    line.answer(retry + 7, {B('S'), B(0)});
    cycle.tick();
    EXPECT_EQ(writtenSince(retry), (Bytes{'B', 'S', 3, 110, 'S', 4, 125}));
    EXPECT_EQ(state.RestorePending, 0);
    EXPECT_FALSE(timer.Enabled());
}

} // namespace
