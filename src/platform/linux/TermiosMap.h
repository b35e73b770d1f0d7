#pragma once
// The held DCB expressed in termios. Only src/platform includes this header; the
// units reach the line through PortLine.h.

#include "platform/Dcb.h"

#include <termios.h>

// What a DCB asks of a Linux terminal device.
struct LineSettings {
    termios tio{};        // the complete attributes to set with tcsetattr
    DWORD customRate = 0; // non-zero: a rate without a B constant, set after `tio`
    bool dtrOn = true;    // desired DTR line state
    bool rtsOn = true;    // desired RTS line state
};

// The B constant of a standard rate, or B0 when the rate has none.
speed_t StandardRateConstant(DWORD rate);

// Pure mapping of `dcb` onto the attributes `current` (the device's present ones,
// whose driver-specific bits are kept): raw mode, CLOCAL|CREAD, VMIN = VTIME = 0,
// rate, data bits, parity (mark/space through CMSPAR), stop bits, RTS/CTS and
// XON/XOFF flow control with their characters, and the DTR/RTS states.
// Choices where termios has no equivalent:
//  - BaudRate 0 (no configuration held) keeps the present rate; B0 would hang up.
//  - 1.5 stop bits set CSTOPB: a UART gives 1.5 stop bits for 5 data bits with it,
//    and a longer stop time is always safe for the receiver otherwise.
//  - ByteSize outside 5..8, Parity above 4 or StopBits above 2 read as 8, none, one.
//  - RTS_CONTROL_TOGGLE leaves RTS off between transmissions (its idle state).
//  - DSR flow control and DSR sensitivity have no termios flag; they stay in the DCB.
LineSettings MapDcbToTermios(const DCB &dcb, const termios &current);
