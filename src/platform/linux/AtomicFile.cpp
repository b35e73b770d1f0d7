#include "platform/AtomicFile.h"

#include "platform/FileSystem.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using Stage = AtomicWriteResult::Stage;

AtomicWriteResult failed(Stage stage, int error)
{
    return {stage, error != 0 ? error : EIO};
}

// The file a save at `path` replaces: the end of a chain of links, so that a
// link the technician made keeps pointing at the saved file.
QString finalPath(const QString &path)
{
    QFileInfo file(path);
    for (int depth = 0; depth < 128 && file.isSymLink(); ++depth)
        file.setFile(file.symLinkTarget());
    return file.isSymLink() ? path : file.filePath();
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        at += n;
        left -= n;
    }
    return true;
}

} // namespace

AtomicWriteResult WriteFileAtomically(const QString &path, const QByteArray &bytes, int mode)
{
    const QString target = finalPath(path);
    const QByteArray native = QFile::encodeName(target);

    // An old file that may not be written is not replaced behind its back by a
    // rename, which only asks the folder.
    struct stat old {
    };
    const bool exists = ::stat(native.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return failed(Stage::Create, EISDIR);
    if (exists && ::access(native.constData(), W_OK) != 0)
        return failed(Stage::Create, errno);

    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        static constexpr char kLetters[] =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        temporary = native + '.';
        for (int i = 0; i < 6; ++i)
            temporary += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return failed(Stage::Create, errno);
    }
    if (fd < 0)
        return failed(Stage::Create, EEXIST);

    auto giveUp = [&](Stage stage, int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        return failed(stage, error);
    };
    const int permissions = mode >= 0 ? mode : exists ? int(old.st_mode & 07777) : -1;
    if (permissions >= 0 && ::fchmod(fd, static_cast<mode_t>(permissions)) != 0)
        return giveUp(Stage::Create, errno);
    if (!writeAll(fd, bytes))
        return giveUp(Stage::Write, errno);
    // What the file system says it holds, not what write() said it took.
    struct stat written {
    };
    if (::fstat(fd, &written) != 0)
        return giveUp(Stage::Write, errno);
    if (written.st_size != bytes.size())
        return giveUp(Stage::Write, EIO);
    if (::fsync(fd) != 0)
        return giveUp(Stage::Sync, errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return failed(Stage::Sync, error);
    }
    if (std::rename(temporary.constData(), native.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return failed(Stage::Replace, error);
    }
    // The new file is whole either way, so a failure here is not reported.
    SyncFolder(QFileInfo(target).absolutePath());
    return {};
}
