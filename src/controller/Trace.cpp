/*
 * Turns the bytes that cross a line into time-stamped events, and those events into readable text.
 * TracingLine stamps what it passes on or gets back and gives each event to its TraceSink:
 * TraceBuffer keeps the raw events for a later WriteTraceText, while TraceStreamWriter writes a
 * line at once. Both ways run an event through a TraceDecoder and then FormatTraceLine, so the
 * text has the same form. The decoder keeps one exchange per port, so events must reach it once
 * each and in order. Events carry a number for the port name, kept in a process-wide table under
 * its own mutex.
 */
#include "controller/Trace.h"

#include "controller/ParameterRows.h"
#include "controller/Protocol.h"

#include <QIODevice>
#include <algorithm>
#include <chrono>

namespace
{

// However much noise is pending, a discard reads at most this much of it for the
// trace before handing the rest to the line's own discard.
constexpr int kMaxStaleShown = 4096;

constexpr char kHex[] = "0123456789ABCDEF";

QString hexOf(std::uint8_t byte)
{
    // High nibble first and two digits even for small values: 0x7B gives "7B", 0x05 gives "05".
    const QChar digits[2] = {QLatin1Char(kHex[byte >> 4]), QLatin1Char(kHex[byte & 0xF])};
    return QString(digits, 2);
}

bool printable(std::uint8_t byte)
{
    // The range leaves out the blank (0x20), which could not be told from the blanks that separate
    // the fields.
    return byte >= 0x21 && byte <= 0x7E;
}

// A byte where a letter is expected: the letter itself when it is one, else hex.
QString letterOf(std::uint8_t byte)
{
    return printable(byte) ? QString(QLatin1Char(static_cast<char>(byte))) : hexOf(byte);
}

// How many bytes a command has, and how many its reply has.
struct Shape {
    int sent;
    int reply;
};

Shape shapeOf(std::uint8_t command)
{
    // The letter itself counts in both numbers: a read sends letter and index and gets back echo,
    // status and value, hence {2, 3}. Feed finds the end of commands and replies by these counts,
    // so they must agree with the protocol.
    switch (command) {
    case Cmd::ReadParameter:
        return {2, 3};
    case Cmd::WriteParameter:
        return {3, 2};
    case Cmd::CurrentAngle:
    case Cmd::ReadinessPoll:
        return {1, 1};
    case Cmd::Permission:
        return {2, 0};
    // A reply count of 0 lets Feed report such a command as soon as it is sent, so an unknown byte
    // never leaves an exchange waiting.
    default: // M, L, and a byte that begins no command
        return {1, 0};
    }
}

QString rowOf(const TraceWords &w, std::uint8_t index)
{
    // The index on the line is the device's, not the row number, so the table is searched for it.
    // An index that belongs to no row is shown as it is, in decimal.
    for (const ParameterRowDef &row : kParameterRows)
        if (row.deviceIndex == index)
            return w.row.arg(RowNumberText(row.number));
    return w.index.arg(index);
}

QString sentText(const std::vector<std::uint8_t> &sent)
{
    if (sent.empty())
        return {};
    // A permission is a pair of letters and is shown joined. If the second byte is not printable,
    // the general form below shows it as hex after a blank.
    if (sent[0] == Cmd::Permission && sent.size() == 2 && printable(sent[1]))
        return letterOf(sent[0]) + QLatin1Char(static_cast<char>(sent[1]));
    QString text = letterOf(sent[0]);
    for (std::size_t i = 1; i < sent.size(); ++i)
        text += QLatin1Char(' ') + hexOf(sent[i]);
    return text;
}

QString receivedText(std::uint8_t command, const std::vector<std::uint8_t> &received)
{
    QString text;
    for (std::size_t i = 0; i < received.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(' ');
        // The angle's reply has no leading letter, its one byte is the number: 0x41 is shown as
        // "41" there, not as "A".
        const bool letter = (i == 0 && command != Cmd::CurrentAngle);
        text += letter ? letterOf(received[i]) : hexOf(received[i]);
    }
    return text;
}

// What the command is about, as in "read row 05".
QString subjectOf(const TraceWords &w, const std::vector<std::uint8_t> &sent)
{
    // Reads sent[1] without a check, so the command must be complete; Feed gets here only once
    // sentComplete holds.
    switch (sent[0]) {
    case Cmd::ReadParameter:
        return w.read.arg(rowOf(w, sent[1]));
    case Cmd::WriteParameter:
        return w.write.arg(rowOf(w, sent[1]));
    case Cmd::CurrentAngle:
        return w.angle;
    case Cmd::ReadinessPoll:
        return w.readiness;
    case Cmd::SaveToEeprom:
        return w.saveToEeprom;
    case Cmd::LoadFromEeprom:
        return w.loadFromEeprom;
    case Cmd::Permission:
        if (sent[1] == Cmd::Entry)
            return w.entryPermission;
        if (sent[1] == Cmd::Exit)
            return w.exitPermission;
        return w.unknownPermission;
    default:
        return w.notACommand;
    }
}

// "<sent> → <received>: " or "<sent>: " when nothing came back.
QString headOf(const std::vector<std::uint8_t> &sent, const std::vector<std::uint8_t> &received)
{
    QString head = sentText(sent);
    if (!received.empty())
        head += QStringLiteral(" → ") + receivedText(sent[0], received);
    return head + QStringLiteral(": ");
}

// The decoded text of a complete reply (or of a command that has none).
QString completeText(const TraceWords &w, const std::vector<std::uint8_t> &sent,
                     const std::vector<std::uint8_t> &received)
{
    const QString head = headOf(sent, received);
    // The fixed positions rely on Feed calling this only when both counts of shapeOf are reached.
    // A read's value is the third reply byte, after echo and status; a write's reply carries no
    // value, so the one sent is told.
    switch (sent[0]) {
    case Cmd::ReadParameter:
        return head + w.value.arg(subjectOf(w, sent)).arg(received[2]);
    case Cmd::WriteParameter:
        return head + w.value.arg(subjectOf(w, sent)).arg(sent[2]);
    case Cmd::CurrentAngle:
        return head + w.angleIs.arg(received[0]);
    case Cmd::ReadinessPoll:
        return head + (received[0] == Cmd::Ready ? w.ready : w.notReady);
    default:
        return head + subjectOf(w, sent);
    }
}

} // namespace

const TraceWords &TraceWords::Format()
{
    // Filled by position, so the order must be that of the fields in TraceWords. All of them are
    // QString, so two swapped entries would still compile and merely tell the wrong words.
    static const TraceWords words{
        QStringLiteral("row %1"),
        QStringLiteral("index %1"),
        QStringLiteral("read %1"),
        QStringLiteral("write %1"),
        QStringLiteral("angle"),
        QStringLiteral("readiness"),
        QStringLiteral("save to EEPROM"),
        QStringLiteral("load from EEPROM"),
        QStringLiteral("entry permission"),
        QStringLiteral("exit permission"),
        QStringLiteral("unknown permission"),
        QStringLiteral("not a command"),
        QStringLiteral("%1 = %2"),
        QStringLiteral("angle %1"),
        QStringLiteral("ready"),
        QStringLiteral("not ready"),
        QStringLiteral("%1: wrong echo"),
        QStringLiteral("%1 refused, status %2"),
        QStringLiteral("%1: %2"),
        QStringLiteral("no answer after %1 ms"),
        QStringLiteral("line failed"),
        QStringLiteral("unexpected byte"),
        QStringLiteral("stale byte discarded"),
    };
    return words;
}

std::int64_t TraceNowUs()
{
    // The steady clock does not jump when the system time is set. Its zero point means nothing by
    // itself, so only differences between two stamps are of use.
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace
{
std::mutex &portNamesMutex()
{
    // A static inside a function is built at its first use, so a line created during static
    // initialization finds the mutex and the table ready.
    static std::mutex mutex;
    return mutex;
}
std::vector<QString> &portNames()
{
    static std::vector<QString> names;
    return names;
}
} // namespace

std::uint16_t TracePortId(const QString &name)
{
    const std::lock_guard lock(portNamesMutex());
    std::vector<QString> &names = portNames();
    const auto found = std::find(names.begin(), names.end(), name);
    // The number is the position in the table. Names are only ever appended, so a number once
    // given stays valid as long as the program runs.
    if (found != names.end())
        return static_cast<std::uint16_t>(found - names.begin());
    // A program meets a handful of names; should one ever meet more, the last
    // number stands for all later names rather than wrapping onto an early one.
    if (names.size() >= 0xFFFF)
        return 0xFFFF;
    names.push_back(name);
    return static_cast<std::uint16_t>(names.size() - 1);
}

QString TracePortName(std::uint16_t id)
{
    const std::lock_guard lock(portNamesMutex());
    const std::vector<QString> &names = portNames();
    // The name is copied while the lock is held, since a new name may move the table's storage.
    // 0xFFFF is never a position in the table, so the shared number for late names gives "?".
    return id < names.size() ? names[id] : QStringLiteral("?");
}

// --- the tap ---

TracingLine::TracingLine(Line &inner, TraceSink &sink, const QString &portName)
    : inner_(inner), sink_(sink), port_(TracePortId(portName))
{
}

bool TracingLine::WriteData(const void *buffer, int count)
{
    // Stamped as handed over: the time the protocol let go of each byte.
    const std::int64_t now = TraceNowUs();
    const auto *bytes = static_cast<const std::uint8_t *>(buffer);
    // Recorded before the write, so a sent byte precedes its reply in the trace, and is there even
    // if the line then fails to take it. A null buffer records nothing but is still handed on.
    for (int i = 0; bytes && i < count; ++i)
        sink_.Record({now, TraceEvent::Kind::Sent, bytes[i], port_, 0});
    return inner_.WriteData(buffer, count);
}

ReadResult TracingLine::ReadByte(std::uint8_t *buffer, int milliseconds)
{
    const ReadResult result = inner_.ReadByte(buffer, milliseconds);
    const std::int64_t now = TraceNowUs();
    switch (result) {
    case ReadResult::Received:
        // The buffer is read only in this case; on the other results it need not hold a byte.
        sink_.Record({now, TraceEvent::Kind::Received, *buffer, port_, 0});
        break;
    case ReadResult::TimedOut:
        // The wait is clamped to 0..kReplyWaitMs before it is narrowed to the event's 16 bits, so
        // a longer wait is told as kReplyWaitMs.
        if (milliseconds != 0)
            sink_.Record({now, TraceEvent::Kind::NoAnswer, 0, port_,
                          static_cast<std::uint16_t>(std::clamp(milliseconds, 0, kReplyWaitMs))});
        break;
    case ReadResult::Failed:
        sink_.Record({now, TraceEvent::Kind::LineFailed, 0, port_, 0});
        break;
    }
    return result;
}

void TracingLine::NoAnswer(int waitedMs)
{
    sink_.Record({TraceNowUs(), TraceEvent::Kind::NoAnswer, 0, port_,
                  static_cast<std::uint16_t>(std::clamp(waitedMs, 0, kReplyWaitMs))});
}

void TracingLine::DiscardInput()
{
    std::uint8_t byte = 0;
    // Reads from inner_ and not through this class's own ReadByte, which would record the bytes as
    // Received and have the decoder take them for a reply. The loop ends at the first read that
    // gives no byte.
    for (int n = 0; n < kMaxStaleShown && inner_.ReadByte(&byte, 0) == ReadResult::Received; ++n)
        sink_.Record({TraceNowUs(), TraceEvent::Kind::Stale, byte, port_, 0});
    // Needed even after the loop has emptied the input: it drops what lies beyond the limit or
    // arrived since.
    inner_.DiscardInput();
}

// --- the decoder ---

TraceDecoder::Exchange &TraceDecoder::exchangeOf(std::uint16_t port)
{
    // A linear search, as there are few ports. The reference returned holds only until another
    // port is added, because the vector may then move; Feed uses it within one call.
    for (auto &[id, exchange] : ports_)
        if (id == port)
            return exchange;
    ports_.emplace_back(port, Exchange{});
    return ports_.back().second;
}

QString TraceDecoder::Feed(const TraceEvent &event)
{
    const TraceWords &w = *words_;
    Exchange &ex = exchangeOf(event.port);
    const auto sentComplete = [&] {
        // An empty command is never complete, which also guards the sent[0] that follows.
        return !ex.sent.empty() && int(ex.sent.size()) >= shapeOf(ex.sent[0]).sent;
    };

    switch (event.kind) {
    case TraceEvent::Kind::Sent:
        // A command begins with the first byte after a complete one; a reply that
        // never completed was already told by its no-answer event.
        if (!ex.open || sentComplete()) {
            ex.sent.clear();
            ex.received.clear();
            ex.open = true;
        }
        // Checked again after the append, as this byte may be the one that completes the command.
        // With no reply to wait for, the exchange is told on the line of the sent byte itself.
        ex.sent.push_back(event.byte);
        if (sentComplete() && shapeOf(ex.sent[0]).reply == 0) {
            ex.open = false;
            return completeText(w, ex.sent, ex.received);
        }
        return {};

    case TraceEvent::Kind::Received: {
        // Bytes after a closed exchange end here too: once a wrong echo has closed it, the rest of
        // that reply is told as unexpected.
        if (!ex.open || !sentComplete())
            return w.unexpectedByte;
        ex.received.push_back(event.byte);
        const std::uint8_t command = ex.sent[0];
        const bool parameter = command == Cmd::ReadParameter || command == Cmd::WriteParameter;
        // The first reply byte of a read or write must repeat the command letter. Otherwise the
        // following bytes cannot be taken as status and value, so the exchange closes at once.
        if (parameter && ex.received.size() == 1 && event.byte != command) {
            ex.open = false;
            return headOf(ex.sent, ex.received) + w.wrongEcho.arg(subjectOf(w, ex.sent));
        }
        // The second byte is the status, and anything but 0 is a refusal. It ends a read after two
        // bytes instead of three: "R 05 → R 02: read row 05 refused, status 2".
        if (parameter && ex.received.size() == 2 && event.byte != 0) {
            ex.open = false;
            return headOf(ex.sent, ex.received) +
                   w.refused.arg(subjectOf(w, ex.sent)).arg(event.byte);
        }
        if (int(ex.received.size()) < shapeOf(command).reply)
            return {};
        ex.open = false;
        return completeText(w, ex.sent, ex.received);
    }

    case TraceEvent::Kind::NoAnswer:
    case TraceEvent::Kind::LineFailed: {
        const QString what = event.kind == TraceEvent::Kind::NoAnswer
                                 ? w.noAnswerAfter.arg(event.waitMs)
                                 : w.lineFailed;
        // Without a complete command there is nothing to name, so the event is told alone.
        // Otherwise the head shows whatever part of the reply had arrived.
        if (!ex.open || !sentComplete())
            return what;
        ex.open = false;
        return headOf(ex.sent, ex.received) + w.failed.arg(subjectOf(w, ex.sent), what);
    }

    case TraceEvent::Kind::Stale:
        // The open exchange is left untouched, since a stale byte is no part of its reply.
        return w.staleDiscarded;
    }
    return {};
}

// --- the text format ---

QString FormatTraceLine(const TraceEvent &event, std::int64_t originUs, const QString &exchange)
{
    QString direction, hex, character;
    switch (event.kind) {
    case TraceEvent::Kind::Sent:
        direction = QStringLiteral("TX");
        break;
    case TraceEvent::Kind::Received:
    case TraceEvent::Kind::Stale:
        direction = QStringLiteral("RX");
        break;
    case TraceEvent::Kind::NoAnswer:
    case TraceEvent::Kind::LineFailed:
        direction = QStringLiteral("--");
        break;
    }
    const bool hasByte =
        event.kind != TraceEvent::Kind::NoAnswer && event.kind != TraceEvent::Kind::LineFailed;
    if (hasByte) {
        hex = hexOf(event.byte);
        character = printable(event.byte) ? QString(QLatin1Char(static_cast<char>(event.byte)))
                                          : QStringLiteral(".");
    } else {
        hex = QStringLiteral("--");
        character = QStringLiteral("-");
    }
    // The last four texts go in with one arg call, so a percent sign in a port name is not taken
    // for a placeholder.
    QString line = QStringLiteral("%1  %2  %3  %4  %5")
                       .arg(event.timeUs - originUs, 10)
                       .arg(direction, TracePortName(event.port), hex, character);
    if (!exchange.isEmpty())
        line += QStringLiteral("  ") + exchange;
    return line;
}

namespace
{
// Shared by WriteTraceText and TraceStreamWriter, so that both begin with the same line.
const char kHeading[] = "# time µs  direction  port  hex  char  exchange";
}

bool WriteTraceText(QIODevice &device, const std::vector<TraceEvent> &events, std::uint64_t dropped,
                    std::int64_t originUs)
{
    QByteArray text = QByteArray(kHeading) + '\n';
    if (dropped > 0)
        text += "# " + QByteArray::number(static_cast<qulonglong>(dropped)) +
                " earlier events were dropped\n";
    // A negative originUs means none was given; the first event then stands at 0.
    const std::int64_t origin = originUs >= 0 ? originUs : events.empty() ? 0 : events[0].timeUs;
    // Starts with no exchange open, so if the command of a reply was dropped from the buffer, the
    // reply's bytes read as unexpected.
    TraceDecoder decoder;
    for (const TraceEvent &event : events)
        text += FormatTraceLine(event, origin, decoder.Feed(event)).toUtf8() + '\n';
    // The whole text is built in memory and written in one call; a short count or the -1 of an
    // error both give false.
    return device.write(text) == text.size();
}

// --- the bounded buffer ---

TraceBuffer::TraceBuffer(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1))
{
    // Reserved up front so that recording a byte never allocates.
    ring_.reserve(capacity_);
}

void TraceBuffer::Record(const TraceEvent &event)
{
    const std::lock_guard lock(mutex_);
    if (ring_.size() < capacity_) {
        ring_.push_back(event);
        return;
    }
    // The ring is full, so the oldest event gives way and head_ moves to the next oldest. With
    // capacity 3, events A B C and then D leave D B C with head_ at 1, which EventsFrom reads as B
    // C D. The capacity is at least 1, so the modulo never divides by zero.
    ring_[head_] = event;
    head_ = (head_ + 1) % capacity_;
    ++dropped_;
}

std::uint64_t TraceBuffer::Dropped() const
{
    const std::lock_guard lock(mutex_);
    return dropped_;
}

std::vector<TraceEvent> TraceBuffer::Events() const
{
    return EventsFrom(0);
}

std::vector<TraceEvent> TraceBuffer::EventsFrom(std::size_t from) const
{
    const std::lock_guard lock(mutex_);
    std::vector<TraceEvent> events;
    // Also covers an empty ring, so the modulo below has a size to divide by. Positions count from
    // the oldest kept event and shift down by one with each event dropped.
    if (from >= ring_.size())
        return events;
    events.reserve(ring_.size() - from);
    for (std::size_t i = from; i < ring_.size(); ++i)
        events.push_back(ring_[(head_ + i) % ring_.size()]);
    return events;
}

void TraceBuffer::Clear()
{
    const std::lock_guard lock(mutex_);
    // Clearing a vector keeps its storage, so recording still allocates nothing afterwards. head_
    // must go back to 0, because EventsFrom starts there while the ring fills again.
    ring_.clear();
    head_ = 0;
    dropped_ = 0;
}

// --- the stream writer ---

TraceStreamWriter::TraceStreamWriter(std::FILE *stream) : stream_(stream), originUs_(TraceNowUs())
{
    const std::lock_guard lock(mutex_);
    good_ = std::fprintf(stream_, "%s\n", kHeading) > 0 && std::fflush(stream_) == 0;
}

void TraceStreamWriter::Record(const TraceEvent &event)
{
    // One lock covers decoding and writing: the decoder's state needs the events one at a time,
    // and the lines must not mix.
    const std::lock_guard lock(mutex_);
    const QByteArray line = FormatTraceLine(event, originUs_, decoder_.Feed(event)).toUtf8() + '\n';
    // Flushed per line: a trace is read most when the program did not end well.
    if (std::fwrite(line.constData(), 1, std::size_t(line.size()), stream_) !=
            std::size_t(line.size()) ||
        std::fflush(stream_) != 0)
        good_ = false;
}

bool TraceStreamWriter::Good() const
{
    const std::lock_guard lock(mutex_);
    return good_;
}
