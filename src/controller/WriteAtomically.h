#pragma once
// Replaces a file in one step, as parameter set files are saved: site files and
// visit reports go through here until the platform's one writer takes over.

#include <QByteArray>
#include <QString>

// Writes `bytes` to a temporary file beside `path`, syncs it and renames it over
// `path`, then syncs the folder. Empty on success; else the system's reason, and
// nothing at `path` has changed.
[[nodiscard]] QString WriteBytesAtomically(const QString &path, const QByteArray &bytes);
