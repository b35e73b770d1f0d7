/*
 * Turns command arguments into a parameter set, checks values against their rows' ranges, and
 * stamps and saves a set that was read. IsSetFileArgument decides which parser LoadRowSet uses.
 * Loading makes no range check here, so a caller asks RowsOutsideTheirRanges for it and passes the
 * lines to OutOfRangeRefusal.
 */
#include "SetFile.h"

#include "controller/ParameterRows.h"
#include "controller/ProgramIdentity.h"
#include "texts/FileTexts.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>

bool IsSetFileArgument(const QStringList &arguments)
{
    // A lone "05=20" counts as a value, as does a path containing "=".
    return arguments.size() == 1 && !arguments.first().contains(u'=');
}

std::vector<int> RowNumbersOutsideTheirRanges(const RowSet &set, const std::vector<int> &rows)
{
    std::vector<int> outside;
    for (int row = 0; row < kRowCount; ++row) {
        // An empty filter means all rows; scanning by row number keeps the result ascending and
        // free of duplicates, however `rows` is ordered.
        if (!rows.empty() && std::find(rows.begin(), rows.end(), row) == rows.end())
            continue;
        // A row with no value or no range is never reported.
        const std::optional<RowRange> range = rowRange(row);
        if (set.values[row] && range && !range->contains(*set.values[row]))
            outside.push_back(row);
    }
    return outside;
}

QStringList RowsOutsideTheirRanges(const RowSet &set, const std::vector<int> &rows)
{
    QStringList outside;
    // Each row returned here has a value, which the dereference below relies on.
    for (int row : RowNumbersOutsideTheirRanges(set, rows))
        outside << QStringLiteral("  %1=%2  %3")
                       .arg(RowNumberText(row))
                       .arg(*set.values[row])
                       .arg(QString::fromUtf8(kParameterRows[row].rangeLabel));
    return outside;
}

QString OutOfRangeRefusal(const QString &file, const QStringList &outside)
{
    //: %1 is the parameter set file; the rows follow, one a line.
    return QCoreApplication::translate("morvalin-cli",
                                       "%1: values outside their rows' ranges; nothing was sent. "
                                       "To write them all the same, add --force:")
               .arg(file) +
           u'\n' + outside.join(u'\n');
}

RowSetResult LoadRowSet(const QStringList &arguments)
{
    const ParameterSetResult result = IsSetFileArgument(arguments)
                                          ? loadParameterSetFile(arguments[0])
                                          : parseParameterArguments(arguments);
    if (!result.ok())
        return {std::nullopt, ParameterSetErrorText(result.error)};
    return {result.set, {}};
}

QString SaveRowSet(const QString &path, RowSet set, const QString &port, const QString &device)
{
    // `set` is a copy, so stamping it leaves the caller's set unchanged.
    set.time = QDateTime::currentDateTimeUtc();
    set.port = port;
    set.device = device;
    set.operation = ParameterOperation::Read;
    set.program = ProgramIdentity(ProgramKind::ShellTool);
    if (const std::optional<ParameterSetError> error = saveParameterSetFile(path, set))
        return ParameterSetErrorText(*error);
    return {};
}
