#include "RowTexts.h"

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

QString OpenFailureText(const QString &port, const PortDeviceInfo &info)
{
    QString reason;
    switch (info.state) {
    case PortState::NoSuchName:
        reason = QStringLiteral("нет такого порта");
        break;
    case PortState::Missing:
        reason = QStringLiteral("устройство %1 отсутствует").arg(info.devicePath);
        break;
    case PortState::NotATerminal:
        reason = QStringLiteral("%1 не последовательный порт").arg(info.devicePath);
        break;
    case PortState::Busy:
        reason = QStringLiteral("порт занят");
        break;
    case PortState::PermissionDenied:
        reason = QStringLiteral("нет доступа к %1").arg(info.devicePath);
        break;
    case PortState::Available:
        reason = QStringLiteral("порт не принял настройки линии");
        break;
    }
    if (const QString detail = PortDetailText(info); !detail.isEmpty())
        reason += QStringLiteral(" (") + detail + u')';
    return QStringLiteral("Порт %1 не открыт: %2").arg(port, reason);
}
