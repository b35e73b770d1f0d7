#include "platform/OutputStream.h"

#include "platform/windows/DeviceNames.h"

#include <QDir>

#include <cerrno>

OutputStreamOpen OpenOutputStream(const QString &path)
{
    OutputStreamOpen result;
    // A device name would open the device (a serial port, the printer port)
    // wherever it stands; a pipe's name waits for its server.
    if (IsWindowsDeviceName(path)) {
        result.error = EINVAL;
        return result;
    }
    result.file = _wfopen(QDir::toNativeSeparators(path).toStdWString().c_str(), L"wb");
    if (!result.file)
        result.error = errno != 0 ? errno : EIO;
    return result;
}
