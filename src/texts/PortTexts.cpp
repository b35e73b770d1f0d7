/*
 * Turns the structured results of opening, probing and linking ports into texts for the
 * technician. PortFailureText is the hub: it picks by the failure's kind and hands the matching
 * part of the record to busyText, PermissionAdviceText, NetAddressErrorText or netOpenText.
 * PortDetailText builds on it, while PortLinkFailureText stands apart with its own result type. No
 * state is kept, and translation happens at each call, so a text follows the translator installed
 * at that moment. Reasons from the system are inserted or returned untranslated.
 */
#include "texts/PortTexts.h"

#include "platform/NetLine.h"

#include <QCoreApplication>

#include <cstring>

namespace
{

// Goes from the least known holder to the most specific; the order matters because the later texts
// print the process id.
QString busyText(const PortFailure &f)
{
    // Pid 0 means the holder was not identified, so neither a pid nor a name is shown.
    if (f.holderPid == 0)
        return QCoreApplication::translate("PortTexts", "in use by another program");
    if (f.holderIsThisProgram)
        //: %1 is the process id of the other copy
        return QCoreApplication::translate("PortTexts",
                                           "in use by another copy of this program (pid %1)")
            .arg(f.holderPid);
    //: %1 is the holder's command name ("?" when unknown), %2 its process id
    return QCoreApplication::translate("PortTexts", "in use by %1 (pid %2)")
        .arg(f.holderName.isEmpty() ? QStringLiteral("?") : f.holderName)
        .arg(f.holderPid);
}

// Fills in the host, the endpoint or the system's message, depending on the case; a field that the
// case does not use is ignored.
QString netOpenText(const PortFailure &f)
{
    switch (f.netFailure) {
    case NetOpenFailure::None:
        return {};
    // Both strings go into one arg() call, which replaces them in a single pass: a "%2" inside the
    // host name is not taken for a marker.
    case NetOpenFailure::UnknownHost:
        //: %1 is the host name, %2 the resolver's reason
        return QCoreApplication::translate("PortTexts", "неизвестный узел %1 (%2)")
            .arg(f.host, f.systemMessage);
    case NetOpenFailure::Refused:
        //: %1 is the device server's address, host:port
        return QCoreApplication::translate("PortTexts", "%1 отказал в соединении").arg(f.endpoint);
    // The division is in whole numbers, so a count of 2500 would be shown as 2.
    case NetOpenFailure::Timeout:
        //: %1 is the device server's address, host:port; %2 seconds
        return QCoreApplication::translate("PortTexts", "%1 не ответил за %2 с")
            .arg(f.endpoint)
            .arg(kNetOpenBound.count() / 1000);
    case NetOpenFailure::Closed:
        //: %1 is the device server's address, host:port
        return QCoreApplication::translate("PortTexts", "%1 закрыл соединение").arg(f.endpoint);
    case NetOpenFailure::Busy:
        //: %1 is the device server's address, host:port
        return QCoreApplication::translate("PortTexts", "%1 уже занят этой или другой программой")
            .arg(f.endpoint);
    // Leaves the switch for the text below it, which pairs the endpoint with the system's message.
    case NetOpenFailure::System:
        break;
    }
    // The system's own reason after the address.
    return QStringLiteral("%1: %2").arg(f.endpoint, f.systemMessage);
}

} // namespace

QString NetAddressErrorText(NetAddressError error)
{
    switch (error) {
    case NetAddressError::UnknownScheme:
        return QCoreApplication::translate("PortTexts",
                                           "неизвестный вид адреса (нужен tcp:// или rfc2217://)");
    case NetAddressError::BadHost:
        return QCoreApplication::translate("PortTexts", "неверное имя узла в адресе");
    case NetAddressError::MissingPort:
        return QCoreApplication::translate("PortTexts", "в адресе нет номера порта");
    case NetAddressError::BadPort:
        return QCoreApplication::translate("PortTexts", "неверный номер порта в адресе (1..65535)");
    // Shares the closing return with any value that has no case, so the result is never empty.
    case NetAddressError::NotNetwork:
        break;
    }
    return QCoreApplication::translate("PortTexts", "не сетевой адрес");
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
    // The group replaces both %1 markers, in the sentence and in the command; $USER is left for
    // the technician's shell to expand.
    case PermissionAdvice::Kind::JoinGroup:
        //: %1 is the device's group; the command stays as it is
        return QCoreApplication::translate(
                   "PortTexts", "join the group %1: sudo usermod -aG %1 $USER, then log in again")
            .arg(a.group);
    // The text below prints the mode in base 8, padded with zeros to at least four digits: 432
    // becomes "0660".
    case PermissionAdvice::Kind::NoGroupHelps:
        break;
    }
    //: %1 is the device's owner, %2 its group, %3 its permission bits in octal
    return QCoreApplication::translate("PortTexts",
                                       "no group would help (%1:%2, mode %3); ask the device's "
                                       "owner (%1) or add a udev rule that gives you access")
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
    // strerror answers in the locale's encoding, hence fromLocal8Bit, which also copies the text
    // before a later strerror call can overwrite it.
    case K::System:
        return QString::fromLocal8Bit(std::strerror(f.systemError));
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
        return QCoreApplication::translate("PortTexts", "соединение с %1 разорвано")
            .arg(f.endpoint);
    }
    // The switch has no default, so a kind added without a case ends here and gives an empty text,
    // the same as None.
    return {};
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
    // The only kind here that reads r.error, as an errno value, after the switch.
    case PortLinkResult::Kind::System:
        break;
    }
    return QString::fromLocal8Bit(std::strerror(r.error));
}
