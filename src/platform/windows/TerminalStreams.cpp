#include "platform/TerminalStreams.h"

#include <windows.h>

bool IsTerminal(StandardStream stream)
{
    DWORD which = STD_INPUT_HANDLE;
    if (stream == StandardStream::Output)
        which = STD_OUTPUT_HANDLE;
    else if (stream == StandardStream::Error)
        which = STD_ERROR_HANDLE;
    // A console answers GetConsoleMode; a file, a pipe or NUL does not.
    DWORD mode = 0;
    const HANDLE h = GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}
