#include "platform/Timer.h"

TTimer::TTimer(QObject *parent) : QObject(parent)
{
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (OnTimer)
            OnTimer();
    });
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
