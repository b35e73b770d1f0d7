#pragma once
// Waits on one monotonic deadline, so that retries after EINTR or a partial
// result never stretch a wait beyond what its caller was promised.

#include <chrono>

// Whole milliseconds still to wait for `deadline`, rounded up so that a poll
// never ends just before it; 0 once it has passed.
inline int MsUntil(std::chrono::steady_clock::time_point deadline)
{
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
        return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}
