#pragma once
// A file the program writes as it goes (the line trace of morvalin-cli
// --trace): opened without ever waiting. Opening a FIFO for writing waits until
// some program opens it for reading, which may be never; a FIFO nobody reads is
// refused at once instead, and one that is read (a shell's ">(...)") taken as
// the stream it is.

#include <QString>

#include <cstdio>

struct OutputStreamOpen {
    std::FILE *file = nullptr; // the caller's to close; null on failure
    int error = 0;             // the failing call's errno
    bool unread = false;       // a FIFO no program reads (error is ENXIO)
};

// Creates `path`, or empties the file there, for writing (a symbolic link is
// followed as the kernel follows it).
[[nodiscard]] OutputStreamOpen OpenOutputStream(const QString &path);
