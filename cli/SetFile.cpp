#include "SetFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// The parameter set file: a header naming the format, "#" comments, and one
// "NN=VALUE" line per row present.

namespace
{

constexpr char kHeader[] = "MORVALIN-PARAMETERS 1";
constexpr qint64 kMaxBytes = 64 * 1024;

// "NN=VALUE" with blanks allowed around either; the row number must name a row
// and the value be a whole number 0..255.
QString parseRow(const QString &text, RowSet &set, const QString &where)
{
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 0)
        return QStringLiteral("%1: не строка вида NN=ЗНАЧЕНИЕ: «%2»").arg(where, text);
    const QString key = text.left(eq).trimmed();
    const QString value = text.mid(eq + 1).trimmed();
    bool keyOk = false;
    const int row = key.toInt(&keyOk, 10);
    if (!keyOk || key.size() != 2 || row < 0 || row >= kRowCount)
        return QStringLiteral("%1: нет параметра «%2»").arg(where, key);
    bool valueOk = false;
    const int v = value.toInt(&valueOk, 10);
    if (!valueOk || value.startsWith(u'+') || v < 0 || v > 255)
        return QStringLiteral("%1: недопустимое значение параметра %2: «%3»")
            .arg(where, key, value);
    if (set.values[row])
        return QStringLiteral("%1: параметр %2 указан дважды").arg(where, key);
    set.values[row] = static_cast<std::uint8_t>(v);
    return {};
}

RowSetResult loadFile(const QString &path)
{
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("%1: файл не прочитан: %2")
                                  .arg(path, QFileInfo(path).isDir() ? QStringLiteral("это папка")
                                                                     : file.errorString())};
    const QByteArray bytes = file.read(kMaxBytes + 1);
    if (bytes.size() > kMaxBytes)
        return {std::nullopt, QStringLiteral("%1: файл слишком велик").arg(path)};
    const QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    if (lines.isEmpty() || lines[0].trimmed() != QLatin1String(kHeader))
        return {std::nullopt, QStringLiteral("%1: не файл параметров").arg(path)};
    RowSet set;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (QString why = parseRow(line, set, QStringLiteral("%1:%2").arg(path).arg(n + 1));
            !why.isEmpty())
            return {std::nullopt, why};
    }
    return {set, {}};
}

} // namespace

RowSetResult LoadRowSet(const QStringList &arguments)
{
    if (arguments.size() == 1 && !arguments[0].contains(u'='))
        return loadFile(arguments[0]);
    RowSet set;
    for (qsizetype n = 0; n < arguments.size(); ++n)
        if (QString why = parseRow(arguments[n], set, arguments[n]); !why.isEmpty())
            return {std::nullopt, why};
    return {set, {}};
}

QString SaveRowSet(const QString &path, const RowSet &set, const QString &port,
                   const QString &device)
{
    QByteArray text = QByteArray(kHeader) + '\n';
    text +=
        "# Time: " + QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8() + '\n';
    text += "# Port: " + port.toUtf8() + '\n';
    if (!device.isEmpty())
        text += "# Device: " + device.toUtf8() + '\n';
    text += "# Operation: read\n";
    for (int row = 0; row < kRowCount; ++row) {
        if (!set.values[row])
            continue;
        const ParameterRowDef &def = kParameterRows[row];
        text += QByteArray("# ") + def.caption;
        if (def.rangeLabel)
            text += QByteArray("  ") + def.rangeLabel;
        text += '\n';
        text += QStringLiteral("%1=%2\n")
                    .arg(row, 2, 10, QLatin1Char('0'))
                    .arg(*set.values[row])
                    .toUtf8();
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return QStringLiteral("%1: файл не записан: %2").arg(path, file.errorString());
    return {};
}
