#pragma once
// The texts about ports that the technician reads: why a network address cannot
// be used, why a connection did not open or was lost, who holds a device, which
// group to join. Each goes through QCoreApplication::translate (context
// "PortTexts"), English in the sources.

#include "platform/NetAddress.h"
#include "platform/PortDevice.h"
#include "platform/PortFailure.h"
#include "platform/PortLinks.h"

#include <QString>

#include <cstdint>

// What a probe found at a port name, in a word or two ("Missing"): the line
// settings dialog shows it as it is, the tool's port list in lower case.
QString PortStateName(PortState state);

QString NetAddressErrorText(NetAddressError error);

// Which group to join (with the command), that a new login is needed, or that no
// group would help.
QString PermissionAdviceText(const PermissionAdvice &advice);

// Why a port cannot be used; empty for None.
QString PortFailureText(const PortFailure &failure);

// Why a COMn link could not be pointed at a device; empty when it was.
QString PortLinkFailureText(const PortLinkResult &result);

// What a probe has to add to the port's state: why it is not available, or that
// this program holds it; empty when there is nothing to add.
QString PortDetailText(const PortDeviceInfo &info);

// A command without a reply that did not leave the line: nothing was done. The
// command-line tool names the command by its letter; the window gives why the
// line failed, when that is known.
QString CommandNotSentText(std::uint8_t command);
QString CommandNotSentText(const PortFailure &why);
