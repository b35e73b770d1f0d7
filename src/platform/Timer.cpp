#include "platform/Timer.h"

TTimer::TTimer(QObject *parent) : QObject(parent)
{
    timer_.setTimerType(Qt::PreciseTimer);
    // Queued, so that the timer's own activation is over before the handler runs:
    // Qt never fires a timer again while its previous timeout is still being
    // handled, and a handler that opens a message box must not stop the ticks.
    connect(
        &timer_, &QTimer::timeout, this,
        [this] {
            // A tick posted just before the timer was switched off is dropped.
            if (OnTimer && enabled_ && interval_ > 0)
                OnTimer();
        },
        Qt::QueuedConnection);
}

void TTimer::SetInterval(int ms)
{
    if (ms == interval_)
        return;
    interval_ = ms;
    reschedule();
}

void TTimer::SetEnabled(bool on)
{
    if (on == enabled_)
        return;
    enabled_ = on;
    reschedule();
}

void TTimer::reschedule()
{
    timer_.stop();
    if (enabled_ && interval_ > 0)
        timer_.start(interval_);
}
