// The DCB as termios, as a pure function: every row starts from attributes full
// of stale flags, so that a flag the mapping forgets to clear shows.
#include "platform/linux/TermiosMap.h"

#include <gtest/gtest.h>

namespace
{

// A configured line, 8N1 unless told otherwise, with DTR and RTS on and flow control off. fParity
// stays 0 even when a parity is passed, so a test that wants parity checking has to set it.
DCB line(DWORD baud, BYTE size = 8, BYTE parity = NOPARITY, BYTE stop = ONESTOPBIT)
{
    DCB d{};
    d.DCBlength = sizeof(DCB);
    d.BaudRate = baud;
    d.ByteSize = size;
    d.Parity = parity;
    d.StopBits = stop;
    dcbSet(d, dcbf::fBinary, 1);
    dcbSet(d, dcbf::fDtrControl, DTR_CONTROL_ENABLE);
    dcbSet(d, dcbf::fRtsControl, RTS_CONTROL_ENABLE);
    return d;
}

// A cooked terminal with every optional flag this mapping owns switched on.
termios stale()
{
    // Serves as the "present" attributes of the line. Its values are chosen to differ from what
    // the mapping should write, so a leftover can be told from a result.
    termios t{};
    t.c_iflag = ICRNL | IXON | IXOFF | IXANY | INPCK | ISTRIP | BRKINT | IGNCR | INLCR | PARMRK;
    t.c_oflag = OPOST | ONLCR;
    t.c_lflag = ECHO | ECHONL | ICANON | ISIG | IEXTEN;
    t.c_cflag = CS7 | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL;
    // Has to follow the assignment to c_cflag: Linux keeps the speed bits in that word, and
    // assigning it afterwards would wipe them. B1200 then works as a marker, since finding it
    // again shows that the mapping left the speed alone.
    cfsetispeed(&t, B1200);
    cfsetospeed(&t, B1200);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 5;
    // Letters no test asks for as XON or XOFF, so characters that were not taken over from the DCB
    // stand out.
    t.c_cc[VSTART] = 'a';
    t.c_cc[VSTOP] = 'b';
    return t;
}

TEST(MapDcbToTermios, RawModeWhateverCameBefore)
{
    const LineSettings s = MapDcbToTermios(line(9600), stale());
    const termios &t = s.tio;
    EXPECT_EQ(t.c_iflag &
                  (ICRNL | IXON | IXOFF | IXANY | INPCK | ISTRIP | BRKINT | IGNCR | INLCR | PARMRK),
              0u);
    // ONLCR is not checked, because it has no effect once OPOST is off.
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_lflag & (ECHO | ECHONL | ICANON | ISIG | IEXTEN), 0u);
    // Compared with the full mask because both bits are needed: CREAD enables the receiver, and
    // CLOCAL keeps the line usable without a carrier signal. stale() sets neither, so the mapping
    // must add them.
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS), 0u);
    // With VMIN and VTIME both 0 a read returns at once with whatever has arrived, possibly
    // nothing. The 1 and 5 from stale() would make it wait.
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
    EXPECT_EQ(cfgetispeed(&t), speed_t(B9600));
    EXPECT_EQ(s.customRate, 0u);
    // A bit the mapping does not own is the driver's and stays.
    EXPECT_TRUE(t.c_cflag & HUPCL);
}

// B0 can serve as the marker because no row expects it as a real result; as a termios speed it
// means hang up.
struct RateCase {
    DWORD baud;
    speed_t constant; // B0: no constant, so a custom rate
};

class Rates : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(Rates, StandardByConstantOthersAsCustomRate)
{
    const RateCase c = GetParam();
    // The speed before the mapping is 1200 from stale(), which is what the custom branch below
    // expects to find again.
    const LineSettings s = MapDcbToTermios(line(c.baud), stale());
    if (c.constant != B0) {
        EXPECT_EQ(cfgetospeed(&s.tio), c.constant);
        EXPECT_EQ(cfgetispeed(&s.tio), c.constant);
        EXPECT_EQ(s.customRate, 0u);
    } else {
        // The rate asked for travels only in customRate, so whoever applies the settings has to
        // look there as well as in the termios.
        EXPECT_EQ(s.customRate, c.baud);
        // Nothing pretends to a standard rate in between.
        EXPECT_EQ(cfgetospeed(&s.tio), speed_t(B1200));
    }
}

// 9601 lies one off a standard rate and must not be rounded to B9600. 250000 and 31250 are
// ordinary rates that simply have no constant here.
INSTANTIATE_TEST_SUITE_P(
    TermiosMap, Rates,
    ::testing::Values(RateCase{50, B50}, RateCase{110, B110}, RateCase{300, B300},
                      RateCase{1200, B1200}, RateCase{9600, B9600}, RateCase{19200, B19200},
                      RateCase{38400, B38400}, RateCase{57600, B57600}, RateCase{115200, B115200},
                      RateCase{921600, B921600}, RateCase{4000000, B4000000}, RateCase{250000, B0},
                      RateCase{31250, B0}, RateCase{14, B0}, RateCase{9601, B0}));

// Writing B0 would tell the driver to drop the modem lines, so rate 0 must not be passed on as a
// speed. customRate stays 0 too, which leaves nothing to change.
TEST(MapDcbToTermios, NoHeldRateKeepsThePresentOneRatherThanHangingUp)
{
    const LineSettings s = MapDcbToTermios(line(0), stale());
    EXPECT_EQ(cfgetospeed(&s.tio), speed_t(B1200));
    EXPECT_EQ(s.customRate, 0u);
}

TEST(MapDcbToTermios, DataParityAndStopBits)
{
    struct Row {
        BYTE size, parity, stop;
        tcflag_t csize, parityFlags;
        bool cstopb;
    };
    // Mark and space are the odd and even settings with CMSPAR added, which makes the parity bit
    // constant: PARODD present gives mark, absent gives space. In the row 0/9/7 each of the three
    // values is invalid and falls back separately, to CS8, no parity and one stop bit.
    const Row rows[] = {
        {5, NOPARITY, ONESTOPBIT, CS5, 0, false},
        {6, NOPARITY, ONESTOPBIT, CS6, 0, false},
        {7, EVENPARITY, ONESTOPBIT, CS7, PARENB, false},
        {8, ODDPARITY, ONESTOPBIT, CS8, PARENB | PARODD, false},
        {8, MARKPARITY, ONESTOPBIT, CS8, PARENB | PARODD | CMSPAR, false},
        {7, SPACEPARITY, ONESTOPBIT, CS7, PARENB | CMSPAR, false},
        {8, NOPARITY, TWOSTOPBITS, CS8, 0, true},
        // 1.5 stop bits: CSTOPB, which a UART makes 1.5 at five data bits.
        {5, NOPARITY, ONE5STOPBITS, CS5, 0, true},
        // Values no port takes read as 8N1.
        {0, 9, 7, CS8, 0, false},
        {9, NOPARITY, ONESTOPBIT, CS8, 0, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::Message()
                     << int(r.size) << "/" << int(r.parity) << "/" << int(r.stop));
        const termios t = MapDcbToTermios(line(9600, r.size, r.parity, r.stop), stale()).tio;
        // The size is a two-bit field, and CS5 is its zero value, so it has to be compared under
        // the mask. The old size must be cleared first: CS6 (0x10) added to the stale CS7 (0x20)
        // would read as CS8 (0x30).
        EXPECT_EQ(t.c_cflag & CSIZE, r.csize);
        EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), r.parityFlags);
        EXPECT_EQ(bool(t.c_cflag & CSTOPB), r.cstopb);
    }
}

TEST(MapDcbToTermios, MarkParityThenNoneClearsCmsparAgain)
{
    // The first result becomes the starting point of the second mapping, as when an open line is
    // set up again. CMSPAR left behind would turn odd parity into mark and even parity into space.
    const termios mark = MapDcbToTermios(line(9600, 8, MARKPARITY), stale()).tio;
    ASSERT_TRUE(mark.c_cflag & CMSPAR);
    for (BYTE parity : {NOPARITY, ODDPARITY, EVENPARITY}) {
        const termios t = MapDcbToTermios(line(9600, 8, parity), mark).tio;
        EXPECT_FALSE(t.c_cflag & CMSPAR) << int(parity);
    }
}

TEST(MapDcbToTermios, ParityCheckingFollowsFParity)
{
    // Parity is set but fParity is still 0: the parity itself is chosen by the Parity member, the
    // checking of received bytes by the flag alone. stale() has INPCK on, so the first check also
    // proves that it gets cleared.
    DCB d = line(9600, 8, EVENPARITY);
    EXPECT_FALSE(MapDcbToTermios(d, stale()).tio.c_iflag & INPCK);
    dcbSet(d, dcbf::fParity, 1);
    EXPECT_TRUE(MapDcbToTermios(d, stale()).tio.c_iflag & INPCK);
}

TEST(MapDcbToTermios, FlowControlAndModemLines)
{
    // The first six numbers go into the DCB; the five booleans are what must come out, three as
    // termios flags and two as modem line states.
    struct Row {
        const char *what;
        DWORD cts, dsr, outX, inX, dtrControl, rtsControl;
        bool crtscts, ixon, ixoff, dtrOn, rtsOn;
    };
    // Linux has one flag, CRTSCTS, for both directions, so CTS flow or RTS handshake alone
    // switches it on. XON/XOFF stays split: fOutX gives IXON and fInX gives IXOFF. DSR flow sets
    // none of these flags. DTR handshake counts as DTR on, while RTS toggle starts with RTS off.
    const Row rows[] = {
        {"none", 0, 0, 0, 0, DTR_CONTROL_ENABLE, RTS_CONTROL_ENABLE, false, false, false, true,
         true},
        {"cts", 1, 0, 0, 0, DTR_CONTROL_ENABLE, RTS_CONTROL_ENABLE, true, false, false, true, true},
        {"rts hs", 0, 0, 0, 0, DTR_CONTROL_ENABLE, RTS_CONTROL_HANDSHAKE, true, false, false, true,
         true},
        {"xon out", 0, 0, 1, 0, DTR_CONTROL_ENABLE, RTS_CONTROL_ENABLE, false, true, false, true,
         true},
        {"xon in", 0, 0, 0, 1, DTR_CONTROL_ENABLE, RTS_CONTROL_ENABLE, false, false, true, true,
         true},
        {"dsr only", 0, 1, 0, 0, DTR_CONTROL_ENABLE, RTS_CONTROL_ENABLE, false, false, false, true,
         true},
        {"dtr off", 0, 0, 0, 0, DTR_CONTROL_DISABLE, RTS_CONTROL_ENABLE, false, false, false, false,
         true},
        {"dtr hs", 0, 0, 0, 0, DTR_CONTROL_HANDSHAKE, RTS_CONTROL_ENABLE, false, false, false, true,
         true},
        {"rts off", 0, 0, 0, 0, DTR_CONTROL_ENABLE, RTS_CONTROL_DISABLE, false, false, false, true,
         false},
        {"rts toggle", 0, 0, 0, 0, DTR_CONTROL_ENABLE, RTS_CONTROL_TOGGLE, false, false, false,
         true, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        // line() has already switched DTR and RTS on, so the rows that want them otherwise rely on
        // the dcbSet calls below to overwrite it.
        DCB d = line(9600);
        dcbSet(d, dcbf::fOutxCtsFlow, r.cts);
        dcbSet(d, dcbf::fOutxDsrFlow, r.dsr);
        dcbSet(d, dcbf::fOutX, r.outX);
        dcbSet(d, dcbf::fInX, r.inX);
        dcbSet(d, dcbf::fDtrControl, r.dtrControl);
        dcbSet(d, dcbf::fRtsControl, r.rtsControl);
        const LineSettings s = MapDcbToTermios(d, stale());
        EXPECT_EQ(bool(s.tio.c_cflag & CRTSCTS), r.crtscts);
        EXPECT_EQ(bool(s.tio.c_iflag & IXON), r.ixon);
        EXPECT_EQ(bool(s.tio.c_iflag & IXOFF), r.ixoff);
        EXPECT_EQ(s.dtrOn, r.dtrOn);
        EXPECT_EQ(s.rtsOn, r.rtsOn);
    }
}

TEST(MapDcbToTermios, XonXoffCharactersComeFromTheRecord)
{
    // Both directions are switched on, so the two characters are really in use; they must replace
    // the 'a' and 'b' from stale().
    DCB d = line(9600);
    dcbSet(d, dcbf::fOutX, 1);
    dcbSet(d, dcbf::fInX, 1);
    d.XonChar = 0x11;
    d.XoffChar = 0x13;
    termios t = MapDcbToTermios(d, stale()).tio;
    EXPECT_EQ(t.c_cc[VSTART], 0x11);
    EXPECT_EQ(t.c_cc[VSTOP], 0x13);
    // Characters above 127 are signed in the record and must not sign-extend.
    d.XonChar = static_cast<char>(0xF1);
    d.XoffChar = static_cast<char>(0xF3);
    t = MapDcbToTermios(d, stale()).tio;
    // As a signed char 0xF1 is -15, while the control character array is unsigned, so the value
    // has to arrive as 241.
    EXPECT_EQ(t.c_cc[VSTART], 0xF1);
    EXPECT_EQ(t.c_cc[VSTOP], 0xF3);
}

} // namespace
