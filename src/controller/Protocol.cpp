#include "controller/Protocol.h"

#include "controller/Texts.h"
#include "platform/Conversions.h"

#include <QThread>

namespace
{

TransactionOutcome outcomeOf(ControllerProtocol::Reply reply)
{
    return reply == ControllerProtocol::Reply::TimedOut ? TransactionOutcome::NoAnswer
                                                        : TransactionOutcome::LineFailed;
}

QString failureText(const TransactionResult &result, const QString &caption, const QString &refusal)
{
    switch (result.outcome) {
    case TransactionOutcome::Ok:
        return {};
    case TransactionOutcome::NoAnswer:
    case TransactionOutcome::LineFailed:
        return Msg::NoAnswer;
    case TransactionOutcome::Refused:
        return refusal + caption;
    case TransactionOutcome::InvalidValue:
        return Msg::InvalidValue(caption);
    }
    return {};
}

} // namespace

QString ReadFailureText(const TransactionResult &result, const QString &caption)
{
    return failureText(result, caption, Msg::ReadError);
}

QString WriteFailureText(const TransactionResult &result, const QString &caption)
{
    return failureText(result, caption, Msg::WriteError);
}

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
    // always received them (only the permissions go as one write of two bytes). The
    // result of a send is never consulted: a lost byte shows up as a missing or
    // wrong reply, and commands without a reply cannot tell anyway.
    bool all = true;
    for (const std::uint8_t byte : command)
        all = line_.WriteData(&byte, 1) && all;
    return all;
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

bool ReplyReader::Take(std::uint8_t byte)
{
    if (ended_)
        return true;
    const int at = taken_++;
    const auto end = [&](TransactionOutcome outcome, std::uint8_t value) {
        ended_ = true;
        result_ = {outcome, outcome == TransactionOutcome::Ok ? value : std::uint8_t{0}};
        return true;
    };
    if (kind_ == Kind::Angle)
        return end(TransactionOutcome::Ok, byte);
    const std::uint8_t letter = kind_ == Kind::Read ? Cmd::ReadParameter : Cmd::WriteParameter;
    if (at == 0)
        return byte == letter ? false : end(TransactionOutcome::Refused, 0);
    if (at == 1) {
        if (byte != 0)
            return end(TransactionOutcome::Refused, 0);
        return kind_ == Kind::Write ? end(TransactionOutcome::Ok, value_) : false;
    }
    return end(TransactionOutcome::Ok, byte);
}

void ReplyReader::Missed(ControllerProtocol::Reply reply)
{
    if (ended_)
        return;
    ended_ = true;
    result_ = {outcomeOf(reply), 0};
}

TransactionResult ControllerProtocol::finish(ReplyReader &reader)
{
    while (!reader.Ended()) {
        std::uint8_t byte = 0;
        if (const Reply r = await(byte); r != Reply::Received)
            reader.Missed(r);
        else
            reader.Take(byte);
    }
    return reader.Result();
}

ReplyReader ControllerProtocol::BeginRead(std::uint8_t index)
{
    line_.DiscardInput();
    send({Cmd::ReadParameter, index});
    return ReplyReader(ReplyReader::Kind::Read);
}

ReplyReader ControllerProtocol::BeginWrite(std::uint8_t index, std::uint8_t value)
{
    line_.DiscardInput();
    send({Cmd::WriteParameter, index, value});
    return ReplyReader(ReplyReader::Kind::Write, value);
}

ReplyReader ControllerProtocol::BeginAngle()
{
    line_.DiscardInput();
    send({Cmd::CurrentAngle});
    return ReplyReader(ReplyReader::Kind::Angle);
}

TransactionResult ControllerProtocol::ReadParameter(std::uint8_t index)
{
    ReplyReader reader = BeginRead(index);
    return finish(reader);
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
    ReplyReader reader = BeginWrite(index, value);
    return finish(reader);
}

bool ControllerProtocol::SaveToEeprom()
{
    return send({Cmd::SaveToEeprom});
}

bool ControllerProtocol::LoadFromEeprom()
{
    return send({Cmd::LoadFromEeprom});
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
