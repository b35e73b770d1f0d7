#include "platform/StopSignals.h"

#include "platform/WaitSet.h"

#include <atomic>
#include <csignal>

namespace
{

std::atomic<WakeEvent *> stopEvent{nullptr};

extern "C" void onStopSignal(int)
{
    if (WakeEvent *event = stopEvent.load())
        event->Set();
}

} // namespace

void InstallStopSignals(WakeEvent &stop)
{
    stopEvent.store(&stop);
    struct sigaction action {
    };
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait returns early to look at the event, and the line's
    // own waits retry within their deadlines.
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

void KeepWritingWhenReaderLeaves()
{
    ::signal(SIGPIPE, SIG_IGN);
}
