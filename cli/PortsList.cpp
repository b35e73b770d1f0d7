#include "PortsList.h"

#include "OrderedJson.h"
#include "platform/ConfigPaths.h"
#include "platform/PortDevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <algorithm>
#include <cstdio>

namespace
{

QString stateName(PortState state)
{
    switch (state) {
    case PortState::NoSuchName:
        return QStringLiteral("no such port");
    case PortState::Missing:
        return QStringLiteral("missing");
    case PortState::NotATerminal:
        return QStringLiteral("not a terminal");
    case PortState::Busy:
        return QStringLiteral("busy");
    case PortState::PermissionDenied:
        return QStringLiteral("permission denied");
    case PortState::Available:
        return QStringLiteral("available");
    }
    return {};
}

// COM2 before COM12, ttyS1 before ttyUSB0: the text before the trailing number,
// then the number.
QStringList naturalOrder(QStringList names)
{
    const auto split = [](const QString &name) {
        qsizetype at = name.size();
        while (at > 0 && name[at - 1].isDigit())
            --at;
        return std::pair{name.left(at), name.mid(at).toULongLong()};
    };
    std::sort(names.begin(), names.end(),
              [&](const QString &a, const QString &b) { return split(a) < split(b); });
    return names;
}

// Terminal devices with hardware behind them; a serial-core port whose "type" is
// 0 has no UART and is left out, so the 32 ttyS of every PC do not show.
QStringList serialDevices()
{
    const QDir sys(QStringLiteral("/sys/class/tty"));
    QStringList found;
    for (const QString &name : sys.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const QString dir = sys.filePath(name);
        if (!QFileInfo::exists(dir + QStringLiteral("/device")))
            continue;
        QFile type(dir + QStringLiteral("/type"));
        if (type.open(QIODevice::ReadOnly) && type.readAll().trimmed() == "0")
            continue;
        found << QStringLiteral("/dev/") + name;
    }
    return naturalOrder(found);
}

} // namespace

int ListPorts(bool json)
{
    const QDir links(MorvalinConfigDir() + QStringLiteral("/ports"));
    QStringList names;
    for (const QString &name :
         links.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (ResolvePortName(name) && QFileInfo(links.filePath(name)).isSymLink())
            names << name;
    names = naturalOrder(names);

    std::vector<OrderedJson> linkDocs;
    QByteArray text;
    for (const QString &name : names) {
        const QString target = QFile::symLinkTarget(links.filePath(name));
        const PortDeviceInfo info = ProbePort(name);
        OrderedJson doc;
        doc.Set(QStringLiteral("name"), name)
            .Set(QStringLiteral("target"), target)
            .Set(QStringLiteral("state"), stateName(info.state));
        if (!info.detail.isEmpty())
            doc.Set(QStringLiteral("detail"), info.detail);
        linkDocs.push_back(doc);
        text += QStringLiteral("%1 -> %2  %3").arg(name, target, stateName(info.state)).toUtf8();
        if (!info.detail.isEmpty())
            text += " (" + info.detail.toUtf8() + ')';
        text += '\n';
    }
    if (names.isEmpty())
        text += "no COMn links in " + links.path().toUtf8() + '\n';

    const QStringList devices = serialDevices();
    QJsonArray deviceDocs;
    text += "serial devices:";
    text += devices.isEmpty() ? " none\n" : "\n";
    for (const QString &device : devices) {
        deviceDocs.append(device);
        text += "  " + device.toUtf8() + '\n';
    }

    if (json)
        text = OrderedJson()
                   .Set(QStringLiteral("links"), linkDocs)
                   .Set(QStringLiteral("devices"), deviceDocs)
                   .Text() +
               '\n';
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
    return 0;
}
