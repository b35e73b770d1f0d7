#pragma once
// The serial devices a technician can give a COMn name to. Listing never opens a
// device: what the system says about each one comes from sysfs through libudev,
// and a pure rule decides what is offered and under which name, so that tests can
// hand it any machine they like.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// What the system says about one terminal device, gathered without opening it.
struct SerialDeviceFacts {
    QString kernelName;      // "ttyUSB0"
    QString devicePath;      // "/dev/ttyUSB0"
    QString bus;             // bus of the hardware behind it ("usb", "pnp", "platform",
                             // "serial-base", ...); empty for a virtual terminal
    QString driver;          // "ftdi_sio", "cdc_acm", "port", ...
    int uartType = -1;       // a serial-core port's "type": 0 = no UART behind it,
                             // -1 = the device does not say
    bool console = false;    // an active system console
    QStringList stableNames; // /dev/serial/by-id links that lead to it
    QString manufacturer;    // as the USB adapter reports them; empty otherwise
    QString product;
    QString serialNumber;
    QString vendorId; // "0403"
    QString productId;
};

// One device as the line settings dialog offers it.
struct SerialDevice {
    QString target;     // what a COMn link is set to: the stable name where one
                        // exists, else the device path
    QString kernelName; // "ttyUSB0"
    QString devicePath; // "/dev/ttyUSB0"
    QString adapter;    // "FTDI FT232R USB UART"; empty when the device reports nothing
    QString serialNumber;
    QString usbId; // "0403:6001"; empty when not a USB adapter
};

// What is offered out of `facts`, in the order of the kernel names (ttyACM0,
// ttyS1, ttyUSB0, ttyUSB2, ttyUSB10). Not offered: virtual terminals (no
// hardware behind them), active system consoles, and serial ports without a
// UART (a ttyS that does not say which UART it has counts as one without).
std::vector<SerialDevice> OfferedSerialDevices(const std::vector<SerialDeviceFacts> &facts);

// Gathers the facts of every terminal device; the real one asks libudev.
using SerialDeviceEnumerator = std::function<std::vector<SerialDeviceFacts>()>;

// The facts of this machine's terminal devices, from sysfs through libudev
// (Linux).
std::vector<SerialDeviceFacts> UdevSerialDeviceFacts();
// The facts of this machine's serial ports, from SetupAPI (Windows): kernelName
// and devicePath are the COM name, product the adapter's friendly name.
std::vector<SerialDeviceFacts> SetupApiSerialDeviceFacts();

// Installs `enumerator` (empty: the real one); returns the previous.
SerialDeviceEnumerator SetSerialDeviceEnumerator(SerialDeviceEnumerator enumerator);

// The devices offered now, by the installed enumerator.
std::vector<SerialDevice> ListSerialDevices();
