/*
 * Reads a regular file into memory with a bound on its size. At most maxBytes + 1 bytes come back,
 * and that one extra byte is how a caller can tell that the file is over the limit. Failures carry
 * an errno value, or NotRegular for things such as pipes and devices.
 */
#include "platform/SmallFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SmallFileRead ReadSmallFile(const QString &path, qint64 maxBytes)
{
    SmallFileRead result;
    const auto failed = [&result](SmallFileRead::Failure failure, int error) {
        result.failure = failure;
        result.error = error;
        // A read error can come after some data; clearing it keeps a failure from carrying partial
        // content.
        result.bytes.clear();
        return result;
    };
    // O_NONBLOCK: the open of a FIFO returns at once instead of waiting for a
    // writer; what is not a regular file is refused before anything is read.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return failed(SmallFileRead::Failure::System, errno);
    struct stat st {
    };
    // Asks the open descriptor, not the path, so the type checked is that of the file read below.
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return failed(SmallFileRead::Failure::System, error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode))
            return failed(SmallFileRead::Failure::System, EISDIR);
        return failed(SmallFileRead::Failure::NotRegular, 0);
    }
    const qint64 wanted = maxBytes + 1;
    // One byte beyond the reported size leaves room for the read that finds the end: a 100-byte
    // file gets 101, and the second read returns 0 without growing the buffer.
    result.bytes.resize(static_cast<qsizetype>(std::min<qint64>(wanted, st.st_size + 1)));
    qint64 got = 0;
    while (got < wanted) {
        // Reached when the file grew or reports size 0, as in /proc: a full buffer of 1 byte grows
        // to 4098, or to `wanted` if that is less.
        if (got == result.bytes.size())
            result.bytes.resize(static_cast<qsizetype>(std::min<qint64>(wanted, got * 2 + 4096)));
        const ssize_t n =
            ::read(fd, result.bytes.data() + got, std::size_t(result.bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return failed(SmallFileRead::Failure::System, error);
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    result.bytes.resize(static_cast<qsizetype>(got));
    return result;
}
