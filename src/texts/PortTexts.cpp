#include "texts/PortTexts.h"

#include "platform/NetLine.h"
#include "texts/Printable.h"
#include "texts/SystemTexts.h"

#include <QCoreApplication>

#include <cerrno>

namespace
{

QString busyText(const PortFailure &f)
{
    if (f.holderPid == 0 && f.lockTakerGone)
        //: %1 is the process id that took the lock and has ended since; whoever
        //: holds the device now cannot be looked into by this user
        return QCoreApplication::translate("PortTexts",
                                           "in use by a program this user cannot see (the lock "
                                           "was taken by pid %1, which has ended since)")
            .arg(f.lockTakerPid);
    if (f.holderPid == 0 && f.holderLetGo)
        return QCoreApplication::translate("PortTexts",
                                           "another program held it a moment ago; try again");
    if (f.holderPid == 0)
        return QCoreApplication::translate("PortTexts", "in use by another program");
    if (f.holderIsThisProgram)
        //: %1 is the process id of the other copy
        return QCoreApplication::translate("PortTexts",
                                           "in use by another copy of this program (pid %1)")
            .arg(f.holderPid);
    //: %1 is the holder's command name ("?" when unknown), %2 its process id
    return QCoreApplication::translate("PortTexts", "in use by %1 (pid %2)")
        .arg(f.holderName.isEmpty() ? QStringLiteral("?") : PrintableField(f.holderName))
        .arg(f.holderPid);
}

// A System failure of the lock files: the folder and what is wrong with it.
QString lockProblemText(const PortFailure &f)
{
    switch (f.lockFault) {
    case NetLockFault::None:
        return {};
    case NetLockFault::RuntimeFolderMissing:
        //: %1 is the folder XDG_RUNTIME_DIR names
        return QCoreApplication::translate("PortTexts", "the runtime folder %1 (XDG_RUNTIME_DIR) "
                                                        "does not exist, so no lock can be taken")
            .arg(f.lockFolder);
    case NetLockFault::SymbolicLink:
        return QCoreApplication::translate("PortTexts", "the lock folder %1 is a symbolic link; it "
                                                        "must be a folder of your own")
            .arg(f.lockFolder);
    case NetLockFault::NotAFolder:
        return QCoreApplication::translate("PortTexts", "the lock folder %1 is not a folder")
            .arg(f.lockFolder);
    case NetLockFault::NotOurs:
        return QCoreApplication::translate("PortTexts",
                                           "the lock folder %1 belongs to another user")
            .arg(f.lockFolder);
    case NetLockFault::OpenToOthers:
        //: %1 is the folder, %2 its mode in octal, e.g. 0777
        return QCoreApplication::translate("PortTexts", "others may enter the lock folder %1 (mode "
                                                        "%2); it must be 0700")
            .arg(f.lockFolder, QStringLiteral("0%1").arg(f.lockMode, 3, 8, QLatin1Char('0')));
    case NetLockFault::System:
        break;
    }
    //: %1 is the lock folder, %2 the system's reason
    return QCoreApplication::translate("PortTexts", "the lock folder %1: %2")
        .arg(f.lockFolder, SystemErrorText(f.systemError));
}

QString resolverText(NetResolverFailure why)
{
    switch (why) {
    case NetResolverFailure::NoSuchName:
        return QCoreApplication::translate("PortTexts", "Name or service not known");
    case NetResolverFailure::TryAgain:
        return QCoreApplication::translate("PortTexts", "Temporary failure in name resolution");
    case NetResolverFailure::Failed:
        return QCoreApplication::translate("PortTexts",
                                           "Non-recoverable failure in name resolution");
    case NetResolverFailure::None:
    case NetResolverFailure::Other:
        break;
    }
    return QCoreApplication::translate("PortTexts", "the name could not be resolved");
}

QString netOpenText(const PortFailure &f)
{
    switch (f.netFailure) {
    case NetOpenFailure::None:
        return {};
    case NetOpenFailure::UnknownHost:
        //: %1 is the host name, %2 the resolver's reason
        return QCoreApplication::translate("PortTexts", "unknown host %1 (%2)")
            .arg(f.host, resolverText(f.resolver));
    case NetOpenFailure::Refused:
        //: %1 is the device server's address, host:port
        return QCoreApplication::translate("PortTexts", "%1 refused the connection")
            .arg(f.endpoint);
    case NetOpenFailure::Timeout:
        //: %1 is the device server's address, host:port; %2 seconds
        return QCoreApplication::translate("PortTexts", "%1 did not answer within %2 s")
            .arg(f.endpoint)
            .arg(kNetOpenBound.count() / 1000);
    case NetOpenFailure::Closed:
        //: %1 is the device server's address, host:port
        return QCoreApplication::translate("PortTexts", "%1 closed the connection").arg(f.endpoint);
    case NetOpenFailure::Busy:
        //: %1 is the device server's address, host:port
        return QCoreApplication::translate("PortTexts",
                                           "%1 is already held by this or another program")
            .arg(f.endpoint);
    case NetOpenFailure::NotReading:
        //: %1 is the device server's address, host:port
        return QCoreApplication::translate("PortTexts",
                                           "%1 does not read what it is sent (a faulty or "
                                           "hostile device server)")
            .arg(f.endpoint);
    case NetOpenFailure::System:
        if (f.lockFault != NetLockFault::None)
            return QStringLiteral("%1: %2").arg(f.endpoint, lockProblemText(f));
        break;
    }
    // The system's own reason after the address.
    return QStringLiteral("%1: %2").arg(f.endpoint, SystemErrorText(f.systemError));
}

} // namespace

QString PortStateName(PortState state)
{
    switch (state) {
    case PortState::NoSuchName:
        //: what the line settings dialog and the tool's port list say of a port name
        return QCoreApplication::translate("PortTexts", "No such port");
    case PortState::Missing:
        //: the port name leads to no device
        return QCoreApplication::translate("PortTexts", "Missing");
    case PortState::NotATerminal:
        return QCoreApplication::translate("PortTexts", "Not a terminal");
    case PortState::Busy:
        return QCoreApplication::translate("PortTexts", "Busy");
    case PortState::PermissionDenied:
        return QCoreApplication::translate("PortTexts", "Permission denied");
    case PortState::Available:
        return QCoreApplication::translate("PortTexts", "Available");
    }
    return QCoreApplication::translate("PortTexts", "Unknown");
}

QString NetAddressErrorText(NetAddressError error)
{
    switch (error) {
    case NetAddressError::UnknownScheme:
        return QCoreApplication::translate("PortTexts",
                                           "unknown kind of address (tcp:// or rfc2217:// wanted)");
    case NetAddressError::BadHost:
        return QCoreApplication::translate("PortTexts",
                                           "the host name in the address is not valid");
    case NetAddressError::MissingPort:
        return QCoreApplication::translate("PortTexts", "the address has no port number");
    case NetAddressError::BadPort:
        return QCoreApplication::translate(
            "PortTexts", "the port number in the address is not valid (1..65535)");
    case NetAddressError::NotNetwork:
        break;
    }
    return QCoreApplication::translate("PortTexts", "not a network address");
}

QString PermissionAdviceText(const PermissionAdvice &a)
{
    switch (a.kind) {
    case PermissionAdvice::Kind::LogInAgain:
        //: %1 is the device's group
        return QCoreApplication::translate("PortTexts",
                                           "you are in the group %1 since your last login; "
                                           "log out and in again")
            .arg(a.group);
    case PermissionAdvice::Kind::JoinGroup:
        //: %1 is the device's group; the command stays as it is
        return QCoreApplication::translate(
                   "PortTexts", "join the group %1: sudo usermod -aG %1 $USER, then log in again")
            .arg(a.group);
    case PermissionAdvice::Kind::NoGroupHelps:
        break;
    }
    // What helps comes first: the status bar shows the start of it.
    //: %1 is the device's owner, %2 its group, %3 its permission bits in octal
    return QCoreApplication::translate("PortTexts",
                                       "ask the device's owner (%1) or add a udev rule that gives "
                                       "you access; no group would help (%1:%2, mode %3)")
        .arg(a.owner, a.group)
        .arg(a.mode, 4, 8, QLatin1Char('0'));
}

QString PortFailureText(const PortFailure &f)
{
    using K = PortFailure::Kind;
    switch (f.kind) {
    case K::None:
        return {};
    case K::NotAPortName:
        return QCoreApplication::translate("PortTexts", "not a port name");
    case K::NotSerial:
        return QCoreApplication::translate("PortTexts", "not a serial device");
    case K::System:
        return SystemErrorText(f.systemError);
    case K::Busy:
        return busyText(f);
    case K::NoPermission:
        return PermissionAdviceText(f.advice);
    case K::BadAddress:
        return NetAddressErrorText(f.addressError);
    case K::NetOpen:
        return netOpenText(f);
    case K::NetLost:
        //: %1 is the device server's address, host:port
        return QCoreApplication::translate("PortTexts", "the connection to %1 was lost")
            .arg(f.endpoint);
    }
    return {};
}

QString PortStateText(const PortDeviceInfo &info)
{
    const QString &device = info.devicePath;
    switch (info.state) {
    case PortState::NoSuchName:
        return QCoreApplication::translate("PortTexts", "no such port");
    case PortState::Missing:
        // A name that leads nowhere is the common case and says all there is; the
        // system's words only add to a node that is there without hardware.
        if (info.failure.kind != PortFailure::Kind::System || info.failure.systemError == ENOENT ||
            info.failure.systemError == 0)
            //: %1 is the device the port name leads to
            return QCoreApplication::translate("PortTexts", "the device %1 is missing").arg(device);
        //: %1 is the device the port name leads to, %2 the system's reason
        return QCoreApplication::translate("PortTexts", "the device %1 is missing (%2)")
            .arg(device, SystemErrorText(info.failure.systemError));
    case PortState::NotATerminal:
        //: %1 is the device the port name leads to
        return QCoreApplication::translate("PortTexts", "%1 is not a serial port").arg(device);
    case PortState::Busy:
        //: %1 is the device the port name leads to, %2 who holds it
        return QCoreApplication::translate("PortTexts", "the device %1 is busy: %2")
            .arg(device, busyText(info.failure));
    case PortState::PermissionDenied:
        //: %1 is the device the port name leads to, %2 what would help
        return QCoreApplication::translate("PortTexts", "no access to %1: %2")
            .arg(device, PermissionAdviceText(info.failure.advice));
    case PortState::Available:
        break;
    }
    const QString name = PortStateName(info.state);
    const QString detail = PortDetailText(info);
    return detail.isEmpty() ? name : name + QStringLiteral(": ") + detail;
}

QString PortNotOpenText(bool network, const PortFailure &reason, const PortDeviceInfo &probe)
{
    if (network)
        return PortFailureText(reason);
    if (probe.state != PortState::Available)
        return PortStateText(probe);
    // Free by the time it was looked at: held a moment ago, or it opened and
    // would not take the line settings.
    if (reason.kind == PortFailure::Kind::System && reason.systemError == EBUSY)
        return QCoreApplication::translate("PortTexts",
                                           "another program held it a moment ago; try again");
    if (reason.kind == PortFailure::Kind::System && reason.systemError != 0)
        //: %1 is the system's reason
        return QCoreApplication::translate("PortTexts", "the port refused the line settings (%1)")
            .arg(SystemErrorText(reason.systemError));
    return QCoreApplication::translate("PortTexts", "the port refused the line settings");
}

QString PortDetailText(const PortDeviceInfo &info)
{
    // Tested first, so a port held by this program is reported as such whatever its failure record
    // says.
    if (info.openHere)
        return QCoreApplication::translate("PortTexts", "open in this program");
    return PortFailureText(info.failure);
}

QString PortLinkFailureText(const PortLinkResult &r)
{
    switch (r.kind) {
    case PortLinkResult::Kind::Done:
        return {};
    case PortLinkResult::Kind::NotAComName:
        return QCoreApplication::translate("PortTexts", "not a COMn name");
    case PortLinkResult::Kind::NoTarget:
        return QCoreApplication::translate("PortTexts", "no device");
    case PortLinkResult::Kind::CannotMakeFolder:
        //: %1 is the folder of the port links
        return QCoreApplication::translate("PortTexts", "cannot create %1").arg(r.folder);
    case PortLinkResult::Kind::System:
        break;
    }
    return SystemErrorText(r.error);
}

namespace
{

// "cat (pid 4242), minicom (pid 17)".
QString sharersText(const std::vector<LineSharer> &sharers)
{
    QStringList names;
    for (const LineSharer &s : sharers)
        //: %1 is a command name ("?" when unknown), %2 its process id
        names << QCoreApplication::translate("PortTexts", "%1 (pid %2)")
                     .arg(s.name.isEmpty() ? QStringLiteral("?") : PrintableField(s.name))
                     .arg(s.pid);
    return names.join(QStringLiteral(", "));
}

} // namespace

QString LineSharedText(const std::vector<LineSharer> &sharers)
{
    if (sharers.empty())
        return QCoreApplication::translate(
            "PortTexts", "another program may be using the line: what came back was no reply");
    //: %1 names the processes, e.g. "cat (pid 4242)"
    return QCoreApplication::translate("PortTexts",
                                       "another program may be using the line: %1 has it open too")
        .arg(sharersText(sharers));
}

QString GarbageAtRowText(const QString &row, const std::vector<LineSharer> &sharers)
{
    if (sharers.empty())
        //: %1: the row number, e.g. 05
        return QCoreApplication::translate(
                   "PortTexts", "no reply at row %1: another program may be using the line")
            .arg(row);
    //: %1: the row number, e.g. 05; %2 names the processes, e.g. "cat (pid 4242)"
    return QCoreApplication::translate("PortTexts", "no reply at row %1: %2 has the line open too")
        .arg(row, sharersText(sharers));
}

QString WithLineNote(const TransactionResult &result, const QString &failure,
                     const std::vector<LineSharer> &sharers)
{
    if (result.outcome != TransactionOutcome::Garbage && sharers.empty())
        return failure;
    return QStringLiteral("%1 (%2)").arg(failure, LineSharedText(sharers));
}

QString CommandNotSentText(std::uint8_t command)
{
    //: %1 is the command's letter, M or L
    return QCoreApplication::translate("PortTexts", "\"%1\" was not sent: the line failed")
        .arg(QChar(command));
}

QString CommandNotSentText(const PortFailure &why)
{
    if (why.isNone())
        return QCoreApplication::translate(
            "PortTexts", "The command was not sent: the line to the controller failed.");
    //: %1 is why the line failed, as the status bar tells it
    return QCoreApplication::translate("PortTexts", "The command was not sent: %1")
        .arg(PortFailureText(why));
}
