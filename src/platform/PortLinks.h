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

// What became of pointing a name's link at a target.
struct PortLinkResult {
    enum class Kind {
        Done,
        NotAComName,      // the name has no link of ours
        NoTarget,         // the target is empty
        CannotMakeFolder, // the links' folder `folder` could not be made
        System,           // the link could not be made or renamed: `error`
    };
    Kind kind = Kind::Done;
    int error = 0;
    QString folder;

    bool ok() const { return kind == Kind::Done; }
    explicit operator bool() const { return ok(); }
};

// Points the name's link at `target`, replacing what was there in one step (a new
// link beside it, then renamed over it), so that no reader ever finds the name
// unlinked; a crash leaves the old link or the new one.
[[nodiscard]] PortLinkResult AssignPortLink(const QString &name, const QString &target);
