// The Telnet codec on its own: the same stream gives the same data and answers
// however the network splits it, escapes both ways, option answers that never
// loop, and the line settings as the COM port control option carries them.
#include "platform/ModeText.h"
#include "platform/Telnet.h"

#include <gtest/gtest.h>

namespace
{

using namespace telnet;

// Both buffers grow over successive Receive calls, so a decoding spread over several pieces ends
// up in one place and can be compared with that of the whole stream.
struct Decoded {
    Bytes data, answer;
};

// Feeds `stream` in the pieces that `cuts` (ascending offsets) make of it.
Decoded feed(TelnetCodec &codec, const Bytes &stream, const std::vector<std::size_t> &cuts)
{
    Decoded d;
    std::size_t from = 0;
    // The end of the stream serves as the last cut, so the tail is fed too and an empty `cuts`
    // gives a single piece. With a 4-byte stream and cuts {1}, the calls cover bytes 0 to 1 and 1
    // to 4. Offsets must ascend and stay within the stream, since `to - from` is unsigned and
    // would wrap.
    std::vector<std::size_t> ends = cuts;
    ends.push_back(stream.size());
    for (const std::size_t to : ends) {
        codec.Receive(stream.data() + from, to - from, d.data, d.answer);
        from = to;
    }
    return d;
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Builds one complete COM port subnegotiation. The value is escaped but the code and the frame are
// not, so {0xFF} becomes two FF bytes before the closing IAC SE. Because it uses the codec's own
// EscapeData, an expectation built here cannot expose an escaping error; EscapesEveryFF and
// RateWithFFBytesIsEscapedInsideTheCommand spell out their bytes for that.
Bytes sb(std::uint8_t code, Bytes value)
{
    Bytes out{IAC, SB, COM_PORT_OPTION, code};
    TelnetCodec::EscapeData(value.data(), value.size(), out);
    out.insert(out.end(), {IAC, SE});
    return out;
}

// One server stream and all that must come of it. The answer leaves out what Start() itself
// returned, and `agreed` false covers both a refused option and one still pending.
struct StreamCase {
    const char *label;
    Bytes stream; // what the server sends once Start() went out
    Bytes data;   // the data bytes it carries
    Bytes answer; // what the client owes for it
    bool agreed;  // COM port option in force afterwards
};

// GoogleTest finds this overload by argument type and shows the label for a parameter instead of
// its raw bytes.
void PrintTo(const StreamCase &c, std::ostream *os)
{
    *os << c.label;
}

class TelnetStreamTest : public ::testing::TestWithParam<StreamCase>
{
};

// Every split into two pieces, and byte by byte: an escape or command cut between
// two reads must decode exactly as the whole.
TEST_P(TelnetStreamTest, SameResultForEverySplit)
{
    const StreamCase &c = GetParam();
    // The first entry is an empty cut list, meaning the stream in one piece. A stream of 4 bytes
    // such as DoubledFFIsOneDataByte gives five runs: whole, cut at 1, 2 and 3, and byte by byte;
    // the cut at 3 parts the two FF bytes.
    std::vector<std::vector<std::size_t>> splits{{}};
    for (std::size_t cut = 1; cut < c.stream.size(); ++cut)
        splits.push_back({cut});
    std::vector<std::size_t> everyByte;
    for (std::size_t cut = 1; cut < c.stream.size(); ++cut)
        everyByte.push_back(cut);
    splits.push_back(everyByte);

    for (const auto &cuts : splits) {
        // Every split needs a codec of its own, because option state outlives a Receive call: a
        // second pass over RepeatedRequestAnsweredOnce would find the option already on and give
        // no answer. Start() comes first so that a DO for the COM port option counts as the reply
        // to an offer, not as a new request.
        TelnetCodec codec;
        codec.Start();
        const Decoded d = feed(codec, c.stream, cuts);
        const std::string where =
            cuts.empty() ? "whole"
                         : "cut at " + std::to_string(cuts[0]) + (cuts.size() > 1 ? "..." : "");
        EXPECT_EQ(d.data, c.data) << where;
        EXPECT_EQ(d.answer, c.answer) << where;
        EXPECT_EQ(codec.Control() == ComPortControl::Agreed, c.agreed) << where;
    }
}

// In SubnegotiationCutShortByACommand the doubled IAC is still an escaped value byte, but the IAC
// DO after it ends the unfinished subnegotiation and is obeyed itself: option 31 is declined and
// 'k' is data again.
const StreamCase kStreams[] = {
    {"PlainData", {'R', 0, 7}, {'R', 0, 7}, {}, false},
    {"DoubledFFIsOneDataByte", {'R', 0, IAC, IAC}, {'R', 0, 255}, {}, false},
    {"RunOfFF", {IAC, IAC, IAC, IAC, IAC, IAC}, {255, 255, 255}, {}, false},
    {"ServerTakesTheOption", {IAC, DO, COM_PORT_OPTION, 'x'}, {'x'}, {}, true},
    {"AnswersAreNeverAnswered",
     {IAC, DO, BINARY, IAC, WILL, BINARY, IAC, DO, COM_PORT_OPTION},
     {},
     {},
     true},
    {"ServerRefusesTheOption", {IAC, DONT, COM_PORT_OPTION, 'x'}, {'x'}, {}, false},
    {"UnknownOptionsDeclined",
     {IAC, DO, 31, IAC, WILL, 24, 'a'},
     {'a'},
     {IAC, WONT, 31, IAC, DONT, 24},
     false},
    {"ServerEchoDeclined", {IAC, WILL, ECHO}, {}, {IAC, DONT, ECHO}, false},
    {"GoAheadSuppressionTaken",
     {IAC, WILL, SUPPRESS_GO_AHEAD, IAC, DO, SUPPRESS_GO_AHEAD},
     {},
     {IAC, DO, SUPPRESS_GO_AHEAD, IAC, WILL, SUPPRESS_GO_AHEAD},
     false},
    {"RepeatedRequestAnsweredOnce",
     {IAC, WILL, SUPPRESS_GO_AHEAD, IAC, WILL, SUPPRESS_GO_AHEAD},
     {},
     {IAC, DO, SUPPRESS_GO_AHEAD},
     false},
    {"WithdrawnOptionAcknowledged",
     {IAC, WILL, SUPPRESS_GO_AHEAD, IAC, WONT, SUPPRESS_GO_AHEAD},
     {},
     {IAC, DO, SUPPRESS_GO_AHEAD, IAC, DONT, SUPPRESS_GO_AHEAD},
     false},
    {"OtherCommandsCarryNoData",
     {'a', IAC, 241 /*NOP*/, 'b', IAC, 249 /*GA*/},
     {'a', 'b'},
     {},
     false},
    {"NotificationBetweenData",
     cat({{'R', 0}, sb(SERVER + NOTIFY_MODEMSTATE, {0xB0}), {IAC, IAC}}),
     {'R', 0, 255},
     {},
     false},
    {"EscapedFFInsideNotification",
     cat({sb(SERVER + NOTIFY_LINESTATE, {0xFF}), {'z'}}),
     {'z'},
     {},
     false},
    {"SignatureRequested",
     sb(SERVER + SIGNATURE, {}),
     {},
     sb(SIGNATURE, {'M', 'o', 'r', 'v', 'a', 'l', 'i', 'n'}),
     false},
    {"SubnegotiationOfAnotherOption", {IAC, SB, 24, 1, IAC, SE, 'q'}, {'q'}, {}, false},
    {"SubnegotiationCutShortByACommand",
     {IAC, SB, COM_PORT_OPTION, SERVER + NOTIFY_MODEMSTATE, 1, IAC, IAC, IAC, DO, 31, 'k'},
     {'k'},
     {IAC, WONT, 31},
     false},
};

// The labels become part of the test names, so GoogleTest requires them to be unique within the
// suite and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Streams, TelnetStreamTest, ::testing::ValuesIn(kStreams),
                         [](const auto &info) { return std::string(info.param.label); });

TEST(TelnetCodecTest, StartAsksForBinaryBothWaysAndTheOption)
{
    TelnetCodec codec;
    // Start() returns the opening requests for the caller to send. The option stays pending until
    // the server's DO or DONT decides it.
    EXPECT_EQ(codec.Start(),
              (Bytes{IAC, WILL, BINARY, IAC, DO, BINARY, IAC, WILL, COM_PORT_OPTION}));
    EXPECT_EQ(codec.Control(), ComPortControl::Pending);
}

TEST(TelnetCodecTest, EscapesEveryFF)
{
    const Bytes data{0, 255, 'R', 255, 255};
    // Starts with a byte already in place to show that EscapeData appends and leaves what the
    // buffer holds. Five data bytes with three FF among them become eight.
    Bytes out{'x'};
    TelnetCodec::EscapeData(data.data(), data.size(), out);
    EXPECT_EQ(out, (Bytes{'x', 0, 255, 255, 'R', 255, 255, 255, 255}));
}

ComPortSettings settings9600()
{
    ComPortSettings s;
    s.baud = 9600;
    return s;
}

// The full command sequence the codec must produce, in its exact order: rate, data size, parity,
// stop bits, flow, DTR, RTS. A zero `rts` or `baud` means that command is left out altogether.
Bytes commandsFor(const ComPortSettings &s)
{
    Bytes out =
        cat({sb(SET_DATASIZE, {s.dataSize}), sb(SET_PARITY, {s.parity}),
             sb(SET_STOPSIZE, {s.stopSize}), sb(SET_CONTROL, {s.flow}), sb(SET_CONTROL, {s.dtr})});
    if (s.rts)
        out = cat({out, sb(SET_CONTROL, {s.rts})});
    // The rate goes in front of what is built so far, as four bytes with the highest first: 9600
    // is 0x2580 and is sent as 0, 0, 0x25, 0x80.
    if (s.baud)
        out = cat(
            {sb(SET_BAUDRATE,
                {static_cast<std::uint8_t>(s.baud >> 24), static_cast<std::uint8_t>(s.baud >> 16),
                 static_cast<std::uint8_t>(s.baud >> 8), static_cast<std::uint8_t>(s.baud)}),
             out});
    return out;
}

TEST(TelnetCodecTest, SettingsWaitForTheOptionThenGoOutOnce)
{
    TelnetCodec codec;
    codec.Start();
    Bytes out;
    codec.SetSettings(settings9600(), out);
    EXPECT_TRUE(out.empty()) << "nothing may be sent before the server takes the option";

    const Bytes agree{IAC, DO, COM_PORT_OPTION};
    Decoded d;
    codec.Receive(agree.data(), agree.size(), d.data, d.answer);
    // The held settings leave through the answer of the Receive call that brought the DO, so a
    // caller has to send that buffer for them to reach the server.
    EXPECT_EQ(d.answer, commandsFor(settings9600()));
    // Rate, size, parity, stop bits and flow are answered; notifications and the
    // modem lines' answers are none of those.
    const Bytes answers = cat({sb(SERVER + SET_BAUDRATE, {0, 0, 0x25, 0x80}),
                               sb(SERVER + NOTIFY_MODEMSTATE, {0}), sb(SERVER + SET_DATASIZE, {8}),
                               sb(SERVER + SET_PARITY, {1}), sb(SERVER + SET_STOPSIZE, {1})});
    Decoded ignored;
    codec.Receive(answers.data(), answers.size(), ignored.data, ignored.answer);
    // Four of the five awaited answers are in; the one for flow control is still missing, and the
    // modem state notification must not stand in for it.
    EXPECT_FALSE(codec.SettingsAnswered());
    const Bytes last = sb(SERVER + SET_CONTROL, {FLOW_NONE});
    codec.Receive(last.data(), last.size(), ignored.data, ignored.answer);
    EXPECT_TRUE(codec.SettingsAnswered());
    // A repeated DO changes nothing and sends nothing.
    d.answer.clear();
    // The answer buffer was emptied first because Receive appends; otherwise the settings sent
    // earlier would still be in it.
    codec.Receive(agree.data(), agree.size(), d.data, d.answer);
    EXPECT_TRUE(d.answer.empty());

    ComPortSettings changed = settings9600();
    changed.baud = 19200;
    changed.stopSize = STOP_2;
    // With the option agreed, the commands go straight into `out`, which is still empty from the
    // first call. The whole set is expected again, not just the changed rate and stop bits.
    codec.SetSettings(changed, out);
    EXPECT_EQ(out, commandsFor(changed));
}

TEST(TelnetCodecTest, SettingsNeverSentWhenRefused)
{
    TelnetCodec codec;
    codec.Start();
    Decoded d;
    const Bytes refuse{IAC, DONT, COM_PORT_OPTION};
    codec.Receive(refuse.data(), refuse.size(), d.data, d.answer);
    Bytes out;
    // Here the refusal comes before the settings, so SetSettings itself has to hold them back.
    codec.SetSettings(settings9600(), out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(d.answer.empty());
    EXPECT_EQ(codec.Control(), ComPortControl::Refused);
}

// A server that takes the option and drops it again without end: after a few
// rounds it is declined for good, the answers stay a few bytes per request, and
// the count of awaited answers stays small however long it goes on.
TEST(TelnetCodecTest, OptionToggledWithoutEndIsDeclinedForGood)
{
    TelnetCodec codec;
    codec.Start();
    Bytes out;
    codec.SetSettings(settings9600(), out);
    const Bytes cycle{IAC, DO, COM_PORT_OPTION, IAC, DONT, COM_PORT_OPTION};
    Bytes stream;
    for (int i = 0; i < 100000; ++i)
        stream.insert(stream.end(), cycle.begin(), cycle.end());
    Decoded d;
    codec.Receive(stream.data(), stream.size(), d.data, d.answer);
    EXPECT_TRUE(d.data.empty());
    EXPECT_EQ(codec.Control(), ComPortControl::Refused);
    EXPECT_TRUE(codec.SettingsAnswered()) << "nothing is awaited from a declined option";
    // A few agreements with their settings, then one WONT per DO at most.
    EXPECT_LE(d.answer.size(), 1024u + stream.size() / 2);
    // Settings held later are not sent either.
    out.clear();
    codec.SetSettings(settings9600(), out);
    EXPECT_TRUE(out.empty());
}

TEST(TelnetCodecTest, RateWithFFBytesIsEscapedInsideTheCommand)
{
    TelnetCodec codec;
    codec.Start();
    Decoded d;
    const Bytes agree{IAC, DO, COM_PORT_OPTION};
    codec.Receive(agree.data(), agree.size(), d.data, d.answer);
    ComPortSettings s;
    // The rate's bytes are 0, 1, FF, FF. Each FF is doubled, so six bytes stand between the
    // command code and the closing IAC SE.
    s.baud = 0x0001FFFF;
    Bytes out;
    codec.SetSettings(s, out);
    const Bytes rate{IAC, SB, COM_PORT_OPTION, SET_BAUDRATE, 0, 1, IAC, IAC, IAC, IAC, IAC, SE};
    // Only the first command is compared, as the other settings follow it. The size has to be
    // asserted beforehand, or the range below could run past the end of `out`.
    ASSERT_GE(out.size(), rate.size());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + rate.size()), rate);
}

TEST(TelnetCodecTest, ServerReportsAndFlowControl)
{
    TelnetCodec codec;
    codec.Start();
    // No settings are given to this codec, so the report must fill from what the server says even
    // when nothing was asked. The rate bytes 0, 0, 0x4B, 0 are 0x4B00, which is 19200.
    const Bytes stream = cat({{IAC, DO, COM_PORT_OPTION},
                              sb(SERVER + SET_BAUDRATE, {0, 0, 0x4B, 0}),
                              sb(SERVER + SET_DATASIZE, {8}),
                              sb(SERVER + SET_PARITY, {PARITY_EVEN}),
                              sb(SERVER + SET_STOPSIZE, {STOP_2}),
                              sb(SERVER + SET_CONTROL, {FLOW_HARDWARE}),
                              sb(SERVER + SET_CONTROL, {DTR_ON}),
                              sb(SERVER + NOTIFY_LINESTATE, {0x60}),
                              sb(SERVER + NOTIFY_MODEMSTATE, {0x30}),
                              sb(SERVER + SIGNATURE, {'s', '2', 'n'}),
                              sb(SERVER + FLOWCONTROL_SUSPEND, {})});
    Decoded d;
    codec.Receive(stream.data(), stream.size(), d.data, d.answer);
    const ComPortReport &r = codec.Report();
    EXPECT_EQ(r.baud, 19200u);
    EXPECT_EQ(r.dataSize, 8);
    EXPECT_EQ(r.parity, PARITY_EVEN);
    EXPECT_EQ(r.stopSize, STOP_2);
    // The DTR answer arrives after the flow answer under the same SET_CONTROL code, so keeping
    // simply the latest value would lose FLOW_HARDWARE.
    EXPECT_EQ(r.control, FLOW_HARDWARE) << "a DTR answer is no flow setting";
    EXPECT_EQ(r.lineState, 0x60);
    EXPECT_EQ(r.modemState, 0x30);
    EXPECT_EQ(r.signature, "s2n");
    EXPECT_TRUE(codec.Suspended());
    const Bytes resume = sb(SERVER + FLOWCONTROL_RESUME, {});
    codec.Receive(resume.data(), resume.size(), d.data, d.answer);
    EXPECT_FALSE(codec.Suspended());
    EXPECT_TRUE(d.data.empty());
}

struct DcbCase {
    const char *label;
    const char *mode;      // mode definition text applied to a zero DCB
    // Runs after the mode text is parsed, so its changes win. Null where the text alone makes the
    // case; otherwise a lambda without captures, as a plain function pointer can hold no state.
    void (*adjust)(DCB &); // then this
    ComPortSettings expected;
};

void PrintTo(const DcbCase &c, std::ostream *os)
{
    *os << c.mode;
}

class ComPortSettingsTest : public ::testing::TestWithParam<DcbCase>
{
};

TEST_P(ComPortSettingsTest, FromDcb)
{
    const DcbCase &c = GetParam();
    // Starts from zero so that whatever the text does not mention has a known value: NoRateHeld
    // names no baud and expects a rate of 0.
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    BuildCommDCB(QString::fromLatin1(c.mode), dcb);
    if (c.adjust)
        c.adjust(dcb);
    EXPECT_EQ(ComPortSettingsFromDcb(dcb), c.expected);
}

// Five neighbouring arguments share one type, so a swapped pair still compiles; keep to the order
// size, parity, stop, flow, DTR, RTS.
ComPortSettings cps(std::uint32_t baud, std::uint8_t size, std::uint8_t parity, std::uint8_t stop,
                    std::uint8_t flow, std::uint8_t dtr, std::uint8_t rts)
{
    return ComPortSettings{baud, size, parity, stop, flow, dtr, rts};
}

const DcbCase kDcbCases[] = {
    {"Default", "baud=9600 parity=N data=8 stop=1", nullptr,
     cps(9600, 8, PARITY_NONE, STOP_1, FLOW_NONE, DTR_ON, RTS_ON)},
    {"SevenEvenTwo", "baud=19200 parity=E data=7 stop=2", nullptr,
     cps(19200, 7, PARITY_EVEN, STOP_2, FLOW_NONE, DTR_ON, RTS_ON)},
    {"OddMarkSpace", "baud=1200 parity=O data=5 stop=1.5", nullptr,
     cps(1200, 5, PARITY_ODD, STOP_1_5, FLOW_NONE, DTR_ON, RTS_ON)},
    {"Mark", "baud=9600 parity=M data=8 stop=1", nullptr,
     cps(9600, 8, PARITY_MARK, STOP_1, FLOW_NONE, DTR_ON, RTS_ON)},
    {"Space", "baud=9600 parity=S data=8 stop=1", nullptr,
     cps(9600, 8, PARITY_SPACE, STOP_1, FLOW_NONE, DTR_ON, RTS_ON)},
    {"CustomRate", "baud=250000 parity=N data=8 stop=1", nullptr,
     cps(250000, 8, PARITY_NONE, STOP_1, FLOW_NONE, DTR_ON, RTS_ON)},
    {"HardwareFlowLeavesRtsToIt", "baud=9600 parity=N data=8 stop=1",
     [](DCB &d) {
         // With handshaking, RTS belongs to the flow control. The expected `rts` is 0, the value
         // for which commandsFor expects no RTS command, rather than RTS_OFF, which would be sent.
         dcbSet(d, dcbf::fOutxCtsFlow, 1);
         dcbSet(d, dcbf::fRtsControl, RTS_CONTROL_HANDSHAKE);
     },
     cps(9600, 8, PARITY_NONE, STOP_1, FLOW_HARDWARE, DTR_ON, 0)},
    {"XonXoff", "baud=9600 parity=N data=8 stop=1",
     [](DCB &d) {
         dcbSet(d, dcbf::fOutX, 1);
         dcbSet(d, dcbf::fInX, 1);
     },
     cps(9600, 8, PARITY_NONE, STOP_1, FLOW_XON_XOFF, DTR_ON, RTS_ON)},
    {"LinesOff", "baud=9600 parity=N data=8 stop=1",
     [](DCB &d) {
         dcbSet(d, dcbf::fDtrControl, DTR_CONTROL_DISABLE);
         // Toggling has no counterpart of its own among the expected settings and is taken as RTS
         // off.
         dcbSet(d, dcbf::fRtsControl, RTS_CONTROL_TOGGLE);
     },
     cps(9600, 8, PARITY_NONE, STOP_1, FLOW_NONE, DTR_OFF, RTS_OFF)},
    {"OutOfRangeReadsAs8N1", "baud=9600 parity=N data=8 stop=1",
     [](DCB &d) {
         // Each value lies beyond what a DCB defines for its field, and each falls back by itself
         // to 8, none or 1, while the valid rate of 9600 is kept.
         d.ByteSize = 9;
         d.Parity = 7;
         d.StopBits = 5;
     },
     cps(9600, 8, PARITY_NONE, STOP_1, FLOW_NONE, DTR_ON, RTS_ON)},
    {"NoRateHeld", "parity=N data=8 stop=1", nullptr,
     cps(0, 8, PARITY_NONE, STOP_1, FLOW_NONE, DTR_ON, RTS_ON)},
};

INSTANTIATE_TEST_SUITE_P(Dcb, ComPortSettingsTest, ::testing::ValuesIn(kDcbCases),
                         [](const auto &info) { return std::string(info.param.label); });

} // namespace
