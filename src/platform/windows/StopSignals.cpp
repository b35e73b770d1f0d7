#include "platform/StopSignals.h"

#include "platform/WaitSet.h"

#include <windows.h>

#include <atomic>

namespace
{

std::atomic<WakeEvent *> stopEvent{nullptr};

// Windows runs the handler on a thread of its own; setting the event is all it
// does. TRUE: handled, so that Ctrl+C does not end the program in the middle
// of an exchange; closing the console ends it once the handler returns.
BOOL WINAPI onControl(DWORD kind)
{
    switch (kind) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        if (WakeEvent *stop = stopEvent.load())
            stop->Set();
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void InstallStopSignals(WakeEvent &stop)
{
    stopEvent.store(&stop);
    SetConsoleCtrlHandler(onControl, TRUE);
}

void KeepWritingWhenReaderLeaves()
{
    // Windows has no signal for it: a write to a pipe whose reader went away
    // fails with ERROR_NO_DATA (EPIPE from the C library).
}
