#include "platform/ConsoleOutput.h"

#include <windows.h>

void PrepareConsoleOutput()
{
    // Russian texts and the designed captions come out as UTF-8 bytes; the
    // console's own code page (866, 1251) would show them as mojibake. Output
    // that is not a console (a pipe, a file) takes the bytes as they are.
    SetConsoleOutputCP(CP_UTF8);
}
