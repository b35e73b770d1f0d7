#include "platform/AtomicFile.h"

#include "platform/windows/DeviceNames.h"
#include "platform/windows/Win32Errors.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <windows.h>

#include <cerrno>
#include <string>

namespace
{

using Stage = AtomicWriteResult::Stage;

AtomicWriteResult failed(Stage stage, int error)
{
    return {stage, error != 0 ? error : EIO};
}

AtomicWriteResult failedWin32(Stage stage, DWORD error)
{
    return failed(stage, ErrnoOfWin32(error));
}

std::wstring native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// The file a save at `path` replaces: the end of a chain of symbolic links (not
// of shortcuts, which are files of their own).
QString finalPath(const QString &path)
{
    QFileInfo file(path);
    for (int depth = 0; depth < 128 && file.isSymbolicLink(); ++depth)
        file.setFile(file.symLinkTarget());
    return file.isSymbolicLink() ? path : file.filePath();
}

bool writeAll(HANDLE h, const QByteArray &bytes, DWORD *error)
{
    const char *at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<qsizetype>(left, 1 << 30));
        DWORD done = 0;
        if (!WriteFile(h, at, chunk, &done, nullptr)) {
            *error = GetLastError();
            return false;
        }
        if (done == 0) {
            *error = ERROR_DISK_FULL;
            return false;
        }
        at += done;
        left -= done;
    }
    return true;
}

AtomicWriteResult refused()
{
    AtomicWriteResult r{Stage::Refused, EPERM};
    r.refusal = AtomicWriteResult::Refusal::NotAFile;
    return r;
}

// What is at the path a save replaces, and whether the writer may replace it.
struct Place {
    QString file;
    bool exists = false;
    AtomicWriteResult problem;
};

Place placeOf(const QString &path)
{
    Place place;
    place.file = finalPath(path);
    // Opening "COM1.csv" anywhere opens the serial port, and "NUL" swallows
    // the bytes while the save reports success.
    if (IsWindowsDeviceName(place.file)) {
        place.problem = refused();
        return place;
    }
    const DWORD attributes = GetFileAttributesW(native(place.file).c_str());
    place.exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!place.exists) {
        const QString folder = QFileInfo(place.file).absolutePath();
        const DWORD folderAttributes = GetFileAttributesW(native(folder).c_str());
        if (folderAttributes == INVALID_FILE_ATTRIBUTES ||
            !(folderAttributes & FILE_ATTRIBUTE_DIRECTORY))
            place.problem = failed(Stage::Create, ENOENT);
        return place;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        place.problem = failed(Stage::Create, EISDIR);
    // A replacement would not ask the old file, only the folder.
    else if (attributes & FILE_ATTRIBUTE_READONLY)
        place.problem = failed(Stage::Create, EACCES);
    // Something that is no file of the disk (a reparse point that leads to a
    // device or a pipe) is refused as on Linux.
    else if (attributes & (FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT))
        place.problem = refused();
    return place;
}

} // namespace

AtomicWriteResult CheckReplaceable(const QString &path)
{
    return placeOf(path).problem;
}

AtomicWriteResult WriteFileAtomically(const QString &path, const QByteArray &bytes, int mode)
{
    const Place place = placeOf(path);
    if (!place.problem.ok())
        return place.problem;
    const QString &target = place.file;
    const std::wstring targetName = native(target);
    const bool exists = place.exists;

    std::wstring temporary;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        static constexpr wchar_t kLetters[] =
            L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        temporary = targetName + L'.';
        for (int i = 0; i < 6; ++i)
            temporary +=
                kLetters[QRandomGenerator::global()->bounded(int(std::size(kLetters) - 1))];
        h = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
            GetLastError() != ERROR_ALREADY_EXISTS)
            return failedWin32(Stage::Create, GetLastError());
    }
    if (h == INVALID_HANDLE_VALUE)
        return failed(Stage::Create, EEXIST);

    auto giveUp = [&](Stage stage, DWORD error) {
        CloseHandle(h);
        DeleteFileW(temporary.c_str());
        return failedWin32(stage, error);
    };
    DWORD error = 0;
    if (!writeAll(h, bytes, &error))
        return giveUp(Stage::Write, error);
    // What the file system says it holds, not what WriteFile said it took.
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size))
        return giveUp(Stage::Write, GetLastError());
    if (size.QuadPart != bytes.size())
        return giveUp(Stage::Write, ERROR_WRITE_FAULT);
    if (!FlushFileBuffers(h))
        return giveUp(Stage::Sync, GetLastError());
    if (!CloseHandle(h)) {
        error = GetLastError();
        DeleteFileW(temporary.c_str());
        return failedWin32(Stage::Sync, error);
    }
    // Windows keeps only a read-only flag of the permission bits.
    if (mode >= 0 && (mode & 0222) == 0)
        SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_READONLY);

    // ReplaceFileW keeps the old file's attributes and security; a new file, or
    // a file system that cannot replace, gets the rename, written through.
    bool replaced = exists && ReplaceFileW(targetName.c_str(), temporary.c_str(), nullptr,
                                           REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    if (!replaced)
        replaced = MoveFileExW(temporary.c_str(), targetName.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!replaced) {
        error = GetLastError();
        DeleteFileW(temporary.c_str());
        return failedWin32(Stage::Replace, error);
    }
    return {};
}
