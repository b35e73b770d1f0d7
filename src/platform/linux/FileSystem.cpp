#include "platform/FileSystem.h"

#include <QFile>

#include <cerrno>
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

void SyncFolder(const QString &dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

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
