// Every text about parameter set files and the history that the technician
// reads, in one place. They are Russian, like the program's other messages.

#include "texts/FileTexts.h"

#include "texts/Texts.h"

#include <QCoreApplication>
#include <QDir>

#include <cerrno>
#include <cstring>

namespace
{

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString fileWhere(const QString &name, int line)
{
    if (line > 0)
        //: %1 is a file name, %2 a line number in it
        return QCoreApplication::translate("FileTexts", "Файл \"%1\", строка %2")
            .arg(name)
            .arg(line);
    //: %1 is a file name
    return QCoreApplication::translate("FileTexts", "Файл \"%1\"").arg(name);
}

QString argumentWhere(int position, const QString &detail)
{
    //: %1 is the argument's position on the command line (1-based), %2 the argument
    return QCoreApplication::translate("FileTexts", "Аргумент %1 (\"%2\")")
        .arg(position)
        .arg(detail);
}

// Why a file could not be read or written: the system's own reason, or Qt's.
QString fileReason(const ParameterSetError &e)
{
    if (e.systemError == EISDIR)
        //: why a folder cannot be opened as a parameter set
        return QCoreApplication::translate("FileTexts", "это папка");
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
        return QCoreApplication::translate("FileTexts", "не удаётся прочитать: %1")
            .arg(fileReason(e));
    case K::CannotWrite:
        //: %1 is the system's reason
        return QCoreApplication::translate("FileTexts", "не удаётся записать: %1")
            .arg(fileReason(e));
    case K::TooLarge:
        //: %1 is the largest size of a parameter set file in KiB
        return QCoreApplication::translate("FileTexts",
                                           "слишком велик для набора параметров (больше %1 КиБ)")
            .arg(kParameterSetMaxBytes / 1024);
    case K::NotText:
        return QCoreApplication::translate("FileTexts", "не текст в кодировке UTF-8");
    case K::MissingHeader:
        //: %1 is the header the first line must hold (not translated)
        return QCoreApplication::translate("FileTexts", "нет заголовка \"%1\" в первой строке")
            .arg(QLatin1String(kParameterSetHeader));
    case K::UnknownVersion:
        //: %1 is the version the file's header names
        return QCoreApplication::translate("FileTexts", "неизвестная версия формата \"%1\"")
            .arg(e.detail);
    case K::NotARow:
        //: %1 is the offending line
        return QCoreApplication::translate("FileTexts",
                                           "ожидается строка вида \"NN=значение\", а не \"%1\"")
            .arg(e.detail);
    case K::UnknownRow:
        //: %1 is the row number as written
        return QCoreApplication::translate("FileTexts",
                                           "неизвестный параметр \"%1\" (допустимы 00...18)")
            .arg(e.detail);
    case K::DuplicateRow:
        return (e.source == ParameterSetError::Source::Arguments
                    //: %1 is a row number (two digits), %2 the argument that gave it first
                    ? QCoreApplication::translate("FileTexts",
                                                  "параметр %1 уже задан в аргументе %2")
                    //: %1 is a row number (two digits), %2 the line that gave it first
                    : QCoreApplication::translate("FileTexts", "параметр %1 уже задан в строке %2"))
            .arg(RowNumberText(e.row))
            .arg(e.firstLine);
    case K::BadValue:
        //: %1 is the value as written
        return QCoreApplication::translate("FileTexts",
                                           "значение \"%1\" не целое число от 0 до 255")
            .arg(e.detail);
    case K::InvalidEdit:
        break;
    }
    return {};
}

} // namespace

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
        reason = QCoreApplication::translate("FileTexts", "не удаётся создать папку \"%1\": %2")
                     .arg(QDir::toNativeSeparators(f.path), systemReason(f.systemError));
        break;
    case K::NoFreeName:
        reason = QCoreApplication::translate("FileTexts", "нет свободного имени файла для записи");
        break;
    case K::CannotSave:
        reason = ParameterSetErrorText(f.saveError);
        break;
    case K::CannotRemoveOld:
        //: %1 is the file of the old entry; the new entry was recorded
        return QCoreApplication::translate("FileTexts",
                                           "Не удаётся удалить старую запись истории \"%1\"")
            .arg(QDir::toNativeSeparators(f.path));
    case K::Unexpected:
        //: %1 is the message of an unexpected exception
        reason = QCoreApplication::translate("FileTexts", "внутренняя ошибка: %1").arg(f.what);
        break;
    }
    //: %1 is why the history entry was not recorded
    return QCoreApplication::translate("FileTexts", "История не записана: %1").arg(reason);
}

QString WriteFailureReason(const AtomicWriteResult &result)
{
    return systemReason(result.error);
}

QString SaveFailedText(const QString &path, const AtomicWriteResult &result)
{
    //: %1 is the file, %2 the system's reason
    return QCoreApplication::translate("FileTexts", "Не удалось сохранить файл %1: %2")
        .arg(path, WriteFailureReason(result));
}
