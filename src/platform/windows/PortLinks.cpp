// Windows's port names are its own: a COMn name is the system's device, with
// no per-user link that could lead it elsewhere.

#include "platform/PortLinks.h"

QString PortLinkPath(const QString &)
{
    return {};
}

std::optional<QString> PortLinkTarget(const QString &)
{
    return std::nullopt;
}

PortLinkResult AssignPortLink(const QString &, const QString &)
{
    PortLinkResult result;
    result.kind = PortLinkResult::Kind::NotAComName;
    return result;
}
