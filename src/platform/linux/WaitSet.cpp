#include "platform/WaitSet.h"

#include "platform/Deadline.h"
#include "platform/linux/LineNative.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

struct WakeEvent::Native {
    int fd = -1;
};

WakeEvent::WakeEvent() : native_(std::make_unique<Native>())
{
    native_->fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (native_->fd < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
}

WakeEvent::~WakeEvent()
{
    ::close(native_->fd);
}

void WakeEvent::Set() noexcept
{
    set_.store(true);
    // A counter at its limit already wakes every waiter; nothing else is safe
    // to do from a signal handler.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(native_->fd, &one, sizeof one);
}

void WakeEvent::Reset() noexcept
{
    // Cleared before the counter is drained: a Set in between leaves the flag
    // set, and a wait looks at the flag before it sleeps.
    set_.store(false);
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(native_->fd, &count, sizeof count);
}

bool WaitResult::IsReady(int key) const
{
    return std::find(ready.begin(), ready.end(), key) != ready.end();
}

struct WaitSet::Native {
    struct Entry {
        int key;
        const WakeEvent *event; // null for a line
    };
    std::vector<pollfd> fds;
    std::vector<Entry> entries;
    // Lines with nothing to wait on: ready without a wait.
    std::vector<int> readyNow;
    bool hasDeadline = false;
    WaitSet::Clock::time_point deadline{};
};

WaitSet::WaitSet() : native_(std::make_unique<Native>()) {}

WaitSet::~WaitSet() = default;

void WaitSet::Clear()
{
    native_->fds.clear();
    native_->entries.clear();
    native_->readyNow.clear();
    native_->hasDeadline = false;
}

void WaitSet::AddLine(LineTransport &line, int key)
{
    const int fd = LineNative::Descriptor(line);
    if (fd < 0) {
        native_->readyNow.push_back(key);
        return;
    }
    // POLLHUP and POLLERR come whether asked for or not.
    native_->fds.push_back({fd, POLLIN, 0});
    native_->entries.push_back({key, nullptr});
}

void WaitSet::AddEvent(const WakeEvent &event, int key)
{
    native_->fds.push_back({event.native_->fd, POLLIN, 0});
    native_->entries.push_back({key, &event});
}

void WaitSet::AddDeadline(Clock::time_point at)
{
    native_->deadline = native_->hasDeadline ? std::min(native_->deadline, at) : at;
    native_->hasDeadline = true;
}

const WaitResult &WaitSet::Wait()
{
    Native &n = *native_;
    result_.ready.clear();
    result_.error = 0;
    const auto collect = [&](bool polled) {
        for (std::size_t i = 0; i < n.entries.size(); ++i) {
            const Native::Entry &e = n.entries[i];
            if (e.event ? e.event->IsSet() : polled && n.fds[i].revents != 0)
                result_.ready.push_back(e.key);
        }
    };
    // What is ready already needs no wait; an event set before the wait began
    // may have been drained by a Reset that raced with it.
    result_.ready = n.readyNow;
    collect(false);
    if (!result_.ready.empty()) {
        result_.kind = WaitResult::Kind::Ready;
        return result_;
    }
    if (n.fds.empty() && !n.hasDeadline) {
        result_.kind = WaitResult::Kind::Failed;
        return result_;
    }
    for (;;) {
        const int timeout = n.hasDeadline ? MsUntil(n.deadline) : -1;
        const int r = ::poll(n.fds.data(), nfds_t(n.fds.size()), timeout);
        if (r < 0 && errno != EINTR) {
            result_.kind = WaitResult::Kind::Failed;
            result_.error = errno;
            return result_;
        }
        if (r == 0) {
            // poll rounds down to whole milliseconds; MsUntil rounds up, so a
            // deadline still ahead here is less than a millisecond away.
            if (n.hasDeadline && WaitSet::Clock::now() < n.deadline)
                continue;
            result_.kind = WaitResult::Kind::TimedOut;
            return result_;
        }
        // After EINTR: a handler that set an event woke the wait as the event does.
        collect(r > 0);
        if (!result_.ready.empty())
            break;
        // A counter left over by a Set that raced with a Reset: drained here, or
        // it would wake every wait at once without the event being set.
        for (std::size_t i = 0; i < n.entries.size(); ++i) {
            if (n.entries[i].event && r > 0 && n.fds[i].revents != 0) {
                std::uint64_t count = 0;
                [[maybe_unused]] const ssize_t got = ::read(n.fds[i].fd, &count, sizeof count);
            }
        }
        collect(false);
        if (!result_.ready.empty())
            break;
    }
    result_.kind = WaitResult::Kind::Ready;
    return result_;
}
