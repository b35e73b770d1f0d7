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
                 // the old file is read-only or a folder, or the name is too long
        Refused, // what is at the path is not the writer's to replace (refusal)
        Write,   // not all bytes went in (full disk, file size limit)
        Sync,    // the bytes could not be made durable
        Replace, // the temporary file could not be renamed over the old one
    };
    // Why a write was Refused. A rename replaces whatever has the name, so the
    // writer looks first.
    enum class Refusal {
        None,
        NotAFile,   // a device node, a FIFO or a socket: replacing it would destroy it
        SharedLink, // a symbolic link in a sticky folder others may write to, of
                    // another user than this one and the folder's owner: the kernel
                    // would not follow it there either (protected_symlinks)
        OthersFile, // a symbolic link leads to a file of another user
    };
    Stage stage = Stage::Done;
    int error = 0; // the failing call's errno; 0 when Done; EPERM when Refused
    Refusal refusal = Refusal::None;

    bool ok() const { return stage == Stage::Done; }
    explicit operator bool() const { return ok(); }
};

// Replaces the file at `path` by `bytes`: a temporary file beside it
// ("<name>.XXXXXX", the name shortened to stay within the longest name the
// folder takes; left there only by a writer that was killed), written
// unbuffered and checked for its size, synced, renamed over the old file, and
// then the folder synced so that the rename lasts too. Only a regular file is
// replaced, or a new one made. A symbolic link at `path` is followed where the
// kernel would follow it and to a file of this user's only: its target is
// replaced and the link stays. `mode` gives the new file's permission bits; -1
// keeps the old file's, or for a new file 0666 less the umask.
[[nodiscard]] AtomicWriteResult WriteFileAtomically(const QString &path, const QByteArray &bytes,
                                                    int mode = -1);

// What WriteFileAtomically would refuse at `path` before it writes a byte (a
// name too long, a folder that is not there or not writable, anything but a
// regular file, a link it would not follow): Done when nothing is in the way
// now. For an output the program makes only after talking to a controller, so
// that a path it cannot write is known before anything is sent.
[[nodiscard]] AtomicWriteResult CheckReplaceable(const QString &path);
