/*
 * Turns readiness of a line's descriptor into the signals Input and HungUp on the Qt event loop. A
 * closed line gets no notifier, so its watch stays silent and SetEnabled does nothing.
 */
#include "platform/LineWatch.h"

#include "platform/linux/LineNative.h"

#include <QSocketNotifier>

#include <cerrno>
#include <poll.h>

struct LineWatch::Native {
    int fd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
};

LineWatch::LineWatch(LineTransport &line, QObject *parent)
    : QObject(parent), native_(std::make_unique<Native>())
{
    native_->fd = LineNative::Descriptor(line);
    if (native_->fd < 0)
        return;
    // A read notifier, since that is what wakes for a hang-up (POLLHUP, POLLERR)
    // as well as for input.
    native_->notifier = std::make_unique<QSocketNotifier>(native_->fd, QSocketNotifier::Read);
    connect(native_->notifier.get(), &QSocketNotifier::activated, this, [this] {
        // With no events asked for, poll reports just the hang-up and error bits, which the kernel
        // sets unasked; none of them set therefore means input. The zero timeout keeps the event
        // loop from blocking.
        pollfd p{native_->fd, 0, 0};
        while (::poll(&p, 1, 0) < 0 && errno == EINTR) {
        }
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
            emit HungUp();
        else
            emit Input();
    });
}

LineWatch::~LineWatch() = default;

void LineWatch::SetEnabled(bool enabled)
{
    if (native_->notifier)
        native_->notifier->setEnabled(enabled);
}
