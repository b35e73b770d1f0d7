/*
 * Lists the serial ports a user can choose from. An enumerator gathers SerialDeviceFacts, by
 * default from udev, and OfferedSerialDevices filters, names and sorts them without touching the
 * system. SetSerialDeviceEnumerator swaps the source of facts that ListSerialDevices uses, and an
 * empty enumerator selects udev.
 */
#include "platform/SerialDevices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <libudev.h>
#include <map>
#include <memory>
#include <set>

namespace
{

SerialDeviceEnumerator &installedEnumerator()
{
    // A local static is built on first use, so it is ready even for a caller that runs during
    // static initialization.
    static SerialDeviceEnumerator enumerator;
    return enumerator;
}

// "ttyUSB10" -> ("ttyUSB", 10), so that ttyUSB2 comes before ttyUSB10.
std::pair<QString, qulonglong> sortKey(const QString &kernelName)
{
    // The lazy prefix leaves the whole run of final digits to the second group; a greedy one would
    // split "ttyUSB10" into "ttyUSB1" and 0.
    static const QRegularExpression tail(QStringLiteral("^(.*?)([0-9]+)$"));
    const QRegularExpressionMatch m = tail.match(kernelName);
    if (!m.hasMatch())
        return {kernelName, 0};
    return {m.captured(1), m.captured(2).toULongLong()};
}

bool offered(const SerialDeviceFacts &f)
{
    // Without a bus there is no hardware behind the terminal, as with virtual consoles. A port in
    // use as a system console is not offered either.
    if (f.bus.isEmpty() || f.console)
        return false;
    // 0 is a driver's report that no UART was found. -1 means no type could be read, which rules
    // out just the ttyS names below.
    if (f.uartType == 0)
        return false;
    // Every 8250 port the kernel reserves is a ttyS, present or not; only the
    // UART type it reports tells them apart, and without it nothing is known.
    if (f.kernelName.startsWith(QLatin1String("ttyS")) && f.uartType < 0)
        return false;
    return true;
}

// "Acme" with "Serial" gives "Acme Serial", and "Acme" with "ACME Serial" gives "ACME Serial".
// With both empty the text is empty.
QString adapterText(const SerialDeviceFacts &f)
{
    if (f.manufacturer.isEmpty())
        return f.product;
    if (f.product.isEmpty())
        return f.manufacturer;
    // Many adapters repeat the maker in the product name.
    if (f.product.startsWith(f.manufacturer, Qt::CaseInsensitive))
        return f.product;
    return f.manufacturer + QLatin1Char(' ') + f.product;
}

// A null device or a missing attribute gives an empty string, so callers test for emptiness alone.
QString sysattr(udev_device *device, const char *name)
{
    const char *value = device ? udev_device_get_sysattr_value(device, name) : nullptr;
    return value ? QString::fromUtf8(value).trimmed() : QString();
}

QString textOf(const char *value)
{
    return value ? QString::fromUtf8(value) : QString();
}

// The active system consoles by kernel name ("ttyS0", "tty0").
std::set<QString> activeConsoles()
{
    std::set<QString> names;
    QFile active(QStringLiteral("/sys/class/tty/console/active"));
    if (active.open(QIODevice::ReadOnly)) {
        // The names stand on one line that ends in a newline; simplified() strips it, or the last
        // name would never match. If the file cannot be opened the set stays empty and no port
        // counts as a console.
        const QStringList list = QString::fromUtf8(active.readAll())
                                     .simplified()
                                     .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        names.insert(list.begin(), list.end());
    }
    return names;
}

// Stable names, by the device each leads to.
std::multimap<QString, QString> stableNamesByDevice()
{
    std::multimap<QString, QString> names;
    const QDir byId(QStringLiteral("/dev/serial/by-id"));
    // QDir::System is needed because Qt lists links to device nodes as system entries, not as
    // plain files.
    const QFileInfoList links = byId.entryInfoList(QDir::System | QDir::Files, QDir::Name);
    for (const QFileInfo &link : links) {
        const QString device = link.canonicalFilePath();
        // A link whose device is gone has no canonical path and is skipped.
        if (!device.isEmpty())
            names.emplace(device, link.absoluteFilePath());
    }
    return names;
}

// One overload per handle type lets a single deleter serve all the udev pointers; unique_ptr does
// not call it for null.
struct UdevDeleter {
    void operator()(udev *u) const { udev_unref(u); }
    void operator()(udev_enumerate *e) const { udev_enumerate_unref(e); }
    void operator()(udev_device *d) const { udev_device_unref(d); }
};

} // namespace

std::vector<SerialDevice> OfferedSerialDevices(const std::vector<SerialDeviceFacts> &facts)
{
    std::vector<SerialDevice> devices;
    for (const SerialDeviceFacts &f : facts) {
        if (!offered(f))
            continue;
        SerialDevice d;
        // The first name in sorted order is taken, so the choice does not depend on the order of
        // the facts. A stable name is preferred because the kernel may number an adapter
        // differently the next time it is plugged in.
        QStringList stable = f.stableNames;
        stable.sort();
        d.target = stable.isEmpty() ? f.devicePath : stable.first();
        d.kernelName = f.kernelName;
        d.devicePath = f.devicePath;
        d.adapter = adapterText(f);
        d.serialNumber = f.serialNumber;
        // Needs both halves: "12AB" and "34CD" give "12ab:34cd", while one alone leaves the id
        // unset.
        if (!f.vendorId.isEmpty() && !f.productId.isEmpty())
            d.usbId = f.vendorId.toLower() + QLatin1Char(':') + f.productId.toLower();
        devices.push_back(d);
    }
    std::stable_sort(devices.begin(), devices.end(),
                     [](const SerialDevice &a, const SerialDevice &b) {
                         return sortKey(a.kernelName) < sortKey(b.kernelName);
                     });
    return devices;
}

// Returns an empty list when udev cannot be set up, the same as when no terminal is found.
std::vector<SerialDeviceFacts> UdevSerialDeviceFacts()
{
    std::vector<SerialDeviceFacts> facts;
    std::unique_ptr<udev, UdevDeleter> context(udev_new());
    if (!context)
        return facts;
    std::unique_ptr<udev_enumerate, UdevDeleter> scan(udev_enumerate_new(context.get()));
    if (!scan)
        return facts;
    udev_enumerate_add_match_subsystem(scan.get(), "tty");
    udev_enumerate_scan_devices(scan.get());

    const std::set<QString> consoles = activeConsoles();
    const std::multimap<QString, QString> stable = stableNamesByDevice();

    udev_list_entry *entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(scan.get()))
    {
        std::unique_ptr<udev_device, UdevDeleter> device(
            udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
        // A device can vanish between the scan and this lookup.
        if (!device)
            continue;
        SerialDeviceFacts f;
        f.kernelName = textOf(udev_device_get_sysname(device.get()));
        f.devicePath = textOf(udev_device_get_devnode(device.get()));
        if (f.devicePath.isEmpty())
            f.devicePath = QStringLiteral("/dev/") + f.kernelName;
        f.console = consoles.count(f.kernelName) > 0;
        bool ok = false;
        const int type = sysattr(device.get(), "type").toInt(&ok);
        f.uartType = ok ? type : -1;

        // The parents are owned by the device; the first one with a bus is the
        // hardware behind the terminal.
        for (udev_device *p = udev_device_get_parent(device.get()); p;
             p = udev_device_get_parent(p)) {
            // Bus and driver are each taken from the nearest ancestor that has one, so they may
            // come from different levels.
            if (f.bus.isEmpty())
                f.bus = textOf(udev_device_get_subsystem(p));
            if (f.driver.isEmpty())
                f.driver = textOf(udev_device_get_driver(p));
            if (!f.bus.isEmpty() && !f.driver.isEmpty())
                break;
        }
        // The descriptive attributes belong to the USB device, which lies above the interface and
        // port levels. Its bus replaces what the walk found, which may be a nearer one such as
        // "usb-serial".
        if (udev_device *usb =
                udev_device_get_parent_with_subsystem_devtype(device.get(), "usb", "usb_device")) {
            f.bus = QStringLiteral("usb");
            f.manufacturer = sysattr(usb, "manufacturer");
            f.product = sysattr(usb, "product");
            f.serialNumber = sysattr(usb, "serial");
            f.vendorId = sysattr(usb, "idVendor");
            f.productId = sysattr(usb, "idProduct");
        }
        // The stable names are keyed by resolved path, so the lookup resolves too; a path that
        // cannot be resolved is tried as it stands.
        const QString canonical = QFileInfo(f.devicePath).canonicalFilePath();
        const auto [from, to] = stable.equal_range(canonical.isEmpty() ? f.devicePath : canonical);
        for (auto it = from; it != to; ++it)
            f.stableNames << it->second;
        facts.push_back(f);
    }
    return facts;
}

// Hands back the previous enumerator so that the caller can put it back later.
SerialDeviceEnumerator SetSerialDeviceEnumerator(SerialDeviceEnumerator enumerator)
{
    SerialDeviceEnumerator old = std::move(installedEnumerator());
    installedEnumerator() = std::move(enumerator);
    return old;
}

std::vector<SerialDevice> ListSerialDevices()
{
    const SerialDeviceEnumerator &enumerate = installedEnumerator();
    return OfferedSerialDevices(enumerate ? enumerate() : UdevSerialDeviceFacts());
}
