#include "controller/ReadingSchedule.h"

void ReadingSchedule::Start(Time now, Time period)
{
    period_ = period > Time::zero() ? period : Time(1);
    due_ = now;
    skipped_ = 0;
}

void ReadingSchedule::SetPeriod(Time now, Time period)
{
    period_ = period > Time::zero() ? period : Time(1);
    due_ = now + period_;
}

int ReadingSchedule::Taken(Time now)
{
    due_ += period_;
    if (due_ > now)
        return 0;
    // Every deadline up to `now` passed while the reading waited for its answer.
    const int behind = int((now - due_) / period_) + 1;
    due_ += behind * period_;
    skipped_ += behind;
    return behind;
}
