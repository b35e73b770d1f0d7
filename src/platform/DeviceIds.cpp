/*
 * Reads USB ids, a serial number, an adapter name and a COM number out of Windows device texts by
 * pattern matching alone, with no system calls. Text that does not fit leaves the field empty,
 * false or 0 instead of raising an error.
 */
#include "platform/DeviceIds.h"

#include <QRegularExpression>

namespace
{

// The pattern must have one capture group; upper-casing makes ids equal whichever case the source
// used.
QString fourHex(const QString &text, const QRegularExpression &pattern)
{
    const QRegularExpressionMatch m = pattern.match(text);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

} // namespace

DeviceIds ParseDeviceIds(const QStringList &hardwareIds, const QString &instanceId)
{
    static const QRegularExpression vid(QStringLiteral("VID_([0-9A-F]{4})"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression pid(QStringLiteral("PID_([0-9A-F]{4})"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ftdiSerial(
        QStringLiteral("^FTDIBUS\\\\VID_[0-9A-F]{4}\\+PID_[0-9A-F]{4}\\+([^\\\\]+)"),
        QRegularExpression::CaseInsensitiveOption);
    DeviceIds ids;
    QStringList all = hardwareIds;
    // Last in the list, so the instance id supplies the vendor only when no hardware id does.
    all.append(instanceId);
    for (const QString &id : all) {
        const QString v = fourHex(id, vid);
        if (v.isEmpty())
            continue;
        ids.vendorId = v;
        // Taken from the same id as the vendor, so the pair never mixes two entries; it stays
        // empty if that id has no product part.
        ids.productId = fourHex(id, pid);
        break;
    }
    const QString bus = instanceId.section(u'\\', 0, 0).toUpper();
    ids.usb = bus == QLatin1String("USB") || bus == QLatin1String("FTDIBUS") ||
              hardwareIds
                      .filter(QRegularExpression(QStringLiteral("^USB\\\\"),
                                                 QRegularExpression::CaseInsensitiveOption))
                      .size() > 0;
    if (const QRegularExpressionMatch m = ftdiSerial.match(instanceId); m.hasMatch()) {
        QString serial = m.captured(1);
        // The FTDI driver appends the channel letter (A, B ...) to the serial.
        if (serial.size() > 1 && serial.back().isLetter())
            serial.chop(1);
        ids.serialNumber = serial;
    } else if (bus == QLatin1String("USB")) {
        const QStringList parts = instanceId.split(u'\\');
        // "USB\VID_0403&PID_6001\A12345" splits into three parts and gives "A12345"; a last part
        // such as "5&1A2B&0&3" is skipped.
        if (parts.size() == 3 && !parts[2].contains(u'&') && !parts[2].isEmpty())
            ids.serialNumber = parts[2];
    }
    return ids;
}

QString AdapterNameOf(const QString &friendlyName, const QString &portName)
{
    const QString suffix = QStringLiteral(" (") + portName + u')';
    // Without the empty check, a missing port name would cut a literal " ()" off the name.
    if (!portName.isEmpty() && friendlyName.endsWith(suffix, Qt::CaseInsensitive))
        return friendlyName.left(friendlyName.size() - suffix.size()).trimmed();
    return friendlyName.trimmed();
}

unsigned ComNumberOf(const QString &portName)
{
    // One to three digits without a leading zero: COM1 to COM999 match, COM0 and COM01 give 0, and
    // toUInt cannot overflow.
    static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]{0,2})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = com.match(portName.trimmed());
    return m.hasMatch() ? m.captured(1).toUInt() : 0;
}
