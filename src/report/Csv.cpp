/*
 * Makes one CSV cell in two steps, first the guard against formulas, then the quoting. The order
 * matters: "=A,B" becomes "'=A,B" and is then quoted as a whole.
 */
#include "report/Csv.h"

#include <algorithm>

QString CsvCell(const QString &text, QChar separator)
{
    QString cell = text;
    static const QString kFormula = QStringLiteral("=+-@\t\r");
    if (!cell.isEmpty() && kFormula.contains(cell.front()))
        cell.prepend(u'\'');
    const bool quoted =
        std::any_of(
            cell.begin(), cell.end(),
            [&](QChar c) { return c == separator || c == u'"' || c == u'\r' || c == u'\n'; }) ||
        cell.trimmed() != cell;
    if (!quoted)
        return cell;
    cell.replace(u'"', QStringLiteral("\"\""));
    return u'"' + cell + u'"';
}
