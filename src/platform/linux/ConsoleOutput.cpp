#include "platform/ConsoleOutput.h"

#include <csignal>

void PrepareConsoleOutput()
{
    std::signal(SIGPIPE, SIG_IGN);
}
