// Port names on Windows are the system's own: "COMn" is the device \\.\COMn
// (the prefix lets COM10 and above open too), "\\.\COMn" names it directly.
// There are no per-user links.

#include "platform/PortDevice.h"

#include "platform/NetPort.h"
#include "platform/windows/ComDevice.h"
#include "platform/windows/OpenPorts.h"
#include "platform/windows/Win32Errors.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>

namespace
{

// Win32 error numbers this file tells apart; <windows.h> stays out of a file
// that sees the DCB record.
constexpr std::uint32_t kFileNotFound = 2, kPathNotFound = 3, kAccessDenied = 5,
                        kSharingViolation = 32, kBadDevice = 1200;

QMutex openMutex;
QSet<QString> openDevices;

QString keyOf(const QString &devicePath)
{
    return devicePath.toUpper();
}

} // namespace

void NoteDeviceOpen(const QString &devicePath, bool open)
{
    const QMutexLocker lock(&openMutex);
    if (open)
        openDevices.insert(keyOf(devicePath));
    else
        openDevices.remove(keyOf(devicePath));
}

bool DeviceOpenHere(const QString &devicePath)
{
    const QMutexLocker lock(&openMutex);
    return openDevices.contains(keyOf(devicePath));
}

std::optional<QString> ResolvePortName(const QString &name)
{
    static const QRegularExpression com(
        QStringLiteral("^(?:\\\\\\\\\\.\\\\)?com([1-9][0-9]{0,2})$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = com.match(name);
    if (!m.hasMatch() || m.captured(1).toUInt() > 255)
        return std::nullopt;
    return QStringLiteral("\\\\.\\COM") + m.captured(1);
}

PortDeviceInfo ProbePort(const QString &name)
{
    if (const std::optional<NetPortName> net = NetPortOf(name))
        return ProbeNetPort(name, *net, true);
    PortDeviceInfo info;
    info.name = name;
    const std::optional<QString> path = ResolvePortName(name);
    if (!path) {
        info.state = PortState::NoSuchName;
        info.failure = PortFailure::Of(PortFailure::Kind::NotAPortName);
        return info;
    }
    info.devicePath = *path;
    // Our own handle would make the probe's open fail as "busy".
    if (DeviceOpenHere(*path)) {
        info.state = PortState::Available;
        info.openHere = true;
        return info;
    }
    win::ComDevice device;
    const std::uint32_t error = device.Open(path->toStdString());
    device.Close();
    switch (error) {
    case 0:
        info.state = PortState::Available;
        break;
    case kAccessDenied:
    case kSharingViolation:
        // Windows does not say who holds a port.
        info.state = PortState::Busy;
        info.failure = PortFailure::OfBusy(0, {}, false);
        break;
    case kBadDevice:
        // A COM name that opens without a line behind it (a driver whose device
        // is gone; Wine's link that leads nowhere): as a node without hardware
        // on Linux.
        info.state = PortState::Missing;
        info.failure = PortFailure::OfSystem(ENXIO);
        break;
    case kFileNotFound:
    case kPathNotFound:
    default:
        info.state = PortState::Missing;
        info.failure = PortFailure::OfSystem(ErrnoOfWin32(error));
        break;
    }
    return info;
}

PortFailure PortFailureOf(const QString &name)
{
    const PortDeviceInfo info = ProbePort(name);
    if (info.state == PortState::Available)
        return {};
    return info.failure;
}

std::vector<LineSharer> OtherOpenersOf(const QString &)
{
    // A COM port opens for one handle at a time, and Windows does not say whose
    // it is: while this program has it, no other program has it open.
    return {};
}
