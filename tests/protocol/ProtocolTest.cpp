// The protocol and the batches over a scripted line: every way a transaction
// can fail, late and partial replies, and the exact bytes and framing, with no
// window, no port and no waiting.

#include "ScriptedLine.h"

#include "controller/ParameterBatch.h"
#include "controller/Protocol.h"
#include "texts/Texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using R = ScriptedLine::Reply;
using Bytes = std::vector<std::uint8_t>;
constexpr auto B = ScriptedLine::byte;
// A scripted silence uses up one wait and leaves whatever is queued behind it in the input, which
// is how the late replies further down are made. An empty script times out too, but leaves nothing
// behind.
const R kSilence = ScriptedLine::silence();
const R kFail = ScriptedLine::fail();

// --- read ------------------------------------------------------------------

struct ReadCase {
    const char *name;
    std::vector<R> replies;
    TransactionOutcome outcome;
    std::uint8_t value;
    int reads; // awaited bytes the protocol asked for
};

class ReadParameterTest : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(ReadParameterTest, SendsRIndexAndJudgesTheReply)
{
    const ReadCase &c = GetParam();
    ScriptedLine line;
    // The reply is released by the second byte written, the index. A protocol that started reading
    // after the 'R' alone would find an empty input and report no answer.
    line.answer(2, c.replies);
    ControllerProtocol protocol(line);

    const TransactionResult r = protocol.ReadParameter(19);

    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.value, c.value);
    // Stale input goes first, then "R" and the index, each in a write of its own.
    EXPECT_EQ(line.discardsAt, (std::vector<std::size_t>{0}));
    EXPECT_EQ(line.written, (Bytes{'R', 19}));
    EXPECT_EQ(line.writeSizes, (std::vector<int>{1, 1}));
    // Round brackets make c.reads copies of the limit, so 3 reads give three equal entries; braces
    // would make a list of two numbers. Each byte gets the full wait, not a share of it.
    EXPECT_EQ(line.waits, std::vector<int>(c.reads, kReplyWaitMs));
}

INSTANTIATE_TEST_SUITE_P(
    EveryRow, ReadParameterTest,
    ::testing::Values(
        ReadCase{"Answered", {B('R'), B(0), B(231)}, TransactionOutcome::Ok, 231, 3},
        ReadCase{"AnsweredZero", {B('R'), B(0), B(0)}, TransactionOutcome::Ok, 0, 3},
        ReadCase{"Silent", {}, TransactionOutcome::NoAnswer, 0, 1},
        ReadCase{"WrongEcho", {B('S'), B(0), B(7)}, TransactionOutcome::Garbage, 0, 1},
        ReadCase{"NoStatus", {B('R')}, TransactionOutcome::NoAnswer, 0, 2},
        ReadCase{"Refused", {B('R'), B(1)}, TransactionOutcome::Refused, 0, 2},
        ReadCase{"RefusedWithFF", {B('R'), B(0xFF), B(9)}, TransactionOutcome::Refused, 0, 2},
        ReadCase{"NoValue", {B('R'), B(0)}, TransactionOutcome::NoAnswer, 0, 3},
        ReadCase{"FailedAtEcho", {kFail}, TransactionOutcome::LineFailed, 0, 1},
        ReadCase{"FailedAtStatus", {B('R'), kFail}, TransactionOutcome::LineFailed, 0, 2},
        ReadCase{"FailedAtValue", {B('R'), B(0), kFail}, TransactionOutcome::LineFailed, 0, 3},
        ReadCase{"SilentAtValue", {B('R'), B(0), kSilence}, TransactionOutcome::NoAnswer, 0, 3}),
    [](const auto &info) { return std::string(info.param.name); });

// --- write -----------------------------------------------------------------

struct WriteCase {
    const char *name;
    // Given as text because the conversion is part of what is tested: decimal, or hexadecimal
    // after a dollar sign, so "$FF" has to go out as 255.
    const char *text;
    std::vector<R> replies;
    TransactionOutcome outcome;
    Bytes sent; // empty: nothing reaches the line, not even a discard
    int reads;
};

class WriteParameterTest : public ::testing::TestWithParam<WriteCase>
{
};

TEST_P(WriteParameterTest, SendsSIndexValueAndJudgesTheReply)
{
    const WriteCase &c = GetParam();
    ScriptedLine line;
    line.answer(3, c.replies);
    ControllerProtocol protocol(line);

    // As a batch writes a row: the text is checked first, and only a value goes out.
    const TransactionResult checked = WriteValueOf(QString::fromUtf8(c.text));
    const TransactionResult r = checked.ok() ? protocol.WriteParameter(4, checked.value) : checked;

    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(line.written, c.sent);
    if (c.sent.empty()) {
        EXPECT_TRUE(line.discardsAt.empty());
    } else {
        EXPECT_EQ(line.discardsAt, (std::vector<std::size_t>{0}));
        EXPECT_EQ(line.writeSizes, (std::vector<int>{1, 1, 1}));
        if (r.ok()) {
            EXPECT_EQ(r.value, c.sent[2]);
        }
    }
    EXPECT_EQ(line.waits, std::vector<int>(c.reads, kReplyWaitMs));
}

INSTANTIATE_TEST_SUITE_P(
    EveryRow, WriteParameterTest,
    ::testing::Values(
        WriteCase{"Accepted", "117", {B('S'), B(0)}, TransactionOutcome::Ok, {'S', 4, 117}, 2},
        WriteCase{"Zero", "0", {B('S'), B(0)}, TransactionOutcome::Ok, {'S', 4, 0}, 2},
        WriteCase{"Hex255", "$FF", {B('S'), B(0)}, TransactionOutcome::Ok, {'S', 4, 255}, 2},
        WriteCase{"Silent", "5", {}, TransactionOutcome::NoAnswer, {'S', 4, 5}, 1},
        WriteCase{"WrongEcho", "5", {B('R'), B(0)}, TransactionOutcome::Garbage, {'S', 4, 5}, 1},
        WriteCase{"NoStatus", "5", {B('S')}, TransactionOutcome::NoAnswer, {'S', 4, 5}, 2},
        WriteCase{"Refused", "5", {B('S'), B(2)}, TransactionOutcome::Refused, {'S', 4, 5}, 2},
        WriteCase{"FailedAtEcho", "5", {kFail}, TransactionOutcome::LineFailed, {'S', 4, 5}, 1},
        WriteCase{
            "FailedAtStatus", "5", {B('S'), kFail}, TransactionOutcome::LineFailed, {'S', 4, 5}, 2},
        WriteCase{"TooBig", "256", {}, TransactionOutcome::InvalidValue, {}, 0},
        WriteCase{"Negative", "-1", {}, TransactionOutcome::InvalidValue, {}, 0},
        WriteCase{"NotANumber", "1a", {}, TransactionOutcome::InvalidValue, {}, 0},
        WriteCase{"Empty", "", {}, TransactionOutcome::InvalidValue, {}, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// --- late and partial replies ---------------------------------------------

TEST(ProtocolLineTest, LateOrPartialReplyIsNeverTakenForTheNextOne)
{
    struct Case {
        const char *name;
        std::vector<R> first; // the first read's reply, arriving in full
        TransactionOutcome firstOutcome;
    };
    const Case cases[] = {
        // The whole reply comes after the wait: the next exchange must not see it.
        {"late", {kSilence, B('R'), B(0), B(99)}, TransactionOutcome::NoAnswer},
        // Echo and status, the value late.
        {"partial", {B('R'), B(0), kSilence, B(99)}, TransactionOutcome::NoAnswer},
        // A wrong echo leaves its status and value unread.
        {"garbage", {B('S'), B(0), B(99)}, TransactionOutcome::Garbage},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLine line;
        line.answer(2, c.first);
        line.answer(4, {B('R'), B(0), B(42)});
        ControllerProtocol protocol(line);

        EXPECT_EQ(protocol.ReadParameter(1).outcome, c.firstOutcome);
        const TransactionResult second = protocol.ReadParameter(2);
        EXPECT_EQ(second.outcome, TransactionOutcome::Ok);
        EXPECT_EQ(second.value, 42);
        EXPECT_GT(line.dropped, 0u);
        EXPECT_EQ(line.discardsAt, (std::vector<std::size_t>{0, 2}));
        EXPECT_EQ(line.written, (Bytes{'R', 1, 'R', 2}));
    }
}

TEST(ProtocolLineTest, CommandsWithoutReplyAreFramedAsTheControllerTakesThem)
{
    ScriptedLine line;
    ControllerProtocol protocol(line);
    protocol.SaveToEeprom();
    protocol.LoadFromEeprom();
    protocol.EntryPermission();
    protocol.ExitPermission();
    EXPECT_EQ(line.written, (Bytes{'M', 'L', 'C', '1', 'C', '2'}));
    // Every command is one write: the permissions of two bytes each.
    EXPECT_EQ(line.writeSizes, (std::vector<int>{1, 1, 2, 2}));
    EXPECT_TRUE(line.discardsAt.empty());
    EXPECT_TRUE(line.waits.empty());
}

// A command whose bytes the line did not take is a failure, also where no reply
// is awaited; nothing after the refused byte is sent, and no reply is waited for.
TEST(ProtocolLineTest, ACommandTheLineDidNotTakeIsAFailure)
{
    using Reply = ControllerProtocol::Reply;
    ScriptedLine line;
    line.refuseWrites = true;
    ControllerProtocol protocol(line);
    EXPECT_FALSE(protocol.SaveToEeprom());
    EXPECT_FALSE(protocol.LoadFromEeprom());
    EXPECT_FALSE(protocol.EntryPermission());
    EXPECT_FALSE(protocol.ExitPermission());
    std::uint8_t byte = 7;
    EXPECT_EQ(protocol.CurrentAngle(byte), Reply::Failed);
    EXPECT_EQ(protocol.ReadinessPoll(byte), Reply::Failed);
    EXPECT_EQ(byte, 7);
    EXPECT_EQ(protocol.ReadParameter(3).outcome, TransactionOutcome::LineFailed);
    EXPECT_EQ(protocol.WriteParameter(3, std::uint8_t{9}).outcome, TransactionOutcome::LineFailed);
    EXPECT_TRUE(line.waits.empty());
    // One attempt per command: the rest of a command never follows a refused byte.
    EXPECT_EQ(line.writeSizes, (std::vector<int>{1, 1, 2, 2, 1, 1, 1, 1}));

    line.refuseWrites = false;
    EXPECT_TRUE(protocol.SaveToEeprom());
    EXPECT_TRUE(protocol.LoadFromEeprom());
    EXPECT_TRUE(protocol.EntryPermission());
    EXPECT_TRUE(protocol.ExitPermission());
}

TEST(ProtocolLineTest, AngleAndReadinessPollDiscardThenAwaitOneByte)
{
    using Reply = ControllerProtocol::Reply;
    struct Case {
        std::vector<R> replies;
        Reply reply;
        std::uint8_t byte;
    };
    // The answer is one bare byte with no echo or status before it, so an exchange has a single
    // wait and can end in the three ways listed.
    const Case cases[] = {
        {{B(200)}, Reply::Received, 200}, {{}, Reply::TimedOut, 0}, {{kFail}, Reply::Failed, 0}};
    for (const Case &c : cases) {
        ScriptedLine line;
        line.answer(1, c.replies);
        ControllerProtocol protocol(line);
        std::uint8_t angle = 0;
        EXPECT_EQ(protocol.CurrentAngle(angle), c.reply);
        EXPECT_EQ(angle, c.byte);
        EXPECT_EQ(line.written, Bytes{'A'});
        EXPECT_EQ(line.discardsAt, (std::vector<std::size_t>{0}));
        EXPECT_EQ(line.waits, std::vector<int>{kReplyWaitMs});
    }
    ScriptedLine line;
    line.answer(1, {B('!')});
    ControllerProtocol protocol(line);
    std::uint8_t answer = 0;
    // Received says only that a byte came; its meaning is left to the caller. The test cycle, for
    // one, restores on '!' but polls again on '#'.
    EXPECT_EQ(protocol.ReadinessPoll(answer), Reply::Received);
    EXPECT_EQ(answer, '!');
    EXPECT_EQ(line.written, Bytes{'B'});
    EXPECT_EQ(line.discardsAt, (std::vector<std::size_t>{0}));
}

// --- texts -------------------------------------------------------------------

TEST(ProtocolTextTest, EveryOutcomeHasItsExactText)
{
    const QString caption = QStringLiteral("05  Угол срабатывания муфты (+)");
    struct Case {
        TransactionOutcome outcome;
        QString read, write;
    };
    // No answer and a failed line share one text, and an invalid value reads the same in both
    // directions; only a refusal tells reading from writing. Ok maps to an empty text, which a
    // null QString equals.
    const Case cases[] = {
        {TransactionOutcome::Ok, QString(), QString()},
        {TransactionOutcome::NoAnswer, Msg::NoAnswer, Msg::NoAnswer},
        {TransactionOutcome::LineFailed, Msg::NoAnswer, Msg::NoAnswer},
        {TransactionOutcome::Refused, QStringLiteral("Ошибка чтения параметра: ") + caption,
         QStringLiteral("Ошибка записи параметра: ") + caption},
        {TransactionOutcome::InvalidValue,
         QStringLiteral("Недопустимое значение параметра '") + caption + QStringLiteral("'!"),
         QStringLiteral("Недопустимое значение параметра '") + caption + QStringLiteral("'!")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ReadFailureText({c.outcome, 0}, caption), c.read);
        EXPECT_EQ(WriteFailureText({c.outcome, 0}, caption), c.write);
    }
    // The table compares with the constant itself and so would follow a change of its wording;
    // this line pins the words.
    EXPECT_EQ(Msg::NoAnswer, QStringLiteral("Нет ответа от турникета!"));
}

// --- batches ---------------------------------------------------------------

// Answers every read of device index i with value 100 + i, five bytes an exchange.
void answerReads(ScriptedLine &line, const std::vector<std::uint8_t> &indices)
{
    // Thresholds count written bytes from the start of the line, two per read, so indices {0, 1}
    // give 100 after byte 2 and 101 after byte 4. The helper therefore needs a fresh line and
    // reads made in the same order.
    std::size_t after = 0;
    for (std::uint8_t i : indices) {
        after += 2;
        line.answer(after, {B('R'), B(0), B(static_cast<std::uint8_t>(100 + i))});
    }
}

TEST(BatchTest, ReadAllGoesThroughTheRowsInOrderWithTheGateRowsWhenOn)
{
    for (bool gate : {false, true}) {
        SCOPED_TRACE(gate);
        std::vector<std::uint8_t> indices;
        for (int n = 0; n < (gate ? kRowCount : kMainRowCount); ++n)
            indices.push_back(kParameterRows[n].deviceIndex);
        ScriptedLine line;
        answerReads(line, indices);
        ControllerProtocol protocol(line);

        const BatchResult r = ReadAll(protocol, gate);

        EXPECT_TRUE(r.ok());
        Bytes expected;
        for (std::uint8_t i : indices)
            expected.insert(expected.end(), {'R', i});
        EXPECT_EQ(line.written, expected);
        // Values are stored by row, not by device index: with the gate on, row 16 must hold 118.
        // Rows not read must be empty rather than 0, since 0 is a valid value.
        for (int n = 0; n < kRowCount; ++n) {
            if (n < static_cast<int>(indices.size()))
                EXPECT_EQ(r.values[n], std::optional<std::uint8_t>(100 + indices[n])) << n;
            else
                EXPECT_FALSE(r.values[n]) << n;
        }
    }
    // The gate rows sit at device indices 18, 19 and 20.
    EXPECT_EQ(kParameterRows[16].deviceIndex, 18);
    EXPECT_EQ(kParameterRows[18].deviceIndex, 20);
}

TEST(BatchTest, ReadAllStopsAtTheFirstFailureKeepingWhatWasRead)
{
    ScriptedLine line;
    answerReads(line, {0, 1, 2, 3, 4});
    // Rows 0 to 4 take 10 bytes, so the sixth read is complete at byte 12. The non-zero status
    // makes it a refusal, and no value byte follows.
    line.answer(12, {B('R'), B(3)}); // row 05 refused
    ControllerProtocol protocol(line);

    const BatchResult r = ReadAll(protocol, true);

    EXPECT_EQ(r.stoppedAt, 5);
    EXPECT_EQ(r.failure.outcome, TransactionOutcome::Refused);
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(r.values[n], std::optional<std::uint8_t>(100 + n));
    for (int n = 5; n < kRowCount; ++n)
        EXPECT_FALSE(r.values[n]);
    EXPECT_EQ(line.written.size(), 12u); // nothing after row 05
}

TEST(BatchTest, WriteAllStopsAtAnInvalidTextBeforeSendingIt)
{
    std::array<QString, kRowCount> texts;
    texts.fill(QStringLiteral("7"));
    texts[2] = QStringLiteral("300");
    ScriptedLine line;
    line.answer(3, {B('S'), B(0)});
    line.answer(6, {B('S'), B(0)});
    ControllerProtocol protocol(line);

    const BatchResult r = WriteAll(protocol, texts, false);

    EXPECT_EQ(r.stoppedAt, 2);
    EXPECT_EQ(r.failure.outcome, TransactionOutcome::InvalidValue);
    // Texts are checked as their turn comes, not all beforehand: rows 0 and 1 have already been
    // written when row 2 is turned down, and nothing takes them back.
    EXPECT_EQ(line.written, (Bytes{'S', 0, 7, 'S', 1, 7}));
}

// One batch of explicit steps, as a comparison of many controllers runs it: each
// kind on rows out of order, every row told to the callback as its transaction
// ends, a difference noted but not stopping, and only the rows asked for sent.
TEST(BatchTest, ExplicitStepsReportEveryRowInOrder)
{
    // Thresholds add up over the mixed steps: a read or a verify sends 2 bytes and a write 3,
    // hence 2, 5, 7 and 9.
    ScriptedLine line;
    line.answer(2, {B('R'), B(0), B(40)}); // read 17 (index 19)
    line.answer(5, {B('S'), B(0)});        // write 05 = 7
    line.answer(7, {B('R'), B(0), B(9)});  // verify 02: 9 as expected
    line.answer(9, {B('R'), B(0), B(11)}); // verify 03: 11, not 10
    ControllerProtocol protocol(line);
    // The third field is the value to write or to expect. A read ignores it: row 17 reads 40
    // against a 0 here and is not listed as differing.
    const std::vector<BatchStep> steps = {{BatchStep::Kind::Read, 17, 0},
                                          {BatchStep::Kind::Write, 5, 7},
                                          {BatchStep::Kind::Verify, 2, 9},
                                          {BatchStep::Kind::Verify, 3, 10}};
    std::vector<std::pair<int, TransactionResult>> told;
    int asked = 0;

    ParameterBatch batch(
        protocol, steps,
        [&](const BatchStep &step, const TransactionResult &r) { told.emplace_back(step.row, r); },
        [&] {
            ++asked;
            return false;
        });
    const BatchResult &r = batch.Run();

    EXPECT_TRUE(r.ok());
    EXPECT_FALSE(r.interrupted);
    EXPECT_EQ(r.completed, 4u);
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(line.written, (Bytes{'R', 19, 'S', 5, 7, 'R', 2, 'R', 3}));
    // This has to end the test on a mismatch, because the loop below indexes two arrays of four by
    // told.size().
    ASSERT_EQ(told.size(), 4u);
    const int rows[] = {17, 5, 2, 3};
    const int values[] = {40, 7, 9, 11};
    for (std::size_t n = 0; n < told.size(); ++n) {
        EXPECT_EQ(told[n].first, rows[n]);
        EXPECT_TRUE(told[n].second.ok());
        // For row 3 the callback gets 11, what the controller answered, and not the expected 10.
        // The transaction itself still counts as ok; the mismatch shows up in the list of
        // differing rows.
        EXPECT_EQ(told[n].second.value, values[n]);
        EXPECT_EQ(r.values[rows[n]], std::optional<std::uint8_t>(values[n]));
    }
    EXPECT_EQ(r.differing, std::vector<int>{3});
    EXPECT_FALSE(batch.Step()); // finished: nothing more goes out
    EXPECT_EQ(line.written.size(), 9u);
}

// The stop check is asked before each transaction, never within one: a stop
// asked for after the second row sends nothing more, and the row not begun is
// where the batch says it stopped, without being told to the callback.
TEST(BatchTest, StopCheckEndsTheBatchBetweenTransactions)
{
    for (int stopAfter : {0, 2}) {
        SCOPED_TRACE(stopAfter);
        ScriptedLine line;
        answerReads(line, {0, 1, 2, 3});
        ControllerProtocol protocol(line);
        int told = 0;

        // The stop condition relies on a row being told before the next check is made. With
        // stopAfter 2 the checks see 0, 1 and then 2, so two reads go out, 4 bytes.
        ParameterBatch batch(
            protocol, ReadSteps({0, 1, 2, 3}),
            [&](const BatchStep &, const TransactionResult &) { ++told; },
            [&] { return told >= stopAfter; });
        const BatchResult &r = batch.Run();

        // An interrupted batch is not ok although no transaction failed and the failure outcome
        // still says Ok; the interrupted flag tells the two endings apart.
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.interrupted);
        EXPECT_EQ(r.stoppedAt, stopAfter);
        EXPECT_EQ(r.failure.outcome, TransactionOutcome::Ok);
        EXPECT_EQ(r.completed, std::size_t(stopAfter));
        EXPECT_EQ(told, stopAfter);
        EXPECT_EQ(line.written.size(), std::size_t(2 * stopAfter));
        for (int n = 0; n < 4; ++n)
            EXPECT_EQ(r.values[n].has_value(), n < stopAfter) << n;
    }
}

// A failed transaction is told to the callback with its outcome and ends the
// batch; the steps after it never run.
TEST(BatchTest, FailureIsToldAndEndsTheBatch)
{
    ScriptedLine line;
    line.answer(3, {B('S'), B(0)});
    line.answer(6, {kFail});
    ControllerProtocol protocol(line);
    // Each row starts empty, and WriteSteps makes steps only for rows that hold a value, so rows 2
    // and 3 are passed over between 1 and 4.
    std::array<std::optional<std::uint8_t>, kRowCount> values{};
    values[1] = 10;
    values[4] = 40;
    values[9] = 90;
    std::vector<std::pair<int, TransactionOutcome>> told;

    ParameterBatch batch(protocol, WriteSteps(values),
                         [&](const BatchStep &step, const TransactionResult &r) {
                             told.emplace_back(step.row, r.outcome);
                         });
    const BatchResult &r = batch.Run();

    EXPECT_EQ(r.stoppedAt, 4);
    EXPECT_FALSE(r.interrupted);
    EXPECT_EQ(r.failure.outcome, TransactionOutcome::LineFailed);
    // Counts successful transactions: the failed write of row 4 is told but not counted.
    EXPECT_EQ(r.completed, 1u);
    EXPECT_EQ(told, (std::vector<std::pair<int, TransactionOutcome>>{
                        {1, TransactionOutcome::Ok}, {4, TransactionOutcome::LineFailed}}));
    EXPECT_EQ(line.written, (Bytes{'S', 1, 10, 'S', 4, 40}));
    EXPECT_EQ(r.values[1], std::optional<std::uint8_t>(10));
    // The bytes for row 4 did go out, but without an accepted reply the batch claims no value for
    // it.
    EXPECT_FALSE(r.values[4]);
}

// Whoever serves several lines takes one transaction of each batch in turn.
TEST(BatchTest, StepRunsOneTransactionAtATime)
{
    // Each batch has its own line and protocol, so each script counts only its own bytes and
    // taking turns cannot shift the thresholds.
    ScriptedLine first, second;
    answerReads(first, {0, 1});
    answerReads(second, {0, 1});
    ControllerProtocol p1(first), p2(second);
    ParameterBatch a(p1, ReadSteps({0, 1})), b(p2, ReadSteps({0, 1}));

    // True means steps remain. The second call returns false after a successful read, so false
    // means finished, not failed; Result() tells which.
    EXPECT_TRUE(a.Step());
    EXPECT_EQ(first.written.size(), 2u);
    EXPECT_TRUE(second.written.empty());
    EXPECT_TRUE(b.Step());
    EXPECT_FALSE(a.Step()); // its last step: finished now
    EXPECT_FALSE(b.Step());
    EXPECT_TRUE(a.Finished() && b.Finished());
    EXPECT_TRUE(a.Result().ok() && b.Result().ok());
    EXPECT_EQ(first.written, (Bytes{'R', 0, 'R', 1}));
    EXPECT_EQ(second.written, first.written);
}

} // namespace
