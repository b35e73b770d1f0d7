#include "platform/WaitSet.h"

#include "platform/Deadline.h"
#include "platform/windows/LineNative.h"

#include <windows.h>

#include <algorithm>
#include <system_error>

struct WakeEvent::Native {
    HANDLE event = nullptr;
};

WakeEvent::WakeEvent() : native_(std::make_unique<Native>())
{
    // Manual reset: a set event stays set for every wait until Reset, as the
    // flag does.
    native_->event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!native_->event)
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "CreateEvent");
}

WakeEvent::~WakeEvent()
{
    CloseHandle(native_->event);
}

void WakeEvent::Set() noexcept
{
    // SetEvent is safe from a console control handler, which Windows runs on a
    // thread of its own.
    set_.store(true);
    SetEvent(native_->event);
}

void WakeEvent::Reset() noexcept
{
    set_.store(false);
    ResetEvent(native_->event);
    // A Set between the two lines above cleared its own signal: give it back.
    if (set_.load())
        SetEvent(native_->event);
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
    std::vector<HANDLE> handles;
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
    native_->handles.clear();
    native_->entries.clear();
    native_->readyNow.clear();
    native_->hasDeadline = false;
}

void WaitSet::AddLine(LineTransport &line, int key)
{
    const std::intptr_t event = LineWaitEvent(line);
    if (event == -1 || event == 0) {
        native_->readyNow.push_back(key);
        return;
    }
    native_->handles.push_back(reinterpret_cast<HANDLE>(event));
    native_->entries.push_back({key, nullptr});
}

void WaitSet::AddEvent(const WakeEvent &event, int key)
{
    native_->handles.push_back(event.native_->event);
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
    // Every entry that is ready now, in the order added: WaitForMultipleObjects
    // names only the first signalled handle.
    const auto collect = [&] {
        for (std::size_t i = 0; i < n.entries.size(); ++i) {
            const Native::Entry &e = n.entries[i];
            if (e.event) {
                if (e.event->IsSet())
                    result_.ready.push_back(e.key);
            } else if (WaitForSingleObject(n.handles[i], 0) == WAIT_OBJECT_0) {
                result_.ready.push_back(e.key);
            }
        }
    };
    result_.ready = n.readyNow;
    for (const Native::Entry &e : n.entries)
        if (e.event && e.event->IsSet())
            result_.ready.push_back(e.key);
    if (!result_.ready.empty()) {
        result_.kind = WaitResult::Kind::Ready;
        return result_;
    }
    if (n.handles.empty() && !n.hasDeadline) {
        result_.kind = WaitResult::Kind::Failed;
        return result_;
    }
    // More handles than one wait takes are watched a slice at a time, each
    // slice for a few milliseconds, so that none waits longer than that unseen.
    const bool sliced = n.handles.size() > MAXIMUM_WAIT_OBJECTS;
    constexpr DWORD kSliceMs = 2;
    std::size_t slice = 0;
    for (;;) {
        DWORD timeout = n.hasDeadline ? static_cast<DWORD>(MsUntil(n.deadline)) : INFINITE;
        DWORD r = WAIT_TIMEOUT;
        if (n.handles.empty()) {
            Sleep(timeout);
        } else if (!sliced) {
            r = WaitForMultipleObjects(static_cast<DWORD>(n.handles.size()), n.handles.data(),
                                       FALSE, timeout);
        } else {
            const std::size_t first = slice * MAXIMUM_WAIT_OBJECTS;
            const std::size_t count =
                std::min<std::size_t>(MAXIMUM_WAIT_OBJECTS, n.handles.size() - first);
            slice = first + count >= n.handles.size() ? 0 : slice + 1;
            r = WaitForMultipleObjects(static_cast<DWORD>(count), n.handles.data() + first, FALSE,
                                       std::min(timeout, kSliceMs));
            if (r == WAIT_TIMEOUT && (!n.hasDeadline || WaitSet::Clock::now() < n.deadline))
                continue;
        }
        if (r == WAIT_FAILED) {
            result_.kind = WaitResult::Kind::Failed;
            result_.error = static_cast<int>(GetLastError());
            return result_;
        }
        if (r == WAIT_TIMEOUT) {
            // The wait counts whole milliseconds; a deadline still ahead here is
            // less than one away.
            if (n.hasDeadline && WaitSet::Clock::now() < n.deadline)
                continue;
            result_.kind = WaitResult::Kind::TimedOut;
            return result_;
        }
        collect();
        if (!result_.ready.empty())
            break;
        // An event signalled by a Set that a Reset has taken back since: cleared
        // here, or it would wake every wait at once without being set.
        for (std::size_t i = 0; i < n.entries.size(); ++i)
            if (n.entries[i].event && !n.entries[i].event->IsSet())
                ResetEvent(n.handles[i]);
        collect();
        if (!result_.ready.empty())
            break;
    }
    result_.kind = WaitResult::Kind::Ready;
    return result_;
}
