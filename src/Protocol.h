#pragma once
// The controller's command set and the two parameter transactions. The protocol
// reaches the line only through TSerialPort::WriteData and ReadByte (plus
// DiscardInput before each command that awaits a reply), so the same code runs
// against an adapter, a pseudo-terminal and the simulator.

#include <QString>
#include <cstdint>

class QLabel;
class QLineEdit;
class TSerialPort;

namespace Cmd {
constexpr std::uint8_t ReadParameter = 'R';
constexpr std::uint8_t WriteParameter = 'S';
constexpr std::uint8_t SaveToEeprom = 'M';
constexpr std::uint8_t LoadFromEeprom = 'L';
constexpr std::uint8_t CurrentAngle = 'A';
constexpr std::uint8_t ReadinessPoll = 'B';
constexpr std::uint8_t Permission = 'C';
constexpr std::uint8_t Entry = '1';
constexpr std::uint8_t Exit = '2';
constexpr std::uint8_t Ready = '!';
} // namespace Cmd

namespace Msg {
inline const QString NoAnswer = QStringLiteral("Нет ответа от турникета!");
inline const QString ReadError = QStringLiteral("Ошибка чтения параметра: ");
inline const QString WriteError = QStringLiteral("Ошибка записи параметра: ");
inline const QString InvalidValueHead = QStringLiteral("Недопустимое значение параметра '");
inline const QString InvalidValueTail = QStringLiteral("'!");
} // namespace Msg

// Every awaited reply byte is waited for this long, counted from its own wait.
constexpr int kReplyWaitMs = 100;
// The readiness poll lets the controller settle this long before its answer is read.
constexpr int kReadyPauseMs = 100;

class ControllerProtocol {
public:
    // What became of one awaited reply byte.
    enum class Reply { Received, TimedOut, Failed };

    explicit ControllerProtocol(TSerialPort &port) : port_(port) {}

    // "R" index; reply "R", status 0, value. On success the value goes into `edit`
    // as unsigned decimal text. On failure shows its message (caption text of
    // `caption` inserted as shown) and returns false; `edit` keeps its text.
    bool ReadParameter(std::uint8_t index, QLineEdit *edit, QLabel *caption);

    // Value from `edit` (StrToIntDef, 300 for what does not convert) must be
    // 0..255, else the invalid-value message and nothing is sent. "S" index value;
    // reply "S", status 0. Shows its message and returns false on failure.
    bool WriteParameter(std::uint8_t index, QLineEdit *edit, QLabel *caption);

    // No reply is awaited; nothing about the send is reported.
    void SaveToEeprom();
    void LoadFromEeprom();
    void EntryPermission();
    void ExitPermission();

    // "A"; the angle byte when Received.
    Reply CurrentAngle(std::uint8_t &angle);

    // "B", a pause of kReadyPauseMs, then one reply byte (the answer when Received).
    Reply ReadinessPoll(std::uint8_t &answer);

private:
    void send(std::uint8_t byte);
    Reply await(std::uint8_t &byte);
    // The echo `letter` and a status of 0, else the message (no answer, or `refusal`).
    bool awaitEchoAndStatus(std::uint8_t letter, const QString &refusal);

    TSerialPort &port_;
};
