#pragma once
// Periodic readings on deadlines: the n-th reading is due n periods after the
// first, so that the rate holds on average however long each one takes; a
// reading that ran past deadlines has them skipped rather than made up in a
// burst. The times are the caller's clock's, as durations since its own epoch
// (a steady clock's time_since_epoch, a QElapsedTimer's nanoseconds): the
// schedule keeps no clock, so that a test steps it by hand.

#include <chrono>

class ReadingSchedule
{
  public:
    using Time = std::chrono::nanoseconds;

    // The first reading is due at `now`, one every `period` (above zero) after it.
    void Start(Time now, Time period);
    // A new period: its deadlines count from `now`, the next one a period on.
    void SetPeriod(Time now, Time period);

    Time Due() const { return due_; }
    bool IsDue(Time now) const { return now >= due_; }
    // How long until the next reading is due; zero once it is.
    Time Until(Time now) const { return now >= due_ ? Time::zero() : due_ - now; }

    // The reading due was taken and has ended at `now`: the next deadline is the
    // first after `now`. Returns how many deadlines were skipped on the way.
    int Taken(Time now);
    // Deadlines skipped since Start.
    int Skipped() const { return skipped_; }

  private:
    Time period_{1};
    Time due_{0};
    int skipped_ = 0;
};
