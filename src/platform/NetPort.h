#pragma once
// Port names that lead to a serial device server on the network: the name itself
// ("rfc2217://gate-7.site:4001"), or a ports/COMn link whose target text is one
// (ln -s tcp://10.0.0.7:4001 ports/COM3). Such a link leads to no file, so this is
// asked before the name is taken for a device.

#include "platform/NetAddress.h"
#include "platform/NetLine.h"
#include "platform/PortDevice.h"

#include <QString>
#include <optional>

struct NetPortName {
    QString text;                      // the address as written (name or link target)
    std::optional<NetAddress> address; // when the text parses
    NetAddressError error = NetAddressError::NotNetwork; // why it does not
};

// The network address a port name stands for; nothing when the name means a
// device (or no port at all).
std::optional<NetPortName> NetPortOf(const QString &name);

// Where a port name leads, for showing it without opening anything: a device
// server's address as the name or its COMn link holds it; else the device at the
// end of the links, or the last link's target when that is gone; empty for no
// port name.
QString PortTargetOf(const QString &name);

// The probe of a network port name: the address as the device path. With
// `connect` it says whether a connection opens now (and lets it go at once), as
// the device probe opens a device; without, the address is only checked, so that
// a server that takes a single connection is not disturbed.
PortDeviceInfo ProbeNetPort(const QString &name, const NetPortName &port, bool connect);
