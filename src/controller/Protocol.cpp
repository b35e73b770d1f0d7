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

void ControllerProtocol::send(std::initializer_list<std::uint8_t> command)
{
    // Every byte of a command leaves in a write of its own, as the controller has
    // always received them (only the permissions go as one write of two bytes). The
    // result of a send is never consulted: a lost byte shows up as a missing or
    // wrong reply, and commands without a reply cannot tell anyway.
    for (const std::uint8_t byte : command)
        line_.WriteData(&byte, 1);
}

void ControllerProtocol::sendWhole(std::initializer_list<std::uint8_t> command)
{
    line_.WriteData(command.begin(), static_cast<int>(command.size()));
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
    send({Cmd::ReadParameter, index});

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
    send({Cmd::WriteParameter, index, value});

    const TransactionOutcome o = awaitEchoAndStatus(Cmd::WriteParameter);
    return {o, o == TransactionOutcome::Ok ? value : std::uint8_t{0}};
}

void ControllerProtocol::SaveToEeprom()
{
    send({Cmd::SaveToEeprom});
}

void ControllerProtocol::LoadFromEeprom()
{
    send({Cmd::LoadFromEeprom});
}

void ControllerProtocol::EntryPermission()
{
    // Both bytes in one write, as the controller has always received them.
    sendWhole({Cmd::Permission, Cmd::Entry});
}

void ControllerProtocol::ExitPermission()
{
    sendWhole({Cmd::Permission, Cmd::Exit});
}

ControllerProtocol::Reply ControllerProtocol::CurrentAngle(std::uint8_t &angle)
{
    line_.DiscardInput();
    send({Cmd::CurrentAngle});
    return await(angle);
}

ControllerProtocol::Reply ControllerProtocol::ReadinessPoll(std::uint8_t &answer)
{
    line_.DiscardInput();
    send({Cmd::ReadinessPoll});
    QThread::msleep(kReadyPauseMs);
    return await(answer);
}
