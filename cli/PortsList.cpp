#include "PortsList.h"

#include "CliText.h"
#include "OrderedJson.h"
#include "platform/ConfigPaths.h"
#include "platform/ErrnoName.h"
#include "platform/NetPort.h"
#include "platform/PortDevice.h"
#include "platform/PortLinks.h"
#include "platform/SerialDevices.h"
#include "texts/Language.h"
#include "texts/PortTexts.h"
#include "texts/Printable.h"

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
    return PortStateName(state).toLower();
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

// The serial devices the line settings dialog offers, found the same way
// (without opening any of them).
QStringList serialDevices()
{
    QStringList found;
    for (const SerialDevice &device : ListSerialDevices())
        found << device.devicePath;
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
        // The link's own text: a device server's address is no path to resolve.
        const QString target = PortLinkTarget(name).value_or(QString());
        // A device server is not connected to for a listing: one that takes a
        // single connection would drop the program that holds it.
        const std::optional<NetPortName> net = NetPortOf(name);
        const PortDeviceInfo info = net ? ProbeNetPort(name, *net, false) : ProbePort(name);
        // The document's words are the same in every language.
        OrderedJson doc;
        {
            const UntranslatedScope english;
            doc.Set(QStringLiteral("name"), name)
                .Set(QStringLiteral("target"), target)
                .Set(QStringLiteral("state"),
                     net ? QStringLiteral("device server, not checked") : stateName(info.state));
            if (const QString detail = PortDetailText(info); !detail.isEmpty())
                doc.Set(QStringLiteral("detail"), detail);
            if (!info.openHere && info.failure.systemError != 0)
                doc.Set(QStringLiteral("errno"), ErrnoNameOrNumber(info.failure.systemError));
        }
        linkDocs.push_back(doc);
        // In the same sentence the window's status bar and the Site window use.
        QString state;
        if (net)
            //: The state of a port that leads to a device server on the network
            state = Cli::tr("device server, not checked");
        else if (info.state == PortState::Available)
            state = stateName(info.state);
        else
            state = PortStateText(info);
        text += QStringLiteral("%1 -> %2  %3\n").arg(name, target, state).toUtf8();
    }
    if (names.isEmpty())
        //: %1 is the folder of the port links
        text += Cli::tr("no COMn links in %1").arg(links.path()).toUtf8() + '\n';

    const QStringList devices = serialDevices();
    QJsonArray deviceDocs;
    //: The heading of the list of serial devices that follows
    text += (devices.isEmpty() ? Cli::tr("serial devices: none") : Cli::tr("serial devices:"))
                .toUtf8() +
            '\n';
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
    if (!json)
        text = PrintableLines(QString::fromUtf8(text)).toUtf8();
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
    return 0;
}
