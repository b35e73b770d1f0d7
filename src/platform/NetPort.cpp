#include "platform/NetPort.h"

#include "platform/PortDevice.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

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
        const QByteArray native = QFile::encodeName(*path);
        QByteArray target(4096, '\0');
        const ssize_t n = ::readlink(native.constData(), target.data(), target.size());
        if (n <= 0 || n >= target.size())
            return std::nullopt;
        target.truncate(static_cast<int>(n));
        if (!LooksLikeNetAddress(target.toStdString()))
            return std::nullopt;
        text = QFile::decodeName(target);
    }
    NetPortName port;
    port.text = text;
    const NetAddressParse parse = ParseNetAddress(text.toStdString());
    port.address = parse.address;
    port.error = parse.error;
    return port;
}

QString NetAddressErrorText(NetAddressError error)
{
    switch (error) {
    case NetAddressError::UnknownScheme:
        return QStringLiteral("неизвестный вид адреса (нужен tcp:// или rfc2217://)");
    case NetAddressError::BadHost:
        return QStringLiteral("неверное имя узла в адресе");
    case NetAddressError::MissingPort:
        return QStringLiteral("в адресе нет номера порта");
    case NetAddressError::BadPort:
        return QStringLiteral("неверный номер порта в адресе (1..65535)");
    case NetAddressError::NotNetwork:
        break;
    }
    return QStringLiteral("не сетевой адрес");
}

QString NetOpenFailureText(const NetAddress &address, const NetOpenResult &result)
{
    const QString endpoint = QString::fromStdString(address.Endpoint());
    const QString system = QString::fromStdString(result.systemMessage);
    switch (result.failure) {
    case NetOpenFailure::None:
        return {};
    case NetOpenFailure::UnknownHost:
        return QStringLiteral("неизвестный узел %1 (%2)")
            .arg(QString::fromStdString(address.host), system);
    case NetOpenFailure::Refused:
        return QStringLiteral("%1 отказал в соединении").arg(endpoint);
    case NetOpenFailure::Timeout:
        return QStringLiteral("%1 не ответил за %2 с")
            .arg(endpoint)
            .arg(kNetOpenBound.count() / 1000);
    case NetOpenFailure::Closed:
        return QStringLiteral("%1 закрыл соединение").arg(endpoint);
    case NetOpenFailure::Busy:
        return QStringLiteral("%1 уже занят этой или другой программой").arg(endpoint);
    case NetOpenFailure::NotReading:
        //: %1 is the device server's host:port
        return QCoreApplication::translate("NetPort",
                                           "%1 does not read what it is sent (a faulty or "
                                           "hostile device server)")
            .arg(endpoint);
    case NetOpenFailure::System:
        if (result.lock.fault != NetLockFault::None)
            return QStringLiteral("%1: %2").arg(endpoint, NetLockProblemText(result));
        break;
    }
    return QStringLiteral("%1: %2").arg(endpoint, system);
}

QString NetLockProblemText(const NetOpenResult &result)
{
    const QString folder = QFile::decodeName(QByteArray::fromStdString(result.lock.folder));
    const QString system = QString::fromStdString(result.systemMessage);
    const char *context = "NetPort";
    switch (result.lock.fault) {
    case NetLockFault::None:
        return {};
    case NetLockFault::RuntimeFolderMissing:
        //: %1 is the folder XDG_RUNTIME_DIR names
        return QCoreApplication::translate(context, "the runtime folder %1 (XDG_RUNTIME_DIR) "
                                                    "does not exist, so no lock can be taken")
            .arg(folder);
    case NetLockFault::SymbolicLink:
        return QCoreApplication::translate(context, "the lock folder %1 is a symbolic link; it "
                                                    "must be a folder of your own")
            .arg(folder);
    case NetLockFault::NotAFolder:
        return QCoreApplication::translate(context, "the lock folder %1 is not a folder")
            .arg(folder);
    case NetLockFault::NotOurs:
        return QCoreApplication::translate(context, "the lock folder %1 belongs to another user")
            .arg(folder);
    case NetLockFault::OpenToOthers:
        //: %1 is the folder, %2 its mode in octal, e.g. 0777
        return QCoreApplication::translate(context, "others may enter the lock folder %1 (mode "
                                                    "%2); it must be 0700")
            .arg(folder, QStringLiteral("0%1").arg(result.lock.mode, 3, 8, QLatin1Char('0')));
    case NetLockFault::System:
        break;
    }
    //: %1 is the lock folder, %2 the system's reason
    return QCoreApplication::translate(context, "the lock folder %1: %2").arg(folder, system);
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

QString NetConnectionLostText(const NetAddress &address)
{
    return QStringLiteral("соединение с %1 разорвано")
        .arg(QString::fromStdString(address.Endpoint()));
}

PortDeviceInfo ProbeNetPort(const QString &name, const NetPortName &port, bool connect)
{
    PortDeviceInfo info;
    info.name = name;
    info.devicePath = port.text;
    if (!port.address) {
        info.state = PortState::NoSuchName;
        info.detail = NetAddressErrorText(port.error);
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
    info.detail = NetOpenFailureText(*port.address, opened);
    return info;
}
