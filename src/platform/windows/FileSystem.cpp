#include "platform/FileSystem.h"

#include "platform/windows/DeviceNames.h"
#include "platform/windows/Win32Errors.h"

#include <QDir>

#include <windows.h>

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
