#include "StopSignal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{

std::atomic<bool> stopRequested{false};
int stopPipe[2] = {-1, -1};

void onStopSignal(int)
{
    stopRequested.store(true);
    const char byte = 1;
    // A full pipe already wakes every waiter; nothing else is safe to do here.
    [[maybe_unused]] const ssize_t n = ::write(stopPipe[1], &byte, 1);
}

} // namespace

bool StopRequested()
{
    return stopRequested.load();
}

qint64 MonotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool WaitUnlessStopped(qint64 deadlineMs)
{
    for (;;) {
        if (StopRequested())
            return false;
        const qint64 left = deadlineMs - MonotonicMs();
        if (left <= 0)
            return true;
        pollfd p{stopPipe[0], POLLIN, 0};
        ::poll(&p, 1, int(std::min<qint64>(left, 1000)));
    }
}

void InstallStopHandlers()
{
    if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        stopPipe[0] = stopPipe[1] = -1;
    struct sigaction action {
    };
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: waits return early, and the line's own waits retry
    // within their deadlines, so an exchange is never cut short.
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}
