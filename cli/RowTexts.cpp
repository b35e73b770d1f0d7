#include "RowTexts.h"

#include "CliText.h"

#include "controller/ParameterRows.h"
#include "texts/PortTexts.h"

#include <QStringList>

QString CaptionText(int row)
{
    QString caption = QString::fromUtf8(kParameterRows[row].caption);
    qsizetype at = 0;
    while (at < caption.size() && caption[at].isDigit())
        ++at;
    while (at < caption.size() && caption[at] == u' ')
        ++at;
    return caption.mid(at).trimmed();
}

QString FullCaption(int row)
{
    return QString::fromUtf8(kParameterRows[row].caption);
}

QString RowLine(int row, int value)
{
    return QStringLiteral("%1  %2  %3").arg(RowNumberText(row)).arg(value).arg(CaptionText(row));
}

QString RowList(const std::vector<int> &rows)
{
    QStringList numbers;
    for (int row : rows)
        numbers << RowNumberText(row);
    return numbers.join(QStringLiteral(", "));
}

QString PortNotOpenText(const QString &port, const QString &reason)
{
    //: %1 is the port, e.g. COM1; %2 why it did not open
    return Cli::tr("Port %1 not open: %2").arg(port, reason);
}

QString InterruptedText()
{
    return Cli::tr("Interrupted.");
}

QString OpenFailureText(const QString &port, const PortDeviceInfo &info)
{
    QString reason;
    switch (info.state) {
    case PortState::NoSuchName:
        reason = Cli::tr("no such port");
        break;
    case PortState::Missing:
        //: %1 is the device path
        reason = Cli::tr("the device %1 is missing").arg(info.devicePath);
        break;
    case PortState::NotATerminal:
        //: %1 is the device path
        reason = Cli::tr("%1 is not a serial port").arg(info.devicePath);
        break;
    case PortState::Busy:
        reason = Cli::tr("the port is busy");
        break;
    case PortState::PermissionDenied:
        //: %1 is the device path
        reason = Cli::tr("no access to %1").arg(info.devicePath);
        break;
    case PortState::Available:
        reason = Cli::tr("the port refused the line settings");
        break;
    }
    if (const QString detail = PortDetailText(info); !detail.isEmpty())
        //: %1 is why the port did not open, %2 more about it (who holds it,
        //: which group to join)
        reason = Cli::tr("%1 (%2)").arg(reason, detail);
    return PortNotOpenText(port, reason);
}
