#include "platform/ConsoleOutput.h"

void PrepareConsoleOutput()
{
    // The terminal's encoding follows the locale, which the texts follow too.
}
