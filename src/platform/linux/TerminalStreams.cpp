/*
 * Tells whether a standard stream is attached to a terminal by asking isatty about its descriptor;
 * a value outside the enumeration gives false.
 */
#include "platform/TerminalStreams.h"

#include <unistd.h>

bool IsTerminal(StandardStream stream)
{
    switch (stream) {
    case StandardStream::Input:
        return ::isatty(STDIN_FILENO) == 1;
    case StandardStream::Output:
        return ::isatty(STDOUT_FILENO) == 1;
    case StandardStream::Error:
        return ::isatty(STDERR_FILENO) == 1;
    }
    return false;
}
