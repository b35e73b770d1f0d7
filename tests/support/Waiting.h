#pragma once
// Waiting in tests, always for something and always with a deadline: a test never
// sleeps a fixed time hoping that a thread, a timer or another program is done,
// and never leaves a child process behind.

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <utility>

// True once `done` holds, false when `timeout` passed first. Between checks the
// Qt events of the calling thread are processed (the window's timers and queued
// calls go on), so it also waits for what the event loop is to do.
inline bool WaitUntil(const std::function<bool()> &done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    const QDeadlineTimer deadline(timeout);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1)); // a polling step
    }
}

// As WaitUntil, but processing no events meanwhile: for what must happen while
// the window's event loop stands still (as it does during a command).
inline bool WaitUntilWithoutEvents(const std::function<bool()> &done,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    const QDeadlineTimer deadline(timeout);
    for (;;) {
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1)); // a polling step
    }
}

enum class WhileWaiting { ProcessEvents, HoldEvents };

// True once at least `n` bytes wait unread in `fd` (none taken from it); false
// when `timeout` passed first or the descriptor cannot tell (FIONREAD failed).
// With HoldEvents the window cannot take them meanwhile: an open device is
// watched while idle, and what arrives then is discarded.
inline bool WaitForUnread(int fd, int n,
                          std::chrono::milliseconds timeout = std::chrono::seconds(5),
                          WhileWaiting events = WhileWaiting::ProcessEvents)
{
    bool broken = false;
    const auto check = [&] {
        int waiting = 0;
        broken = fd < 0 || ::ioctl(fd, FIONREAD, &waiting) != 0;
        return broken || waiting >= n;
    };
    const bool arrived = events == WhileWaiting::ProcessEvents
                             ? WaitUntil(check, timeout)
                             : WaitUntilWithoutEvents(check, timeout);
    return arrived && !broken;
}

// True once `fd` can be read without blocking (bytes, end of file, hang-up or an
// error to read) within `timeout`; one poll, retried after a signal.
inline bool WaitReadable(int fd, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(deadline.remainingTime()));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// A child process of the test: killed (its whole process group when it leads
// one) and reaped when the guard goes, however the test ends.
class ChildGuard
{
  public:
    ChildGuard() = default;
    // `pid` < 0: no child (it did not start). `ownGroup`: it leads a process group
    // of its own, and its children are to end with it.
    explicit ChildGuard(pid_t pid, bool ownGroup = false) : pid_(pid), group_(ownGroup) {}
    ~ChildGuard() { stop(); }
    ChildGuard(ChildGuard &&other) noexcept
        : pid_(std::exchange(other.pid_, -1)), group_(other.group_)
    {
    }
    ChildGuard &operator=(ChildGuard &&other) noexcept
    {
        if (this != &other) {
            stop();
            pid_ = std::exchange(other.pid_, -1);
            group_ = other.group_;
        }
        return *this;
    }

    pid_t pid() const { return pid_; }
    // Started and not yet reaped.
    bool running() const { return pid_ > 0; }

    // Its exit code (128 + the signal when a signal ended it) once it ended within
    // `timeout`, which reaps it; nothing while it still runs.
    std::optional<int> waitExit(std::chrono::milliseconds timeout)
    {
        if (pid_ <= 0)
            return std::nullopt;
        int status = 0;
        const bool ended = WaitUntil(
            [&] {
                const pid_t r = ::waitpid(pid_, &status, WNOHANG);
                return r == pid_ || (r < 0 && errno != EINTR);
            },
            timeout);
        if (!ended)
            return std::nullopt;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Signals it while it is ours to signal: never after it was reaped, when its
    // number may already be another process's (and never kill(-1, ...)).
    void signal(int sig)
    {
        if (pid_ > 0)
            ::kill(group_ ? -pid_ : pid_, sig);
    }

    // Kills it and reaps it; nothing once it was reaped.
    void stop()
    {
        if (pid_ <= 0)
            return;
        signal(SIGKILL);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    bool group_ = false;
};
