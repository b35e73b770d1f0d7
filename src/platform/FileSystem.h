#pragma once
// What the layers above need of the file system beyond Qt's own file classes:
// steps whose failure must be told apart (a name taken, a name already gone)
// and the identity of what a path leads to. Failures are the system's error
// numbers as errno has them (EEXIST, ENOENT, ...); 0 is success.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

// Gives the file `existing` the further name `name`; never replaces what is
// there (EEXIST), so that of two writers racing for a name only one gets it.
int LinkNewName(const QString &existing, const QString &name);

// Removes the name `path` (not a folder); ENOENT when nothing was there.
int RemoveName(const QString &path);

// Makes the names in `dir` durable (a new, renamed or removed entry), not only
// the files' bytes. Best effort: the files are whole either way.
void SyncFolder(const QString &dir);
// The same for a store that must know: 0, or why the names may not last.
int SyncNamesIn(const QString &dir);

// A store of many small entries (the history) writes each entry without a sync
// of its own and then syncs the whole file system once, so that a run over many
// turnstiles syncs a bounded number of times, not once (or three times) an entry.

// Writes `bytes` into a new file `path` (never one that exists: EEXIST), only
// the user's own (0600), not synced. A file cut short (full disk) is removed.
int WriteNewFileUnsynced(const QString &path, const QByteArray &bytes);
// Renames `from` over `to`, replacing it whole.
int RenameOver(const QString &from, const QString &to);
// Gives the folder `from` the name `to`, where nothing non-empty is (on
// Windows: nothing at all); an error number when something is there.
int RenameFolder(const QString &from, const QString &to);
// Makes everything written so far on the file system that holds `path` durable,
// names and renames included: one call however many files were written. It
// writes out whatever else is pending on that disk too (another program's), so
// a store that wrote only a few files syncs each (SyncFile) and their folders
// (SyncNamesIn) instead.
int SyncFileSystemOf(const QString &path);
// Makes the bytes of the file `path` durable (not its name: SyncNamesIn).
int SyncFile(const QString &path);

// The names of the plain files and the links in `dir` (no folder, device or
// FIFO; hidden ones too), in no order; none when it cannot be read. A link is
// named whatever it leads to, for its reader to say what it found there. A
// store of thousands of entries is listed by every run: only the names are read.
QStringList FileNamesIn(const QString &dir);

// What a path leads to (links followed), so that two names of one device or
// one file are known as one.
struct FileNode {
    enum class Type { CharacterDevice, Other };
    Type type = Type::Other;
    // A character device: its major and minor number. Anything else: the file
    // system's device number and the file's node number there.
    quint64 major = 0;
    quint64 minor = 0;
    bool operator==(const FileNode &) const = default;
};
std::optional<FileNode> FileNodeAt(const QString &path);
