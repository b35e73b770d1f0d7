#pragma once
// Why a network line did not open, as data: kept apart from the line itself so
// that the system's half of it (NetSocket) can say so without the line's
// headers.

#include <string>

enum class NetOpenFailure {
    None,
    UnknownHost, // the name does not resolve (resolver's message in systemMessage)
    Refused,     // nothing listens there (connection refused)
    Timeout,     // no connection within the bound (also a resolver that took too long)
    Closed,      // the server closed the connection while it was being set up
    Busy,        // this program or another one here holds that network port
    NotReading,  // the server does not take what it is sent (its answers pile up)
    System,      // any other failure; errno and strerror in the result
};

// Why the lock files could not be had (a System failure).
enum class NetLockFault {
    None,
    RuntimeFolderMissing, // XDG_RUNTIME_DIR names a folder that is not there
    SymbolicLink,         // the lock folder is a symbolic link
    NotAFolder,           // something else has the lock folder's name
    NotOurs,              // the lock folder belongs to another user
    OpenToOthers,         // others may enter or write the lock folder
    System,               // creating or opening failed; errno in the result
};

struct NetLockProblem {
    NetLockFault fault = NetLockFault::None;
    std::string folder; // the lock folder (XDG_RUNTIME_DIR for RuntimeFolderMissing)
    unsigned mode = 0;  // the folder's permission bits, for OpenToOthers
};

struct NetOpenResult {
    NetOpenFailure failure = NetOpenFailure::None;
    int error = 0;             // errno of System (0 otherwise)
    std::string systemMessage; // strerror, or the resolver's text for UnknownHost
    NetLockProblem lock;       // a System failure of the lock files: where and what
    explicit operator bool() const { return failure == NetOpenFailure::None; }
};
