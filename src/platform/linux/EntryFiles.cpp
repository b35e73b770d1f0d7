/*
 * Creates, links, renames, removes and syncs files by path, each call returning 0 or an errno
 * value. A new file is written without a sync, so a caller that needs it on disk must call
 * SyncFileSystemOf afterwards.
 */
#include "platform/EntryFiles.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{

QByteArray nameOf(const QString &path)
{
    return QFile::encodeName(path);
}

// Must wrap the system call directly, since anything run in between could change errno; a failure
// with errno 0 becomes EIO so that it can't read as success.
int errorOr(int result)
{
    return result == 0 ? 0 : (errno != 0 ? errno : EIO);
}

} // namespace

int WriteNewFileUnsynced(const QString &path, const QByteArray &bytes)
{
    const QByteArray name = nameOf(path);
    const int fd =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return errno;
    const char *at = bytes.constData();
    qsizetype left = bytes.size();
    int error = 0;
    while (left > 0) {
        const ssize_t n = ::write(fd, at, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n == 0 ? ENOSPC : errno;
            break;
        }
        at += n;
        left -= n;
    }
    // A delayed write error (a full disk on some file systems) shows at close.
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    // A partly written file is unlinked, which frees the name for another try with O_EXCL.
    if (error != 0)
        ::unlink(name.constData());
    return error;
}

int LinkNewName(const QString &existing, const QString &name)
{
    return errorOr(::link(nameOf(existing).constData(), nameOf(name).constData()));
}

int RenameOver(const QString &from, const QString &to)
{
    return errorOr(::rename(nameOf(from).constData(), nameOf(to).constData()));
}

int RemoveName(const QString &path)
{
    return errorOr(::unlink(nameOf(path).constData()));
}

int SyncFileSystemOf(const QString &path)
{
    const int fd = ::open(nameOf(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // errno is taken here, before close can overwrite it.
    const int result = errorOr(::syncfs(fd));
    ::close(fd);
    return result;
}
