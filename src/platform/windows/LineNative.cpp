/*
 * Forwards to the line's PrepareWait, so callers need only a forward-declared LineTransport.
 */
#include "platform/windows/LineNative.h"

#include "platform/LineTransport.h"

struct LineNative {
    static std::intptr_t Event(LineTransport &line) { return line.PrepareWait(); }
};

std::intptr_t LineWaitEvent(LineTransport &line)
{
    return LineNative::Event(line);
}
