#pragma once
// Why a port cannot be used, as data. The words for the technician are made
// above the controller (texts/PortTexts.h), so that the window and the
// command-line tool say the same thing and a translation reaches every sentence.

#include "platform/NetAddress.h"
#include "platform/NetLine.h"

#include <QFile>
#include <QString>
#include <QtGlobal>

// Which advice helps a user refused a device, with the names it needs.
struct PermissionAdvice {
    enum class Kind {
        JoinGroup,    // the group may use the device, and the user is not in it
        LogInAgain,   // the user is in the group since the running login began
        NoGroupHelps, // the group may not use it either (or the user is root)
    };
    Kind kind = Kind::NoGroupHelps;
    QString group;     // the device's group by name, else its number
    QString owner;     // the device's owner by name, else its number
    unsigned mode = 0; // the device's permission bits (07777)

    bool operator==(const PermissionAdvice &) const = default;
};

struct PortFailure {
    enum class Kind {
        None,         // nothing is wrong
        NotAPortName, // neither COMn, nor an absolute path, nor a network address
        NotSerial,    // the name leads to something that is no serial device
        System,       // the system refused: systemError (ENOENT, ENXIO, EACCES, ...)
        Busy,         // another opener holds it: holder*
        NoPermission, // the user may not open it: advice
        BadAddress,   // a network address that does not parse: addressError
        NetOpen, // a connection did not open: netFailure, host, endpoint, systemError or resolver
        NetLost, // an open connection was lost: endpoint
    };
    Kind kind = Kind::None;
    int systemError = 0;
    // Busy: the holder's pid, 0 when no holder could be seen; its command name,
    // empty when /proc does not tell; whether it runs this very program.
    qint64 holderPid = 0;
    QString holderName;
    bool holderIsThisProgram = false;
    // Busy without a holder: the device opened at once when asked again, so
    // whoever held it has let go since.
    bool holderLetGo = false;
    // Busy without a holder in sight, and the process that took the lock has
    // ended: the device is kept by whoever it left the lock to (its child, say),
    // which this user may not look into.
    qint64 lockTakerPid = 0;
    bool lockTakerGone = false;
    PermissionAdvice advice;
    NetAddressError addressError = NetAddressError::NotNetwork;
    NetOpenFailure netFailure = NetOpenFailure::None;
    QString host;                                           // as written in the address
    QString endpoint;                                       // host:port as the address shows it
    NetResolverFailure resolver = NetResolverFailure::None; // NetOpen of kind UnknownHost
    // NetOpen of kind System: what is wrong with the lock folder, which one, and
    // its permission bits (OpenToOthers).
    NetLockFault lockFault = NetLockFault::None;
    QString lockFolder;
    unsigned lockMode = 0;

    bool isNone() const { return kind == Kind::None; }
    bool operator==(const PortFailure &) const = default;

    static PortFailure Of(Kind kind)
    {
        PortFailure f;
        f.kind = kind;
        return f;
    }
    static PortFailure OfSystem(int error)
    {
        PortFailure f = Of(Kind::System);
        f.systemError = error;
        return f;
    }
    static PortFailure OfBusy(qint64 holder, const QString &name, bool thisProgram)
    {
        PortFailure f = Of(Kind::Busy);
        f.holderPid = holder;
        f.holderName = name;
        f.holderIsThisProgram = thisProgram;
        return f;
    }
    static PortFailure OfPermission(const PermissionAdvice &advice)
    {
        PortFailure f = Of(Kind::NoPermission);
        f.advice = advice;
        return f;
    }
    static PortFailure OfAddress(NetAddressError error)
    {
        PortFailure f = Of(Kind::BadAddress);
        f.addressError = error;
        return f;
    }
    static PortFailure OfNetOpen(const NetAddress &address, const NetOpenResult &result)
    {
        PortFailure f = Of(Kind::NetOpen);
        f.netFailure = result.failure;
        f.systemError = result.error;
        f.host = QString::fromStdString(address.host);
        f.endpoint = QString::fromStdString(address.Endpoint());
        f.resolver = result.resolver;
        f.lockFault = result.lock.fault;
        f.lockFolder = QFile::decodeName(QByteArray::fromStdString(result.lock.folder));
        f.lockMode = result.lock.mode;
        return f;
    }
    static PortFailure OfNetLost(const NetAddress &address)
    {
        PortFailure f = Of(Kind::NetLost);
        f.host = QString::fromStdString(address.host);
        f.endpoint = QString::fromStdString(address.Endpoint());
        return f;
    }
};
