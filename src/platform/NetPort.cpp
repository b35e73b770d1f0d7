#include "platform/NetPort.h"

#include "platform/PortDevice.h"
#include "platform/PortLinks.h"

#include <QFile>
#include <QFileInfo>

std::optional<NetPortName> NetPortOf(const QString &name)
{
    QString text;
    if (LooksLikeNetAddress(name.toStdString())) {
        text = name;
    } else {
        // Only a COMn name leads through a link of ours; a device path given by
        // hand is a device.
        if (name.startsWith(QLatin1Char('/')))
            return std::nullopt;
        const std::optional<QString> path = ResolvePortName(name);
        if (!path)
            return std::nullopt;
        const QFileInfo link(*path);
        if (!link.isSymLink())
            return std::nullopt;
        // The target text itself: a link's target is resolved against its folder,
        // which would turn "tcp://h:1" into a path.
        const std::optional<QString> target = PortLinkTarget(name);
        if (!target || !LooksLikeNetAddress(target->toStdString()))
            return std::nullopt;
        text = *target;
    }
    NetPortName port;
    port.text = text;
    const NetAddressParse parse = ParseNetAddress(text.toStdString());
    port.address = parse.address;
    port.error = parse.error;
    return port;
}

QString PortTargetOf(const QString &name)
{
    // An address is no file: the path functions would make one of it.
    if (const std::optional<NetPortName> net = NetPortOf(name))
        return net->text;
    const std::optional<QString> path = ResolvePortName(name);
    if (!path)
        return {};
    const QFileInfo info(*path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    return info.isSymLink() ? info.symLinkTarget() : *path;
}

PortDeviceInfo ProbeNetPort(const QString &name, const NetPortName &port, bool connect)
{
    PortDeviceInfo info;
    info.name = name;
    info.devicePath = port.text;
    if (!port.address) {
        info.state = PortState::NoSuchName;
        info.failure = PortFailure::OfAddress(port.error);
        return info;
    }
    info.devicePath = QString::fromStdString(port.address->Normalized());
    info.state = PortState::Available;
    if (!connect)
        return info;
    NetLine line;
    DCB settings{};
    settings.DCBlength = sizeof(DCB);
    const NetOpenResult opened = line.Open(*port.address, settings);
    if (opened)
        return info;
    info.state = opened.failure == NetOpenFailure::Busy ? PortState::Busy : PortState::Missing;
    info.failure = PortFailure::OfNetOpen(*port.address, opened);
    return info;
}
