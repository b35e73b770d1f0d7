/*
 * Finds a display name for the user running the process: the full name from the password entry,
 * else the login name. Without an entry it falls back to USER, then to the numeric id.
 */
#include "platform/UserName.h"

#include <cerrno>
#include <pwd.h>
#include <unistd.h>
#include <vector>

QString CurrentUserName()
{
    const uid_t uid = ::getuid();
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no size to suggest.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {
    };
    struct passwd *found = nullptr;
    // ERANGE means the entry did not fit. Doubling ends once the buffer has reached 1 MiB, six
    // steps from 16384.
    while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (!found) {
        const QString user = qEnvironmentVariable("USER");
        return user.isEmpty() ? QString::number(uid) : user;
    }
    const QString login = QString::fromLocal8Bit(found->pw_name);
    // The field is a comma-separated list that starts with the full name.
    QString full = QString::fromLocal8Bit(found->pw_gecos ? found->pw_gecos : "")
                       .section(u',', 0, 0)
                       .trimmed();
    // By convention "&" stands for the capitalized login: "& Admin" for root becomes "Root Admin".
    if (full.contains(u'&') && !login.isEmpty())
        full.replace(u'&', login.left(1).toUpper() + login.mid(1));
    return full.isEmpty() ? login : full;
}
