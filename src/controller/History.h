#pragma once
// The per-user history of every read-all and write-all: one parameter set file
// per entry, in the same format a technician saves, so that an entry opens like
// any other file. Recording never throws and never holds up the batch that
// produced it; a failure comes back as a text for the history dialog to show.

#include "controller/ParameterSet.h"

#include <QDateTime>
#include <QString>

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
    // Why the entry's file cannot be read as a set (edited by hand, say); the
    // fields above then hold what its name tells: the time only.
    QString problem;
};

class History
{
  public:
    static constexpr int kDefaultLimit = 1000;

    explicit History(QString folder = DefaultHistoryFolder(), int limit = kDefaultLimit);

    const QString &folder() const { return folder_; }
    int limit() const { return limit_; }

    // Adds `set` as the newest entry (its time, port, device and operation are
    // the entry's; a set without a time is stamped now), then removes the oldest
    // entries beyond the limit. Creates the folder 0700 when missing. Returns an
    // empty text when the entry was recorded and the history trimmed, else the
    // reason for the technician; throws nothing.
    QString record(const ParameterSet &set) noexcept;

    // Every entry, newest first. A missing folder is an empty history.
    std::vector<HistoryEntry> list() const;

    // An entry's set, or why it cannot be read.
    ParameterSetResult load(const HistoryEntry &entry) const;

  private:
    QString recordOrThrow(const ParameterSet &set);
    // The entries' file names, oldest first.
    QStringList entryNames() const;

    QString folder_;
    int limit_;
};
