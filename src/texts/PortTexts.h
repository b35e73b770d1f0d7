#pragma once
// The texts about ports that the technician reads: why a network address cannot
// be used, why a connection did not open or was lost, who holds a device, which
// group to join. Each goes through QCoreApplication::translate (context
// "PortTexts"), English in the sources.

#include "controller/Protocol.h"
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

// The state of a device port in the one sentence the status bar, the Site
// window, the shell tool and the line settings dialog all give: "the device
// /dev/ttyUSB0 is missing", "the device ... is busy: in use by minicom (pid 42)",
// "no access to ...: join the group dialout ...". A port that is there says so
// in a word ("Available", "Available: open in this program").
QString PortStateText(const PortDeviceInfo &info);

// Why a port did not open, for whoever tried: a device port's state as a probe
// found it right after, else (a device server, or a device that was free again
// by then) the open's own reason.
QString PortNotOpenText(bool network, const PortFailure &reason, const PortDeviceInfo &probe);

// Why a COMn link could not be pointed at a device; empty when it was.
QString PortLinkFailureText(const PortLinkResult &result);

// What a probe has to add to the port's state: why it is not available, or that
// this program holds it; empty when there is nothing to add.
QString PortDetailText(const PortDeviceInfo &info);

// Bytes that are no reply came back on an open line: what the technician can
// look for. The designed message of the failed transaction stays as it is;
// these go beside it (the status bar, the shell tool) or in its place where
// nothing is designed (a Site window row, which names the row).
// `sharers`: the other processes found with the line open, named when known.
QString LineSharedText(const std::vector<LineSharer> &sharers = {});
QString GarbageAtRowText(const QString &row, const std::vector<LineSharer> &sharers = {});
// `failure` (a transaction's designed message), followed by LineSharedText
// when what came back was no reply or other processes had the line open.
QString WithLineNote(const TransactionResult &result, const QString &failure,
                     const std::vector<LineSharer> &sharers = {});

// A command without a reply that did not leave the line: nothing was done. The
// command-line tool names the command by its letter; the window gives why the
// line failed, when that is known.
QString CommandNotSentText(std::uint8_t command);
QString CommandNotSentText(const PortFailure &why);
