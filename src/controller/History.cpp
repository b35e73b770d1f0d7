#include "controller/History.h"

#include "controller/FileTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <sys/stat.h>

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

// Creates the folder and its missing parents 0700: the history is the user's own.
bool ensureFolder(const QString &dir, QString &reason)
{
    if (QFileInfo(dir).isDir())
        return true;
    const QString parent = QFileInfo(dir).dir().absolutePath();
    if (parent != dir && !ensureFolder(parent, reason))
        return false;
    if (::mkdir(QFile::encodeName(dir).constData(), 0700) == 0 || errno == EEXIST)
        return true;
    reason = FileText::cannotMakeFolder(QDir::toNativeSeparators(dir),
                                        QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

} // namespace

QString DefaultHistoryFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // The XDG rules ignore a relative path.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/morvalin/history");
}

History::History(QString folder, int limit) : folder_(std::move(folder)), limit_(std::max(1, limit))
{
}

QString History::record(const ParameterSet &set) noexcept
{
    try {
        return recordOrThrow(set);
    } catch (const std::exception &e) {
        return FileText::historyNotRecorded(FileText::unexpected(e.what()));
    } catch (...) {
        return FileText::historyNotRecorded(FileText::unexpected("?"));
    }
}

QString History::recordOrThrow(const ParameterSet &given)
{
    QString reason;
    if (!ensureFolder(folder_, reason))
        return FileText::historyNotRecorded(reason);

    ParameterSet set = given;
    if (!set.time.isValid())
        set.time = QDateTime::currentDateTimeUtc();
    const QString stamp = set.time.toUTC().toString(QLatin1String(kTimeFormat));
    QString path;
    for (int n = 0; n < 100 && path.isEmpty(); ++n) {
        const QString candidate = folder_ + QStringLiteral("/%1-%2.%3")
                                                .arg(stamp)
                                                .arg(n, 2, 10, QLatin1Char('0'))
                                                .arg(QLatin1String(kParameterSetSuffix));
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            path = candidate;
    }
    if (path.isEmpty())
        return FileText::historyNotRecorded(FileText::noFreeEntryName());
    if (auto error = saveParameterSetFile(path, set))
        return FileText::historyNotRecorded(error->message());

    const QStringList names = entryNames();
    for (qsizetype i = 0; i + limit_ < names.size(); ++i) {
        const QString old = folder_ + u'/' + names[i];
        if (!QFile::remove(old))
            return FileText::cannotRemoveOldEntry(QDir::toNativeSeparators(old));
    }
    return {};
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
            entry.problem = result.error.message();
        } else {
            const ParameterSet &set = *result.set;
            if (set.time.isValid())
                entry.time = set.time;
            entry.port = set.port;
            entry.device = set.device;
            entry.operation = set.operation;
            entry.rowCount = set.count();
            entry.values = set.values;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<std::optional<std::vector<RowChange>>>
ChangesFromEntryBefore(const std::vector<HistoryEntry> &entries)
{
    std::vector<std::optional<std::vector<RowChange>>> changes(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const HistoryEntry &after = entries[i];
        if (!after.problem.isEmpty())
            continue;
        // The next older entry of the same port; one that cannot be read leaves
        // nothing to compare with rather than a comparison across it.
        std::size_t j = i + 1;
        while (j < entries.size() && entries[j].port != after.port)
            ++j;
        if (j == entries.size() || !entries[j].problem.isEmpty())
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
