#pragma once
// The per-user links that give a COMn name its device:
// $XDG_CONFIG_HOME/morvalin/ports/COMn. A link's target is kept as text, so it
// may name a device path, a stable /dev/serial/by-id name, or anything a later
// kind of line understands.

#include <QString>
#include <optional>

// ports/COMn for a COMn name (any case; the link is named in capitals), empty for
// any other name.
QString PortLinkPath(const QString &name);

// Where the name's link leads, as written; nothing when the name has no link.
std::optional<QString> PortLinkTarget(const QString &name);

// Points the name's link at `target`, replacing what was there in one step (a new
// link beside it, then renamed over it), so that no reader ever finds the name
// unlinked; a crash leaves the old link or the new one. Empty on success, else
// the system's reason.
QString AssignPortLink(const QString &name, const QString &target);
