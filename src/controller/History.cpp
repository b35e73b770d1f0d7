#include "controller/History.h"

#include "platform/ConfigPaths.h"
#include "platform/FileSystem.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <thread>
#include <utility>
#include <vector>

namespace
{

// Entry names sort by time as plain text: UTC time to the millisecond, a number
// that keeps two entries of the same millisecond apart, then what the entry did
// and whose it is, so that trimming and the state of a turnstile are found from
// the names alone:
//   20261216-020055-123-00-ws0123456789ab.mvp
// "w": its operation (r read, w write, c compare, s save, t teach-in, u its undo,
// p and e a pass test's start and end, n none); "s": a site's
// turnstile ("p": a port); then twelve hex digits of a hash of the names.
// Entries of before had neither ("20261216-020055-123-00.mvp").
constexpr char kTimeFormat[] = "yyyyMMdd-HHmmss-zzz";
constexpr qsizetype kStampLength = 19;    // yyyyMMdd-HHmmss-zzz
constexpr qsizetype kNumberedLength = 22; // and -NN
constexpr qsizetype kKeyLength = 13;      // s or p, twelve hex digits

// What an entry's name tells, as views into the name. Every run reads a history
// of thousands of entries by their names, so they are taken apart by hand.
struct EntryName {
    QStringView stamp;
    QChar op; // none for entries of before
    QStringView key;
};

std::optional<EntryName> entryNameOf(QStringView name)
{
    const QLatin1StringView suffix(kParameterSetSuffix);
    const qsizetype tail = 1 + suffix.size();
    const bool keyed = name.size() == kNumberedLength + 2 + kKeyLength + tail;
    if (!keyed && name.size() != kNumberedLength + tail)
        return std::nullopt;
    const auto digits = [&](qsizetype from, qsizetype n) {
        for (qsizetype i = from; i < from + n; ++i)
            if (name[i] < u'0' || name[i] > u'9')
                return false;
        return true;
    };
    if (!digits(0, 8) || name[8] != u'-' || !digits(9, 6) || name[15] != u'-' || !digits(16, 3) ||
        name[19] != u'-' || !digits(20, 2))
        return std::nullopt;
    if (name[name.size() - tail] != u'.' || name.right(suffix.size()) != suffix)
        return std::nullopt;
    EntryName parts{name.left(kStampLength), QChar(), {}};
    if (!keyed)
        return parts;
    if (name[kNumberedLength] != u'-' ||
        !QStringView(u"rwcsntupe").contains(name[kNumberedLength + 1]))
        return std::nullopt;
    const QStringView key = name.mid(kNumberedLength + 2, kKeyLength);
    if (key[0] != u's' && key[0] != u'p')
        return std::nullopt;
    for (qsizetype i = 1; i < kKeyLength; ++i)
        if (!((key[i] >= u'0' && key[i] <= u'9') || (key[i] >= u'a' && key[i] <= u'f')))
            return std::nullopt;
    parts.op = name[kNumberedLength + 1];
    parts.key = key;
    return parts;
}

// Of a name entryNameOf took.
EntryName partsOf(QStringView name)
{
    return *entryNameOf(name);
}

QChar operationLetter(ParameterOperation operation)
{
    switch (operation) {
    case ParameterOperation::Read:
        return u'r';
    case ParameterOperation::Write:
        return u'w';
    case ParameterOperation::Compare:
        return u'c';
    case ParameterOperation::Save:
        return u's';
    case ParameterOperation::Teach:
        return u't';
    case ParameterOperation::TeachUndo:
        return u'u';
    case ParameterOperation::PassTestStart:
        return u'p';
    case ParameterOperation::PassTestEnd:
        return u'e';
    case ParameterOperation::None:
        break;
    }
    return u'n';
}

// Whose the entry is: a site's turnstile, or a port.
QString keyOf(const ParameterSet &set)
{
    const bool site = !set.site.isEmpty();
    const QString names = site ? set.site + QChar(0) + set.turnstile : set.port;
    const QByteArray hash =
        QCryptographicHash::hash(names.toUtf8(), QCryptographicHash::Sha256).toHex().left(12);
    return (site ? u's' : u'p') + QString::fromLatin1(hash);
}

bool sameTurnstile(const ParameterSet &a, const ParameterSet &b)
{
    return a.site.isEmpty() ? b.site.isEmpty() && a.port == b.port
                            : a.site == b.site && a.turnstile == b.turnstile;
}

QDateTime timeOfName(QStringView stamp)
{
    QDateTime time = QDateTime::fromString(stamp.toString(), QLatin1String(kTimeFormat));
    time.setTimeSpec(Qt::UTC);
    return time;
}

HistoryFailure failureOf(HistoryFailure::Kind kind, const QString &path = {}, int error = 0)
{
    HistoryFailure failure;
    failure.kind = kind;
    failure.path = path;
    failure.systemError = error;
    return failure;
}

HistoryFailure cannotSave(const QString &path, int error)
{
    HistoryFailure failure = failureOf(HistoryFailure::Kind::CannotSave, path);
    failure.saveError.kind = ParameterSetError::Kind::CannotWrite;
    failure.saveError.name = QDir::toNativeSeparators(path);
    failure.saveError.systemError = error;
    return failure;
}

// Creates the folder and its missing parents 0700: the history is the user's own.
std::optional<HistoryFailure> ensureFolder(const QString &dir)
{
    if (MakePrivateFolder(dir))
        return std::nullopt;
    return failureOf(HistoryFailure::Kind::CannotMakeFolder, dir, errno);
}

// A name of this process's own, hidden so that it is never listed.
QString temporaryIn(const QString &folder)
{
    static std::atomic<unsigned> serial{0};
    return folder + QStringLiteral("/.recording-%1-%2")
                        .arg(QCoreApplication::applicationPid())
                        .arg(serial++);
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

HistoryEntry entryAt(const QString &folder, const QString &name)
{
    HistoryEntry entry;
    entry.path = folder + u'/' + name;
    entry.time = timeOfName(partsOf(name).stamp);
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
        entry.unfinished = set.unfinished;
        entry.save = set.save;
        entry.detail = set.detail;
    }
    return entry;
}

// The entries' names, oldest first: they sort by time as plain text.
QStringList entryNamesIn(const QString &folder)
{
    QStringList names = FileNamesIn(folder);
    names.removeIf([](const QString &name) { return !entryNameOf(name); });
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

QString DefaultHistoryFolder()
{
    return MorvalinDataDir() + QStringLiteral("/history");
}

History::History(QString folder, int keepNewest, qint64 siteBytes)
    : folder_(std::move(folder)), limit_(std::max(1, keepNewest)), siteBytes_(siteBytes)
{
}

std::optional<HistoryFailure> History::record(const ParameterSet &set) noexcept
{
    if (auto failure = Add(set))
        return failure;
    if (auto failure = Sync())
        return failure;
    return Trim();
}

std::vector<std::optional<HistoryFailure>>
History::record(const std::vector<ParameterSet> &sets) noexcept
{
    std::vector<std::optional<HistoryFailure>> failures(sets.size());
    for (std::size_t i = 0; i < sets.size(); ++i)
        failures[i] = Add(sets[i]);
    if (!sets.empty()) {
        if (auto failure = Sync())
            failures.back() = std::move(failure);
        else if (auto trimmed = Trim())
            failures.back() = std::move(trimmed);
    }
    return failures;
}

std::optional<HistoryFailure> History::Add(const ParameterSet &set, QString *path) noexcept
{
    return guarded([&] { return addOrThrow(set, path); });
}

std::optional<HistoryFailure> History::Replace(const QString &path,
                                               const ParameterSet &set) noexcept
{
    return guarded([&] { return replaceOrThrow(path, set); });
}

std::optional<HistoryFailure> History::Sync() noexcept
{
    return guarded([&]() -> std::optional<HistoryFailure> {
        ++syncs_;
        const QStringList files = std::exchange(unsyncedFiles_, {});
        QStringList folders = std::exchange(unsyncedFolders_, {});
        const bool whole = std::exchange(folderMade_, false) || files.size() > kSyncEachUpTo;
        if (whole) {
            ++wholeSyncs_;
            if (const int error = SyncFileSystemOf(folder_))
                return failureOf(HistoryFailure::Kind::CannotSync, folder_, error);
            return std::nullopt;
        }
        // One after another, each file's sync waits for a journal commit of its
        // own; begun together, they share them.
        std::vector<int> errors(std::size_t(files.size()), 0);
        const qsizetype workers = std::min<qsizetype>(kSyncThreads, (files.size() + 3) / 4);
        const auto syncEvery = [&](qsizetype first, qsizetype step) {
            for (qsizetype i = first; i < files.size(); i += step)
                errors[std::size_t(i)] = SyncFile(files[i]);
        };
        std::vector<std::thread> threads;
        try {
            for (qsizetype w = 1; w < workers; ++w)
                threads.emplace_back(syncEvery, w, workers);
            syncEvery(0, workers > 1 ? workers : 1);
        } catch (...) {
            // No thread to be had: the rest one after another (a second sync
            // of a file costs nothing).
            for (std::thread &t : threads)
                t.join();
            threads.clear();
            syncEvery(0, 1);
        }
        for (std::thread &t : threads)
            t.join();
        fileSyncs_ += int(files.size());
        for (qsizetype i = 0; i < files.size(); ++i)
            // Trimmed meanwhile by another writer: nothing of it is to last.
            if (const int error = errors[std::size_t(i)]; error != 0 && error != ENOENT)
                return failureOf(HistoryFailure::Kind::CannotSync, files[i], error);
        folders.removeDuplicates();
        for (const QString &folder : folders)
            if (const int error = SyncNamesIn(folder))
                return failureOf(HistoryFailure::Kind::CannotSync, folder, error);
        return std::nullopt;
    });
}

std::optional<HistoryFailure> History::Remove(const QString &path) noexcept
{
    return guarded([&]() -> std::optional<HistoryFailure> {
        if (const int error = RemoveName(path))
            return failureOf(HistoryFailure::Kind::CannotRemoveOld, path, error);
        unsyncedFolders_ << folder_;
        if (known_)
            known_->removeOne(QFileInfo(path).fileName());
        return std::nullopt;
    });
}

void History::KnowEntries()
{
    known_ = entryNames();
}

std::optional<HistoryFailure> History::Trim() noexcept
{
    return guarded([&] { return trimOrThrow(); });
}

std::optional<HistoryFailure> History::addOrThrow(const ParameterSet &given, QString *path)
{
    if (!folderMade_ && !QFileInfo(folder_).isDir())
        folderMade_ = true;
    if (auto failure = ensureFolder(folder_))
        return failure;
    keepPassTestsApart();

    ParameterSet set = given;
    if (!set.time.isValid())
        set.time = QDateTime::currentDateTimeUtc();
    const QString stamp = set.time.toUTC().toString(QLatin1String(kTimeFormat));
    const QString tail = u'-' + operationLetter(set.operation) + keyOf(set) + u'.' +
                         QLatin1String(kParameterSetSuffix);

    // Another process may record at the same moment: the entry is written whole
    // under a name of this process's own, then linked to the first free entry
    // name. A link never replaces a name that exists, so two writers cannot take
    // the same one.
    const QString temporary = temporaryIn(folder_);
    if (const int error = WriteNewFileUnsynced(temporary, formatParameterSet(set)))
        return cannotSave(temporary, error);
    QString named;
    int linkError = 0;
    for (int n = 0; n < 100 && named.isEmpty() && linkError == 0; ++n) {
        const QString candidate =
            folder_ + u'/' + stamp + QStringLiteral("-%1").arg(n, 2, 10, QLatin1Char('0')) + tail;
        if (const int error = LinkNewName(temporary, candidate); error == 0)
            named = candidate;
        else if (error != EEXIST)
            linkError = error;
    }
    (void)RemoveName(temporary);
    if (linkError != 0)
        return failureOf(HistoryFailure::Kind::CannotLink, folder_, linkError);
    if (named.isEmpty())
        return failureOf(HistoryFailure::Kind::NoFreeName);
    if (set.operation == ParameterOperation::PassTestStart) {
        // A start the open ones do not hold would be missed by every connection
        // that asks them: without its place there, it is not recorded at all.
        const QString open = openPassTestsFolder() + u'/' + QFileInfo(named).fileName();
        if (const int error = LinkNewName(named, open); error != 0 && error != EEXIST) {
            (void)RemoveName(named);
            return failureOf(HistoryFailure::Kind::CannotLink, openPassTestsFolder(), error);
        }
        unsyncedFolders_ << openPassTestsFolder();
    }
    unsyncedFiles_ << named;
    unsyncedFolders_ << folder_;
    if (known_) {
        // In order, so that the trim need not sort thousands of names again.
        const QString name = QFileInfo(named).fileName();
        known_->insert(std::lower_bound(known_->begin(), known_->end(), name) - known_->begin(),
                       name);
    }
    if (path)
        *path = named;
    return std::nullopt;
}

std::optional<HistoryFailure> History::replaceOrThrow(const QString &path, const ParameterSet &set)
{
    const QString temporary = temporaryIn(folder_);
    if (const int error = WriteNewFileUnsynced(temporary, formatParameterSet(set)))
        return cannotSave(temporary, error);
    if (const int error = RenameOver(temporary, path)) {
        (void)RemoveName(temporary);
        return cannotSave(path, error);
    }
    unsyncedFiles_ << path;
    unsyncedFolders_ << folder_;
    return std::nullopt;
}

std::optional<HistoryFailure> History::trimOrThrow()
{
    // Oldest first within each turnstile (or port, or the entries of before).
    QStringList names;
    if (known_) {
        names = *std::exchange(known_, std::nullopt);
    } else {
        names = entryNames();
    }
    QHash<QStringView, std::vector<qsizetype>> byKey;
    for (qsizetype i = 0; i < names.size(); ++i)
        byKey[partsOf(names[i]).key].push_back(i);

    const QDateTime keepFrom = QDateTime::currentDateTimeUtc().addDays(-kKeepDays);
    std::vector<qsizetype> gone;
    std::vector<qsizetype> spare; // a site's entries beyond its newest, of the last year
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it) {
        const std::vector<qsizetype> &entries = it.value();
        const bool before = it.key().isEmpty();
        const std::size_t keep = std::size_t(before ? kOldEntriesKept : limit_);
        if (entries.size() <= keep)
            continue;
        const bool site = it.key().startsWith(u's');
        for (std::size_t n = 0; n + keep < entries.size(); ++n) {
            const qsizetype i = entries[n];
            if (site && timeOfName(partsOf(names[i]).stamp) >= keepFrom)
                spare.push_back(i);
            else
                gone.push_back(i);
        }
    }
    // Beyond the bound, the oldest spare entries of every site go first; the
    // names sort by time.
    std::sort(spare.begin(), spare.end());
    qint64 bytes = 0;
    std::vector<qint64> sizes(spare.size());
    for (std::size_t n = 0; n < spare.size(); ++n) {
        sizes[n] = QFileInfo(folder_ + u'/' + names[spare[n]]).size();
        bytes += sizes[n];
    }
    for (std::size_t n = 0; n < spare.size() && bytes > siteBytes_; ++n) {
        gone.push_back(spare[n]);
        bytes -= sizes[n];
    }

    // A second writer trims the same oldest entries: one it finds gone was
    // trimmed already, which is what was wanted.
    for (const qsizetype i : gone) {
        const QString old = folder_ + u'/' + names[i];
        if (const int error = RemoveName(old); error != 0 && error != ENOENT)
            return failureOf(HistoryFailure::Kind::CannotRemoveOld, old, error);
        // A start trimmed away is no longer open; its other name would keep
        // the file alive and ask every connection to read the whole history.
        if (partsOf(names[i]).op == u'p')
            (void)RemoveName(openPassTestsFolder() + u'/' + names[i]);
    }
    return std::nullopt;
}

QString History::openPassTestsFolder() const
{
    return folder_ + QStringLiteral("/.pass-tests");
}

void History::keepPassTestsApart()
{
    const QString open = openPassTestsFolder();
    if (QFileInfo(open).isDir())
        return;
    // Made whole under a name of its own, then put in place: a reader never
    // takes a folder still being filled for every start there is.
    const QString making = temporaryIn(folder_);
    if (!MakePrivateFolder(making))
        return;
    bool whole = true;
    for (const QString &name : entryNames()) {
        const QChar op = partsOf(name).op;
        // Entries of before do not say what they are in their names.
        const bool start =
            op == u'p' || (op.isNull() && [&] {
                const ParameterSetResult loaded = loadParameterSetFile(folder_ + u'/' + name);
                return loaded.ok() && loaded.set->operation == ParameterOperation::PassTestStart;
            }());
        if (start && LinkNewName(folder_ + u'/' + name, making + u'/' + name) != 0)
            whole = false;
    }
    // Another writer may have put its own in place meanwhile: either holds every
    // start, so the one there stays.
    if (!whole || RenameFolder(making, open) != 0)
        QDir(making).removeRecursively();
    else
        unsyncedFolders_ << open << folder_;
}

QStringList History::entryNames() const
{
    return entryNamesIn(folder_);
}

std::vector<HistoryTurnstileState> History::StatesOf(const std::vector<ParameterSet> &who) const
{
    std::vector<HistoryTurnstileState> states(who.size());
    if (who.empty())
        return states;
    // Newest first, the writes and saves of each turnstile asked about.
    QHash<QString, std::vector<std::size_t>> asked;
    for (std::size_t i = 0; i < who.size(); ++i)
        asked[keyOf(who[i])].push_back(i);
    QHash<QString, QStringList> changes;
    const QStringList names = entryNames();
    for (auto it = names.crbegin(); it != names.crend(); ++it) {
        const EntryName parts = partsOf(*it);
        if ((parts.op == u'w' || parts.op == u's') && asked.contains(parts.key.toString()))
            changes[parts.key.toString()] << *it;
    }
    for (std::size_t i = 0; i < who.size(); ++i) {
        HistoryTurnstileState &state = states[i];
        for (const QString &name : changes.value(keyOf(who[i]))) {
            const ParameterSetResult loaded = loadParameterSetFile(folder_ + u'/' + name);
            // Another turnstile's whose names hash alike, or an entry edited by
            // hand: not one to go by.
            if (!loaded.ok() || !sameTurnstile(*loaded.set, who[i]))
                continue;
            const ParameterSet &entry = *loaded.set;
            const bool confirmed =
                entry.save == SaveProof::Saved || entry.save == SaveProof::EepromVerified;
            if (entry.operation == ParameterOperation::Save) {
                // A save that nothing proved leaves what came before it standing.
                if (!confirmed)
                    continue;
                break;
            }
            if (entry.operation != ParameterOperation::Write)
                continue;
            if (entry.unfinished) {
                UnfinishedWrite unfinished;
                unfinished.time =
                    entry.time.isValid() ? entry.time : timeOfName(partsOf(name).stamp);
                for (int row = 0; row < kRowCount; ++row)
                    if (entry.values[row])
                        unfinished.rows.push_back(row);
                state.unfinished = std::move(unfinished);
            }
            state.unsaved = !confirmed;
            break;
        }
    }
    return states;
}

std::vector<HistoryEntry> History::list() const
{
    const QStringList names = entryNames();
    std::vector<HistoryEntry> entries;
    entries.reserve(static_cast<std::size_t>(names.size()));
    for (auto it = names.crbegin(); it != names.crend(); ++it)
        entries.push_back(entryAt(folder_, *it));
    return entries;
}

std::optional<std::vector<HistoryEntry>> History::OpenPassTests() const
{
    const QString open = openPassTestsFolder();
    if (!QFileInfo(open).isDir())
        return QFileInfo::exists(folder_) ? std::nullopt
                                          : std::optional(std::vector<HistoryEntry>{});
    const QStringList names = entryNamesIn(open);
    std::vector<HistoryEntry> entries;
    for (auto it = names.crbegin(); it != names.crend(); ++it)
        entries.push_back(entryAt(open, *it));
    return entries;
}

void History::ClosePassTests(const ParameterSet &closing) const noexcept
{
    try {
        const auto open = OpenPassTests();
        if (!open)
            return;
        for (const HistoryEntry &start : *open)
            if (!start.problem && start.site == closing.site &&
                start.turnstile == closing.turnstile && start.port == closing.port &&
                start.time < closing.time)
                (void)RemoveName(start.path);
    } catch (...) {
        // Nothing is lost: the start stays open, and asking costs more.
    }
}

std::vector<std::optional<std::vector<RowChange>>>
ChangesFromEntryBefore(const std::vector<HistoryEntry> &entries)
{
    // A save holds no rows, a teach-in or a pass test only the rows it touched:
    // against a whole set every other row would read as gone.
    const auto partial = [](const HistoryEntry &e) {
        return e.operation == ParameterOperation::Save ||
               e.operation == ParameterOperation::Teach ||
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
