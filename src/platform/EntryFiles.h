#pragma once
// The file steps of a store of many small entries (the history): each entry is
// written without a sync of its own, and one sync of the whole file system then
// makes every entry written so far durable, so that a run over many turnstiles
// syncs a bounded number of times, not once (or three times) an entry. Each
// step gives the system's error number, 0 when it went through.

#include <QByteArray>
#include <QString>

// Writes `bytes` into a new file `path` (never one that exists: EEXIST), only
// the user's own (0600), not synced. A file cut short (full disk) is removed.
int WriteNewFileUnsynced(const QString &path, const QByteArray &bytes);
// Gives the file `existing` the further name `name`, never replacing a name
// that exists (EEXIST), so that two writers never take the same name.
int LinkNewName(const QString &existing, const QString &name);
// Renames `from` over `to`, replacing it whole.
int RenameOver(const QString &from, const QString &to);
// Removes the name `path`; ENOENT when it was gone already.
int RemoveName(const QString &path);
// Makes everything written so far on the file system that holds `path` durable,
// names and renames included: one call however many files were written.
int SyncFileSystemOf(const QString &path);
