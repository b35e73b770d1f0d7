#pragma once
// The one way the program reads a file it keeps or is given (parameter sets,
// site files, the settings, the dialogs' folders): whole, up to a limit, and
// never waiting on something that only looks like a file. A FIFO, a device or a
// socket planted under the name would otherwise hold the open, or the read,
// until some other program came along.

#include <QByteArray>
#include <QString>

struct SmallFileRead {
    enum class Failure {
        None,
        System,     // the open, a status or a read failed (error: errno; EISDIR for a folder)
        NotRegular, // a FIFO, a device or a socket: nothing was read from it
    };
    Failure failure = Failure::None;
    int error = 0;
    // At most the limit and one byte more, so that a file over the limit is told
    // from one just at it, also while it grows.
    QByteArray bytes;

    bool ok() const { return failure == Failure::None; }
};

// Reads `path` (a symbolic link is followed) whole, up to `maxBytes` + 1 bytes.
SmallFileRead ReadSmallFile(const QString &path, qint64 maxBytes);
