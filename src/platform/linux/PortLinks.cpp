/*
 * Keeps COM names as symbolic links in a `ports` folder under the configuration directory.
 * PortLinkPath checks the name and gives the link's place, and both PortLinkTarget, which reads a
 * link, and AssignPortLink, which creates or replaces one, start from it. An empty path from it
 * means the name is not a COM name.
 */
#include "platform/PortLinks.h"

#include "platform/ConfigPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

PortLinkResult failed(PortLinkResult::Kind kind, int error = 0)
{
    PortLinkResult r;
    r.kind = kind;
    r.error = error;
    return r;
}

} // namespace

QString PortLinkPath(const QString &name)
{
    // Takes 1 to 999999999 without leading zeros, so the number fits an unsigned int; "COM0" and
    // "COM01" are refused.
    static const QRegularExpression com(QStringLiteral("^com([1-9][0-9]{0,8})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = com.match(name);
    if (!m.hasMatch())
        return {};
    // Built from the parsed number instead of the given text, so "com3" and "COM3" share the link
    // COM3.
    return MorvalinConfigDir() + QStringLiteral("/ports/COM") +
           QString::number(m.captured(1).toUInt());
}

std::optional<QString> PortLinkTarget(const QString &name)
{
    const QString link = PortLinkPath(name);
    if (link.isEmpty())
        return std::nullopt;
    const QByteArray native = QFile::encodeName(link);
    QByteArray target(4096, '\0');
    const ssize_t n = readlink(native.constData(), target.data(), target.size());
    // readlink cuts a long target without an error, so a completely filled buffer counts as a
    // failure.
    if (n < 0 || n >= target.size())
        return std::nullopt;
    target.resize(n);
    return QFile::decodeName(target);
}

// The target is not looked up, so a link may be assigned while its device is absent.
PortLinkResult AssignPortLink(const QString &name, const QString &target)
{
    const QString link = PortLinkPath(name);
    if (link.isEmpty())
        return failed(PortLinkResult::Kind::NotAComName);
    if (target.isEmpty())
        return failed(PortLinkResult::Kind::NoTarget);
    const QString folder = QFileInfo(link).absolutePath();
    if (!QDir().mkpath(folder)) {
        PortLinkResult r = failed(PortLinkResult::Kind::CannotMakeFolder);
        r.folder = folder;
        return r;
    }
    const QByteArray native = QFile::encodeName(link);
    const QByteArray to = QFile::encodeName(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The temporary link sits in the same folder as the final one, because rename cannot cross
        // file systems.
        const QByteArray temporary = QFile::encodeName(folder) + "/." +
                                     QFileInfo(link).fileName().toUtf8() + '.' +
                                     QByteArray::number(QRandomGenerator::global()->generate(), 36);
        // symlink never overwrites, so a name already taken shows as EEXIST and another random one
        // is tried.
        if (symlink(to.constData(), temporary.constData()) != 0) {
            if (errno == EEXIST)
                continue;
            return failed(PortLinkResult::Kind::System, errno);
        }
        // rename swaps the link in one step: a reader finds the old target or the new one, with no
        // moment in between without a link.
        if (std::rename(temporary.constData(), native.constData()) != 0) {
            // Saved first, since unlink may change errno.
            const int error = errno;
            unlink(temporary.constData());
            return failed(PortLinkResult::Kind::System, error);
        }
        return {};
    }
    return failed(PortLinkResult::Kind::System, EEXIST);
}
