#include "platform/AtomicFile.h"

#include "platform/FileSystem.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using Stage = AtomicWriteResult::Stage;
using Refusal = AtomicWriteResult::Refusal;

AtomicWriteResult failed(Stage stage, int error)
{
    return {stage, error != 0 ? error : EIO};
}

AtomicWriteResult refused(Refusal refusal)
{
    return {Stage::Refused, EPERM, refusal};
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray nameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// What a save at a path replaces, found as the kernel would find it, with what
// is there now.
struct Place {
    AtomicWriteResult problem; // Done when the file may be written
    QByteArray file;           // the end of the chain of links
    bool exists = false;
    struct stat st {
    };
};

// Follows the links at `path` one by one, so that each is judged where it lies:
// a link the technician made keeps pointing at the saved file, and one planted by
// another user in a shared folder (/tmp) leads nowhere. The kernel's rule for a
// sticky folder others may write to: a link there is followed only when it is
// the follower's own or the folder owner's.
Place placeOf(const QByteArray &path)
{
    Place place;
    place.file = path;
    bool throughLink = false;
    for (int depth = 0;; ++depth) {
        struct stat link {
        };
        if (::lstat(place.file.constData(), &link) != 0) {
            if (errno != ENOENT)
                place.problem = failed(Stage::Create, errno);
            break;
        }
        if (!S_ISLNK(link.st_mode)) {
            place.exists = true;
            place.st = link;
            break;
        }
        if (depth >= 40) {
            place.problem = failed(Stage::Create, ELOOP);
            return place;
        }
        const QByteArray folder = folderOf(place.file);
        struct stat dir {
        };
        if (::stat(folder.constData(), &dir) == 0 && (dir.st_mode & S_ISVTX) &&
            (dir.st_mode & S_IWOTH) && link.st_uid != ::geteuid() && link.st_uid != dir.st_uid) {
            place.problem = refused(Refusal::SharedLink);
            return place;
        }
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(place.file.constData(), target.data(), target.size());
        if (n < 0 || n >= target.size()) {
            place.problem = failed(Stage::Create, n < 0 ? errno : ENAMETOOLONG);
            return place;
        }
        target.truncate(n);
        place.file = target.startsWith('/') ? target : folder + '/' + target;
        throughLink = true;
    }
    if (!place.problem.ok() || !place.exists) {
        if (place.problem.ok()) {
            // A new file: its folder must be there and take it.
            const QByteArray folder = folderOf(place.file);
            if (::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0)
                place.problem = failed(Stage::Create, errno);
        }
    } else if (S_ISDIR(place.st.st_mode)) {
        place.problem = failed(Stage::Create, EISDIR);
    } else if (!S_ISREG(place.st.st_mode)) {
        place.problem = refused(Refusal::NotAFile);
    } else if (throughLink && place.st.st_uid != ::geteuid()) {
        place.problem = refused(Refusal::OthersFile);
    } else if (::faccessat(AT_FDCWD, place.file.constData(), W_OK, AT_EACCESS) != 0) {
        // An old file that may not be written is not replaced behind its back by
        // a rename, which only asks the folder.
        place.problem = failed(Stage::Create, errno);
    }
    if (place.problem.ok()) {
        const long max = ::pathconf(folderOf(place.file).constData(), _PC_NAME_MAX);
        if (nameOf(place.file).size() > (max > 0 ? max : NAME_MAX))
            place.problem = failed(Stage::Create, ENAMETOOLONG);
    }
    return place;
}

// "<name>.XXXXXX" beside `file`, the name cut (at a character's start) so that
// the whole stays within the folder's longest name.
QByteArray temporaryBase(const QByteArray &file)
{
    static constexpr int kSuffix = 7;
    const long max = ::pathconf(folderOf(file).constData(), _PC_NAME_MAX);
    const qsizetype room = (max > 0 ? max : NAME_MAX) - kSuffix;
    QByteArray name = nameOf(file);
    if (name.size() > room) {
        qsizetype cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.truncate(cut);
    }
    const QByteArray folder = folderOf(file);
    return (file.contains('/') ? folder + '/' : QByteArray()) + name + '.';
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

AtomicWriteResult CheckReplaceable(const QString &path)
{
    return placeOf(QFile::encodeName(path)).problem;
}

AtomicWriteResult WriteFileAtomically(const QString &path, const QByteArray &bytes, int mode)
{
    const Place place = placeOf(QFile::encodeName(path));
    if (!place.problem.ok())
        return place.problem;
    const QByteArray &native = place.file;

    const QByteArray base = temporaryBase(native);
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        static constexpr char kLetters[] =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        temporary = base;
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
    const int permissions = mode >= 0 ? mode : place.exists ? int(place.st.st_mode & 07777) : -1;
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
    SyncFolder(QFile::decodeName(folderOf(native)));
    return {};
}
