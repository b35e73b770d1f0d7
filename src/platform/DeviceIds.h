#pragma once
// What Windows's device manager says about a serial port, read from its own
// texts: the hardware id ("USB\VID_0403&PID_6001&REV_0600",
// "FTDIBUS\VID_0403+PID_6001+A12345A\0000"), the instance id
// ("USB\VID_0403&PID_6001\A12345") and the friendly name ("USB Serial Port
// (COM3)"). Pure, so that it is tested with any machine's data: Wine lists no
// USB adapters.

#include <QString>
#include <QStringList>

struct DeviceIds {
    QString vendorId;     // "0403", upper case as Windows writes it; empty when none
    QString productId;    // "6001"
    QString serialNumber; // empty when the device reports none
    bool usb = false;     // the hardware behind it is on USB
};

// From the device's hardware ids (the first that names a vendor wins) and its
// instance id. A USB instance id carries the serial number as its last part,
// unless Windows made one up (it then contains '&'); an FTDI bus id carries it
// after the product id ("+A12345A", whose last letter is the port's channel).
DeviceIds ParseDeviceIds(const QStringList &hardwareIds, const QString &instanceId);

// "USB Serial Port (COM3)" -> "USB Serial Port": the adapter's name without the
// port name Windows appends to it; the text as it is when it has none.
QString AdapterNameOf(const QString &friendlyName, const QString &portName);

// "COM3" -> 3; 0 for anything that is no COMn name (LPT1, CNCA0).
unsigned ComNumberOf(const QString &portName);
