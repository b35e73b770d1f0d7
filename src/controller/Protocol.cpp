#include "controller/Protocol.h"

#include "platform/Conversions.h"

#include <QThread>

namespace
{

TransactionOutcome outcomeOf(ControllerProtocol::Reply reply)
{
    return reply == ControllerProtocol::Reply::TimedOut ? TransactionOutcome::NoAnswer
                                                        : TransactionOutcome::LineFailed;
}

} // namespace

TransactionResult WriteValueOf(const QString &text)
{
    const int value = StrToIntDef(text, 300);
    if (value < 0 || value > 255)
        return {TransactionOutcome::InvalidValue, 0};
    return {TransactionOutcome::Ok, static_cast<std::uint8_t>(value)};
}

bool ControllerProtocol::send(std::initializer_list<std::uint8_t> command)
{
    // Every byte of a command leaves in a write of its own, as the controller has
    // always received them (only the permissions go as one write of two bytes). A
    // command whose byte did not leave has failed, whatever would follow: a command
    // without a reply could not tell otherwise, and the rest of a command must not
    // go out without its start.
    for (const std::uint8_t byte : command)
        if (!line_.WriteData(&byte, 1))
            return false;
    return true;
}

bool ControllerProtocol::sendWhole(std::initializer_list<std::uint8_t> command)
{
    return line_.WriteData(command.begin(), static_cast<int>(command.size()));
}

ControllerProtocol::Reply ControllerProtocol::await(std::uint8_t &byte)
{
    std::uint8_t received = 0;
    switch (line_.ReadByte(&received, kReplyWaitMs)) {
    case 0:
        byte = received;
        return Reply::Received;
    case 2:
        return Reply::TimedOut;
    default:
        return Reply::Failed;
    }
}

TransactionOutcome ControllerProtocol::awaitEchoAndStatus(std::uint8_t letter)
{
    std::uint8_t echo = 0, status = 0;
    if (const Reply r = await(echo); r != Reply::Received)
        return outcomeOf(r);
    if (echo != letter)
        return TransactionOutcome::Refused;
    if (const Reply r = await(status); r != Reply::Received)
        return outcomeOf(r);
    if (status != 0)
        return TransactionOutcome::Refused;
    return TransactionOutcome::Ok;
}

TransactionResult ControllerProtocol::ReadParameter(std::uint8_t index)
{
    line_.DiscardInput();
    if (!send({Cmd::ReadParameter, index}))
        return {TransactionOutcome::LineFailed, 0};

    if (const TransactionOutcome o = awaitEchoAndStatus(Cmd::ReadParameter);
        o != TransactionOutcome::Ok)
        return {o, 0};
    std::uint8_t value = 0;
    if (const Reply r = await(value); r != Reply::Received)
        return {outcomeOf(r), 0};
    return {TransactionOutcome::Ok, value};
}

TransactionResult ControllerProtocol::WriteParameter(std::uint8_t index, const QString &text)
{
    const TransactionResult checked = WriteValueOf(text);
    if (!checked.ok())
        return checked;
    return WriteParameter(index, checked.value);
}

TransactionResult ControllerProtocol::WriteParameter(std::uint8_t index, std::uint8_t value)
{
    line_.DiscardInput();
    if (!send({Cmd::WriteParameter, index, value}))
        return {TransactionOutcome::LineFailed, 0};

    const TransactionOutcome o = awaitEchoAndStatus(Cmd::WriteParameter);
    return {o, o == TransactionOutcome::Ok ? value : std::uint8_t{0}};
}

bool ControllerProtocol::SaveToEeprom()
{
    return send({Cmd::SaveToEeprom});
}

bool ControllerProtocol::LoadFromEeprom()
{
    return send({Cmd::LoadFromEeprom});
}

bool ControllerProtocol::EntryPermission()
{
    // Both bytes in one write, as the controller has always received them.
    return sendWhole({Cmd::Permission, Cmd::Entry});
}

bool ControllerProtocol::ExitPermission()
{
    return sendWhole({Cmd::Permission, Cmd::Exit});
}

ControllerProtocol::Reply ControllerProtocol::CurrentAngle(std::uint8_t &angle)
{
    line_.DiscardInput();
    if (!send({Cmd::CurrentAngle}))
        return Reply::Failed;
    return await(angle);
}

ControllerProtocol::Reply ControllerProtocol::ReadinessPoll(std::uint8_t &answer)
{
    line_.DiscardInput();
    if (!send({Cmd::ReadinessPoll}))
        return Reply::Failed;
    QThread::msleep(kReadyPauseMs);
    return await(answer);
}
