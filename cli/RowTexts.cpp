/*
 * Builds the texts for rows from the kParameterRows table; a row passed in must be a valid index
 * into it.
 */
#include "RowTexts.h"

#include "controller/ParameterRows.h"

#include <QStringList>

QString CaptionText(int row)
{
    QString caption = QString::fromUtf8(kParameterRows[row].caption);
    // Only leading digits and the spaces after them go; digits later in the caption stay.
    qsizetype at = 0;
    while (at < caption.size() && caption[at].isDigit())
        ++at;
    while (at < caption.size() && caption[at] == u' ')
        ++at;
    return caption.mid(at).trimmed();
}

QString FullCaption(int row)
{
    return QString::fromUtf8(kParameterRows[row].caption);
}

QString RowLine(int row, int value)
{
    return QStringLiteral("%1  %2  %3").arg(RowNumberText(row)).arg(value).arg(CaptionText(row));
}

QString RowList(const std::vector<int> &rows)
{
    QStringList numbers;
    for (int row : rows)
        numbers << RowNumberText(row);
    return numbers.join(QStringLiteral(", "));
}
