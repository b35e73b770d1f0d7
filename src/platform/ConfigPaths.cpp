/*
 * Finds the per-user settings folder and creates folders for the owner only, parents before
 * children.
 */
#include "platform/ConfigPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

QString MorvalinConfigDir()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG rules ignore a relative path.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/morvalin");
}

bool MakePrivateFolder(const QString &dir)
{
    if (QFileInfo(dir).isDir())
        return true;
    const QString parent = QFileInfo(dir).dir().absolutePath();
    // The root is its own parent, which ends the recursion; with only /a present, /a/b/c makes
    // /a/b first.
    if (parent != dir && !MakePrivateFolder(parent))
        return false;
    return ::mkdir(QFile::encodeName(dir).constData(), 0700) == 0 || errno == EEXIST;
}
