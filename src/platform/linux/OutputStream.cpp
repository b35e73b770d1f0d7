/*
 * Opens a path for writing as a stdio stream, without waiting for a FIFO's reader, and returns the
 * stream or the errno of the step that failed.
 */
#include "platform/OutputStream.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

OutputStreamOpen OpenOutputStream(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        struct stat st {
        };
        // ENXIO also comes from a device node with no device behind it, so the file type decides.
        const bool fifo =
            error == ENXIO && ::stat(native.constData(), &st) == 0 && S_ISFIFO(st.st_mode);
        return {nullptr, error, fifo};
    }
    // Non-blocking was for the open only: the stream's writes wait as any do.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        // Saved first, since close may overwrite errno.
        const int error = errno;
        ::close(fd);
        return {nullptr, error, false};
    }
    std::FILE *file = ::fdopen(fd, "w");
    if (!file) {
        const int error = errno;
        ::close(fd);
        return {nullptr, error, false};
    }
    // The stream now owns the descriptor: fclose closes both.
    return {file, 0, false};
}
