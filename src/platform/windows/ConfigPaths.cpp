#include "platform/ConfigPaths.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

#include <shlobj.h>

#include <cerrno>

namespace
{

// The program's folder in a per-user folder of Windows: the environment's
// name for it first (as Windows sets it at logon; a test may point it
// elsewhere), else the known folder itself.
QString morvalinUnder(const char *variable, const KNOWNFOLDERID &folder)
{
    QString base = qEnvironmentVariable(variable);
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        PWSTR path = nullptr;
        if (SHGetKnownFolderPath(folder, KF_FLAG_DEFAULT, nullptr, &path) == S_OK)
            base = QString::fromWCharArray(path);
        CoTaskMemFree(path);
    }
    if (base.isEmpty())
        base = QDir::homePath();
    return QDir::fromNativeSeparators(base) + QStringLiteral("/Morvalin");
}

} // namespace

QString MorvalinConfigDir()
{
    return morvalinUnder("APPDATA", FOLDERID_RoamingAppData);
}

QString MorvalinDataDir()
{
    return morvalinUnder("LOCALAPPDATA", FOLDERID_LocalAppData);
}

bool MakePrivateFolder(const QString &dir)
{
    // The user's profile folders are closed to other users already; what is
    // made in them inherits that.
    if (QFileInfo(dir).isDir())
        return true;
    const QString parent = QFileInfo(dir).dir().absolutePath();
    if (parent != dir && !MakePrivateFolder(parent))
        return false;
    if (CreateDirectoryW(QDir::toNativeSeparators(dir).toStdWString().c_str(), nullptr) ||
        GetLastError() == ERROR_ALREADY_EXISTS)
        return true;
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
    return false;
}
