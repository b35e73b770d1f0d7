#pragma once
// The designed texts the technician reads from the program, each once, so that
// the window and the command-line tool say the same things in the same words.
// They are never translated and never reworded. Mind the Latin letters inside
// some Russian words and the double spaces: they are what the controller's
// technicians have always seen.

#include "controller/Protocol.h"

#include "platform/PortDevice.h"

#include <QString>

namespace Msg
{
// The title on every window caption and message box.
inline const QString Title = QStringLiteral("Morvalin");

// Parameter transactions.
inline const QString NoAnswer = QStringLiteral("Нет ответа от турникета!");
inline const QString ReadError = QStringLiteral("Ошибка чтения параметра: ");
inline const QString WriteError = QStringLiteral("Ошибка записи параметра: ");
// A value the write transaction refuses (and a set file will not hold), named
// by its row's caption.
inline QString InvalidValue(const QString &caption)
{
    return QStringLiteral("Недопустимое значение параметра '") + caption + QStringLiteral("'!");
}
inline const QString ParametersWritten = QStringLiteral("Параметры загружены успешно!");

// Commands of the main window. The "a" of "зaписаны" and of "зaгружены" is the
// Latin letter.
inline const QString SavedToEeprom = QStringLiteral("Параметры зaписаны в EEPROM!");
inline const QString LoadedFromEeprom = QStringLiteral("Параметры зaгружены из EEPROM в RAM!");
inline const QString CurrentAngle = QStringLiteral("Текущий угол: ");
inline const QString RestoreGivenUp =
    QStringLiteral("Исходные значения параметров 03 и 04 не восстановлены!");

// Port selection and the main window's caption, which shows the connection.
inline const QString ChoosePort = QStringLiteral("Выберите порт!");
inline const QString Unable = QStringLiteral(" UNABLE!");
inline const QString CaptionPrefix = QStringLiteral("Morvalin: ");

} // namespace Msg

// The text of a failed read or write of the row captioned `caption`, exactly as
// the technician has always read it; empty for Ok. A failed line reads as no
// answer: nothing that was not received is ever judged or shown.
QString ReadFailureText(const TransactionResult &result, const QString &caption);
QString WriteFailureText(const TransactionResult &result, const QString &caption);

// What a document made in the program's language (the visit report) says in
// place of the designed texts: in Russian exactly the designed texts (the row
// captions of kParameterRows, the messages above), in English their English
// wording, for a customer who reads no Russian. The windows and the shell tool
// keep the designed texts in every language. Context "DocumentText".
namespace DocumentText
{
// "04  Motor start angle for the return home (-)".
QString RowCaption(int row);
QString NoAnswer();
QString RestoreGivenUp();
// As ReadFailureText and WriteFailureText, the row named by its caption here.
QString ReadFailure(const TransactionResult &result, int row);
QString WriteFailure(const TransactionResult &result, int row);
} // namespace DocumentText
