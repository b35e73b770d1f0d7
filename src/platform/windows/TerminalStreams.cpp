#include "platform/TerminalStreams.h"

#include <windows.h>

bool IsTerminal(StandardStream stream)
{
    DWORD which = STD_INPUT_HANDLE;
    if (stream == StandardStream::Output)
        which = STD_OUTPUT_HANDLE;
    else if (stream == StandardStream::Error)
        which = STD_ERROR_HANDLE;
    // A console answers GetConsoleMode; a file, a pipe and NUL (which _isatty
    // takes for a terminal) do not.
    DWORD mode = 0;
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}
