#pragma once
// How a port name becomes a device on Linux, and what state that device is in.
//   "COMn" (n >= 1, any case) -> $XDG_CONFIG_HOME/morvalin/ports/COMn when that link
//   exists (a link leading nowhere means: missing, no fallback), else /dev/ttyS<n-1>.
//   An absolute path names the device itself. Anything else is no port.

#include "platform/PortFailure.h"

#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

// The device path a name stands for, or nothing when the name is no port at all.
std::optional<QString> ResolvePortName(const QString &name);

enum class PortState { NoSuchName, Missing, NotATerminal, Busy, PermissionDenied, Available };

struct PortDeviceInfo {
    QString name;       // as given
    QString devicePath; // resolved path (empty for NoSuchName)
    PortState state = PortState::NoSuchName;
    // Why it is not Available: who holds it, which group to join, ...
    PortFailure failure;
    // Available because this program holds it open (a probe does not open it).
    bool openHere = false;
};

// What decides which advice helps a user refused a device.
struct PermissionFacts {
    // The system's numbers for users and groups, and the device's mode bits.
    quint32 deviceOwner = 0;
    quint32 deviceGroup = 0;
    quint32 mode = 0;
    quint32 user = 0;
    std::vector<quint32> sessionGroups; // what the running login has
    std::vector<quint32> listedGroups;  // what /etc/group gives the user now
};

// For a refused device: which group to join, that a new login is needed, or that
// no group would help.
PermissionAdvice PermissionAdviceFor(const PermissionFacts &facts);

// Looks at the device without keeping it open (a probe opens and closes it at once,
// never while this process holds it). A network address (the name, or the target
// text of a COMn link) is connected to and let go at once; its devicePath is the
// address, and the failure says why it did not open (refused, unknown host, no
// answer, in use).
PortDeviceInfo ProbePort(const QString &name);

// Another process that has a device open beside us.
struct LineSharer {
    qint64 pid = 0;
    QString name; // its command name; empty when the system does not tell
    bool operator==(const LineSharer &) const = default;
};

// The processes besides this one that have the device behind `name` open now,
// as far as this user may look and within a bound (a walk over every process):
// on a line that answers with bytes that are no reply, or not at all, one of
// them may be taking or sending bytes. The far end of a pseudo-terminal (the
// holder of its master) is no such process. None for a network address, and
// none where the system keeps a device to one opener.
std::vector<LineSharer> OtherOpenersOf(const QString &name);

// Why `name` cannot be opened now; None when it can.
PortFailure PortFailureOf(const QString &name);

// Opens the resolved device read/write, non-blocking, without becoming its
// controlling terminal, exclusively against every other opener (flock, then
// TIOCEXCL). Only terminal devices open. Returns the descriptor or -1 (errno set).
int OpenPortDevice(const QString &name);

// Closes a descriptor from OpenPortDevice, giving up its exclusivity first: on a
// pseudo-terminal the exclusive flag outlives the descriptor (the master keeps the
// terminal alive), and would lock out this very program when it reopens the port.
void ClosePortDevice(int fd);
