#include "controller/History.h"

#include "platform/ConfigPaths.h"
#include "platform/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>

namespace
{

// Entry names sort by time as plain text: UTC time to the millisecond, then a
// number that keeps two entries of the same millisecond apart.
constexpr char kTimeFormat[] = "yyyyMMdd-HHmmss-zzz";
const QRegularExpression &entryPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{8}-\\d{6}-\\d{3})-(\\d{2})\\.%1$").arg(kParameterSetSuffix));
    return pattern;
}

HistoryFailure failureOf(HistoryFailure::Kind kind, const QString &path = {})
{
    HistoryFailure failure;
    failure.kind = kind;
    failure.path = path;
    return failure;
}

// Creates the folder and its missing parents 0700: the history is the user's own.
std::optional<HistoryFailure> ensureFolder(const QString &dir)
{
    if (MakePrivateFolder(dir))
        return std::nullopt;
    HistoryFailure failure = failureOf(HistoryFailure::Kind::CannotMakeFolder, dir);
    failure.systemError = errno;
    return failure;
}

// Recording never throws to its caller (a window's handler, or a run's end):
// whatever goes wrong on the way is told as a failure.
template <typename Action> std::optional<HistoryFailure> guarded(const Action &action) noexcept
{
    try {
        return action();
    } catch (const std::exception &e) {
        HistoryFailure failure;
        failure.what = QString::fromLocal8Bit(e.what());
        return failure;
    } catch (...) {
        HistoryFailure failure;
        failure.what = QStringLiteral("?");
        return failure;
    }
}

} // namespace

QString DefaultHistoryFolder()
{
    return MorvalinDataDir() + QStringLiteral("/history");
}

History::History(QString folder, int limit) : folder_(std::move(folder)), limit_(std::max(1, limit))
{
}

std::optional<HistoryFailure> History::record(const ParameterSet &set) noexcept
{
    return guarded([&] { return recordOrThrow(set); });
}

std::vector<std::optional<HistoryFailure>>
History::record(const std::vector<ParameterSet> &sets) noexcept
{
    std::vector<std::optional<HistoryFailure>> failures(sets.size());
    for (std::size_t i = 0; i < sets.size(); ++i)
        failures[i] = guarded([&] { return recordOrThrow(sets[i], false); });
    if (!sets.empty())
        if (auto failure = guarded([&] { return trim(); }))
            failures.back() = std::move(failure);
    return failures;
}

std::optional<HistoryFailure> History::recordOrThrow(const ParameterSet &given, bool trimAfter)
{
    if (auto failure = ensureFolder(folder_))
        return failure;

    ParameterSet set = given;
    if (!set.time.isValid())
        set.time = QDateTime::currentDateTimeUtc();
    const QString stamp = set.time.toUTC().toString(QLatin1String(kTimeFormat));

    // Another process may record at the same moment: the entry is written whole
    // under a name of this process's own (hidden, so never listed), then linked
    // to the first free entry name. A link never replaces a name that exists, so
    // two writers cannot take the same one.
    static std::atomic<unsigned> serial{0};
    const QString temporary =
        folder_ +
        QStringLiteral("/.recording-%1-%2").arg(QCoreApplication::applicationPid()).arg(serial++);
    if (auto error = saveParameterSetFile(temporary, set)) {
        HistoryFailure failure = failureOf(HistoryFailure::Kind::CannotSave, temporary);
        failure.saveError = *error;
        return failure;
    }
    QString path;
    int linkError = 0;
    for (int n = 0; n < 100 && path.isEmpty() && linkError == 0; ++n) {
        const QString candidate = folder_ + QStringLiteral("/%1-%2.%3")
                                                .arg(stamp)
                                                .arg(n, 2, 10, QLatin1Char('0'))
                                                .arg(QLatin1String(kParameterSetSuffix));
        const int error = LinkNewName(temporary, candidate);
        if (error == 0)
            path = candidate;
        else if (error != EEXIST)
            linkError = error;
    }
    RemoveName(temporary);
    if (linkError != 0) {
        HistoryFailure failure = failureOf(HistoryFailure::Kind::CannotLink, folder_);
        failure.systemError = linkError;
        return failure;
    }
    if (path.isEmpty())
        return failureOf(HistoryFailure::Kind::NoFreeName);
    SyncFolder(folder_);
    return trimAfter ? trim() : std::nullopt;
}

std::optional<HistoryFailure> History::trim()
{
    // A second writer trims the same oldest entries: one it finds gone was
    // trimmed already, which is what was wanted.
    const QStringList names = entryNames();
    for (qsizetype i = 0; i + limit_ < names.size(); ++i) {
        const QString old = folder_ + u'/' + names[i];
        if (const int error = RemoveName(old); error != 0 && error != ENOENT)
            return failureOf(HistoryFailure::Kind::CannotRemoveOld, old);
    }
    return std::nullopt;
}

QStringList History::entryNames() const
{
    QStringList names = QDir(folder_).entryList(
        {QStringLiteral("*.") + QLatin1String(kParameterSetSuffix)}, QDir::Files, QDir::Name);
    names.removeIf([](const QString &name) { return !entryPattern().match(name).hasMatch(); });
    return names;
}

std::vector<HistoryEntry> History::list() const
{
    const QStringList names = entryNames();
    std::vector<HistoryEntry> entries;
    entries.reserve(static_cast<std::size_t>(names.size()));
    for (auto it = names.crbegin(); it != names.crend(); ++it) {
        HistoryEntry entry;
        entry.path = folder_ + u'/' + *it;
        entry.time = QDateTime::fromString(entryPattern().match(*it).captured(1),
                                           QLatin1String(kTimeFormat));
        entry.time.setTimeSpec(Qt::UTC);
        const ParameterSetResult result = loadParameterSetFile(entry.path);
        if (!result.ok()) {
            entry.problem = result.error;
        } else {
            const ParameterSet &set = *result.set;
            if (set.time.isValid())
                entry.time = set.time;
            entry.site = set.site;
            entry.turnstile = set.turnstile;
            entry.port = set.port;
            entry.device = set.device;
            entry.operation = set.operation;
            entry.rowCount = set.count();
            entry.values = set.values;
            entry.detail = set.detail;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<std::optional<std::vector<RowChange>>>
ChangesFromEntryBefore(const std::vector<HistoryEntry> &entries)
{
    // A teach-in or a pass test keeps the rows it touched alone: against a whole
    // set every other row would read as gone.
    const auto partial = [](const HistoryEntry &e) {
        return e.operation == ParameterOperation::Teach ||
               e.operation == ParameterOperation::TeachUndo ||
               e.operation == ParameterOperation::PassTestStart ||
               e.operation == ParameterOperation::PassTestEnd;
    };
    std::vector<std::optional<std::vector<RowChange>>> changes(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const HistoryEntry &after = entries[i];
        if (after.problem || partial(after))
            continue;
        // The next older entry of the same port; one that cannot be read leaves
        // nothing to compare with rather than a comparison across it.
        std::size_t j = i + 1;
        while (j < entries.size() &&
               (entries[j].port != after.port || (!entries[j].problem && partial(entries[j]))))
            ++j;
        if (j == entries.size() || entries[j].problem)
            continue;
        std::vector<RowChange> rows;
        for (int row = 0; row < kRowCount; ++row) {
            const auto &b = entries[j].values[row];
            const auto &a = after.values[row];
            if (a != b)
                rows.push_back({row, b, a});
        }
        changes[i] = std::move(rows);
    }
    return changes;
}

ParameterSetResult History::load(const HistoryEntry &entry) const
{
    return loadParameterSetFile(entry.path);
}
