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
    case ReadResult::Received:
        byte = received;
        return Reply::Received;
    case ReadResult::TimedOut:
        return Reply::TimedOut;
    case ReadResult::Failed:
        break;
    }
    return Reply::Failed;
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
        return byte == letter ? false : end(TransactionOutcome::Garbage, 0);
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

ReplyReader ControllerProtocol::begin(std::initializer_list<std::uint8_t> command,
                                      ReplyReader reader)
{
    line_.DiscardInput();
    // A command that did not go out has ended: no reply is awaited for it.
    if (!send(command))
        reader.Missed(Reply::Failed);
    return reader;
}

ReplyReader ControllerProtocol::BeginRead(std::uint8_t index)
{
    return begin({Cmd::ReadParameter, index}, ReplyReader(ReplyReader::Kind::Read));
}

ReplyReader ControllerProtocol::BeginWrite(std::uint8_t index, std::uint8_t value)
{
    return begin({Cmd::WriteParameter, index, value}, ReplyReader(ReplyReader::Kind::Write, value));
}

ReplyReader ControllerProtocol::BeginAngle()
{
    return begin({Cmd::CurrentAngle}, ReplyReader(ReplyReader::Kind::Angle));
}

TransactionResult ControllerProtocol::ReadParameter(std::uint8_t index)
{
    ReplyReader reader = BeginRead(index);
    return finish(reader);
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
