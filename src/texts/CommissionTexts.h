#pragma once
// The words of commissioning, shared by the window, the shell tool and the
// report: verdicts, one pass in a line, a pass test's summary, the offer to put
// back what a pass test left (context "CommissionTexts").

#include "controller/Commissioning.h"
#include "controller/PassTest.h"

#include <QString>

namespace CommissionText
{
QString Verdict(PassVerdict verdict);
// "entry" / "exit".
QString Direction(PassDirection direction);
// "pass 2, exit: left rest after 40 ms, back after 2600 ms, farthest angle 240,
// rest after 116: passed" (figures not measured as "-").
QString PassLine(int index, const PassMeasurement &pass);
// "entry 2 of 2 passed, exit 1 of 2 passed: failed".
QString Summary(int entryPassed, int entries, int exitPassed, int exits, bool passed);
// Rows 03 and 04 still hold the test's values since `since`: put back these.
QString PendingRestore(const PendingRestore &pending);
// The values to put back by hand after the restore was given up.
QString PutBackByHand(std::uint8_t value03, std::uint8_t value04);
// The history could not keep the values to put back, so no test began.
QString NotRecorded(const QString &reason);
// A teach-in: "03  caption: 117 → 120".
QString TeachChange(int row, int before, int after);
// The bar's angle is outside the row's range label.
QString OutsideRange(int row, int angle);
// The tolerances' defaults, stated: leave band, swing, drift, time.
QString ToleranceDefaults();
} // namespace CommissionText
