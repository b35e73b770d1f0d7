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
        Unexpected,       // an exception: its message in `what`
    };
    Kind kind = Kind::Unexpected;
    QString path;
    int systemError = 0;
    ParameterSetError saveError;
    QString what;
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

class History
{
  public:
    static constexpr int kDefaultLimit = 1000;

    explicit History(QString folder = DefaultHistoryFolder(), int limit = kDefaultLimit);

    const QString &folder() const { return folder_; }
    int limit() const { return limit_; }

    // Adds `set` as the newest entry (its time, port, device and operation are
    // the entry's; a set without a time is stamped now), then removes the oldest
    // entries beyond the limit. Creates the folder 0700 when missing. Nothing
    // when the entry was recorded and the history trimmed, else why not; throws
    // nothing.
    [[nodiscard]] std::optional<HistoryFailure> record(const ParameterSet &set) noexcept;

    // Adds every one of `sets` as record() does, and trims the history once at the
    // end: what a run over a site's turnstiles keeps at once, so that its entries
    // stay together. One result per set, in their order (nothing: recorded); a
    // failure to trim is told with the last.
    [[nodiscard]] std::vector<std::optional<HistoryFailure>>
    record(const std::vector<ParameterSet> &sets) noexcept;

    // Every entry, newest first. A missing folder is an empty history.
    std::vector<HistoryEntry> list() const;

    // An entry's set, or why it cannot be read.
    ParameterSetResult load(const HistoryEntry &entry) const;

  private:
    std::optional<HistoryFailure> recordOrThrow(const ParameterSet &set, bool trimAfter = true);
    std::optional<HistoryFailure> trim();
    // The entries' file names, oldest first.
    QStringList entryNames() const;

    QString folder_;
    int limit_;
};
