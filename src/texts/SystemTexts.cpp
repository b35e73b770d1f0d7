// The system's reasons in the program's own words, so that they follow the
// language the program speaks rather than the C library's locale, and read the
// same on every system. English, as the C library of Linux words them; the
// translations give them in Russian.

#include "texts/SystemTexts.h"

#include "platform/ErrnoName.h"

#include <QCoreApplication>

#include <cerrno>

namespace
{

// One row of the table that SystemErrorText searches: an error number and its English wording.
// Each row of kWorded stands inside its own #ifdef, since not every system defines every one of
// these macros; where one is absent the row drops out, the file still compiles, and the number is
// reported through the fallback instead. A new reason needs the same three lines: the guard, the
// row and the closing #endif.
struct Worded {
    // The errno macro's value on the system the program is built for. Values differ between
    // systems, so rows name the macro and never a literal number. Two macros may share a value on
    // some system; the search then stops at the earlier row, so the order of the rows matters only
    // in that case.
    int error;
    // The English source text, which is also the key the translation is looked up by: rewording it
    // here without updating the translations makes the lookup miss, and the English shows.
    // QT_TRANSLATE_NOOP only marks the literal for the extraction tool and leaves it untranslated,
    // which lets the table be constexpr; the pointer refers to a string literal and is not freed.
    // The wording carries no full stop, because callers such as RegistryFileErrorText set it
    // inside a longer sentence.
    const char *text;
};

// The reasons the program can meet with files, devices and connections.
constexpr Worded kWorded[] = {
#ifdef EPERM
    {EPERM, QT_TRANSLATE_NOOP("SystemTexts", "Operation not permitted")},
#endif
#ifdef ENOENT
    {ENOENT, QT_TRANSLATE_NOOP("SystemTexts", "No such file or directory")},
#endif
#ifdef EINTR
    {EINTR, QT_TRANSLATE_NOOP("SystemTexts", "Interrupted system call")},
#endif
#ifdef EIO
    {EIO, QT_TRANSLATE_NOOP("SystemTexts", "Input/output error")},
#endif
#ifdef ENXIO
    {ENXIO, QT_TRANSLATE_NOOP("SystemTexts", "No such device or address")},
#endif
#ifdef EBADF
    {EBADF, QT_TRANSLATE_NOOP("SystemTexts", "Bad file descriptor")},
#endif
#ifdef EAGAIN
    {EAGAIN, QT_TRANSLATE_NOOP("SystemTexts", "Resource temporarily unavailable")},
#endif
#ifdef ENOMEM
    {ENOMEM, QT_TRANSLATE_NOOP("SystemTexts", "Cannot allocate memory")},
#endif
#ifdef EACCES
    {EACCES, QT_TRANSLATE_NOOP("SystemTexts", "Permission denied")},
#endif
#ifdef EBUSY
    {EBUSY, QT_TRANSLATE_NOOP("SystemTexts", "Device or resource busy")},
#endif
#ifdef EEXIST
    {EEXIST, QT_TRANSLATE_NOOP("SystemTexts", "File exists")},
#endif
#ifdef EXDEV
    {EXDEV, QT_TRANSLATE_NOOP("SystemTexts", "Invalid cross-device link")},
#endif
#ifdef ENODEV
    {ENODEV, QT_TRANSLATE_NOOP("SystemTexts", "No such device")},
#endif
#ifdef ENOTDIR
    {ENOTDIR, QT_TRANSLATE_NOOP("SystemTexts", "Not a directory")},
#endif
#ifdef EISDIR
    {EISDIR, QT_TRANSLATE_NOOP("SystemTexts", "Is a directory")},
#endif
#ifdef EINVAL
    {EINVAL, QT_TRANSLATE_NOOP("SystemTexts", "Invalid argument")},
#endif
#ifdef ENFILE
    {ENFILE, QT_TRANSLATE_NOOP("SystemTexts", "Too many open files in system")},
#endif
#ifdef EMFILE
    {EMFILE, QT_TRANSLATE_NOOP("SystemTexts", "Too many open files")},
#endif
#ifdef ENOTTY
    {ENOTTY, QT_TRANSLATE_NOOP("SystemTexts", "Inappropriate ioctl for device")},
#endif
#ifdef ETXTBSY
    {ETXTBSY, QT_TRANSLATE_NOOP("SystemTexts", "Text file busy")},
#endif
#ifdef EFBIG
    {EFBIG, QT_TRANSLATE_NOOP("SystemTexts", "File too large")},
#endif
#ifdef ENOSPC
    {ENOSPC, QT_TRANSLATE_NOOP("SystemTexts", "No space left on device")},
#endif
#ifdef ESPIPE
    {ESPIPE, QT_TRANSLATE_NOOP("SystemTexts", "Illegal seek")},
#endif
#ifdef EROFS
    {EROFS, QT_TRANSLATE_NOOP("SystemTexts", "Read-only file system")},
#endif
#ifdef EMLINK
    {EMLINK, QT_TRANSLATE_NOOP("SystemTexts", "Too many links")},
#endif
#ifdef EPIPE
    {EPIPE, QT_TRANSLATE_NOOP("SystemTexts", "Broken pipe")},
#endif
#ifdef ENAMETOOLONG
    {ENAMETOOLONG, QT_TRANSLATE_NOOP("SystemTexts", "File name too long")},
#endif
#ifdef ENOLCK
    {ENOLCK, QT_TRANSLATE_NOOP("SystemTexts", "No locks available")},
#endif
#ifdef ENOSYS
    {ENOSYS, QT_TRANSLATE_NOOP("SystemTexts", "Function not implemented")},
#endif
#ifdef ENOTEMPTY
    {ENOTEMPTY, QT_TRANSLATE_NOOP("SystemTexts", "Directory not empty")},
#endif
#ifdef ELOOP
    {ELOOP, QT_TRANSLATE_NOOP("SystemTexts", "Too many levels of symbolic links")},
#endif
#ifdef EOVERFLOW
    {EOVERFLOW, QT_TRANSLATE_NOOP("SystemTexts", "Value too large for defined data type")},
#endif
#ifdef EPROTO
    {EPROTO, QT_TRANSLATE_NOOP("SystemTexts", "Protocol error")},
#endif
#ifdef ENOTSOCK
    {ENOTSOCK, QT_TRANSLATE_NOOP("SystemTexts", "Socket operation on non-socket")},
#endif
#ifdef EOPNOTSUPP
    {EOPNOTSUPP, QT_TRANSLATE_NOOP("SystemTexts", "Operation not supported")},
#endif
#ifdef EAFNOSUPPORT
    {EAFNOSUPPORT, QT_TRANSLATE_NOOP("SystemTexts", "Address family not supported by protocol")},
#endif
#ifdef EADDRINUSE
    {EADDRINUSE, QT_TRANSLATE_NOOP("SystemTexts", "Address already in use")},
#endif
#ifdef EADDRNOTAVAIL
    {EADDRNOTAVAIL, QT_TRANSLATE_NOOP("SystemTexts", "Cannot assign requested address")},
#endif
#ifdef ENETDOWN
    {ENETDOWN, QT_TRANSLATE_NOOP("SystemTexts", "Network is down")},
#endif
#ifdef ENETUNREACH
    {ENETUNREACH, QT_TRANSLATE_NOOP("SystemTexts", "Network is unreachable")},
#endif
#ifdef ENETRESET
    {ENETRESET, QT_TRANSLATE_NOOP("SystemTexts", "Network dropped connection on reset")},
#endif
#ifdef ECONNABORTED
    {ECONNABORTED, QT_TRANSLATE_NOOP("SystemTexts", "Software caused connection abort")},
#endif
#ifdef ECONNRESET
    {ECONNRESET, QT_TRANSLATE_NOOP("SystemTexts", "Connection reset by peer")},
#endif
#ifdef ENOBUFS
    {ENOBUFS, QT_TRANSLATE_NOOP("SystemTexts", "No buffer space available")},
#endif
#ifdef ENOTCONN
    {ENOTCONN, QT_TRANSLATE_NOOP("SystemTexts", "Transport endpoint is not connected")},
#endif
#ifdef ETIMEDOUT
    {ETIMEDOUT, QT_TRANSLATE_NOOP("SystemTexts", "Connection timed out")},
#endif
#ifdef ECONNREFUSED
    {ECONNREFUSED, QT_TRANSLATE_NOOP("SystemTexts", "Connection refused")},
#endif
#ifdef EHOSTDOWN
    {EHOSTDOWN, QT_TRANSLATE_NOOP("SystemTexts", "Host is down")},
#endif
#ifdef EHOSTUNREACH
    {EHOSTUNREACH, QT_TRANSLATE_NOOP("SystemTexts", "No route to host")},
#endif
#ifdef EALREADY
    {EALREADY, QT_TRANSLATE_NOOP("SystemTexts", "Operation already in progress")},
#endif
#ifdef EINPROGRESS
    {EINPROGRESS, QT_TRANSLATE_NOOP("SystemTexts", "Operation now in progress")},
#endif
#ifdef ESTALE
    {ESTALE, QT_TRANSLATE_NOOP("SystemTexts", "Stale file handle")},
#endif
#ifdef EDQUOT
    {EDQUOT, QT_TRANSLATE_NOOP("SystemTexts", "Disk quota exceeded")},
#endif
#ifdef ENOMEDIUM
    {ENOMEDIUM, QT_TRANSLATE_NOOP("SystemTexts", "No medium found")},
#endif
#ifdef ECANCELED
    {ECANCELED, QT_TRANSLATE_NOOP("SystemTexts", "Operation canceled")},
#endif
};

} // namespace

// Finds the row whose number equals `error` and translates its wording at the moment of the call,
// so a translator installed later is still honoured. ENOENT, for example, gives "No such file or
// directory", or its translation. A number without a row, zero included, does not fail: it gives
// "system error %1" filled in by ErrnoNameOrNumber, so EDOM reads "system error EDOM". The number
// comes in as an argument; the global errno is not read here.
QString SystemErrorText(int error)
{
    // A plain scan from the top is enough for a table this short, and the rows need not be sorted.
    // The context passed to translate must be the same "SystemTexts" that the rows are marked
    // with, or no translation is found and the English text is returned. The number is compared
    // exactly as given, so a negated error code would match no row.
    for (const Worded &w : kWorded)
        if (w.error == error)
            return QCoreApplication::translate("SystemTexts", w.text);
    //: a system error the program has no words for; %1 is its name (EDOM) or number
    return QCoreApplication::translate("SystemTexts", "system error %1")
        .arg(ErrnoNameOrNumber(error));
}
