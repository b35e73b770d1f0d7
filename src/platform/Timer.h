#pragma once
// A timer with the rules the program was designed against: a new, different
// interval while enabled restarts the period from that moment; the same interval,
// or enabling an enabled timer, changes nothing; an interval of 0 or below never
// ticks (Qt's interval 0 would fire continuously). Ticks go on inside a nested
// event loop such as an open message box.

#include <QObject>
#include <QTimer>
#include <functional>

class TTimer : public QObject
{
    Q_OBJECT
  public:
    explicit TTimer(QObject *parent = nullptr);

    int Interval() const { return interval_; }
    void SetInterval(int ms);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // True while a tick is actually scheduled (enabled with a positive interval).
    bool Ticking() const { return timer_.isActive(); }
    // Milliseconds to the next tick; -1 while not ticking.
    int RemainingTime() const { return timer_.remainingTime(); }

    std::function<void()> OnTimer;

  private:
    void reschedule();

    QTimer timer_;
    int interval_ = 1000;
    bool enabled_ = true;
};
