/*
 * Reads a file into memory up to a given limit, through Win32 calls. The path is checked first,
 * then the open handle is checked to be a disk file and not a folder, and only then are bytes read
 * into a buffer that can grow. A failure gives its kind and an errno number with no bytes, and
 * each return after the open closes the handle first.
 */
#include "platform/SmallFile.h"

#include "platform/windows/DeviceNames.h"
#include "platform/windows/Win32Errors.h"

#include <QDir>

#include <windows.h>

#include <algorithm>
#include <cerrno>

SmallFileRead ReadSmallFile(const QString &path, qint64 maxBytes)
{
    SmallFileRead result;
    const auto failed = [&result](SmallFileRead::Failure failure, int error) {
        result.failure = failure;
        result.error = error;
        result.bytes.clear();
        return result;
    };
    // The open of a device name opens the device (a serial port, the console);
    // it is refused before anything is opened.
    if (IsWindowsDeviceName(path))
        return failed(SmallFileRead::Failure::NotRegular, 0);
    // Backup semantics let a folder open, so that it is told apart (EISDIR).
    HANDLE h = CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return failed(SmallFileRead::Failure::System, ErrnoOfWin32(GetLastError()));
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return failed(SmallFileRead::Failure::NotRegular, 0);
    }
    if (!GetFileInformationByHandle(h, &info)) {
        // Taken before CloseHandle, which may overwrite the thread's last error.
        const DWORD error = GetLastError();
        CloseHandle(h);
        return failed(SmallFileRead::Failure::System, ErrnoOfWin32(error));
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        CloseHandle(h);
        return failed(SmallFileRead::Failure::System, EISDIR);
    }
    const qint64 size = (qint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // One byte past the limit, so that a longer file shows: with maxBytes 100 up to 101 bytes come
    // back.
    const qint64 wanted = maxBytes + 1;
    // The spare byte lets the end be found without growing: a 10-byte file gets 11, reads 10, then
    // reads 0.
    result.bytes.resize(static_cast<qsizetype>(std::min<qint64>(wanted, size + 1)));
    qint64 got = 0;
    while (got < wanted) {
        // Full only when the file holds more than its size said.
        if (got == result.bytes.size())
            result.bytes.resize(static_cast<qsizetype>(std::min<qint64>(wanted, got * 2 + 4096)));
        DWORD n = 0;
        // Keeps the count within a DWORD.
        const DWORD ask = static_cast<DWORD>(std::min<qint64>(result.bytes.size() - got, 1 << 30));
        if (!ReadFile(h, result.bytes.data() + got, ask, &n, nullptr)) {
            const DWORD error = GetLastError();
            CloseHandle(h);
            return failed(SmallFileRead::Failure::System, ErrnoOfWin32(error));
        }
        if (n == 0)
            break;
        got += n;
    }
    CloseHandle(h);
    result.bytes.resize(static_cast<qsizetype>(got));
    return result;
}
