// Every text about parameter set files and the history that the technician
// reads, in one place, in English; the translations give them in Russian.

#include "texts/FileTexts.h"

#include "texts/SystemTexts.h"
#include "texts/Texts.h"

#include <QCoreApplication>
#include <QDir>

#include <cerrno>

namespace
{

QString systemReason(int error)
{
    return SystemErrorText(error);
}

QString fileWhere(const QString &name, int line)
{
    if (line > 0)
        //: %1 is a file name, %2 a line number in it
        return QCoreApplication::translate("FileTexts", "File \"%1\", line %2").arg(name).arg(line);
    //: %1 is a file name
    return QCoreApplication::translate("FileTexts", "File \"%1\"").arg(name);
}

QString argumentWhere(int position, const QString &detail)
{
    //: %1 is the argument's position on the command line (1-based), %2 the argument
    return QCoreApplication::translate("FileTexts", "Argument %1 (\"%2\")")
        .arg(position)
        .arg(detail);
}

// Why a file could not be read or written: the system's own reason, or Qt's.
QString fileReason(const ParameterSetError &e)
{
    if (e.systemError == EISDIR)
        //: why a folder cannot be opened as a parameter set
        return QCoreApplication::translate("FileTexts", "it is a folder");
    if (e.systemError != 0)
        return systemReason(e.systemError);
    return e.detail;
}

QString problem(const ParameterSetError &e)
{
    using K = ParameterSetError::Kind;
    switch (e.kind) {
    case K::CannotRead:
        //: %1 is the system's reason
        return QCoreApplication::translate("FileTexts", "cannot be read: %1").arg(fileReason(e));
    case K::CannotWrite:
        //: %1 is the system's reason
        return QCoreApplication::translate("FileTexts", "cannot be written: %1").arg(fileReason(e));
    case K::NotAFile:
        return NotAFileReason();
    case K::TooLarge:
        //: %1 is the largest size of a parameter set file in KiB
        return QCoreApplication::translate("FileTexts",
                                           "too large for a parameter set (over %1 KiB)")
            .arg(kParameterSetMaxBytes / 1024);
    case K::NotText:
        return QCoreApplication::translate("FileTexts", "not UTF-8 text");
    case K::MissingHeader:
        //: %1 is the header the first line must hold (not translated)
        return QCoreApplication::translate("FileTexts",
                                           "the first line does not hold the header \"%1\"")
            .arg(QLatin1String(kParameterSetHeader));
    case K::UnknownVersion:
        //: %1 is the version the file's header names
        return QCoreApplication::translate("FileTexts", "unknown format version \"%1\"")
            .arg(e.detail);
    case K::NotARow:
        //: %1 is the offending line
        return QCoreApplication::translate("FileTexts",
                                           "expected a row as \"NN=value\", not \"%1\"")
            .arg(e.detail);
    case K::UnknownRow:
        //: %1 is the row number as written
        return QCoreApplication::translate("FileTexts",
                                           "unknown parameter \"%1\" (00...18 are known)")
            .arg(e.detail);
    case K::DuplicateRow:
        return (e.source == ParameterSetError::Source::Arguments
                    //: %1 is a row number (two digits), %2 the argument that gave it first
                    ? QCoreApplication::translate("FileTexts",
                                                  "parameter %1 was already given in argument %2")
                    //: %1 is a row number (two digits), %2 the line that gave it first
                    : QCoreApplication::translate("FileTexts",
                                                  "parameter %1 was already given on line %2"))
            .arg(RowNumberText(e.row))
            .arg(e.firstLine);
    case K::BadValue:
        //: %1 is the value as written
        return QCoreApplication::translate("FileTexts",
                                           "the value \"%1\" is not a whole number from 0 to 255")
            .arg(e.detail);
    case K::InvalidEdit:
        break;
    }
    return {};
}

} // namespace

QString NotAFileReason()
{
    //: why a FIFO, a device or a socket cannot be opened as a parameter set
    return QCoreApplication::translate("FileTexts", "not a regular file");
}

QString ParameterSetErrorText(const ParameterSetError &e)
{
    switch (e.source) {
    case ParameterSetError::Source::Rows:
        // The write transaction's own refusal, so that a save and a write name a
        // bad row the same way.
        return Msg::InvalidValue(QString::fromUtf8(kParameterRows[e.row].caption));
    case ParameterSetError::Source::Arguments:
        return argumentWhere(e.line, e.detail) + QStringLiteral(": ") + problem(e);
    case ParameterSetError::Source::File:
        break;
    }
    return fileWhere(e.name, e.line) + QStringLiteral(": ") + problem(e);
}

QString HistoryFailureText(const HistoryFailure &f)
{
    using K = HistoryFailure::Kind;
    QString reason;
    switch (f.kind) {
    case K::CannotMakeFolder:
        //: %1 is a folder, %2 the system's reason
        reason = QCoreApplication::translate("FileTexts", "cannot create the folder \"%1\": %2")
                     .arg(QDir::toNativeSeparators(f.path), systemReason(f.systemError));
        break;
    case K::CannotLink:
        //: %1 is the history folder, %2 the system's reason
        reason = QCoreApplication::translate("FileTexts", "cannot name the entry in %1: %2")
                     .arg(QDir::toNativeSeparators(f.path), systemReason(f.systemError));
        break;
    case K::NoFreeName:
        reason = QCoreApplication::translate("FileTexts", "no free file name for the entry");
        break;
    case K::CannotSync:
        //: %1 is the history folder, %2 the system's reason
        reason = QCoreApplication::translate("FileTexts",
                                             "the entries in %1 may not last a power cut: %2")
                     .arg(QDir::toNativeSeparators(f.path), systemReason(f.systemError));
        break;
    case K::CannotSave:
        reason = ParameterSetErrorText(f.saveError);
        break;
    case K::CannotRemoveOld:
        //: %1 is the file of the old entry; the new entry was recorded
        return QCoreApplication::translate("FileTexts",
                                           "Cannot remove the old history entry \"%1\"")
            .arg(QDir::toNativeSeparators(f.path));
    case K::Unexpected:
        //: %1 is the message of an unexpected exception
        reason = QCoreApplication::translate("FileTexts", "internal error: %1").arg(f.what);
        break;
    }
    //: %1 is why the history entry was not recorded
    return QCoreApplication::translate("FileTexts", "History not recorded: %1").arg(reason);
}

QString WriteFailureReason(const AtomicWriteResult &result)
{
    switch (result.refusal) {
    case AtomicWriteResult::Refusal::None:
        break;
    case AtomicWriteResult::Refusal::NotAFile:
        //: why a file is not saved over a device, a FIFO or a socket of that name
        return QCoreApplication::translate(
            "FileTexts", "not a regular file (a device, a FIFO or a socket); it is not replaced");
    case AtomicWriteResult::Refusal::SharedLink:
        //: why a file is not saved through a link another user made in /tmp or the like
        return QCoreApplication::translate(
            "FileTexts", "a symbolic link of another user in a folder open to everyone; it is "
                         "not followed");
    case AtomicWriteResult::Refusal::OthersFile:
        return QCoreApplication::translate(
            "FileTexts", "a symbolic link to another user's file; it is not written through");
    }
    return systemReason(result.error);
}

QString SaveFailedText(const QString &path, const AtomicWriteResult &result)
{
    //: %1 is the file, %2 the system's reason
    return QCoreApplication::translate("FileTexts", "Could not save the file %1: %2")
        .arg(path, WriteFailureReason(result));
}
