#include "platform/ConfigPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace
{

// The program's folder under an XDG base folder, or under its default in the home.
QString morvalinUnder(const char *variable, QLatin1String defaultInHome)
{
    QString base = qEnvironmentVariable(variable);
    // The XDG rules ignore a relative path.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + defaultInHome;
    return base + QStringLiteral("/morvalin");
}

} // namespace

QString MorvalinConfigDir()
{
    return morvalinUnder("XDG_CONFIG_HOME", QLatin1String("/.config"));
}

QString MorvalinDataDir()
{
    return morvalinUnder("XDG_DATA_HOME", QLatin1String("/.local/share"));
}

bool MakePrivateFolder(const QString &dir)
{
    if (QFileInfo(dir).isDir())
        return true;
    const QString parent = QFileInfo(dir).dir().absolutePath();
    if (parent != dir && !MakePrivateFolder(parent))
        return false;
    return ::mkdir(QFile::encodeName(dir).constData(), 0700) == 0 || errno == EEXIST;
}
