// The mapping between a DCB and the line settings dialog's choices.
#include "TestEnv.h"
#include "texts/PortTexts.h"
#include "ui/LineChoices.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace
{

// Flag bits that ApplyChoices may change: fParity, fOutxCtsFlow, fOutX, fInX and
// the two bits of fRtsControl.
constexpr DWORD kEditedFlags = (1u << 1) | (1u << 2) | (1u << 8) | (1u << 9) | (3u << 12);

// Sets each byte of the record, padding and the whole flag word included, to one value. That gives
// the later memcmp a fully defined starting point, which a member-wise initialisation would not
// promise for padding.
DCB filled(unsigned char byte)
{
    DCB d;
    std::memset(&d, byte, sizeof d);
    return d;
}

// Every byte outside the edited members, and every flag bit outside kEditedFlags,
// must come out as it went in.
void expectOnlyEditedMembersChanged(const DCB &before, const DCB &after)
{
    // Works on copies, so the caller's records stay intact for its own checks. Members that may
    // differ are forced to the same value in both copies, and whatever still differs afterwards is
    // an unwanted change.
    DCB a = before, b = after;
    for (DCB *d : {&a, &b}) {
        d->BaudRate = 0;
        d->ByteSize = 0;
        d->Parity = 0;
        d->StopBits = 0;
        // The mask is 0x3306, so only those six bits are levelled. A change of fDtrControl, for
        // example, survives here and fails the comparison below.
        d->Flags &= ~kEditedFlags;
    }
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

// A flow choice with the four flag values ApplyChoices has to write for it. The same row also
// serves backwards, as the choice ChoicesFromDcb must read from those flags.
struct FlowCase {
    FlowControl flow;
    DWORD outX, inX, ctsFlow, rtsControl;
};

// Takes the test environment from MorvalinTest and the row from WithParamInterface, so each flow
// choice runs and reports as a test of its own.
class FlowControlTest : public MorvalinTest, public ::testing::WithParamInterface<FlowCase>
{
};

TEST_P(FlowControlTest, SetsTheWindowsFlagsAndNothingElse)
{
    const FlowCase c = GetParam();
    // Start from both extremes so that every flag really has to be written.
    for (unsigned char fill : {0x00, 0xFF, 0x5A}) {
        // The pattern 0x5A gives a mixed start: fOutX is 0 while fInX is 1, and fRtsControl is 1.
        // It shows a mapping that treats the two XON/XOFF flags as one, which the uniform fills
        // could hide.
        const DCB before = filled(fill);
        DCB d = before;
        // The other choices keep their defaults and are written as well, so rate, size, parity and
        // stop bits do change here. That is why the final comparison leaves them out.
        LineChoices choices;
        choices.flow = c.flow;
        ApplyChoices(d, choices);
        EXPECT_EQ(dcbGet(d, dcbf::fOutX), c.outX);
        EXPECT_EQ(dcbGet(d, dcbf::fInX), c.inX);
        EXPECT_EQ(dcbGet(d, dcbf::fOutxCtsFlow), c.ctsFlow);
        EXPECT_EQ(dcbGet(d, dcbf::fRtsControl), c.rtsControl);
        // DSR flow, DSR sensitivity, DTR control and fDummy2 are no concern of the page.
        EXPECT_EQ(dcbGet(d, dcbf::fOutxDsrFlow), dcbGet(before, dcbf::fOutxDsrFlow));
        EXPECT_EQ(dcbGet(d, dcbf::fDtrControl), dcbGet(before, dcbf::fDtrControl));
        EXPECT_EQ(dcbGet(d, dcbf::fDummy2), dcbGet(before, dcbf::fDummy2));
        // The named checks above tell which flag moved; this one catches a change in the members
        // and bits they do not mention.
        expectOnlyEditedMembersChanged(before, d);
        // Reading back guards the opposite direction: the flags just written must lead to the same
        // choice, also when the remaining bits of the record are all set.
        EXPECT_EQ(ChoicesFromDcb(d).flow, c.flow);
    }
}

// XonXoff and None must both bring fRtsControl back to ENABLE, not merely leave it alone. From the
// 0xFF fill it starts as 3 (TOGGLE) and has to come out as 1.
INSTANTIATE_TEST_SUITE_P(
    Choices, FlowControlTest,
    ::testing::Values(FlowCase{FlowControl::XonXoff, 1, 1, 0, RTS_CONTROL_ENABLE},
                      FlowCase{FlowControl::Hardware, 0, 0, 1, RTS_CONTROL_HANDSHAKE},
                      FlowCase{FlowControl::None, 0, 0, 0, RTS_CONTROL_ENABLE}));

using LineChoicesTest = MorvalinTest;

// The Parity member and the fParity flag are separate in a DCB, so a parity choice has to keep
// both in step.
TEST_F(LineChoicesTest, ParitySetsFParityForEveryParityButNone)
{
    for (BYTE parity : {NOPARITY, ODDPARITY, EVENPARITY, MARKPARITY, SPACEPARITY}) {
        for (unsigned char fill : {0x00, 0xFF}) {
            // Each fill proves one direction. From 0xFF the flag is already 1 and NOPARITY must
            // clear it; from 0x00 it is 0 and the other four parities must raise it.
            DCB d = filled(fill);
            LineChoices choices;
            choices.parity = parity;
            ApplyChoices(d, choices);
            EXPECT_EQ(d.Parity, parity);
            EXPECT_EQ(dcbGet(d, dcbf::fParity), parity != NOPARITY ? 1u : 0u) << int(parity);
        }
    }
}

// Runs 5 rates x 4 sizes x 5 parities x 3 stop bits x 3 flows, 900 combinations. The checks are
// ASSERTs so that a broken mapping stops at its first bad combination instead of printing
// hundreds.
TEST_F(LineChoicesTest, EveryCombinationSurvivesTheRoundTrip)
{
    // 1.5 stop bits and rates without a standard constant included: what the page
    // writes must show again as the same choices.
    const DCB before = filled(0xC3);
    // MAXDWORD is the top of the range and shows that a rate is carried through unclamped. The
    // braces give the list a single element type, which a range-for over a braced list needs.
    for (DWORD rate : {DWORD{110}, DWORD{9600}, DWORD{250000}, DWORD{31250}, MAXDWORD})
        for (BYTE size = 5; size <= 8; ++size)
            for (BYTE parity = NOPARITY; parity <= SPACEPARITY; ++parity)
                for (BYTE stop : {ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS})
                    for (FlowControl flow :
                         {FlowControl::XonXoff, FlowControl::Hardware, FlowControl::None}) {
                        // Filled by position, so the order here has to follow the order of the
                        // members of LineChoices.
                        const LineChoices chosen{rate, size, parity, stop, flow};
                        // A fresh copy for each combination, so that nothing written for the
                        // previous one can hide a member left unwritten.
                        DCB d = before;
                        ApplyChoices(d, chosen);
                        // The raw members are checked before the round trip, because two mappings
                        // that were wrong in the same way would still agree with each other.
                        ASSERT_EQ(d.BaudRate, rate);
                        ASSERT_EQ(d.ByteSize, size);
                        ASSERT_EQ(d.StopBits, stop);
                        ASSERT_TRUE(ChoicesFromDcb(d) == chosen)
                            << rate << " " << int(size) << " " << int(parity) << " " << int(stop)
                            << " " << int(flow);
                        expectOnlyEditedMembersChanged(before, d);
                    }
}

TEST_F(LineChoicesTest, UnconfiguredOrOddDcbShowsAsTheDefaults)
{
    // A record of zeros has rate 0 and byte size 0, neither of which the page can show, so the
    // defaults take their place.
    DCB zero{};
    EXPECT_TRUE(ChoicesFromDcb(zero) == LineChoices{});
    EXPECT_EQ(ChoicesFromDcb(zero).baudRate, 9600u);

    // Each member is judged by itself: the usable rate 4800 is kept, while size 9, parity 7 and
    // stop bits 3 each fall back to 8N1. One bad member must not reset the whole page.
    DCB odd{};
    odd.BaudRate = 4800;
    odd.ByteSize = 9;
    odd.Parity = 7;
    odd.StopBits = 3;
    const LineChoices c = ChoicesFromDcb(odd);
    EXPECT_EQ(c.baudRate, 4800u);
    EXPECT_EQ(c.byteSize, 8);
    EXPECT_EQ(c.parity, NOPARITY);
    EXPECT_EQ(c.stopBits, ONESTOPBIT);
}

TEST_F(LineChoicesTest, FlowShownIsWhatTheLineHasInForce)
{
    struct Case {
        DWORD outX, inX, ctsFlow, rtsControl;
        FlowControl shown;
    };
    // One sign is enough for a choice: fOutX or fInX alone shows XonXoff, and CTS flow or RTS
    // handshake alone shows Hardware. RTS held off or toggled is not shown as flow control.
    const Case cases[] = {
        {0, 0, 0, RTS_CONTROL_DISABLE, FlowControl::None},
        {0, 0, 0, RTS_CONTROL_TOGGLE, FlowControl::None},
        {1, 0, 0, RTS_CONTROL_ENABLE, FlowControl::XonXoff},
        {0, 1, 0, RTS_CONTROL_ENABLE, FlowControl::XonXoff},
        {0, 0, 1, RTS_CONTROL_ENABLE, FlowControl::Hardware},
        {0, 0, 0, RTS_CONTROL_HANDSHAKE, FlowControl::Hardware},
        // Both at once puts RTS/CTS on the line as well; Hardware names that.
        {1, 1, 1, RTS_CONTROL_HANDSHAKE, FlowControl::Hardware},
    };
    for (const Case &c : cases) {
        // Starts from zeros so that only the four flags of the row can decide the result.
        DCB d{};
        d.BaudRate = 9600;
        dcbSet(d, dcbf::fOutX, c.outX);
        dcbSet(d, dcbf::fInX, c.inX);
        dcbSet(d, dcbf::fOutxCtsFlow, c.ctsFlow);
        dcbSet(d, dcbf::fRtsControl, c.rtsControl);
        // A failure prints the three flags as digits followed by the RTS value, for example "010
        // rts 1" for the row with fInX alone.
        EXPECT_EQ(ChoicesFromDcb(d).flow, c.shown)
            << c.outX << c.inX << c.ctsFlow << " rts " << c.rtsControl;
    }
}

TEST_F(LineChoicesTest, TypedRates)
{
    // An empty rate means the text is refused.
    struct Case {
        const char *text;
        std::optional<DWORD> rate;
    };
    // Blanks around the number and leading zeros are accepted; blanks inside it, signs, exponents
    // and hexadecimal are not. 4294967295 is the largest DWORD. One more would wrap to 0, and
    // 99999999999 would wrap to the plausible 1215752191, so overflow has to be detected, not
    // truncated.
    const Case cases[] = {
        {"9600", 9600},
        {" 250000 ", 250000},
        {"1", 1},
        {"00009600", 9600},
        {"4294967295", MAXDWORD},
        {"4294967296", std::nullopt},
        {"99999999999", std::nullopt},
        {"0", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-9600", std::nullopt},
        {"+9600", std::nullopt},
        {"96 00", std::nullopt},
        {"9600a", std::nullopt},
        {"1e5", std::nullopt},
        {"0x2580", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseBaudRate(QString::fromUtf8(c.text)), c.rate) << '"' << c.text << '"';
}

// The one sentence every view gives for a port's state: the device by its path,
// what is wrong in the program's words, the system's only where it adds to them.
TEST_F(LineChoicesTest, StateTextIsOneSentenceNamingTheDevice)
{
    // Name and path are the same in each row, so the sentences differ only by state, failure and
    // openHere. As the name is set too, a text that used COM1 instead of the path would fail.
    const auto info = [](PortState state, PortFailure failure, bool openHere = false) {
        PortDeviceInfo i;
        i.name = "COM1";
        i.devicePath = "/dev/ttyUSB0";
        i.state = state;
        i.failure = failure;
        i.openHere = openHere;
        return i;
    };
    // Pid 0 with no name stands for a holder that was not found. The lock taker's pid is then only
    // a hint, and the text must say that this process has ended instead of naming it as the
    // holder.
    PortFailure takerGone = PortFailure::OfBusy(0, {}, false);
    takerGone.lockTakerPid = 321;
    takerGone.lockTakerGone = true;
    PortFailure letGo = PortFailure::OfBusy(0, {}, false);
    letGo.holderLetGo = true;
    // ENOENT says no more than "is missing", so its system text is left out, while ENXIO adds
    // something and follows in parentheses. The wording in parentheses is the C library's.
    const struct {
        PortDeviceInfo info;
        const char *text;
    } cases[] = {
        {info(PortState::NoSuchName, PortFailure::Of(PortFailure::Kind::NotAPortName)),
         "no such port"},
        {info(PortState::Missing, PortFailure::OfSystem(ENOENT)),
         "the device /dev/ttyUSB0 is missing"},
        {info(PortState::Missing, PortFailure::OfSystem(ENXIO)),
         "the device /dev/ttyUSB0 is missing (No such device or address)"},
        {info(PortState::NotATerminal, PortFailure::Of(PortFailure::Kind::NotSerial)),
         "/dev/ttyUSB0 is not a serial port"},
        {info(PortState::Busy, PortFailure::OfBusy(4242, "minicom", false)),
         "the device /dev/ttyUSB0 is busy: in use by minicom (pid 4242)"},
        {info(PortState::Busy, PortFailure::OfBusy(77, {}, true)),
         "the device /dev/ttyUSB0 is busy: in use by another copy of this program (pid 77)"},
        {info(PortState::Busy, PortFailure::OfBusy(0, {}, false)),
         "the device /dev/ttyUSB0 is busy: in use by another program"},
        {info(PortState::Busy, letGo),
         "the device /dev/ttyUSB0 is busy: another program held it a moment ago; try again"},
        {info(PortState::Busy, takerGone),
         "the device /dev/ttyUSB0 is busy: in use by a program this user cannot see (the lock "
         "was taken by pid 321, which has ended since)"},
        {info(PortState::PermissionDenied,
              PortFailure::OfPermission(
                  PermissionAdvice{PermissionAdvice::Kind::JoinGroup, "dialout", "root", 0660})),
         "no access to /dev/ttyUSB0: join the group dialout: sudo usermod -aG dialout $USER, "
         "then log in again"},
        {info(PortState::Available, {}), "Available"},
        {info(PortState::Available, {}, true), "Available: open in this program"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PortStateText(c.info).toStdString(), c.text);
}

// Why an open failed when the probe found the port free after all.
TEST_F(LineChoicesTest, NotOpenTextFallsBackOnTheOpensOwnReason)
{
    // The probe runs after the failed open and may find the cause gone. The failure of the open is
    // then the only reason left to report.
    PortDeviceInfo free;
    free.state = PortState::Available;
    EXPECT_EQ(PortNotOpenText(false, PortFailure::OfSystem(EBUSY), free),
              "another program held it a moment ago; try again");
    EXPECT_EQ(PortNotOpenText(false, PortFailure::OfSystem(EINVAL), free),
              "the port refused the line settings (Invalid argument)");
    // With no system error to quote, the sentence ends without empty parentheses.
    EXPECT_EQ(PortNotOpenText(false, {}, free), "the port refused the line settings");
    // Here the probe does find a fault, so its sentence is used, the same one PortStateText gives
    // for a missing device.
    PortDeviceInfo missing;
    missing.state = PortState::Missing;
    missing.devicePath = "/dev/ttyUSB0";
    missing.failure = PortFailure::OfSystem(ENOENT);
    EXPECT_EQ(PortNotOpenText(false, PortFailure::OfSystem(ENOENT), missing),
              "the device /dev/ttyUSB0 is missing");
}

} // namespace
