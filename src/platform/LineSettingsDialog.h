#pragma once
// The line settings dialog in the style of the Windows port properties page:
// bits per second, data bits, parity, stop bits, flow control, OK/Cancel, plus the
// device the port name resolves to and its state. It edits `dcb` only on OK.

#include "platform/Dcb.h"
#include "platform/PortDevice.h"

class QWidget;

// True when the user confirmed; `dcb` then holds the new settings.
bool RunLineSettingsDialog(DCB &dcb, const PortDeviceInfo &device, QWidget *owner);
