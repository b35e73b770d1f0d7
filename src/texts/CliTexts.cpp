#include "texts/CliTexts.h"

#include "texts/PortTexts.h"

#include <QCoreApplication>

namespace CliText
{

QString Interrupted()
{
    return QCoreApplication::translate("CliTexts", "Прервано.");
}

QString PortNotOpen(const QString &port, const QString &reason)
{
    //: %1: the port; %2: why it did not open
    return QCoreApplication::translate("CliTexts", "Порт %1 не открыт: %2").arg(port, reason);
}

QString OpenFailure(const QString &port, const PortDeviceInfo &info)
{
    QString reason;
    switch (info.state) {
    case PortState::NoSuchName:
        reason = QCoreApplication::translate("CliTexts", "нет такого порта");
        break;
    case PortState::Missing:
        //: %1: the device the port name leads to
        reason = QCoreApplication::translate("CliTexts", "устройство %1 отсутствует")
                     .arg(info.devicePath);
        break;
    case PortState::NotATerminal:
        reason = QCoreApplication::translate("CliTexts", "%1 не последовательный порт")
                     .arg(info.devicePath);
        break;
    case PortState::Busy:
        reason = QCoreApplication::translate("CliTexts", "порт занят");
        break;
    case PortState::PermissionDenied:
        reason = QCoreApplication::translate("CliTexts", "нет доступа к %1").arg(info.devicePath);
        break;
    case PortState::Available:
        reason = QCoreApplication::translate("CliTexts", "порт не принял настройки линии");
        break;
    }
    if (const QString detail = PortDetailText(info); !detail.isEmpty())
        reason += QStringLiteral(" (") + detail + u')';
    return PortNotOpen(port, reason);
}

QString NothingWritten()
{
    return QCoreApplication::translate("CliTexts", "Ни один параметр не записан.");
}

QString RowsWritten(const QString &rows)
{
    //: %1: row numbers, e.g. "04, 09"
    return QCoreApplication::translate("CliTexts", "Записаны параметры: %1").arg(rows);
}

QString ReadBackOtherwise(const QString &row, int written, int read)
{
    //: %1: a row number; %2: the value written; %3: the value read back
    return QCoreApplication::translate("CliTexts", "%1: записано %2, прочитано %3")
        .arg(row)
        .arg(written)
        .arg(read);
}

QString ReadBackWrong(const QString &rows)
{
    return QCoreApplication::translate("CliTexts", "Прочитаны не те значения: %1").arg(rows);
}

QString RowsDiffer(const QString &rows)
{
    return QCoreApplication::translate("CliTexts", "Отличаются параметры: %1").arg(rows);
}

QString NoRows()
{
    return QCoreApplication::translate("CliTexts", "Нет ни одного параметра.");
}

QString GateRowsNeedGate()
{
    return QCoreApplication::translate("CliTexts",
                                       "Параметры 16–18 (для калитки) передаются только с --gate.");
}

QString CannotWriteFile(const QString &file, bool isFolder)
{
    return QCoreApplication::translate("CliTexts", "%1: файл не записать: %2")
        .arg(file, isFolder ? QCoreApplication::translate("CliTexts", "это папка")
                            : QCoreApplication::translate("CliTexts", "нет такой папки"));
}

QString TraceNotOpened(const QString &file, const QString &reason)
{
    return QCoreApplication::translate("CliTexts", "%1: файл не открыт: %2").arg(file, reason);
}

QString TraceIncomplete(const QString &file)
{
    return QCoreApplication::translate("CliTexts", "%1: трассировка записана не полностью")
        .arg(file);
}

QString NoPortChosen()
{
    return QCoreApplication::translate(
        "CliTexts", "Порт не выбран: укажите --port или выберите порт в Morvalin.");
}

QString SamePortTwice(const QString &first, const QString &second)
{
    return QCoreApplication::translate("CliTexts", "%1 и %2: один и тот же порт указан дважды.")
        .arg(first, second);
}

} // namespace CliText
