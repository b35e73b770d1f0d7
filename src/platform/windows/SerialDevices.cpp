// The serial ports Windows knows, from SetupAPI: the Ports class and the COM
// port interface, present devices only. Nothing is opened.

#include "platform/SerialDevices.h"

#include "platform/DeviceIds.h"

#include <windows.h>

// The GUIDs are defined here, not only declared: no import library has them.
#include <initguid.h>

#include <devguid.h>
#include <setupapi.h>
#include <winioctl.h>

#include <algorithm>
#include <map>

namespace
{

// Holds the one replaceable enumerator, built on first use. While it is empty, ListSerialDevices
// asks SetupAPI. There is no lock around it.
SerialDeviceEnumerator &installedEnumerator()
{
    static SerialDeviceEnumerator enumerator;
    return enumerator;
}

// Gives an empty text when the device lacks the property or its value does not fit the buffer.
QString textProperty(HDEVINFO set, SP_DEVINFO_DATA &device, DWORD property)
{
    // 1024 units are 2048 bytes, of which the call may fill 2046: the last unit stays zero and
    // ends the text even if the stored value has no NUL.
    wchar_t buffer[1024] = {};
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type,
                                           reinterpret_cast<BYTE *>(buffer), sizeof buffer - 2,
                                           nullptr))
        return {};
    return QString::fromWCharArray(buffer);
}

// A REG_MULTI_SZ property: NUL-separated texts, ended by an empty one.
QStringList textsProperty(HDEVINFO set, SP_DEVINFO_DATA &device, DWORD property)
{
    wchar_t buffer[2048] = {};
    DWORD type = 0;
    // Four bytes are held back, so the last two units stay zero: one ends a text, the other is the
    // empty text that stops the loop below.
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type,
                                           reinterpret_cast<BYTE *>(buffer), sizeof buffer - 4,
                                           nullptr))
        return {};
    QStringList texts;
    // With "AB", NUL, "C", NUL, NUL the steps are 3 and 2 units, and the loop stops at the fifth
    // index, 5, having taken two texts.
    for (const wchar_t *at = buffer; *at; at += wcslen(at) + 1)
        texts.append(QString::fromWCharArray(at));
    return texts;
}

// The port's name is the PortName value in the device's hardware key. A missing key, a missing
// value or one of another type gives an empty name, which collect then skips.
QString portNameOf(HDEVINFO set, SP_DEVINFO_DATA &device)
{
    HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    // This call reports failure as INVALID_HANDLE_VALUE, not as null.
    if (key == INVALID_HANDLE_VALUE)
        return {};
    wchar_t buffer[64] = {};
    DWORD size = sizeof buffer - 2;
    DWORD type = 0;
    QString name;
    if (RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE *>(buffer),
                         &size) == ERROR_SUCCESS &&
        type == REG_SZ)
        name = QString::fromWCharArray(buffer);
    RegCloseKey(key);
    return name;
}

// Adds the present devices of one class to found, keyed by COM number. An entry already there is
// kept, so the order of the calls decides which description of a port wins.
void collect(const GUID &guid, DWORD flags, std::map<unsigned, SerialDeviceFacts> &found)
{
    HDEVINFO set = SetupDiGetClassDevsW(&guid, nullptr, nullptr, flags | DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE)
        return;
    SP_DEVINFO_DATA device{};
    // SetupAPI checks this size and refuses the record without it.
    device.cbSize = sizeof device;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        const QString port = portNameOf(set, device);
        const unsigned number = ComNumberOf(port);
        // Number 0 stands for a name that is no COM port; the Ports class lists printer ports as
        // well.
        if (number == 0 || found.count(number))
            continue;
        wchar_t instance[512] = {};
        // The limit of 511 leaves the last unit zero, and a failed call leaves the text empty.
        SetupDiGetDeviceInstanceIdW(set, &device, instance, 511, nullptr);
        const DeviceIds ids = ParseDeviceIds(textsProperty(set, device, SPDRP_HARDWAREID),
                                             QString::fromWCharArray(instance));
        SerialDeviceFacts f;
        f.kernelName = QStringLiteral("COM") + QString::number(number);
        f.devicePath = f.kernelName;
        f.bus = ids.usb ? QStringLiteral("usb") : QString();
        f.driver = textProperty(set, device, SPDRP_SERVICE);
        f.manufacturer = textProperty(set, device, SPDRP_MFG);
        f.product = AdapterNameOf(textProperty(set, device, SPDRP_FRIENDLYNAME), f.kernelName);
        f.serialNumber = ids.serialNumber;
        f.vendorId = ids.vendorId;
        f.productId = ids.productId;
        found[number] = f;
    }
    SetupDiDestroyDeviceInfoList(set);
}

} // namespace

// Turns raw facts into the list to offer: drops names without a COM number and sorts the rest by
// that number.
std::vector<SerialDevice> OfferedSerialDevices(const std::vector<SerialDeviceFacts> &facts)
{
    // Windows lists only ports that are there, each under its own COM name.
    std::vector<SerialDevice> devices;
    for (const SerialDeviceFacts &f : facts) {
        if (ComNumberOf(f.kernelName) == 0)
            continue;
        SerialDevice d;
        d.target = f.kernelName;
        d.kernelName = f.kernelName;
        d.devicePath = f.devicePath;
        d.adapter = f.product.isEmpty() ? f.manufacturer : f.product;
        d.serialNumber = f.serialNumber;
        // The id needs both halves: "1A2B" and "00FF" give "1a2b:00ff", while one alone leaves
        // usbId empty.
        if (!f.vendorId.isEmpty() && !f.productId.isEmpty())
            d.usbId = f.vendorId.toLower() + u':' + f.productId.toLower();
        devices.push_back(d);
    }
    // Compares numbers because text order would put COM10 before COM3. Entries with equal numbers
    // keep their incoming order.
    std::stable_sort(devices.begin(), devices.end(),
                     [](const SerialDevice &a, const SerialDevice &b) {
                         return ComNumberOf(a.kernelName) < ComNumberOf(b.kernelName);
                     });
    return devices;
}

std::vector<SerialDeviceFacts> SetupApiSerialDeviceFacts()
{
    std::map<unsigned, SerialDeviceFacts> found;
    // The interface pass goes first, so its entries win; the class pass adds only the numbers
    // still missing. DIGCF_DEVICEINTERFACE makes the GUID count as an interface class, and 0 as a
    // setup class.
    collect(GUID_DEVINTERFACE_COMPORT, DIGCF_DEVICEINTERFACE, found);
    collect(GUID_DEVCLASS_PORTS, 0, found);
    std::vector<SerialDeviceFacts> facts;
    for (auto &[number, f] : found)
        facts.push_back(f);
    return facts;
}

// Returns the previous enumerator so that the caller can put it back; passing an empty one brings
// SetupAPI back into use.
SerialDeviceEnumerator SetSerialDeviceEnumerator(SerialDeviceEnumerator enumerator)
{
    SerialDeviceEnumerator old = std::move(installedEnumerator());
    installedEnumerator() = std::move(enumerator);
    return old;
}

std::vector<SerialDevice> ListSerialDevices()
{
    const SerialDeviceEnumerator &enumerate = installedEnumerator();
    // Facts from a replaced enumerator pass through the same filter and sorting as those from
    // SetupAPI.
    return OfferedSerialDevices(enumerate ? enumerate() : SetupApiSerialDeviceFacts());
}
