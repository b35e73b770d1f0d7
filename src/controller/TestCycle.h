#pragma once
// The pass test cycle: parameters 03 and 04 are saved and set to test values,
// then entry and exit permissions alternate on every tick; a stop restores the
// saved values once the controller reports it is ready, polling every 500 ms and
// giving up after fifty polls without an answer. Widget-free: it speaks through
// the protocol, runs on the timer it is given and tells the window what to show.

#include "controller/Protocol.h"

#include <QString>
#include <cstdint>
#include <functional>

class TTimer;

// What the cycle shows; the window fills in each.
struct TestCycleView {
    // The text of row `row`'s edit (rows 03 and 04 only).
    std::function<void(int row, const QString &text)> showValue;
    // The text of the period edit (Edit20).
    std::function<void(const QString &text)> showPeriod;
    // A failed transaction on row `row`: `write` false for a read.
    std::function<void(int row, bool write, const TransactionResult &result)> showFailure;
    // Restoring rows 03 and 04 was given up: the readiness poll went unanswered
    // too often.
    std::function<void()> restoreGivenUp;
};

class TestCycle
{
  public:
    TestCycle(ControllerProtocol &protocol, TTimer &timer, TestCycleView view);

    // Reads 03 and 04 (kept as the values to restore), writes the test values,
    // sets the period from `periodText` (whole seconds, 10 when it does not
    // convert), starts the timer and grants entry. Stops at the first failed
    // transaction with its message, the timer untouched.
    void start(const QString &periodText);

    // Empties rows 03 and 04 and arms the restore at 500 ms ticks.
    void stop();

    // One timer period: the next permission while running, then a readiness poll
    // while a restore is pending.
    void tick();

  private:
    friend class TestCycleProbe; // tests read and set the state directly
    // Writes the saved values back; the timer stops once both are written.
    void restore();
    bool write(int row, std::uint8_t value);

    ControllerProtocol &protocol_;
    TTimer &timer_;
    TestCycleView view_;

    std::uint8_t RestorePending = 0;
    std::uint8_t CycleRunning = 0;
    std::uint8_t CyclePhase = 0;
    std::uint8_t Saved03 = 0;
    std::uint8_t Saved04 = 0;
    std::uint8_t RestoreTimeouts = 0;
};
