#include "texts/CommissionTexts.h"

#include "controller/ParameterRows.h"
#include "platform/Conversions.h"

#include <QCoreApplication>
#include <QLocale>

namespace
{

class CommissionTexts
{
    Q_DECLARE_TR_FUNCTIONS(CommissionTexts)
};

template <typename T> QString figure(const std::optional<T> &v)
{
    return v ? QString::number(*v) : QStringLiteral("-");
}

QString caption(int row)
{
    return QString::fromUtf8(kParameterRows[row].caption);
}

} // namespace

namespace CommissionText
{

QString Verdict(PassVerdict verdict)
{
    switch (verdict) {
    case PassVerdict::Passed:
        //: A pass's verdict
        return CommissionTexts::tr("passed");
    case PassVerdict::NotMeasured:
        //: A pass's verdict: no angle was read
        return CommissionTexts::tr("not measured");
    case PassVerdict::NotMoved:
        //: A pass's verdict: the bar stayed at rest
        return CommissionTexts::tr("failed: the bar did not move");
    case PassVerdict::NotBack:
        //: A pass's verdict: the bar left and did not return in time
        return CommissionTexts::tr("failed: the bar did not come back in time");
    case PassVerdict::ShortSwing:
        //: A pass's verdict: the bar did not turn far enough
        return CommissionTexts::tr("failed: the bar did not turn far enough");
    case PassVerdict::RestMoved:
        //: A pass's verdict: it came to rest at another angle
        return CommissionTexts::tr("failed: the bar came to rest at another angle");
    }
    return {};
}

QString Direction(PassDirection direction)
{
    //: The direction of a permission ("C1")
    return direction == PassDirection::Entry ? CommissionTexts::tr("entry")
                                             //: The direction of a permission ("C2")
                                             : CommissionTexts::tr("exit");
}

QString PassLine(int index, const PassMeasurement &p)
{
    //: %1 the pass's number, %2 its direction, %3 and %4 milliseconds since its
    //: permission, %5 an angle, %6 the rest angle after it, %7 the verdict
    return CommissionTexts::tr(
               "pass %1, %2: left rest after %3 ms, back after %4 ms, farthest angle %5, "
               "rest after %6: %7")
        .arg(index + 1)
        .arg(Direction(p.direction), figure(p.leftMs), figure(p.backMs), figure(p.farthest),
             figure(p.restAfter), Verdict(p.verdict));
}

QString Summary(int entryPassed, int entries, int exitPassed, int exits, bool passed)
{
    //: %1 of %2 entry passes passed, %3 of %4 exit passes; %5 the verdict
    return CommissionTexts::tr("entry %1 of %2 passed, exit %3 of %4 passed: %5")
        .arg(entryPassed)
        .arg(entries)
        .arg(exitPassed)
        .arg(exits)
        //: The verdict of a whole pass test
        .arg(passed ? CommissionTexts::tr("passed")
                    //: The verdict of a whole pass test
                    : CommissionTexts::tr("failed"));
}

QString PendingRestore(const ::PendingRestore &pending)
{
    //: %1 when the test began; %2 and %3 the values rows 03 and 04 held before it
    return CommissionTexts::tr(
               "Rows 03 and 04 may still hold the pass test's values (123 and 117) since %1: "
               "put back 03=%2 and 04=%3")
        .arg(QLocale().toString(pending.since.toLocalTime(), QLocale::ShortFormat))
        .arg(pending.value03)
        .arg(pending.value04);
}

QString PutBackByHand(std::uint8_t value03, std::uint8_t value04)
{
    //: After the designed message that rows 03 and 04 were not put back
    return CommissionTexts::tr("Put back by hand: 03=%1 and 04=%2").arg(value03).arg(value04);
}

QString NotRecorded(const QString &reason)
{
    //: %1 why the history could not record
    return CommissionTexts::tr(
               "The pass test did not begin: the values of rows 03 and 04 to put back could not "
               "be kept in the history (%1)")
        .arg(reason);
}

QString TeachChange(int row, int before, int after)
{
    return QStringLiteral("%1: %2 → %3").arg(caption(row)).arg(before).arg(after);
}

QString OutsideRange(int row, int angle)
{
    //: %1 the angle, %2 the row's caption, %3 its range label
    return CommissionTexts::tr("The angle %1 is outside the range of %2 %3")
        .arg(angle)
        .arg(caption(row),
             QString::fromUtf8(kParameterRows[row].rangeLabel ? kParameterRows[row].rangeLabel
                                                              : ""));
}

QString ToleranceDefaults()
{
    const PassTolerances d;
    //: The default tolerances of a pass test
    return CommissionTexts::tr(
               "Defaults: left rest beyond %1, a swing of at least %2, back within %3 ms, "
               "rest again within %4")
        .arg(d.leaveBand)
        .arg(d.minSwing)
        .arg(d.maxPassMs)
        .arg(d.restDrift);
}

} // namespace CommissionText
