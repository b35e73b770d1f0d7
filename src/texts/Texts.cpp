/*
 * Turns the outcome of a parameter read or write into the sentence shown for it. One shared switch
 * picks the sentence, and two families of functions feed it: the global ones pass the fixed
 * designed texts, those in DocumentText pass wording translated at the call and name the row by
 * its index.
 */
#include "texts/Texts.h"

#include "controller/ParameterRows.h"

#include <QCoreApplication>

namespace
{

// The caller supplies the wording, this function only the choice. `invalid` is a function, not a
// prefix like `refusal`, because the caption stands in the middle of that sentence.
QString failureText(const TransactionResult &result, const QString &caption, const QString &refusal,
                    const QString &noAnswer = Msg::NoAnswer,
                    QString (*invalid)(const QString &) = &Msg::InvalidValue)
{
    // No default label, so a compiler can warn when a new outcome has no case.
    switch (result.outcome) {
    case TransactionOutcome::Ok:
        return {};
    case TransactionOutcome::NoAnswer:
    case TransactionOutcome::LineFailed:
        return noAnswer;
    case TransactionOutcome::Refused:
    case TransactionOutcome::Garbage:
        return refusal + caption;
    case TransactionOutcome::InvalidValue:
        return invalid(caption);
    }
    // Reached only by a value outside the listed outcomes; it reads as empty, just like Ok.
    return {};
}

// The rows' English names; the Russian translation of each is its designed
// caption, character for character (DocumentTextTest holds them to it).
constexpr const char *kEnglishCaptions[kRowCount] = {
    QT_TRANSLATE_NOOP("DocumentText", "00  Initialisation angle"),
    QT_TRANSLATE_NOOP("DocumentText", "01  End position angle (+)"),
    QT_TRANSLATE_NOOP("DocumentText", "02  End position angle (-)"),
    QT_TRANSLATE_NOOP("DocumentText", "03  Motor start angle for the return home (+)"),
    QT_TRANSLATE_NOOP("DocumentText", "04  Motor start angle for the return home (-)"),
    QT_TRANSLATE_NOOP("DocumentText", "05  Clutch trip angle (+)"),
    QT_TRANSLATE_NOOP("DocumentText", "06  Clutch trip angle (-)"),
    QT_TRANSLATE_NOOP("DocumentText", "07  High/low speed changeover angle (+)"),
    QT_TRANSLATE_NOOP("DocumentText", "08  High/low speed changeover angle (-)"),
    QT_TRANSLATE_NOOP("DocumentText", "09  Low speed value"),
    QT_TRANSLATE_NOOP("DocumentText", "10  High speed value"),
    QT_TRANSLATE_NOOP("DocumentText", "11  Passage wait after permission"),
    QT_TRANSLATE_NOOP("DocumentText", "12  Working stroke angle"),
    QT_TRANSLATE_NOOP("DocumentText", "13  Passage mode"),
    QT_TRANSLATE_NOOP("DocumentText", "14  Motor start angle after permission (+)"),
    QT_TRANSLATE_NOOP("DocumentText", "15  Motor start angle after permission (-)"),
    QT_TRANSLATE_NOOP("DocumentText",
                      "16  High/low speed changeover angle on the return (+) (gate)"),
    QT_TRANSLATE_NOOP("DocumentText",
                      "17  High/low speed changeover angle on the return (-) (gate)"),
    QT_TRANSLATE_NOOP("DocumentText", "18  Pause before the return home (gate)"),
};

// Has the signature of Msg::InvalidValue so that it can take its place as the `invalid` argument.
QString invalidValue(const QString &caption)
{
    //: The designed "Недопустимое значение параметра '%1'!" in English; %1 a row's caption
    return QCoreApplication::translate("DocumentText", "Invalid value of the parameter '%1'!")
        .arg(caption);
}

} // namespace

QString ReadFailureText(const TransactionResult &result, const QString &caption)
{
    // The two defaulted arguments keep the designed texts for no answer and for an invalid value.
    return failureText(result, caption, Msg::ReadError);
}

QString WriteFailureText(const TransactionResult &result, const QString &caption)
{
    return failureText(result, caption, Msg::WriteError);
}

namespace DocumentText
{

// The index is the number the caption begins with: row 4 gives "04  Motor start angle for the
// return home (-)".
QString RowCaption(int row)
{
    // Guards the array access; the failure texts below then carry an empty caption.
    if (row < 0 || row >= kRowCount)
        return {};
    // Translated on each call, as the table holds only marked English.
    return QCoreApplication::translate("DocumentText", kEnglishCaptions[row]);
}

QString NoAnswer()
{
    //: The designed "Нет ответа от турникета!" in English
    return QCoreApplication::translate("DocumentText", "No answer from the turnstile!");
}

QString RestoreGivenUp()
{
    //: The designed "Исходные значения параметров 03 и 04 не восстановлены!" in English
    return QCoreApplication::translate("DocumentText",
                                       "The original values of parameters 03 and 04 were not "
                                       "restored!");
}

// The caption and the wordings are looked up before the outcome is examined, so Ok still comes
// back empty.
QString ReadFailure(const TransactionResult &result, int row)
{
    //: The designed "Ошибка чтения параметра: " in English, a row's caption after it
    return failureText(result, RowCaption(row),
                       QCoreApplication::translate("DocumentText", "Parameter read error: "),
                       NoAnswer(), &invalidValue);
}

// Differs from ReadFailure only in the prefix, used for Refused and Garbage.
QString WriteFailure(const TransactionResult &result, int row)
{
    //: The designed "Ошибка записи параметра: " in English, a row's caption after it
    return failureText(result, RowCaption(row),
                       QCoreApplication::translate("DocumentText", "Parameter write error: "),
                       NoAnswer(), &invalidValue);
}

} // namespace DocumentText
