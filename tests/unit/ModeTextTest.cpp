// The mode definition text: what it sets, what it keeps, and that a text it
// cannot read leaves the record alone.
#include "platform/ModeText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Feeds definition texts to BuildCommDCB and compares the DCB that comes back with what each text
// should set. A test starts from one of two records: an all-zero one, on which whatever the parser
// sets stands out, or a busy one, on which a loss stands out. Tables of texts cover the baud
// shorthands, the single keys and the texts that must be refused, and DefaultLineDcb is held to
// the same bytes as the parsed program line. Every test builds its own record, so nothing carries
// over from one to the next.
DCB zeroDcb()
{
    DCB d{};
    // The one member that is not zero, so that a test can see the parser keep it.
    d.DCBlength = sizeof(DCB);
    return d;
}

// Every flow-control switch on and unusual values elsewhere, so that any member the
// text should not touch would show a change.
DCB busyDcb()
{
    DCB d = zeroDcb();
    d.BaudRate = 57600;
    d.ByteSize = 7;
    d.Parity = EVENPARITY;
    d.StopBits = TWOSTOPBITS;
    // fBinary is not among the switches set here. expectProgramLine wants it at 1, so on this
    // record too the parser has to turn it on itself.
    dcbSet(d, dcbf::fParity, 1);
    dcbSet(d, dcbf::fOutxCtsFlow, 1);
    dcbSet(d, dcbf::fOutxDsrFlow, 1);
    // Handshake here and toggle for RTS below both differ from the ENABLE values the program line
    // must end with, so a parser that skipped either would be noticed.
    dcbSet(d, dcbf::fDtrControl, DTR_CONTROL_HANDSHAKE);
    dcbSet(d, dcbf::fDsrSensitivity, 1);
    dcbSet(d, dcbf::fTXContinueOnXoff, 1);
    dcbSet(d, dcbf::fOutX, 1);
    dcbSet(d, dcbf::fInX, 1);
    dcbSet(d, dcbf::fErrorChar, 1);
    dcbSet(d, dcbf::fNull, 1);
    dcbSet(d, dcbf::fRtsControl, RTS_CONTROL_TOGGLE);
    dcbSet(d, dcbf::fAbortOnError, 1);
    // The limits and characters differ from one another, so swapped members would show as well as
    // cleared ones.
    d.XonLim = 2048;
    d.XoffLim = 512;
    d.XonChar = 0x11;
    d.XoffChar = 0x13;
    d.ErrorChar = '?';
    d.EofChar = 0x1A;
    d.EvtChar = '\n';
    return d;
}

const char *const kProgramDefinition = "baud=9600 parity=N data=8 stop=1";

// Holds for both starting records because it looks only at members the program line decides. What
// depends on the starting record is left to the calling test.
void expectProgramLine(const DCB &d)
{
    EXPECT_EQ(d.BaudRate, 9600u);
    EXPECT_EQ(d.ByteSize, 8);
    EXPECT_EQ(d.Parity, NOPARITY);
    EXPECT_EQ(d.StopBits, ONESTOPBIT);
    // The program line has no key for this member or for those below. They are defaults the parser
    // applies along with the text.
    EXPECT_EQ(dcbGet(d, dcbf::fBinary), 1u);
    EXPECT_EQ(dcbGet(d, dcbf::fOutX), 0u);
    EXPECT_EQ(dcbGet(d, dcbf::fInX), 0u);
    EXPECT_EQ(dcbGet(d, dcbf::fOutxCtsFlow), 0u);
    EXPECT_EQ(dcbGet(d, dcbf::fOutxDsrFlow), 0u);
    EXPECT_EQ(dcbGet(d, dcbf::fDsrSensitivity), 0u);
    EXPECT_EQ(dcbGet(d, dcbf::fDtrControl), DTR_CONTROL_ENABLE);
    EXPECT_EQ(dcbGet(d, dcbf::fRtsControl), RTS_CONTROL_ENABLE);
}

TEST(BuildCommDCB, ProgramDefinitionOnZeroRecord)
{
    DCB d = zeroDcb();
    ASSERT_TRUE(BuildCommDCB(kProgramDefinition, d));
    expectProgramLine(d);
    EXPECT_EQ(d.DCBlength, sizeof(DCB));
    EXPECT_EQ(dcbGet(d, dcbf::fParity), 0u);
    // Switching XON/XOFF off must not fill in its characters or limit: they stay as zero as they
    // came in.
    EXPECT_EQ(d.XonChar, 0);
    EXPECT_EQ(d.XoffChar, 0);
    EXPECT_EQ(d.XonLim, 0);
}

// The tool's --baud builds the record instead of editing the text: the same
// bytes as the text gives an empty record, at any rate, and a rate the text
// would read as a two-digit shorthand (12: 1200) stays what was asked for.
TEST(DefaultLineDcb, IsTheProgramDefinitionAtTheRateGiven)
{
    DCB fromText = zeroDcb();
    ASSERT_TRUE(BuildCommDCB(kProgramDefinition, fromText));
    // 96 has to stay 96, where the text would make it 9600. 110 is here because a text without a
    // stop key gives that rate two stop bits, while the built record must keep the single stop bit
    // of the program line.
    for (const DWORD rate : {9600u, 12u, 96u, 110u, 115200u, 250000u, 4000000u}) {
        SCOPED_TRACE(rate);
        DCB expected = fromText;
        expected.BaudRate = rate;
        const DCB built = DefaultLineDcb(rate);
        // The comparison of all bytes also covers members no other check names, so a member
        // DefaultLineDcb left unset could fail it.
        EXPECT_EQ(std::memcmp(&built, &expected, sizeof(DCB)), 0);
    }
}

TEST(BuildCommDCB, ProgramDefinitionSwitchesFlowControlOffAndKeepsTheRest)
{
    const DCB before = busyDcb();
    DCB d = before;
    ASSERT_TRUE(BuildCommDCB(kProgramDefinition, d));
    expectProgramLine(d);
    // Untouched: what the text does not name and is no flow-control switch.
    EXPECT_EQ(dcbGet(d, dcbf::fTXContinueOnXoff), 1u);
    EXPECT_EQ(dcbGet(d, dcbf::fErrorChar), 1u);
    EXPECT_EQ(dcbGet(d, dcbf::fNull), 1u);
    EXPECT_EQ(dcbGet(d, dcbf::fAbortOnError), 1u);
    EXPECT_EQ(d.XonLim, before.XonLim);
    EXPECT_EQ(d.XoffLim, before.XoffLim);
    EXPECT_EQ(d.XonChar, before.XonChar);
    EXPECT_EQ(d.XoffChar, before.XoffChar);
    EXPECT_EQ(d.ErrorChar, before.ErrorChar);
    EXPECT_EQ(d.EofChar, before.EofChar);
    EXPECT_EQ(d.EvtChar, before.EvtChar);
}

// With one key given, the size goes from 7 to 6 while rate, parity and stop bits stay those of
// busyDcb. Flow control is not looked at here, since an accepted text resets it even without
// naming it.
TEST(BuildCommDCB, NamesOnlyWhatItSays)
{
    DCB d = busyDcb();
    ASSERT_TRUE(BuildCommDCB("data=6", d));
    EXPECT_EQ(d.ByteSize, 6);
    EXPECT_EQ(d.BaudRate, 57600u);
    EXPECT_EQ(d.Parity, EVENPARITY);
    EXPECT_EQ(d.StopBits, TWOSTOPBITS);
    EXPECT_EQ(dcbGet(d, dcbf::fParity), 1u);
}

// A definition text and the full rate it must give once a shorthand has been expanded.
struct BaudCase {
    const char *text;
    DWORD baud;
};

class BaudAbbreviation : public ::testing::TestWithParam<BaudCase>
{
};

// Only the rate is compared. The stop bits that the slowest rate brings with it have their own
// test below.
TEST_P(BaudAbbreviation, Expands)
{
    DCB d = zeroDcb();
    ASSERT_TRUE(BuildCommDCB(GetParam().text, d));
    EXPECT_EQ(d.BaudRate, GetParam().baud);
}

// The shorthand is a fixed set of two-digit values and no common multiplication: 11 gives 110, 96
// gives 9600 and 19 gives 19200. 14 is not in the set and stays 14. 110 and 115200 begin with the
// digits of a shorthand but are taken as written, and BAUD shows that the case of a key does not
// matter.
INSTANTIATE_TEST_SUITE_P(ModeText, BaudAbbreviation,
                         ::testing::Values(BaudCase{"baud=11", 110}, BaudCase{"baud=15", 150},
                                           BaudCase{"baud=30", 300}, BaudCase{"baud=60", 600},
                                           BaudCase{"baud=12", 1200}, BaudCase{"baud=24", 2400},
                                           BaudCase{"baud=48", 4800}, BaudCase{"baud=96", 9600},
                                           BaudCase{"baud=19", 19200}, BaudCase{"baud=14", 14},
                                           BaudCase{"baud=110", 110},
                                           BaudCase{"baud=115200", 115200},
                                           BaudCase{"baud=250000", 250000},
                                           BaudCase{"BAUD=9600", 9600}));

// The choice depends on the expanded rate, so baud=11 gets two stop bits just as baud=110 does,
// while a stop key in the text wins over it. The record is zeroed before each text, so that two
// stop bits left by one cannot pass for the result of the next.
TEST(BuildCommDCB, SlowestRateGetsTwoStopBitsUnlessToldOtherwise)
{
    DCB d = zeroDcb();
    ASSERT_TRUE(BuildCommDCB("baud=110 data=7", d));
    EXPECT_EQ(d.StopBits, TWOSTOPBITS);
    d = zeroDcb();
    ASSERT_TRUE(BuildCommDCB("baud=11", d));
    EXPECT_EQ(d.StopBits, TWOSTOPBITS);
    d = zeroDcb();
    ASSERT_TRUE(BuildCommDCB("baud=110 stop=1", d));
    EXPECT_EQ(d.StopBits, ONESTOPBIT);
    d = zeroDcb();
    ASSERT_TRUE(BuildCommDCB("baud=300", d));
    EXPECT_EQ(d.StopBits, ONESTOPBIT);
}

TEST(BuildCommDCB, KeysAndValues)
{
    struct Row {
        const char *text;
        // NOPARITY and ONESTOPBIT are both 0, so on a zero record these columns cannot tell "set
        // to none" from "not set".
        BYTE parity, byteSize, stopBits;
        // A plain 1 in the last two columns is DTR_CONTROL_ENABLE or RTS_CONTROL_ENABLE.
        DWORD fParity, fOutX, fInX, fCts, fDsr, fDsrSens, dtr, rts;
    };
    // On a zero record: what each key sets, and that every text switches flow control
    // off and leaves DTR/RTS simply on unless it names them.
    const Row rows[] = {
        {"parity=n", NOPARITY, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1},
        {"parity=O", ODDPARITY, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1},
        {"parity=e", EVENPARITY, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1},
        {"Parity=M", MARKPARITY, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1},
        {"parity=s", SPACEPARITY, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1},
        {"data=5", 0, 5, 0, 0, 0, 0, 0, 0, 0, 1, 1},
        {"data=7", 0, 7, 0, 0, 0, 0, 0, 0, 0, 1, 1},
        {"stop=1.5", 0, 0, ONE5STOPBITS, 0, 0, 0, 0, 0, 0, 1, 1},
        {"stop=2", 0, 0, TWOSTOPBITS, 0, 0, 0, 0, 0, 0, 1, 1},
        {"xon=on", 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1},
        {"xon=off", 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1},
        {"octs=on", 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1},
        {"odsr=ON", 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1},
        {"idsr=on", 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1},
        {"dtr=off", 0, 0, 0, 0, 0, 0, 0, 0, 0, DTR_CONTROL_DISABLE, 1},
        {"dtr=hs", 0, 0, 0, 0, 0, 0, 0, 0, 0, DTR_CONTROL_HANDSHAKE, 1},
        {"dtr=on", 0, 0, 0, 0, 0, 0, 0, 0, 0, DTR_CONTROL_ENABLE, 1},
        {"rts=off", 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, RTS_CONTROL_DISABLE},
        {"rts=hs", 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, RTS_CONTROL_HANDSHAKE},
        {"rts=tg", 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, RTS_CONTROL_TOGGLE},
        {"to=on", 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1},
        {"COM1: data=8", 0, 8, 0, 0, 0, 0, 0, 0, 0, 1, 1},
        {"  baud=9600\tdata=8  ", 0, 8, 0, 0, 0, 0, 0, 0, 0, 1, 1},
        {"data=5 data=6", 0, 6, 0, 0, 0, 0, 0, 0, 0, 1, 1},
    };
    // The last rows are about the form of the text: a leading "COM1:" is skipped, blanks and tabs
    // around the keys do not matter, and a key given twice takes its last value, so "data=5
    // data=6" ends at 6. "to=on" is accepted but shows in none of the compared members.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        DCB d = zeroDcb();
        // A refused text ends the whole test, so the rows after it do not run; the trace above
        // names the row.
        ASSERT_TRUE(BuildCommDCB(r.text, d));
        // BaudRate is not compared in this test, so the row with tabs and blanks shows only that
        // data=8 is still found.
        EXPECT_EQ(d.Parity, r.parity);
        EXPECT_EQ(d.ByteSize, r.byteSize);
        EXPECT_EQ(d.StopBits, r.stopBits);
        EXPECT_EQ(dcbGet(d, dcbf::fBinary), 1u);
        EXPECT_EQ(dcbGet(d, dcbf::fParity), r.fParity);
        EXPECT_EQ(dcbGet(d, dcbf::fOutX), r.fOutX);
        EXPECT_EQ(dcbGet(d, dcbf::fInX), r.fInX);
        EXPECT_EQ(dcbGet(d, dcbf::fOutxCtsFlow), r.fCts);
        EXPECT_EQ(dcbGet(d, dcbf::fOutxDsrFlow), r.fDsr);
        EXPECT_EQ(dcbGet(d, dcbf::fDsrSensitivity), r.fDsrSens);
        EXPECT_EQ(dcbGet(d, dcbf::fDtrControl), r.dtr);
        EXPECT_EQ(dcbGet(d, dcbf::fRtsControl), r.rts);
    }
}

class BadDefinition : public ::testing::TestWithParam<const char *>
{
};

// Some of these texts begin well: "baud=9600 parity=N data=9 stop=1" has two good keys before the
// bad one, and still BaudRate must stay at 57600. The parser may therefore change the caller's
// record only once the whole text has been read.
TEST_P(BadDefinition, LeavesTheRecordUnchanged)
{
    const DCB before = busyDcb();
    DCB d = before;
    // EXPECT and not ASSERT, so that the record is compared even when a bad text was accepted.
    EXPECT_FALSE(BuildCommDCB(GetParam(), d));
    EXPECT_EQ(std::memcmp(&d, &before, sizeof(DCB)), 0);
}

// Among the refused are an empty text, a key without a value, letters O in place of zeros (96OO),
// a number too large for a 32-bit rate (99999999999), a comma in 1,5, and tg for DTR, which only
// RTS takes. An unknown key spoils the text even after four good ones.
INSTANTIATE_TEST_SUITE_P(ModeText, BadDefinition,
                         ::testing::Values("", "   ", "baud=", "baud=0", "baud=96OO", "baud=-9600",
                                           "baud=99999999999", "parity=x", "parity=none", "data=4",
                                           "data=9", "stop=3", "stop=1,5", "xon=yes", "dtr=tg",
                                           "rts=maybe", "speed=9600", "baud 9600", "=9600",
                                           "baud=9600 parity=N data=8 stop=1 bogus=1",
                                           "baud=9600 parity=N data=9 stop=1"));

} // namespace
