#pragma once
// Waiting on several lines, deadlines and events at once without seeing how the
// system waits: a descriptor and poll on Linux, an event handle and
// WaitForMultipleObjects on Windows. Nothing above the platform layer ever
// holds what is waited on; a line joins the set as the line object it is.
//
// One thread builds a set and waits on it. The events may be set from any
// thread, and from a signal handler or a console control handler.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

class LineTransport;

// An event a wait set wakes for: a stop asked for, a helper thread done. It
// stays set until Reset, so that a Set that comes before the wait is not lost.
class WakeEvent
{
  public:
    // Throws std::system_error when the system gives no event to wait on.
    WakeEvent();
    ~WakeEvent();
    WakeEvent(const WakeEvent &) = delete;
    WakeEvent &operator=(const WakeEvent &) = delete;

    // Async-signal-safe, and safe from any thread while the event lives.
    void Set() noexcept;
    bool IsSet() const noexcept { return set_.load(); }
    // Clears the event; a Set that races with it leaves it set.
    void Reset() noexcept;

  private:
    friend class WaitSet;
    struct Native;
    std::unique_ptr<Native> native_;
    std::atomic<bool> set_{false};
};

struct WaitResult {
    enum class Kind {
        Ready,    // `ready` holds the keys of what is ready, in the order added
        TimedOut, // the earliest deadline passed first
        Failed,   // the system refused the wait (`error`), or there was nothing
                  // to wait on and no deadline (`error` 0)
    };
    Kind kind = Kind::TimedOut;
    std::vector<int> ready;
    // The system's error number (errno on Linux, GetLastError on Windows).
    int error = 0;

    bool IsReady(int key) const;
};

class WaitSet
{
  public:
    using Clock = std::chrono::steady_clock;

    WaitSet();
    ~WaitSet();
    WaitSet(const WaitSet &) = delete;
    WaitSet &operator=(const WaitSet &) = delete;

    // Empties the set: no line, no event, no deadline.
    void Clear();

    // Input, a hang-up or a failure on `line` makes `key` ready. A line with
    // nothing to wait on (closed) is ready at once, so that its read says why.
    // Being ready tells only that a read will not wait: the read says what came.
    // The line must outlive the wait.
    void AddLine(LineTransport &line, int key);
    // `event` set makes `key` ready; the wait leaves it set.
    void AddEvent(const WakeEvent &event, int key);
    // The wait ends at the earliest deadline added, if nothing is ready before.
    void AddDeadline(Clock::time_point at);

    // Waits for the first of what was added. A signal that interrupts the wait
    // does not end it; an event its handler sets does. The result stays valid
    // until the next Wait or Clear.
    const WaitResult &Wait();

  private:
    struct Native;
    std::unique_ptr<Native> native_;
    WaitResult result_;
};
