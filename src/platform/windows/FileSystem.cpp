#include "platform/FileSystem.h"

#include "platform/windows/DeviceNames.h"
#include "platform/windows/Win32Errors.h"

#include <QDir>

#include <windows.h>

#include <algorithm>
#include <cerrno>

namespace
{

std::wstring native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

} // namespace

int LinkNewName(const QString &existing, const QString &name)
{
    if (CreateHardLinkW(native(name).c_str(), native(existing).c_str(), nullptr))
        return 0;
    return ErrnoOfWin32(GetLastError());
}

int RemoveName(const QString &path)
{
    if (DeleteFileW(native(path).c_str()))
        return 0;
    return ErrnoOfWin32(GetLastError());
}

void SyncFolder(const QString &)
{
    // Windows keeps no folder to sync: the replacement itself is written
    // through (MOVEFILE_WRITE_THROUGH).
}

int SyncNamesIn(const QString &)
{
    // As SyncFolder: names are written through where they change.
    return 0;
}

int SyncFile(const QString &)
{
    // Every new file was flushed as it was written (WriteNewFileUnsynced).
    return 0;
}

int WriteNewFileUnsynced(const QString &path, const QByteArray &bytes)
{
    if (IsWindowsDeviceName(path))
        return EINVAL;
    // CREATE_NEW: never a file that exists. The profile's folders keep others out.
    HANDLE h = CreateFileW(native(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return ErrnoOfWin32(GetLastError());
    const char *at = bytes.constData();
    qsizetype left = bytes.size();
    int error = 0;
    while (left > 0) {
        DWORD done = 0;
        if (!WriteFile(h, at, static_cast<DWORD>(std::min<qsizetype>(left, 1 << 30)), &done,
                       nullptr)) {
            error = ErrnoOfWin32(GetLastError());
            break;
        }
        if (done == 0) {
            error = ENOSPC;
            break;
        }
        at += done;
        left -= done;
    }
    // A user may not flush a whole volume on Windows (SyncFileSystemOf), so each
    // file is made durable as it is written: slower, never less safe.
    if (error == 0 && !FlushFileBuffers(h))
        error = ErrnoOfWin32(GetLastError());
    if (!CloseHandle(h) && error == 0)
        error = ErrnoOfWin32(GetLastError());
    if (error != 0)
        DeleteFileW(native(path).c_str());
    return error;
}

int RenameOver(const QString &from, const QString &to)
{
    if (MoveFileExW(native(from).c_str(), native(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    return ErrnoOfWin32(GetLastError());
}

int RenameFolder(const QString &from, const QString &to)
{
    // A folder cannot replace anything on Windows (MOVEFILE_REPLACE_EXISTING
    // refuses folders), so nothing is asked but the name.
    if (MoveFileExW(native(from).c_str(), native(to).c_str(), MOVEFILE_WRITE_THROUGH))
        return 0;
    return ErrnoOfWin32(GetLastError());
}

int SyncFileSystemOf(const QString &path)
{
    // Nothing is left to make durable: every new file was flushed as it was
    // written, and renames are written through. (Flushing the volume itself
    // needs an administrator's handle to it.)
    (void)path;
    return 0;
}

QStringList FileNamesIn(const QString &dir)
{
    QStringList names;
    WIN32_FIND_DATAW found{};
    HANDLE h = FindFirstFileExW(native(dir + QStringLiteral("/*")).c_str(), FindExInfoBasic, &found,
                                FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
    do {
        if (!(found.dwFileAttributes & kNotPlain))
            names.push_back(QString::fromWCharArray(found.cFileName));
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return names;
}

std::optional<FileNode> FileNodeAt(const QString &path)
{
    // A device name is the device in every folder; opening it to ask would open
    // the port. Two spellings of one device are one node.
    if (IsWindowsDeviceName(path)) {
        QString name = QDir::fromNativeSeparators(path).section(u'/', -1).section(u'.', 0, 0);
        FileNode node;
        node.type = FileNode::Type::CharacterDevice;
        node.minor = qHash(name.trimmed().toUpper());
        return node;
    }
    // No access asked: only the identity is read.
    HANDLE h =
        CreateFileW(native(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (!ok)
        return std::nullopt;
    FileNode node;
    node.major = info.dwVolumeSerialNumber;
    node.minor = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return node;
}
