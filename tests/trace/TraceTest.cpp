// The line trace: the tap on the seam, the exchange decoder, the text format and
// the bounded buffer; over a scripted line for exact cases and over the
// simulator on a pseudo-terminal for what a real line does.

#include "controller/Trace.h"
#include "TestEnv.h"
#include "TurnstileSim.h"
#include "Waiting.h"
#include "controller/ParameterBatch.h"
#include "controller/Protocol.h"
#include "controller/Serialport.h"

#include <QBuffer>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace
{

// A line that answers from a script: a byte, 2 (nothing in time) or 1 (failed)
// per read; bytes queued as "pending" are what a discard finds.
class ScriptLine : public Line
{
  public:
    // Below zero, so that neither can be mistaken for a reply byte of 0 to 255; this is why the
    // replies are held as int.
    static constexpr int kTimeout = -2, kFail = -1;
    std::deque<int> replies;
    std::deque<std::uint8_t> pending;
    std::vector<std::uint8_t> written;
    int discards = 0;

    // Keeps what was sent for the test to compare and reports success each time, so a failure in a
    // scripted case comes from the reads.
    bool WriteData(const void *buffer, int count) override
    {
        const auto *b = static_cast<const std::uint8_t *>(buffer);
        written.insert(written.end(), b, b + count);
        return true;
    }
    ReadResult ReadByte(std::uint8_t *buffer, int milliseconds) override
    {
        // A read with no wait takes from pending and leaves replies alone, so the search for stale
        // bytes cannot eat the answer scripted for the command that follows.
        if (milliseconds == 0) { // the tap looking for stale bytes
            if (pending.empty())
                return ReadResult::TimedOut;
            *buffer = pending.front();
            pending.pop_front();
            return ReadResult::Received;
        }
        // A script that has run out is a silent line, not a failed one; a case that lists too few
        // replies therefore shows up as "no answer".
        if (replies.empty())
            return ReadResult::TimedOut;
        const int r = replies.front();
        replies.pop_front();
        if (r == kTimeout)
            return ReadResult::TimedOut;
        if (r == kFail)
            return ReadResult::Failed;
        *buffer = static_cast<std::uint8_t>(r);
        return ReadResult::Received;
    }
    // Drops pending only. The replies stand for bytes that come after the command, so a discard
    // made before it must leave them in place.
    void DiscardInput() override
    {
        ++discards;
        pending.clear();
    }
};

// Every event's decoded exchange, empty ones left out.
std::vector<QString> exchanges(const std::vector<TraceEvent> &events)
{
    // One decoder serves the whole list, because an exchange is spread over several events and its
    // text can only be formed from the bytes fed before.
    TraceDecoder decoder;
    std::vector<QString> out;
    // Feed gives an empty text while an exchange is still incomplete; for a read of R 05 answered
    // by R 00 7B the first four events give nothing and the fifth gives the line.
    for (const TraceEvent &e : events)
        if (QString text = decoder.Feed(e); !text.isEmpty())
            out.push_back(text);
    return out;
}

// One row of the table: the script the line answers from, the calls made on the protocol, and the
// decoded lines that must come out, in order and with none left over. The name becomes part of the
// test's name, so it must be unique and hold only letters, digits and underscores.
struct DecodeCase {
    const char *name;
    std::vector<int> replies;
    std::function<void(ControllerProtocol &)> run;
    std::vector<const char *> expected;
};

class TraceDecodeTest : public ::testing::TestWithParam<DecodeCase>
{
};

// Runs the real protocol code over the tap, with the script below it and the buffer beside it, so
// the decoder is tested on events as the tap records them and not on hand-made ones.
TEST_P(TraceDecodeTest, ProtocolExchangeDecodesAsExpected)
{
    const DecodeCase &c = GetParam();
    ScriptLine script;
    script.replies.assign(c.replies.begin(), c.replies.end());
    TraceBuffer buffer;
    TracingLine tap(script, buffer, QStringLiteral("COM1"));
    ControllerProtocol protocol(tap);
    c.run(protocol);

    std::vector<QString> expected;
    // The expected texts hold an arrow outside ASCII, so they are converted as UTF-8 explicitly
    // before they are compared.
    for (const char *e : c.expected)
        expected.push_back(QString::fromUtf8(e));
    EXPECT_THAT(exchanges(buffer.Events()), ElementsAreArray(expected));
}

// Short forms so that the tables can mix them with plain bytes: {'R', 0, T} is the echo, a status
// of 0, and then silence where the value should be.
constexpr int T = ScriptLine::kTimeout, F = ScriptLine::kFail;

// A full answer to a read is echo, status and value, so {'R', 0, 123} decodes to 123, shown as 7B;
// a write is answered by echo and status alone. The index sent and the row shown can differ: index
// 19 goes out as hex 13 and is row 17, while 16 belongs to no row and is shown as an index. An
// exchange cut short still gives one line, which shows the bytes that did arrive and why it ended.
INSTANTIATE_TEST_SUITE_P(
    Exchanges, TraceDecodeTest,
    ::testing::Values(
        DecodeCase{"Read",
                   {'R', 0, 123},
                   [](ControllerProtocol &p) { p.ReadParameter(5); },
                   {"R 05 → R 00 7B: read row 05 = 123"}},
        DecodeCase{"ReadGateRowByItsDeviceIndex",
                   {'R', 0, 9},
                   [](ControllerProtocol &p) { p.ReadParameter(19); },
                   {"R 13 → R 00 09: read row 17 = 9"}},
        DecodeCase{"ReadIndexOfNoRow",
                   {'R', 0, 1},
                   [](ControllerProtocol &p) { p.ReadParameter(16); },
                   {"R 10 → R 00 01: read index 16 = 1"}},
        DecodeCase{"Write",
                   {'S', 0},
                   [](ControllerProtocol &p) { p.WriteParameter(3, std::uint8_t{117}); },
                   {"S 03 75 → S 00: write row 03 = 117"}},
        DecodeCase{"WriteRefusedByStatus",
                   {'S', 2},
                   [](ControllerProtocol &p) { p.WriteParameter(5, std::uint8_t{6}); },
                   {"S 05 06 → S 02: write row 05 refused, status 2"}},
        DecodeCase{"ReadWithWrongEcho",
                   {'S'},
                   [](ControllerProtocol &p) { p.ReadParameter(0); },
                   {"R 00 → S: read row 00: wrong echo"}},
        DecodeCase{"SilentLine",
                   {T},
                   [](ControllerProtocol &p) { p.ReadParameter(0); },
                   {"R 00: read row 00: no answer after 100 ms"}},
        DecodeCase{"ReplyStopsAfterTheStatus",
                   {'R', 0, T},
                   [](ControllerProtocol &p) { p.ReadParameter(1); },
                   {"R 01 → R 00: read row 01: no answer after 100 ms"}},
        DecodeCase{"LineFailsMidReply",
                   {'S', F},
                   [](ControllerProtocol &p) { p.WriteParameter(2, std::uint8_t{240}); },
                   {"S 02 F0 → S: write row 02: line failed"}},
        DecodeCase{"CommandsWithoutReply",
                   {},
                   [](ControllerProtocol &p) {
                       // The script is empty here, so if one of these calls waited for a reply,
                       // its line would end in "no answer" instead of the bare name of the
                       // command.
                       p.SaveToEeprom();
                       p.LoadFromEeprom();
                       p.EntryPermission();
                       p.ExitPermission();
                   },
                   {"M: save to EEPROM", "L: load from EEPROM", "C1: entry permission",
                    "C2: exit permission"}},
        DecodeCase{"AngleAndReadiness",
                   {0xFF, '!', '?'},
                   [](ControllerProtocol &p) {
                       // The three calls share one script and use it up in order: FF for the
                       // angle, then '!' and '?' for the two polls. The value returned in b is not
                       // checked, only the trace.
                       std::uint8_t b;
                       p.CurrentAngle(b);
                       p.ReadinessPoll(b);
                       p.ReadinessPoll(b);
                   },
                   {"A → FF: angle 255", "B → !: ready", "B → ?: not ready"}},
        DecodeCase{"AngleNoAnswer",
                   {T},
                   [](ControllerProtocol &p) {
                       std::uint8_t b;
                       p.CurrentAngle(b);
                   },
                   {"A: angle: no answer after 100 ms"}}),
    [](const auto &info) { return std::string(info.param.name); });

// The tap must be invisible to both sides: the protocol gets the same result, the line below gets
// the same bytes and the same discard, and the stale bytes appear in the trace alone.
TEST(TraceTap, HandsEverythingOnUnchangedAndShowsStaleBytes)
{
    ScriptLine script;
    // These two bytes look like the start of a valid reply, an R and a zero status. They must be
    // shown as stale and not be joined to the answer of the read that follows.
    script.pending = {0x52, 0x00};
    script.replies = {'R', 0, 200};
    TraceBuffer buffer;
    TracingLine tap(script, buffer, QStringLiteral("COM2"));
    ControllerProtocol protocol(tap);

    const TransactionResult r = protocol.ReadParameter(7);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.value, 200);
    EXPECT_THAT(script.written, ElementsAre('R', 7));
    // The tap has already emptied the input by reading it, yet it must still pass the discard on
    // to the line.
    EXPECT_EQ(script.discards, 1);

    const std::vector<TraceEvent> events = buffer.Events();
    // Two stale bytes, two sent and three received. This must stop the test on a mismatch, since
    // the loop below uses the size to index the seven kinds.
    ASSERT_EQ(events.size(), 7u);
    using K = TraceEvent::Kind;
    const K kinds[] = {K::Stale, K::Stale, K::Sent, K::Sent, K::Received, K::Received, K::Received};
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, kinds[i]) << i;
        EXPECT_EQ(TracePortName(events[i].port), QStringLiteral("COM2"));
        if (i > 0) {
            // Equal times are allowed, because bytes written in one call may carry the same time.
            EXPECT_LE(events[i - 1].timeUs, events[i].timeUs);
        }
    }
    EXPECT_THAT(exchanges(events), ElementsAre("stale byte discarded", "stale byte discarded",
                                               "R 07 → R 00 C8: read row 07 = 200"));
}

TEST(TraceFormat, OneLinePerEventWithTheExchangeOnItsLastByte)
{
    const std::uint16_t com1 = TracePortId(QStringLiteral("COM1"));
    // A start other than zero shows that the times are printed relative to the first event:
    // 1000000 becomes 0 and t0 + 3125 becomes 3125.
    const std::int64_t t0 = 1000000;
    // The last field of the NoAnswer event is the wait in milliseconds and ends up in the text as
    // "after 100 ms". The failure at the end follows a finished exchange, so it stands alone
    // without a command, and its time of ten digits fills the column exactly.
    const std::vector<TraceEvent> events = {
        {t0, TraceEvent::Kind::Stale, 0x0A, com1, 0},
        {t0 + 12, TraceEvent::Kind::Sent, 'R', com1, 0},
        {t0 + 12, TraceEvent::Kind::Sent, 0x05, com1, 0},
        {t0 + 3125, TraceEvent::Kind::Received, 'R', com1, 0},
        {t0 + 4167, TraceEvent::Kind::Received, 0x00, com1, 0},
        {t0 + 5208, TraceEvent::Kind::Received, 0x7B, com1, 0},
        {t0 + 6000, TraceEvent::Kind::Sent, 'A', com1, 0},
        {t0 + 106000, TraceEvent::Kind::NoAnswer, 0, com1, 100},
        {t0 + 1234567890, TraceEvent::Kind::LineFailed, 0, com1, 0},
    };
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // The 42 is the count of dropped events, which adds the second heading line.
    ASSERT_TRUE(WriteTraceText(out, events, 42));
    EXPECT_EQ(QString::fromUtf8(out.data()),
              QString::fromUtf8("# time µs  direction  port  hex  char  exchange\n"
                                "# 42 earlier events were dropped\n"
                                "         0  RX  COM1  0A  .  stale byte discarded\n"
                                "        12  TX  COM1  52  R\n"
                                "        12  TX  COM1  05  .\n"
                                "      3125  RX  COM1  52  R\n"
                                "      4167  RX  COM1  00  .\n"
                                "      5208  RX  COM1  7B  {  R 05 → R 00 7B: read row 05 = 123\n"
                                "      6000  TX  COM1  41  A\n"
                                "    106000  --  COM1  --  -  A: angle: no answer after 100 ms\n"
                                "1234567890  --  COM1  --  -  line failed\n"));
}

TEST(TraceFormat, StreamWriterWritesTheSameLinesAsTheyHappen)
{
    char *text = nullptr;
    std::size_t size = 0;
    // The stream allocates the memory itself; text and size are only dependable after a flush or
    // close, and the memory is the caller's to free.
    std::FILE *stream = open_memstream(&text, &size);
    ASSERT_NE(stream, nullptr);
    {
        // The inner block ends the writer before the stream is closed, so it cannot touch a closed
        // stream.
        TraceStreamWriter writer(stream);
        ScriptLine script;
        script.replies = {'S', 0};
        TracingLine tap(script, writer, QStringLiteral("/dev/pts/99"));
        ControllerProtocol(tap).WriteParameter(0, std::uint8_t{116});
        EXPECT_TRUE(writer.Good());
    }
    std::fclose(stream);
    const QStringList lines = QString::fromUtf8(text, qsizetype(size)).split('\n');
    std::free(text);
    // Three bytes go out and two come back, one line each under the heading. The last line ends in
    // a newline too, so split yields a seventh, empty entry.
    ASSERT_EQ(lines.size(), 7); // heading, five bytes, and the end of the last line
    EXPECT_EQ(lines[0], QString::fromUtf8("# time µs  direction  port  hex  char  exchange"));
    // Times depend on the run; everything after them does not.
    const char *tails[] = {"  TX  /dev/pts/99  53  S", "  TX  /dev/pts/99  00  .",
                           "  TX  /dev/pts/99  74  t", "  RX  /dev/pts/99  53  S",
                           "  RX  /dev/pts/99  00  .  S 00 74 → S 00: write row 00 = 116"};
    for (int i = 0; i < 5; ++i) {
        const QString &line = lines[i + 1];
        bool number = false;
        line.left(10).trimmed().toLongLong(&number);
        // The first ten columns must be a number and the rest must be the tail; the length check
        // rules out anything after it, such as exchange text on a line that is not the last of its
        // exchange.
        EXPECT_TRUE(number && line.mid(10).startsWith(QString::fromUtf8(tails[i])) &&
                    line.size() == 10 + qsizetype(QString::fromUtf8(tails[i]).size()))
            << line.toStdString();
    }
    EXPECT_TRUE(lines[6].isEmpty());
}

TEST(TraceBound, KeepsTheLastEventsInOrderAndCountsTheDropped)
{
    // With room for 5, the twelve events timed 0 to 11 push out the seven oldest, 0 to 6, and
    // leave 7 to 11.
    TraceBuffer buffer(5);
    for (int i = 0; i < 12; ++i)
        buffer.Record({i, TraceEvent::Kind::Sent, std::uint8_t(i), 0, 0});
    EXPECT_EQ(buffer.Events().size(), 5u);
    EXPECT_EQ(buffer.Dropped(), 7u);
    std::vector<std::int64_t> times;
    for (const TraceEvent &e : buffer.Events())
        times.push_back(e.timeUs);
    EXPECT_THAT(times, ElementsAre(7, 8, 9, 10, 11));
    // The position counts from the oldest event still kept, not from the first one recorded: 3
    // skips 7, 8 and 9 and gives 10 and 11, and 5 is already past the end.
    ASSERT_EQ(buffer.EventsFrom(3).size(), 2u);
    EXPECT_EQ(buffer.EventsFrom(3)[0].timeUs, 10);
    EXPECT_TRUE(buffer.EventsFrom(5).empty());

    buffer.Clear();
    EXPECT_TRUE(buffer.Events().empty());
    EXPECT_EQ(buffer.Dropped(), 0u);
    // Recording must work again after a clear that followed a wrap, with the new event in first
    // place.
    buffer.Record({99, TraceEvent::Kind::Sent, 0, 0, 0});
    EXPECT_EQ(buffer.Events().at(0).timeUs, 99);
}

TEST(TraceBound, DefaultKeepsTwoHundredThousand)
{
    TraceBuffer buffer;
    for (int i = 0; i < 200005; ++i)
        buffer.Record({i, TraceEvent::Kind::Received, 0, 0, 0});
    // Five more than the limit were recorded, so the events timed 0 to 4 are gone and the oldest
    // left is 5.
    EXPECT_EQ(buffer.Events().size(), 200000u);
    EXPECT_EQ(buffer.Dropped(), 5u);
    EXPECT_EQ(buffer.Events().front().timeUs, 5);
}

// Over the simulator on a real pseudo-terminal.
class TraceOnSimulator : public MorvalinTest
{
  protected:
    // The link must point at the simulator's terminal before the port is opened, as COM1 leads
    // nowhere until then. A failed ASSERT here keeps the test body from running on a closed port.
    void SetUp() override
    {
        config->linkPort(QStringLiteral("COM1"), QString::fromStdString(sim.slavePath()));
        ASSERT_TRUE(port.OpenPort(QStringLiteral("COM1"),
                                  QStringLiteral("baud=9600 parity=N data=8 stop=1")));
    }
    // The order of these members matters: each is built from ones above it, and as destruction
    // runs backwards, the port goes while the simulator still exists.
    sim::TurnstileSim sim;
    TSerialPort port;
    TraceBuffer buffer;
    TracingLine tap{port, buffer, QStringLiteral("COM1")};
    ControllerProtocol protocol{tap};
};

TEST_F(TraceOnSimulator, ReadAllShowsEveryByteAndEveryRow)
{
    // A different value in each row, so that a row read twice or out of order would show in the
    // expected texts.
    for (int i = 0; i < 16; ++i)
        sim.setRam(i, std::uint8_t(100 + i));
    ASSERT_TRUE(ReadAll(protocol, false).ok());

    const std::vector<TraceEvent> events = buffer.Events();
    // Five events for each of the sixteen reads: two bytes sent and three received.
    ASSERT_EQ(events.size(), 16u * 5);
    const auto hex = [](int v) {
        return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
    };
    std::vector<QString> expected;
    // The first arg call fills %1 and %2 together, and the later ones each fill the lowest marker
    // left, %3 and then %4. Row 0 gives "R 00 → R 00 64: read row 00 = 100".
    for (int i = 0; i < 16; ++i)
        expected.push_back(QStringLiteral("R %1 → R 00 %2: read row %3 = %4")
                               .arg(hex(i), hex(100 + i))
                               .arg(i, 2, 10, QLatin1Char('0'))
                               .arg(100 + i));
    EXPECT_THAT(exchanges(events), ElementsAreArray(expected));
}

TEST_F(TraceOnSimulator, WriteStopsAtTheRefusedStatus)
{
    // Only the write of row 5 is refused, with status 3, so rows 0 to 4 go through first.
    sim.setWriteFault(5, sim::Fault{.status = 3});
    std::array<QString, kRowCount> texts;
    for (int i = 0; i < kRowCount; ++i)
        texts[i] = QString::number(kParameterRows[i].standardValue);
    const BatchResult r = WriteAll(protocol, texts, false);
    EXPECT_EQ(r.stoppedAt, 5);
    const std::vector<QString> decoded = exchanges(buffer.Events());
    // Rows 0 to 5 make six exchanges; a seventh would mean that the batch went on after the
    // refusal.
    ASSERT_EQ(decoded.size(), 6u);
    EXPECT_EQ(decoded[0], QString::fromUtf8("S 00 74 → S 00: write row 00 = 116"));
    EXPECT_EQ(decoded[5], QString::fromUtf8("S 05 06 → S 03: write row 05 refused, status 3"));
}

TEST_F(TraceOnSimulator, SilentControllerIsNoAnswerAfterTheWait)
{
    sim.setFault(sim::Fault{.silent = true});
    EXPECT_EQ(protocol.ReadParameter(0).outcome, TransactionOutcome::NoAnswer);
    const std::vector<TraceEvent> events = buffer.Events();
    // The two bytes of the command and the one event that records the silence.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].kind, TraceEvent::Kind::NoAnswer);
    // Microseconds from the last byte sent: at least the full 100 ms. There is no upper limit,
    // since a busy machine may wake the reader later.
    EXPECT_GE(events[2].timeUs - events[1].timeUs, 100000);
    EXPECT_THAT(exchanges(events), ElementsAre("R 00: read row 00: no answer after 100 ms"));
}

TEST_F(TraceOnSimulator, LateReplyIsShownAsStaleBytesBeforeTheNextCommand)
{
    // A second descriptor on the terminal, taken before the port holds it
    // exclusively: it tells when the late reply can be read, without reading it.
    port.ClosePort();
    // O_NOCTTY keeps the terminal from becoming this process's controlling one, and O_NONBLOCK
    // keeps the open from waiting.
    const int watch = ::open(sim.slavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_TRUE(
        port.OpenPort(QStringLiteral("COM1"), QStringLiteral("baud=9600 parity=N data=8 stop=1")));
    // 150 ms is beyond the 100 ms the protocol waits, so the read gives up before the reply comes.
    sim.setReadFault(0, sim::Fault{.lateMs = 150});
    EXPECT_EQ(protocol.ReadParameter(0).outcome, TransactionOutcome::NoAnswer);
    // The late reply arrives after the wait. Once it is all in, the discard before
    // the next command shows it. (A discard while it is still arriving shows what
    // is there and flushes the rest: a byte that lands between the two goes
    // unseen.)
    WaitForUnread(watch, 3, std::chrono::seconds(3));
    ::close(watch);
    // Called directly so that the stale bytes can be counted before another command adds events of
    // its own.
    tap.DiscardInput();
    int stale = 0;
    for (const TraceEvent &e : buffer.Events())
        stale += e.kind == TraceEvent::Kind::Stale;
    // A whole reply to a read: echo, status and value.
    ASSERT_EQ(stale, 3);
    sim.setRam(1, 77);
    // Had the late reply stayed in the input, this read would have taken its bytes for the answer
    // and not returned 77, which is 4D in the trace.
    EXPECT_EQ(protocol.ReadParameter(1).value, 77);
    // Each stale byte is a line of its own between the two exchanges, so the late answer is joined
    // neither to the read that gave up nor to the next one.
    EXPECT_THAT(exchanges(buffer.Events()),
                ElementsAre("R 00: read row 00: no answer after 100 ms", "stale byte discarded",
                            "stale byte discarded", "stale byte discarded",
                            "R 01 → R 00 4D: read row 01 = 77"));
}

} // namespace
