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
    Refused,      // a status other than 0
    Garbage,      // a first byte that is no echo: bytes that are no reply, as when
                  // another program shares the line and takes or sends bytes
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

class ReplyReader;

class ControllerProtocol
{
  public:
    // What became of one awaited reply byte.
    enum class Reply { Received, TimedOut, Failed };

    explicit ControllerProtocol(Line &line) : line_(line) {}

    // Every byte of a command goes out in a write of its own, except the two
    // bytes of a permission, which go in one.

    // Discards stale input, sends "R" index; awaits "R", status 0, the value.
    // LineFailed without waiting when the line did not take a byte of the command.
    TransactionResult ReadParameter(std::uint8_t index);

    // Discards stale input, sends "S" index value; awaits "S", status 0 (LineFailed
    // without waiting when the line did not take a byte of the command). A text is
    // checked with WriteValueOf before, as a batch checks every row first.
    TransactionResult WriteParameter(std::uint8_t index, std::uint8_t value);

    // No reply is awaited. True when the line took the command's bytes; false when
    // it did not (no port open, or the send failed): the command did not go out.
    bool SaveToEeprom();
    bool LoadFromEeprom();
    // "C1" / "C2", both bytes in one write.
    bool EntryPermission();
    bool ExitPermission();

    // "A"; the angle byte when Received. Failed at once when "A" did not go out.
    Reply CurrentAngle(std::uint8_t &angle);

    // "B", a pause of kReadyPauseMs, then one reply byte (the answer when Received).
    // Failed at once when "B" did not go out.
    Reply ReadinessPoll(std::uint8_t &answer);

    // The sending half of "R", "S" and "A", for whoever awaits the replies of
    // many lines itself (one event loop serving them all): discards stale input,
    // sends the command, and returns the reader that its reply bytes go into,
    // already ended (LineFailed) when the line did not take a byte of the command.
    // The transactions above are these and a wait of kReplyWaitMs for each byte.
    ReplyReader BeginRead(std::uint8_t index);
    ReplyReader BeginWrite(std::uint8_t index, std::uint8_t value);
    ReplyReader BeginAngle();

  private:
    // True when the line took every byte; stops at the first it did not take.
    bool send(std::initializer_list<std::uint8_t> command);      // a write per byte
    bool sendWhole(std::initializer_list<std::uint8_t> command); // one write
    // Discards stale input and sends `command`; `reader` has ended (LineFailed)
    // when the command did not go out.
    ReplyReader begin(std::initializer_list<std::uint8_t> command, ReplyReader reader);
    Reply await(std::uint8_t &byte);
    // Awaits the reply bytes `reader` asks for, each for kReplyWaitMs.
    TransactionResult finish(ReplyReader &reader);

    Line &line_;
};

// A reply taken byte by byte: what a transaction makes of the bytes that come,
// wherever they were waited for. Each awaited byte is waited for at most
// kReplyWaitMs, counted from the start of its own wait; whoever waits tells the
// reader when one did not come (Missed).
class ReplyReader
{
  public:
    enum class Kind {
        Read,  // "R": echo "R", status 0, the value
        Write, // "S": echo "S", status 0; `value` is the value sent
        Angle, // "A": the angle
    };
    explicit ReplyReader(Kind kind, std::uint8_t value = 0) : kind_(kind), value_(value) {}

    // Takes the next reply byte; true once the reply has ended (complete, or
    // refused by a wrong echo or status: no further byte is awaited then).
    bool Take(std::uint8_t byte);
    // The awaited byte did not come: TimedOut (no answer) or Failed (the line
    // failed). The reply has ended.
    void Missed(ControllerProtocol::Reply reply);

    bool Ended() const { return ended_; }
    // How the transaction ended: Ok with the value read, the value written or the
    // angle; or why not. Meaningful once Ended().
    const TransactionResult &Result() const { return result_; }
    Kind kind() const { return kind_; }

  private:
    Kind kind_;
    std::uint8_t value_;
    int taken_ = 0;
    bool ended_ = false;
    TransactionResult result_{};
};
