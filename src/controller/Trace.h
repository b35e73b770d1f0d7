#pragma once
// The line trace: what was handed to the line and what it returned, byte by
// byte, as seen at the seam between the protocol and the line. So an adapter, a
// pseudo-terminal and the simulator are traced alike. The window's trace view and
// the command-line tool's --trace both build on this one module, and write the
// one text format below.
//
// A trace line per event, fields separated by two blanks:
//   <µs since the trace started, right-aligned to 10>  <TX|RX|-->  <port>  <hex|-->  <char>[
//   <exchange>]
// TX is a byte handed to the line, RX a byte it returned, -- an event without a
// byte (no answer, line failed). The char is the byte when printable ASCII, else
// ".", and "-" for events. The exchange is decoded on the line of the event that
// completes it, e.g. "R 05 → R 00 7B: read row 05 = 123".

#include "controller/Line.h"

#include <QString>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

class QIODevice;

struct TraceEvent {
    enum class Kind : std::uint8_t {
        Sent,       // a byte handed to the line
        Received,   // a byte the line returned
        NoAnswer,   // ReadByte TimedOut: nothing arrived in time
        LineFailed, // ReadByte Failed: no port, hung up
        Stale,      // a byte that was pending when the input was discarded
    };
    std::int64_t timeUs = 0; // monotonic clock (TraceNowUs)
    Kind kind = Kind::Sent;
    std::uint8_t byte = 0;    // Sent, Received, Stale
    std::uint16_t port = 0;   // TracePortId of the line's name
    std::uint16_t waitMs = 0; // NoAnswer: how long the read waited for
};

// Microseconds of the monotonic clock the events are stamped with.
std::int64_t TraceNowUs();

// A small number standing for a port name in every event, so that recording a
// byte copies no text. The same name always gets the same number.
std::uint16_t TracePortId(const QString &name);
QString TracePortName(std::uint16_t id);

// Receives every event of the lines it is attached to, on the thread of the
// line that made it. Implementations must be cheap: they run inside exchanges.
class TraceSink
{
  public:
    virtual ~TraceSink() = default;
    virtual void Record(const TraceEvent &event) = 0;
};

// A tap on the seam: hands everything on to `inner` unchanged and reports it to
// `sink`. Discarding input first reads what is already pending, without waiting,
// so that the trace shows each stale byte the discard drops.
class TracingLine : public Line
{
  public:
    TracingLine(Line &inner, TraceSink &sink, const QString &portName);

    bool WriteData(const void *buffer, int count) override;
    // A look without waiting (0 ms) that finds nothing is no event: whoever waits
    // for the line itself looks often, and tells the trace with NoAnswer when the
    // wait has run out.
    ReadResult ReadByte(std::uint8_t *buffer, int milliseconds) override;
    void DiscardInput() override;

    // Nothing arrived in `waitedMs`: for whoever awaits a reply byte itself (an
    // event loop serving many lines) rather than through ReadByte's own wait.
    void NoAnswer(int waitedMs);

  private:
    Line &inner_;
    TraceSink &sink_;
    std::uint16_t port_;
};

// The words a decoded exchange is told in, each a template with its %1 and %2
// as noted. The trace format's own (Format()) are English and never change, so
// that two trace files compare line for line whoever made them; the window may
// tell the same exchanges in the user's language.
struct TraceWords {
    QString row;               // "row %1": the row number, 00..18
    QString index;             // "index %1": a device index of no row
    QString read;              // "read %1": the row
    QString write;             // "write %1": the row
    QString angle;             // "angle": the command asking for it
    QString readiness;         // "readiness": the poll
    QString saveToEeprom;      // "save to EEPROM"
    QString loadFromEeprom;    // "load from EEPROM"
    QString entryPermission;   // "entry permission"
    QString exitPermission;    // "exit permission"
    QString unknownPermission; // "unknown permission"
    QString notACommand;       // "not a command"
    QString value;             // "%1 = %2": the read or write, the value
    QString angleIs;           // "angle %1": the angle received
    QString ready;             // "ready"
    QString notReady;          // "not ready"
    QString wrongEcho;         // "%1: wrong echo": the read or write
    QString refused;           // "%1 refused, status %2": the read or write, the status
    QString failed;            // "%1: %2": the command, what became of its reply
    QString noAnswerAfter;     // "no answer after %1 ms"
    QString lineFailed;        // "line failed"
    QString unexpectedByte;    // "unexpected byte"
    QString staleDiscarded;    // "stale byte discarded"

    static const TraceWords &Format();
};

// Groups the events of each port into exchanges and decodes them with the
// parameter rows' device indices. Feed every event in order; the result is the
// decoded exchange when this event completes one, else empty. `words` must
// outlive the decoder.
class TraceDecoder
{
  public:
    explicit TraceDecoder(const TraceWords &words = TraceWords::Format()) : words_(&words) {}
    QString Feed(const TraceEvent &event);
    void Reset() { ports_.clear(); }

  private:
    struct Exchange {
        std::vector<std::uint8_t> sent;
        std::vector<std::uint8_t> received;
        bool open = false; // a command was sent and its reply is not complete
    };
    Exchange &exchangeOf(std::uint16_t port);
    const TraceWords *words_;
    std::vector<std::pair<std::uint16_t, Exchange>> ports_;
};

// One trace line in the format above, without the line end.
QString FormatTraceLine(const TraceEvent &event, std::int64_t originUs, const QString &exchange);

// Keeps the last `capacity` events; older ones are dropped and counted. Safe to
// record into from several lines' threads while another thread reads.
class TraceBuffer : public TraceSink
{
  public:
    static constexpr std::size_t kDefaultCapacity = 200000;
    explicit TraceBuffer(std::size_t capacity = kDefaultCapacity);

    void Record(const TraceEvent &event) override;

    std::size_t Capacity() const { return capacity_; }
    // Events dropped to keep within the capacity since the last Clear.
    std::uint64_t Dropped() const;
    // The kept events, oldest first.
    std::vector<TraceEvent> Events() const;
    // Events kept from position `from` on (0: the oldest kept), oldest first.
    std::vector<TraceEvent> EventsFrom(std::size_t from) const;
    void Clear();

  private:
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::vector<TraceEvent> ring_; // grows to the capacity, then wraps
    std::size_t head_ = 0;         // oldest event once the ring is full
    std::uint64_t dropped_ = 0;
};

// Writes the trace text of `events` (origin: the first event, or `originUs` when
// given) to `device`, a heading line first that names what was dropped before
// them. False when the device did not take every line.
bool WriteTraceText(QIODevice &device, const std::vector<TraceEvent> &events,
                    std::uint64_t dropped = 0, std::int64_t originUs = -1);

// Writes each event as it happens to a C stream (a file, or stderr), decoded,
// with the origin at the writer's creation. Events of several lines' threads are
// kept whole and in order of recording.
class TraceStreamWriter : public TraceSink
{
  public:
    explicit TraceStreamWriter(std::FILE *stream);
    void Record(const TraceEvent &event) override;
    // False once any line could not be written.
    bool Good() const;

  private:
    std::FILE *stream_;
    std::int64_t originUs_;
    mutable std::mutex mutex_;
    TraceDecoder decoder_;
    bool good_ = true;
};
