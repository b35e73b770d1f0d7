/*
 * Keeps one process-wide stop event, which the installed signal handling sets and timed waits
 * watch, so a stop cuts a wait short.
 */
#include "StopSignal.h"

#include "platform/StopSignals.h"
#include "platform/WaitSet.h"

#include <algorithm>
#include <chrono>

namespace
{

WakeEvent &stopEvent()
{
    // Built on first use; InstallStopHandlers makes that happen before the handlers are installed.
    static WakeEvent event;
    return event;
}

} // namespace

const WakeEvent &StopEvent()
{
    return stopEvent();
}

bool StopRequested()
{
    return StopEvent().IsSet();
}

qint64 MonotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool WaitUnlessStopped(qint64 deadlineMs)
{
    // Checked before the deadline, so a stop wins even when the time is already up.
    if (StopRequested())
        return false;
    const qint64 left = deadlineMs - MonotonicMs();
    if (left <= 0)
        return true;
    WaitSet set;
    set.AddEvent(StopEvent(), 0);
    set.AddDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(left));
    // Only the stop event can be Ready here; a deadline of 5000 at 4800 otherwise ends after 200
    // ms with true.
    return set.Wait().kind != WaitResult::Kind::Ready;
}

void InstallStopHandlers()
{
    InstallStopSignals(stopEvent());
}
