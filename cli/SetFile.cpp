/*
 * Turns command arguments into a parameter set and stamps a set before saving it, handing failures
 * back as ready-made message text.
 */
#include "SetFile.h"

#include "texts/FileTexts.h"

#include <QDateTime>

RowSetResult LoadRowSet(const QStringList &arguments)
{
    // "set.mvp" is loaded as a file; "03=5", an empty list or two file names go to the argument
    // parser.
    const ParameterSetResult result = arguments.size() == 1 && !arguments[0].contains(u'=')
                                          ? loadParameterSetFile(arguments[0])
                                          : parseParameterArguments(arguments);
    if (!result.ok())
        return {std::nullopt, ParameterSetErrorText(result.error)};
    return {result.set, {}};
}

QString SaveRowSet(const QString &path, RowSet set, const QString &port, const QString &device)
{
    // The set is a by-value copy, so these stamps never reach the caller's.
    set.time = QDateTime::currentDateTimeUtc();
    set.port = port;
    set.device = device;
    set.operation = ParameterOperation::Read;
    set.program = QStringLiteral("morvalin-cli " MORVALIN_VERSION);
    if (const std::optional<ParameterSetError> error = saveParameterSetFile(path, set))
        return ParameterSetErrorText(*error);
    return {};
}
