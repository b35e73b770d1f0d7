/*
 * Wraps the POSIX calls for naming, syncing, writing, listing and identifying files; the functions
 * that return int give 0 or an errno value. Writing and syncing are separate steps:
 * WriteNewFileUnsynced leaves its bytes unsynced, SyncFile covers one file's data, SyncNamesIn a
 * folder's entries and SyncFileSystemOf the whole file system.
 */
#include "platform/FileSystem.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

int LinkNewName(const QString &existing, const QString &name)
{
    if (::link(QFile::encodeName(existing).constData(), QFile::encodeName(name).constData()) == 0)
        return 0;
    return errno;
}

int RemoveName(const QString &path)
{
    return ::unlink(QFile::encodeName(path).constData()) == 0 ? 0 : errno;
}

// Best effort: a folder that can't be opened or synced goes unreported, unlike in SyncNamesIn.
void SyncFolder(const QString &dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

int SyncNamesIn(const QString &dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

int SyncFile(const QString &path)
{
    // O_NONBLOCK: a FIFO put in the file's place must not hold the store up.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return errno;
    const int result = ::fdatasync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

// O_EXCL makes an existing name fail with EEXIST before the loop, so a file already there is
// neither overwritten nor unlinked by the cleanup at the end.
int WriteNewFileUnsynced(const QString &path, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return errno;
    const char *at = bytes.constData();
    qsizetype left = bytes.size();
    int error = 0;
    // write may take only a part: of 10 bytes with 4 taken, `at` moves on by 4 and 6 are left for
    // the next turn.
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
    if (error != 0)
        ::unlink(name.constData());
    return error;
}

int RenameOver(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return 0;
    return errno;
}

// rename replaces an existing target folder only if that is empty; otherwise its error comes back.
int RenameFolder(const QString &from, const QString &to)
{
    return RenameOver(from, to);
}

int SyncFileSystemOf(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int result = ::syncfs(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

// A folder that can't be opened gives the same empty list as an empty one. Symbolic links are
// listed whatever they point to, even a folder.
QStringList FileNamesIn(const QString &dir)
{
    QStringList names;
    DIR *d = ::opendir(QFile::encodeName(dir).constData());
    if (!d)
        return names;
    while (const dirent *e = ::readdir(d)) {
        bool plain = e->d_type == DT_REG || e->d_type == DT_LNK;
        if (e->d_type == DT_UNKNOWN) {
            // A file system that does not tell the type in the listing.
            struct stat st {
            };
            plain = ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                    (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode));
        }
        if (plain)
            names.push_back(QFile::decodeName(e->d_name));
    }
    ::closedir(d);
    return names;
}

// stat follows symbolic links, so a link and its target give the same node. A character device is
// identified by its own device number, so one numbered 4:64 gives major 4 and minor 64 under
// whatever name; anything else by its file system and inode.
std::optional<FileNode> FileNodeAt(const QString &path)
{
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    FileNode node;
    if (S_ISCHR(st.st_mode)) {
        node.type = FileNode::Type::CharacterDevice;
        node.major = major(st.st_rdev);
        node.minor = minor(st.st_rdev);
    } else {
        node.major = st.st_dev;
        node.minor = st.st_ino;
    }
    return node;
}
