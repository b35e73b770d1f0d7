#pragma once
// The controller's command set and its transactions. The protocol reaches the
// line only through Line (write bytes, read one byte with a limit, discard
// input), so the same code runs against an adapter, a pseudo-terminal, the
// simulator and a scripted test line. Transactions return what happened and
// show nothing; the window and the command-line tool make the words.

#include "controller/Line.h"

#include <QString>
#include <cstdint>
#include <initializer_list>

namespace Cmd
{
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

// Every awaited reply byte is waited for this long, counted from its own wait.
constexpr int kReplyWaitMs = 100;
// The readiness poll lets the controller settle this long before its answer is read.
constexpr int kReadyPauseMs = 100;

// How one parameter transaction ended.
enum class TransactionOutcome {
    Ok,           // echo, status 0 (and for a read the value) received
    NoAnswer,     // an awaited byte did not arrive in time
    Refused,      // a wrong echo or a status other than 0
    InvalidValue, // the value to write is not 0..255; nothing was sent
    LineFailed,   // the line failed while a byte was awaited (no port, hung up)
};

struct TransactionResult {
    TransactionOutcome outcome = TransactionOutcome::Ok;
    // Ok read: the value received. Ok write: the value sent. Otherwise 0.
    std::uint8_t value = 0;

    bool ok() const { return outcome == TransactionOutcome::Ok; }
};

// The value a write sends for a typed text: StrToIntDef with 300 for what does
// not convert; InvalidValue outside 0..255.
TransactionResult WriteValueOf(const QString &text);

class ControllerProtocol
{
  public:
    // What became of one awaited reply byte.
    enum class Reply { Received, TimedOut, Failed };

    explicit ControllerProtocol(Line &line) : line_(line) {}

    // Every command goes out in one write of all its bytes.

    // Discards stale input, sends "R" index; awaits "R", status 0, the value.
    TransactionResult ReadParameter(std::uint8_t index);

    // `text` converted by WriteValueOf; InvalidValue sends nothing. Otherwise
    // discards stale input, sends "S" index value; awaits "S", status 0.
    TransactionResult WriteParameter(std::uint8_t index, const QString &text);
    TransactionResult WriteParameter(std::uint8_t index, std::uint8_t value);

    // No reply is awaited; nothing about the send is reported.
    void SaveToEeprom();
    void LoadFromEeprom();
    // "C1" / "C2", both bytes in one write.
    void EntryPermission();
    void ExitPermission();

    // "A"; the angle byte when Received.
    Reply CurrentAngle(std::uint8_t &angle);

    // "B", a pause of kReadyPauseMs, then one reply byte (the answer when Received).
    Reply ReadinessPoll(std::uint8_t &answer);

  private:
    void send(std::initializer_list<std::uint8_t> command);      // a write per byte
    void sendWhole(std::initializer_list<std::uint8_t> command); // one write
    Reply await(std::uint8_t &byte);
    // The echo `letter` and a status of 0.
    TransactionOutcome awaitEchoAndStatus(std::uint8_t letter);

    Line &line_;
};
