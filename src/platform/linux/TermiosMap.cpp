/*
 * Works out terminal attributes and DTR/RTS states from a DCB without touching a device.
 * MapDcbToTermios copies the present attributes, clears the bits it is about to decide and then
 * sets them from the DCB, so the clearing must stay ahead of the setting. Rates found in the table
 * go into the attributes, others are passed on as a number.
 */
#include "platform/linux/TermiosMap.h"

namespace
{

// The B constants are codes and not the rates themselves, hence the table.
struct RateEntry {
    DWORD rate;
    speed_t constant;
};

constexpr RateEntry kRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

tcflag_t sizeFlag(BYTE byteSize)
{
    switch (byteSize) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

// CMSPAR makes the parity bit constant: 1 (mark) together with PARODD, 0 (space) without it.
tcflag_t parityFlags(BYTE parity)
{
    switch (parity) {
    case ODDPARITY:
        return PARENB | PARODD;
    case EVENPARITY:
        return PARENB;
    case MARKPARITY:
        return PARENB | CMSPAR | PARODD;
    case SPACEPARITY:
        return PARENB | CMSPAR;
    default:
        return 0;
    }
}

} // namespace

speed_t StandardRateConstant(DWORD rate)
{
    // Only an exact match counts; 115201 gives B0 and not the nearest rate.
    for (const RateEntry &entry : kRates)
        if (entry.rate == rate)
            return entry.constant;
    return B0;
}

LineSettings MapDcbToTermios(const DCB &dcb, const termios &current)
{
    LineSettings out;
    termios &t = out.tio;
    t = current;

    // Raw: no translation, echo, signals or line editing in either direction.
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                   IXANY | INPCK | IUCLC | IMAXBEL);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // The size bits must be cleared before one is chosen: CS8 has all of them set, so adding CS7
    // to it would still read as CS8.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    // CLOCAL ignores the carrier line, so a device that does not raise it still works; CREAD turns
    // the receiver on.
    t.c_cflag |= CLOCAL | CREAD;
    // A read returns at once with what is there; ReadByte does the waiting.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;

    if (dcb.BaudRate != 0) {
        const speed_t constant = StandardRateConstant(dcb.BaudRate);
        if (constant != B0) {
            cfsetispeed(&t, constant);
            cfsetospeed(&t, constant);
        } else {
            // For example 250000 is not in the table: `tio` keeps its present speed and the caller
            // sets 250000 separately.
            out.customRate = dcb.BaudRate;
        }
    }

    t.c_cflag |= sizeFlag(dcb.ByteSize);
    t.c_cflag |= parityFlags(dcb.Parity);
    // INPCK governs checking of received parity; the flags above decide whether a parity bit is
    // used at all.
    if (dcbGet(dcb, dcbf::fParity))
        t.c_iflag |= INPCK;
    if (dcb.StopBits == ONE5STOPBITS || dcb.StopBits == TWOSTOPBITS)
        t.c_cflag |= CSTOPB;

    // Termios has one flag for both directions, so a request for either CTS or RTS handshake turns
    // on both.
    const DWORD rtsControl = dcbGet(dcb, dcbf::fRtsControl);
    if (dcbGet(dcb, dcbf::fOutxCtsFlow) || rtsControl == RTS_CONTROL_HANDSHAKE)
        t.c_cflag |= CRTSCTS;
    // IXON lets received XON/XOFF pause our output; IXOFF sends them to pause the other side.
    if (dcbGet(dcb, dcbf::fOutX))
        t.c_iflag |= IXON;
    if (dcbGet(dcb, dcbf::fInX))
        t.c_iflag |= IXOFF;
    t.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
    t.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);

    out.dtrOn = dcbGet(dcb, dcbf::fDtrControl) != DTR_CONTROL_DISABLE;
    out.rtsOn = rtsControl == RTS_CONTROL_ENABLE || rtsControl == RTS_CONTROL_HANDSHAKE;
    return out;
}
