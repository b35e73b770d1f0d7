#include "platform/windows/DeviceNames.h"

bool IsWindowsDeviceName(const QString &path)
{
    const QString slashes = QString(path).replace(u'\\', u'/');
    if (slashes.startsWith(QLatin1String("//./")) ||
        slashes.startsWith(QLatin1String("//?/GLOBALROOT"), Qt::CaseInsensitive))
        return true;
    QString name = slashes.mid(slashes.lastIndexOf(u'/') + 1);
    // A drive-relative name ("C:nul") is the device as well.
    if (name.size() >= 2 && name[1] == u':')
        name.remove(0, 2);
    // Windows drops trailing blanks and dots, and looks only at what comes
    // before the first dot.
    const qsizetype dot = name.indexOf(u'.');
    QString stem = dot < 0 ? name : name.left(dot);
    while (stem.endsWith(u' '))
        stem.chop(1);
    stem = stem.toUpper();
    if (stem == QLatin1String("CON") || stem == QLatin1String("PRN") ||
        stem == QLatin1String("AUX") || stem == QLatin1String("NUL") ||
        stem == QLatin1String("CONIN$") || stem == QLatin1String("CONOUT$"))
        return true;
    if (stem.size() == 4 &&
        (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT")))) {
        const QChar digit = stem[3];
        return (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' ||
               digit == u'\u00B3';
    }
    return false;
}
