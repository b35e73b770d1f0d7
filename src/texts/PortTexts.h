#pragma once
// The texts about ports that the technician reads: why a network address cannot
// be used, why a connection did not open or was lost, who holds a device, which
// group to join. The network reasons are Russian, the device advice English, as
// they have always been; each goes through QCoreApplication::translate (context
// "PortTexts").

#include "platform/NetAddress.h"
#include "platform/PortDevice.h"
#include "platform/PortFailure.h"
#include "platform/PortLinks.h"

#include <QString>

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
