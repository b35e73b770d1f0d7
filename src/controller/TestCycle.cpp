/*
 * Borrows two controller parameters for a test run. start() reads and keeps their values,
 * overwrites them and hands the work to the timer, whose ticks alternate the permissions. stop()
 * sends nothing to the controller: it only resets the display, flags and interval, and the saved
 * values go back from a later tick that finds the controller ready. CycleRunning and
 * RestorePending tell tick() what to do, so the timer has to keep running after stop() until the
 * restore succeeds or is given up.
 */
#include "controller/TestCycle.h"

#include "controller/ParameterRows.h"
#include "platform/Conversions.h"
#include "platform/Timer.h"

namespace
{

constexpr int kRow03 = 3;
constexpr int kRow04 = 4;
constexpr std::uint8_t kTestValue03 = 123;
constexpr std::uint8_t kTestValue04 = 117;
constexpr int kDefaultPeriodSeconds = 10;
constexpr int kMsPerPeriodUnit = 1000;
constexpr int kRestoreIntervalMs = 500;
// Counted in ticks: 50 polls at 500 ms make about 25 s or more.
constexpr int kRestoreTimeoutLimit = 50;

} // namespace

TestCycle::TestCycle(ControllerProtocol &protocol, TTimer &timer, TestCycleView view)
    : protocol_(protocol), timer_(timer), view_(std::move(view))
{
}

bool TestCycle::write(int row, std::uint8_t value)
{
    const TransactionResult r = protocol_.WriteParameter(kParameterRows[row].deviceIndex, value);
    if (!r.ok())
        view_.showFailure(row, true, r);
    return r.ok();
}

void TestCycle::start(const QString &periodText)
{
    const TransactionResult r03 = protocol_.ReadParameter(kParameterRows[kRow03].deviceIndex);
    if (!r03.ok()) {
        view_.showFailure(kRow03, false, r03);
        return;
    }
    view_.showValue(kRow03, IntToStr(r03.value));
    Saved03 = r03.value;
    const TransactionResult r04 = protocol_.ReadParameter(kParameterRows[kRow04].deviceIndex);
    if (!r04.ok()) {
        view_.showFailure(kRow04, false, r04);
        return;
    }
    view_.showValue(kRow04, IntToStr(r04.value));
    Saved04 = r04.value;

    // Both test values show before either is written, as the rows they are written from.
    view_.showValue(kRow03, IntToStr(kTestValue03));
    view_.showValue(kRow04, IntToStr(kTestValue04));
    if (!write(kRow03, kTestValue03) || !write(kRow04, kTestValue04))
        return;

    // Two typed characters keep the product far inside int; -9..-1 give a negative
    // interval, which the timer never ticks on.
    const int interval = StrToIntDef(periodText, kDefaultPeriodSeconds) * kMsPerPeriodUnit;
    timer_.SetInterval(interval);
    if (interval == kDefaultPeriodSeconds * kMsPerPeriodUnit)
        view_.showPeriod(IntToStr(kDefaultPeriodSeconds));

    timer_.SetEnabled(true);
    CycleRunning = 1;
    // Phase 0 means that entry was granted last, so the first tick moves to phase 1 and grants
    // exit.
    CyclePhase = 0;
    protocol_.EntryPermission();
}

void TestCycle::stop()
{
    view_.showValue(kRow03, QString());
    view_.showValue(kRow04, QString());
    // Only this line resets the count; an answer in between does not, so the limit covers the
    // whole restore.
    RestoreTimeouts = 0;
    timer_.SetInterval(kRestoreIntervalMs);
    CycleRunning = 0;
    RestorePending = 1;
}

void TestCycle::tick()
{
    if (CycleRunning == 1) {
        if (CyclePhase == 1) {
            CyclePhase = 0;
            protocol_.EntryPermission();
        } else {
            CyclePhase = 1;
            protocol_.ExitPermission();
        }
    }
    if (RestorePending != 1)
        return;

    std::uint8_t answer = 0;
    switch (protocol_.ReadinessPoll(answer)) {
    case ControllerProtocol::Reply::TimedOut:
        ++RestoreTimeouts;
        if (RestoreTimeouts >= kRestoreTimeoutLimit) {
            // Off before the box: ticks go on inside it and must not poll again.
            timer_.SetEnabled(false);
            RestorePending = 0;
            view_.restoreGivenUp();
        }
        return;
    case ControllerProtocol::Reply::Failed:
        // Not counted as a timeout; the restore stays pending and the next tick polls again.
        return;
    case ControllerProtocol::Reply::Received:
        break;
    }
    if (answer == Cmd::Ready)
        restore();
}

void TestCycle::restore()
{
    view_.showValue(kRow03, IntToStr(Saved03));
    view_.showValue(kRow04, IntToStr(Saved04));
    // A failed write leaves the timer on and the restore pending, so the next ready answer writes
    // both rows again, including 03 if it had already succeeded.
    if (!write(kRow03, Saved03) || !write(kRow04, Saved04))
        return;
    timer_.SetEnabled(false);
    RestorePending = 0;
}
