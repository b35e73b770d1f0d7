#pragma once
// The Windows half's way to what a line waits on: the handle of an event that
// the line's pending wait signals (input, a line error, a removed device).
// Declared without the line's header: the files that call Win32 never see the
// DCB record, whose names (DCB, DWORD, NOPARITY ...) <windows.h> has too.

#include <cstdint>

class LineTransport;

// An event HANDLE as a number, -1 while the line is closed. Only to be waited
// on; the line owns it.
std::intptr_t LineWaitEvent(LineTransport &line);
