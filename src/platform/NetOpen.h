#pragma once
// Why a network line did not open, as data: kept apart from the line itself so
// that the system's half of it (NetSocket) can say so without the line's
// headers.

#include <string>

enum class NetOpenFailure {
    None,
    UnknownHost, // the name does not resolve (why: resolver)
    Refused,     // nothing listens there (connection refused)
    Timeout,     // no connection within the bound (also a resolver that took too long)
    Closed,      // the server closed the connection while it was being set up
    Busy,        // this program or another one here holds that network port
    NotReading,  // the server does not take what it is sent (its answers pile up)
    System,      // any other failure; errno in the result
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

// Why a name did not resolve (UnknownHost), as the resolver tells it.
enum class NetResolverFailure {
    None,
    NoSuchName, // no address for the name (or the name has none of a usable kind)
    TryAgain,   // the name server did not answer for now
    Failed,     // the name server failed for good
    Other,      // any other answer of the resolver
};

struct NetLockProblem {
    NetLockFault fault = NetLockFault::None;
    std::string folder; // the lock folder (XDG_RUNTIME_DIR for RuntimeFolderMissing)
    unsigned mode = 0;  // the folder's permission bits, for OpenToOthers
};

struct NetOpenResult {
    NetOpenFailure failure = NetOpenFailure::None;
    int error = 0;                                          // errno of System (0 otherwise)
    NetResolverFailure resolver = NetResolverFailure::None; // UnknownHost: why
    NetLockProblem lock; // a System failure of the lock files: where and what
    explicit operator bool() const { return failure == NetOpenFailure::None; }
};
