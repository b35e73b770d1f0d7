#include "Protocol.h"

#include "Serialport.h"
#include "platform/Conversions.h"
#include "platform/Messages.h"

#include <QLabel>
#include <QLineEdit>
#include <QThread>

void ControllerProtocol::send(std::uint8_t byte)
{
    // The result of a send is never consulted: a lost byte shows up as a missing
    // or wrong reply, and commands without a reply cannot tell anyway.
    port_.WriteData(&byte, 1);
}

ControllerProtocol::Reply ControllerProtocol::await(std::uint8_t &byte)
{
    std::uint8_t received = 0;
    switch (port_.ReadByte(&received, kReplyWaitMs)) {
    case 0:
        byte = received;
        return Reply::Received;
    case 2:
        return Reply::TimedOut;
    default:
        return Reply::Failed;
    }
}

bool ControllerProtocol::awaitEchoAndStatus(std::uint8_t letter, const QString &refusal)
{
    std::uint8_t echo = 0, status = 0;
    // A failed read (hung-up line, no port) delivers no byte; it is reported as
    // no answer, and nothing that was not received is ever judged or shown.
    if (await(echo) != Reply::Received) {
        ShowMessage(Msg::NoAnswer);
        return false;
    }
    if (echo != letter) {
        ShowMessage(refusal);
        return false;
    }
    if (await(status) != Reply::Received) {
        ShowMessage(Msg::NoAnswer);
        return false;
    }
    if (status != 0) {
        ShowMessage(refusal);
        return false;
    }
    return true;
}

bool ControllerProtocol::ReadParameter(std::uint8_t index, QLineEdit *edit, QLabel *caption)
{
    port_.DiscardInput();
    send(Cmd::ReadParameter);
    send(index);

    if (!awaitEchoAndStatus(Cmd::ReadParameter, Msg::ReadError + caption->text()))
        return false;
    std::uint8_t value = 0;
    if (await(value) != Reply::Received) {
        ShowMessage(Msg::NoAnswer);
        return false;
    }
    edit->setText(IntToStr(value));
    return true;
}

bool ControllerProtocol::WriteParameter(std::uint8_t index, QLineEdit *edit, QLabel *caption)
{
    const int value = StrToIntDef(edit->text(), 300);
    if (value < 0 || value > 255) {
        ShowMessage(Msg::InvalidValueHead + caption->text() + Msg::InvalidValueTail);
        return false;
    }

    port_.DiscardInput();
    send(Cmd::WriteParameter);
    send(index);
    send(static_cast<std::uint8_t>(value));

    return awaitEchoAndStatus(Cmd::WriteParameter, Msg::WriteError + caption->text());
}

void ControllerProtocol::SaveToEeprom()
{
    send(Cmd::SaveToEeprom);
}

void ControllerProtocol::LoadFromEeprom()
{
    send(Cmd::LoadFromEeprom);
}

void ControllerProtocol::EntryPermission()
{
    // Both bytes in one write, as the controller has always received them.
    const std::uint8_t bytes[2] = {Cmd::Permission, Cmd::Entry};
    port_.WriteData(bytes, 2);
}

void ControllerProtocol::ExitPermission()
{
    const std::uint8_t bytes[2] = {Cmd::Permission, Cmd::Exit};
    port_.WriteData(bytes, 2);
}

ControllerProtocol::Reply ControllerProtocol::CurrentAngle(std::uint8_t &angle)
{
    port_.DiscardInput();
    send(Cmd::CurrentAngle);
    return await(angle);
}

ControllerProtocol::Reply ControllerProtocol::ReadinessPoll(std::uint8_t &answer)
{
    port_.DiscardInput();
    send(Cmd::ReadinessPoll);
    QThread::msleep(kReadyPauseMs);
    return await(answer);
}
