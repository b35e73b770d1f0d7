#pragma once
// The per-user history of every read-all and write-all: one parameter set file
// per entry, in the same format a technician saves, so that an entry opens like
// any other file. Recording never throws and never holds up the batch that
// produced it; a failure comes back as a result, which the texts layer turns
// into the history dialog's text (HistoryFailureText).

#include "controller/ParameterSet.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// $XDG_DATA_HOME/morvalin/history, or ~/.local/share/morvalin/history when the
// variable is unset, empty or relative.
QString DefaultHistoryFolder();

struct HistoryEntry {
    QString path; // the entry's file
    QDateTime time;
    QString site; // empty: not of a site's turnstile
    QString turnstile;
    QString port;
    QString device;
    ParameterOperation operation = ParameterOperation::None;
    int rowCount = 0;
    std::array<std::optional<std::uint8_t>, kRowCount> values{};
    bool unfinished = false;
    SaveProof save = SaveProof::None;
    QString detail; // the set's Detail (a teach-in's or a pass test's)
    // Why the entry's file cannot be read as a set (edited by hand, say); the
    // fields above then hold what its name tells: the time only.
    std::optional<ParameterSetError> problem;
};

// Why History::record did not record an entry, or did not trim the history.
struct HistoryFailure {
    enum class Kind {
        CannotMakeFolder, // `path` (the folder or a parent) could not be made: systemError
        CannotLink,       // the entry could not be named in the folder `path`: systemError
        NoFreeName,       // every entry name of that millisecond is taken
        CannotSave,       // the entry's file could not be written: saveError
        CannotRemoveOld,  // the entry is recorded, but the old entry `path` stays
        CannotSync,       // the entries are written, but may not last a power cut: systemError
        Unexpected,       // an exception: its message in `what`
    };
    Kind kind = Kind::Unexpected;
    QString path;
    int systemError = 0;
    ParameterSetError saveError;
    QString what;
};

// A write recorded before its first row went out and never marked finished: the
// run was killed, or the machine went down, in the middle of it.
struct UnfinishedWrite {
    QDateTime time;
    std::vector<int> rows; // the rows that were about to be written
    bool operator==(const UnfinishedWrite &) const = default;
};

// What the history of this computer knows of one turnstile's RAM.
struct HistoryTurnstileState {
    // Its last write recorded here was not followed by a confirmed save: its
    // RAM may hold values that a power cut takes away.
    bool unsaved = false;
    // Its last write recorded here did not finish.
    std::optional<UnfinishedWrite> unfinished;
    bool operator==(const HistoryTurnstileState &) const = default;
};

// A row whose value differs between two entries; a value absent on one side
// (a gate row read only in the later entry, say) is std::nullopt.
struct RowChange {
    int row;
    std::optional<std::uint8_t> before;
    std::optional<std::uint8_t> after;
    bool operator==(const RowChange &) const = default;
};

// For each of `entries` (newest first, as History::list gives them), what
// changed from the entry before it on the same port: std::nullopt where there
// is none to compare with (the oldest on its port) or either entry cannot be
// read; an empty list where nothing changed.
std::vector<std::optional<std::vector<RowChange>>>
ChangesFromEntryBefore(const std::vector<HistoryEntry> &entries);

// Entries are kept per turnstile: a site's turnstile (by the site's and its own
// name), or else a port (by its name). Of each, the newest kKeepNewest stay; a
// site's turnstile keeps besides every entry of the last kKeepDays days, as long
// as those further entries of all sites together stay within siteBytes (the
// oldest go first beyond it). So one big site's run pushes out nothing of
// another site's or port's newest entries. Entries recorded before the history
// was kept so (no turnstile in their names) keep the newest kOldEntriesKept.
class History
{
  public:
    static constexpr int kKeepNewest = 50;
    static constexpr int kKeepDays = 365;
    static constexpr qint64 kSiteBytes = qint64(256) << 20;
    static constexpr int kOldEntriesKept = 1000;

    explicit History(QString folder = DefaultHistoryFolder(), int keepNewest = kKeepNewest,
                     qint64 siteBytes = kSiteBytes);

    const QString &folder() const { return folder_; }
    // The newest entries kept of every turnstile or port.
    int limit() const { return limit_; }

    // Adds `set` as the newest entry (its time, port, device and operation are
    // the entry's; a set without a time is stamped now), makes it durable, then
    // trims the history. Creates the folder 0700 when missing. Nothing when the
    // entry was recorded and the history trimmed, else why not; throws nothing.
    [[nodiscard]] std::optional<HistoryFailure> record(const ParameterSet &set) noexcept;

    // Adds every one of `sets` as record() does, with one sync and one trim for
    // them all at the end. One result per set, in their order (nothing:
    // recorded); a failure to sync or trim is told with the last.
    [[nodiscard]] std::vector<std::optional<HistoryFailure>>
    record(const std::vector<ParameterSet> &sets) noexcept;

    // A run's steps, for whoever keeps many entries over a while: Add writes an
    // entry (its file name into `path`) that lasts a power cut only after the
    // next Sync; Replace writes an added entry anew under its name (a write
    // marked finished), also durable at the next Sync; Trim removes what the
    // history no longer keeps.
    [[nodiscard]] std::optional<HistoryFailure> Add(const ParameterSet &set,
                                                    QString *path = nullptr) noexcept;
    [[nodiscard]] std::optional<HistoryFailure> Replace(const QString &path,
                                                        const ParameterSet &set) noexcept;
    [[nodiscard]] std::optional<HistoryFailure> Sync() noexcept;
    [[nodiscard]] std::optional<HistoryFailure> Trim() noexcept;
    // Lists the entries now, so that the next Trim goes by this listing and
    // what this object added and removed since instead of listing them again:
    // a run lists a history of thousands while its lines work, not after them.
    // (What another writer adds meanwhile is left to that writer's own trim.)
    void KnowEntries();
    // Removes an added entry (an intent nothing came of), durably at the next Sync.
    [[nodiscard]] std::optional<HistoryFailure> Remove(const QString &path) noexcept;
    // How many times this object has synced; of those, how many synced the
    // whole file system, and how many files it synced one by one.
    int Syncs() const { return syncs_; }
    int WholeSyncs() const { return wholeSyncs_; }
    int FileSyncs() const { return fileSyncs_; }
    // Up to so many entries since the last Sync are synced each (on up to
    // kSyncThreads threads at once) with their folders; more, with the whole
    // file system at once. A whole-disk sync also waits for whatever else is
    // being written to that disk: with another program writing, it took a
    // 32-turnstile read from 1.0 to 2.0 times one turnstile's.
    static constexpr qsizetype kSyncEachUpTo = 64;
    static constexpr qsizetype kSyncThreads = 4;

    // What the entries say of the turnstile named by `who`'s site, turnstile and
    // port (as an entry of it would carry them); one result per one of `who`,
    // from one listing of the folder.
    std::vector<HistoryTurnstileState> StatesOf(const std::vector<ParameterSet> &who) const;

    // Every entry, newest first. A missing folder is an empty history.
    std::vector<HistoryEntry> list() const;

    // A connection asks whether a pass test left its values behind, and a
    // listing of the whole history would cost every connection more as the
    // history grows: so the start of each pass test is also kept in a small
    // folder of its own until an end or a restore of the same turnstile closes
    // it. The starts kept open, newest first; std::nullopt when the history does
    // not keep them apart (its entries were written before it did), so that only
    // list() can tell. The next recording keeps them apart from then on.
    std::optional<std::vector<HistoryEntry>> OpenPassTests() const;
    // Closes the open pass tests of exactly `closing`'s site, turnstile and port
    // begun before its time; for a recorded entry that ends them for whoever
    // asks (an end that put the values back, a restore). A start left open only
    // makes the question dearer, so a failure here is no failure of the record.
    void ClosePassTests(const ParameterSet &closing) const noexcept;

    // An entry's set, or why it cannot be read.
    ParameterSetResult load(const HistoryEntry &entry) const;

  private:
    std::optional<HistoryFailure> addOrThrow(const ParameterSet &set, QString *path);
    std::optional<HistoryFailure> replaceOrThrow(const QString &path, const ParameterSet &set);
    std::optional<HistoryFailure> trimOrThrow();
    // The entries' file names, oldest first.
    QStringList entryNames() const;
    QString openPassTestsFolder() const;
    // Makes the folder of open pass tests from the entries when it is missing.
    void keepPassTestsApart();

    QString folder_;
    int limit_;
    qint64 siteBytes_;
    int syncs_ = 0;
    int wholeSyncs_ = 0;
    int fileSyncs_ = 0;
    // What the next Sync must make durable.
    QStringList unsyncedFiles_;
    std::optional<QStringList> known_; // KnowEntries' names, and this object's since

    QStringList unsyncedFolders_;
    bool folderMade_ = false; // its parents' names changed: only a whole sync holds them
};
