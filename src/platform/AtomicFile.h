#pragma once
// The one way the program replaces a file: settings, parameter sets, history
// entries, saved traces and exported readings all go through it, so that a
// crash, a full disk or a pulled plug leaves either the old file or the whole
// new one, never a cut-off mix.

#include <QByteArray>
#include <QString>

struct AtomicWriteResult {
    // The step that failed; the file at the path is then as it was.
    enum class Stage {
        Done,    // the path holds the new bytes
        Create,  // no temporary file beside it: folder missing or not writable,
                 // or the old file is read-only or a folder
        Write,   // not all bytes went in (full disk, file size limit)
        Sync,    // the bytes could not be made durable
        Replace, // the temporary file could not be renamed over the old one
    };
    Stage stage = Stage::Done;
    int error = 0; // the failing call's errno; 0 when Done

    bool ok() const { return stage == Stage::Done; }
    explicit operator bool() const { return ok(); }
};

// Replaces the file at `path` by `bytes`: a temporary file beside it
// ("<name>.XXXXXX", left there only by a writer that was killed), written
// unbuffered and checked for its size, synced, renamed over the old file, and
// then the folder synced so that the rename lasts too. A symbolic link at `path`
// is followed: its target is replaced and the link stays. `mode` gives the new
// file's permission bits; -1 keeps the old file's, or for a new file 0666 less
// the umask.
[[nodiscard]] AtomicWriteResult WriteFileAtomically(const QString &path, const QByteArray &bytes,
                                                    int mode = -1);
