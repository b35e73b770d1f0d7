#include "StopSignal.h"

#include "platform/StopSignals.h"
#include "platform/WaitSet.h"

namespace
{

WakeEvent &stopEvent()
{
    static WakeEvent event;
    return event;
}

} // namespace

const WakeEvent &StopEvent()
{
    return stopEvent();
}

void InstallStopHandlers()
{
    InstallStopSignals(stopEvent());
}
