#pragma once
// What the line settings dialog lets the technician choose, and how those choices
// are read from and written into a DCB. Pure functions, so the mapping is tested
// without showing a window.

#include "platform/Dcb.h"
#include "platform/PortDevice.h"

#include <QString>
#include <optional>

// The three flow-control choices of the Windows port properties page.
enum class FlowControl { XonXoff, Hardware, None };

struct LineChoices {
    DWORD baudRate = 9600;
    BYTE byteSize = 8;          // 5..8
    BYTE parity = NOPARITY;     // NOPARITY .. SPACEPARITY
    BYTE stopBits = ONESTOPBIT; // ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS
    FlowControl flow = FlowControl::None;
    bool operator==(const LineChoices &) const = default;
};

// The choices a DCB shows as. BaudRate 0 (no configuration held) shows as 9600;
// ByteSize outside 5..8, Parity above SPACEPARITY and StopBits above TWOSTOPBITS
// show as 8, none and 1, as the line itself treats them. Flow control shows as
// Hardware when CTS flow or RTS handshaking is on (what puts RTS/CTS on the line),
// else Xon / Xoff when either XON/XOFF direction is on, else None.
LineChoices ChoicesFromDcb(const DCB &dcb);

// Writes the choices into `dcb` the way the Windows page does: BaudRate, ByteSize,
// Parity with fParity (set for every parity but none), StopBits, and the flow
// control as
//   Xon / Xoff: fOutX = fInX = 1, fOutxCtsFlow = 0, fRtsControl = ENABLE
//   Hardware:   fOutX = fInX = 0, fOutxCtsFlow = 1, fRtsControl = HANDSHAKE
//   None:       fOutX = fInX = 0, fOutxCtsFlow = 0, fRtsControl = ENABLE
// Every other member and flag bit stays exactly as it was.
void ApplyChoices(DCB &dcb, const LineChoices &choices);

// A typed rate: decimal digits only (surrounding blanks ignored), 1 to 4294967295.
// Anything else, 0 included, is no rate.
std::optional<DWORD> ParseBaudRate(const QString &text);
