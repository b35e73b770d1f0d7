// Every text about parameter set files and the history that the technician
// reads, in one place. They are Russian, like the program's other messages.

#include "controller/FileTexts.h"

#include "controller/ParameterSet.h"

#include <QCoreApplication>

namespace
{

// A line of 0 or less means the error concerns the whole file, so only the name is given.
QString fileWhere(const QString &name, int line)
{
    if (line > 0)
        return QStringLiteral("Файл \"%1\", строка %2").arg(name).arg(line);
    return QStringLiteral("Файл \"%1\"").arg(name);
}
QString argumentWhere(int position, const QString &detail)
{
    // The number goes in before the text: a detail that itself holds a place marker such as %1 is
    // then never filled in.
    return QStringLiteral("Аргумент %1 (\"%2\")").arg(position).arg(detail);
}
// Gives only the part after the colon; message() puts the place before it.
QString problem(const ParameterSetError &e)
{
    using K = ParameterSetError::Kind;
    switch (e.kind) {
    case K::CannotRead:
        return QStringLiteral("не удаётся прочитать: %1").arg(e.detail);
    case K::CannotWrite:
        return QStringLiteral("не удаётся записать: %1").arg(e.detail);
    case K::TooLarge:
        // Integer division: a limit that is not a multiple of 1024 would be shown rounded down.
        return QStringLiteral("слишком велик для набора параметров (больше %1 КиБ)")
            .arg(kParameterSetMaxBytes / 1024);
    case K::NotText:
        return QStringLiteral("не текст в кодировке UTF-8");
    case K::MissingHeader:
        return QStringLiteral("нет заголовка \"%1\" в первой строке")
            .arg(QLatin1String(kParameterSetHeader));
    case K::UnknownVersion:
        return QStringLiteral("неизвестная версия формата \"%1\"").arg(e.detail);
    case K::NotARow:
        return QStringLiteral("ожидается строка вида \"NN=значение\", а не \"%1\"").arg(e.detail);
    case K::UnknownRow:
        return QStringLiteral("неизвестный параметр \"%1\" (допустимы 00...18)").arg(e.detail);
    case K::DuplicateRow:
        // firstLine counts arguments or file lines, depending on the source. The row is padded to
        // two digits, so row 7 reads 07, as in the NN=value form.
        return (e.source == ParameterSetError::Source::Arguments
                    ? QStringLiteral("параметр %1 уже задан в аргументе %2")
                    : QStringLiteral("параметр %1 уже задан в строке %2"))
            .arg(e.row, 2, 10, QLatin1Char('0'))
            .arg(e.firstLine);
    case K::BadValue:
        return QStringLiteral("значение \"%1\" не целое число от 0 до 255").arg(e.detail);
    // No text here: message() words errors of the Rows source through invalidEdit() and never gets
    // this far with them.
    case K::InvalidEdit:
        break;
    }
    return {};
}
// The write transaction's own refusal, so that a save and a write name a bad row
// the same way.
QString invalidEdit(int row)
{
    // The row indexes kParameterRows directly, so it must be an existing row.
    return QStringLiteral("Недопустимое значение параметра '%1'!")
        .arg(QString::fromUtf8(kParameterRows[row].caption));
}

} // namespace

QString ParameterSetError::message() const
{
    switch (source) {
    case Source::Rows:
        return invalidEdit(row);
    case Source::Arguments:
        return argumentWhere(line, detail) + QStringLiteral(": ") + problem(*this);
    case Source::File:
        break;
    }
    return fileWhere(name, line) + QStringLiteral(": ") + problem(*this);
}

namespace FileText
{

QString historyNotRecorded(const QString &reason)
{
    return QStringLiteral("История не записана: %1").arg(reason);
}

QString cannotMakeFolder(const QString &folder, const QString &reason)
{
    // Both strings go in with one arg() call, so a folder name containing %2 is not taken for the
    // reason's place.
    return QStringLiteral("не удаётся создать папку \"%1\": %2").arg(folder, reason);
}

// A whole sentence with its own capital, unlike the lower-case reasons here that are worded to
// follow a colon.
QString cannotRemoveOldEntry(const QString &file)
{
    return QStringLiteral("Не удаётся удалить старую запись истории \"%1\"").arg(file);
}

QString noFreeEntryName()
{
    // An entry name has room for the numbers 00 to 99 within one millisecond; this tells that all
    // hundred are taken.
    return QStringLiteral("нет свободного имени файла для записи");
}

QString unexpected(const char *what)
{
    // An exception's text is bytes in the system's local encoding, hence not fromUtf8 as for the
    // captions.
    return QStringLiteral("внутренняя ошибка: %1").arg(QString::fromLocal8Bit(what));
}

QString cannotLinkEntry(const QString &folder, const QString &reason)
{
    //: %1 is the history folder, %2 the system's reason
    return QCoreApplication::translate("FileText", "cannot name the entry in %1: %2")
        .arg(folder, reason);
}

QString notARegularFile()
{
    return QCoreApplication::translate("FileText", "not a regular file");
}

QString isAFolder()
{
    return QStringLiteral("это папка");
}

} // namespace FileText
