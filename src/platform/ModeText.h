#pragma once
// The mode definition text of a serial port ("baud=9600 parity=N data=8 stop=1"),
// read with the rules of the Windows mode command for the keys it knows.

#include "platform/Dcb.h"

#include <QString>

// Applies `definition` to `dcb`. Keys (any case, separated by blanks, an optional
// leading "COMn:" is skipped): baud (also the two-digit abbreviations 11 15 30 60
// 12 24 48 96 19 for 110 ... 19200), parity=n/e/o/m/s, data=5..8, stop=1/1.5/2,
// to/xon/odsr/octs/idsr=on/off, dtr=on/off/hs, rts=on/off/hs/tg.
// Only the members the text names change, except that fBinary is always set and
// XON/XOFF and hardware flow control are switched off unless the text asks for
// them (DTR and RTS then simply on). Baud 110 without a stop key means two stop
// bits. False, with `dcb` unchanged, when the text cannot be read (unknown key,
// bad value, empty text).
bool BuildCommDCB(const QString &definition, DCB &dcb);

// The line settings the program opens a port with when none are held.
inline const QString kDefaultModeDefinition = QStringLiteral("baud=9600 parity=N data=8 stop=1");

// The record that kDefaultModeDefinition makes of an empty one, at `baudRate`:
// 8 data bits, no parity, 1 stop bit, binary, no flow control, DTR and RTS on.
// Any rate the line takes, without the definition text's two-digit shorthand.
DCB DefaultLineDcb(DWORD baudRate);
