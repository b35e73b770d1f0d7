#pragma once
// The line rates a serial port is offered at: those the Windows port page
// lists, which the line settings dialog and the site editor list too. Any
// other positive rate can still be asked for, but is most likely a slip of
// the keyboard (960 for 9600), so the program says so where it is set.

#include "platform/Dcb.h"

#include <algorithm>
#include <iterator>

inline constexpr DWORD kStandardBaudRates[] = {110,   300,   600,   1200,  2400,   4800,   9600,
                                               14400, 19200, 38400, 57600, 115200, 128000, 256000};

constexpr bool IsStandardBaudRate(long long rate)
{
    return std::find(std::begin(kStandardBaudRates), std::end(kStandardBaudRates), rate) !=
           std::end(kStandardBaudRates);
}
