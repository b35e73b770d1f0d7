#pragma once
// Line-level operations on an open serial device, for the units that must not
// include the terminal headers themselves.

#include "platform/Dcb.h"

// Sets the device to the DCB's line settings (attributes, a non-standard rate,
// DTR/RTS) and asks for low latency where the driver offers it. False when the
// device refused the attributes; the other steps are best effort (a
// pseudo-terminal has no modem lines and no low-latency mode).
bool ApplyDcbToPort(int fd, const DCB &dcb);

// Drops bytes that were received but not yet read.
void DiscardPortInput(int fd);
