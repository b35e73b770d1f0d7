/*
 * Reads and writes single rows of the controller for a teach-in, and keeps the history records
 * from which an unrestored pass test is found again. Each Record function fills a ParameterSet for
 * one turnstile and hands it to History. FindPendingRestore walks those records from the newest
 * back until one settles rows 03 and 04, and RestorePending writes the values it found and records
 * that in turn. The link between them is which values a record holds, so a change to what is
 * recorded also changes what counts as pending.
 */
#include "controller/Commissioning.h"

#include "controller/ParameterRows.h"
#include "controller/ParameterSet.h"

#include <algorithm>

namespace
{

constexpr int kRow03 = 3;
constexpr int kRow04 = 4;

ParameterSet recordOf(const TurnstileIdentity &who, ParameterOperation operation)
{
    ParameterSet set;
    set.time = QDateTime::currentDateTimeUtc();
    set.site = who.site;
    set.turnstile = who.turnstile;
    set.port = who.port;
    set.device = who.device;
    set.operation = operation;
    set.program = who.program;
    return set;
}

// Serves both a set about to be recorded and an entry read back. A row without a value compares
// unequal to the test value, so both rows must be present and match.
template <typename Entry> bool holdsTestValues(const Entry &e)
{
    return e.values[kRow03] == PassTest::kTestValue03 && e.values[kRow04] == PassTest::kTestValue04;
}

} // namespace

bool IsOfTurnstile(const HistoryEntry &e, const TurnstileIdentity &who)
{
    // The site decides only when both sides name one; then an equal port cannot make up for a
    // different turnstile. If either lacks a site, the port name decides, and an empty port
    // matches nothing.
    if (!who.site.isEmpty() && !e.site.isEmpty())
        return e.site == who.site && e.turnstile == who.turnstile;
    // A site's turnstile and a bare port are the same lane on the same port
    // name: the device behind a name changes (a pseudo-terminal, an adapter
    // plugged in again), the name the technician gave it does not.
    return !who.port.isEmpty() && e.port.compare(who.port, Qt::CaseInsensitive) == 0;
}

TeachReading ReadForTeach(ControllerProtocol &protocol, int row)
{
    TeachReading reading;
    reading.angleReply = protocol.CurrentAngle(reading.angle);
    // Without an angle there is nothing to teach, so the row is not read and inRange stays false.
    if (reading.angleReply != ControllerProtocol::Reply::Received)
        return reading;
    reading.old = protocol.ReadParameter(kParameterRows[row].deviceIndex);
    const std::optional<RowRange> range = rowRange(row);
    // A row that has no range counts as out of range.
    reading.inRange = range && range->contains(reading.angle);
    return reading;
}

TeachWrite WriteTaught(ControllerProtocol &protocol, int row, std::uint8_t value)
{
    TeachWrite w;
    w.write = protocol.WriteParameter(kParameterRows[row].deviceIndex, value);
    // The row is read back only after an accepted write; otherwise the read-back takes over the
    // write's outcome.
    if (w.write.ok())
        w.readBack = protocol.ReadParameter(kParameterRows[row].deviceIndex);
    else
        w.readBack.outcome = w.write.outcome;
    return w;
}

std::optional<HistoryFailure> RecordTeach(History &history, const TurnstileIdentity &who, int row,
                                          std::uint8_t before, std::uint8_t after, bool undo)
{
    ParameterSet set =
        recordOf(who, undo ? ParameterOperation::TeachUndo : ParameterOperation::Teach);
    set.values[row] = after;
    // The row itself holds the new value and the old one survives only in this text: teaching 40
    // over 35 stores 40 and "before=35".
    set.detail = QStringLiteral("before=%1").arg(before);
    return history.record(set);
}

std::optional<HistoryFailure> RecordPassTestStart(History &history, const TurnstileIdentity &who,
                                                  std::uint8_t saved03, std::uint8_t saved04)
{
    ParameterSet set = recordOf(who, ParameterOperation::PassTestStart);
    set.values[kRow03] = saved03;
    set.values[kRow04] = saved04;
    return history.record(set);
}

std::optional<HistoryFailure> RecordPassTestEnd(History &history, const TurnstileIdentity &who,
                                                const PassTestSettings &settings,
                                                const PassTestResult &result)
{
    ParameterSet set = recordOf(who, ParameterOperation::PassTestEnd);
    // The rows stay empty unless the values went back; FindPendingRestore takes such an end as
    // undecided and goes on to the start.
    if (result.restored() && result.saved03 && result.saved04) {
        set.values[kRow03] = *result.saved03;
        set.values[kRow04] = *result.saved04;
    }
    set.detail = EncodePassTest(settings, result);
    std::optional<HistoryFailure> failure = history.record(set);
    // Only once the end lasts may the start stop being asked about.
    if (!failure && set.values[kRow03] && set.values[kRow04])
        history.ClosePassTests(set);
    return failure;
}

std::optional<HistoryFailure> RecordRestore(History &history, const TurnstileIdentity &who,
                                            std::uint8_t value03, std::uint8_t value04)
{
    // Recorded as an ordinary write, which settles the search in FindPendingRestore as long as the
    // values are not the test's own.
    ParameterSet set = recordOf(who, ParameterOperation::Write);
    set.values[kRow03] = value03;
    set.values[kRow04] = value04;
    set.detail = QStringLiteral("restore");
    std::optional<HistoryFailure> failure = history.record(set);
    // The test's own values put back would leave the start deciding.
    if (!failure && !holdsTestValues(set))
        history.ClosePassTests(set);
    return failure;
}

// Relies on the order of the entries, since the first deciding one wins. With an end without
// values, then a start holding 20 and 30, the end is passed over and 20 and 30 are returned; a
// newer read of other values would give nothing.
std::optional<PendingRestore> FindPendingRestore(const std::vector<HistoryEntry> &entries,
                                                 const TurnstileIdentity &who)
{
    for (const HistoryEntry &e : entries) { // newest first
        if (e.problem || !IsOfTurnstile(e, who))
            continue;
        switch (e.operation) {
        case ParameterOperation::PassTestStart:
            // A start lacking either value offers nothing complete to put back, and older records
            // are not consulted.
            if (!e.values[kRow03] || !e.values[kRow04])
                return std::nullopt;
            return PendingRestore{e.time, *e.values[kRow03], *e.values[kRow04]};
        case ParameterOperation::PassTestEnd:
            if (e.values[kRow03] && e.values[kRow04])
                return std::nullopt;
            break; // not put back: its start, older, has the values
        case ParameterOperation::Read:
        case ParameterOperation::Write:
        case ParameterOperation::Compare:
            // Other values found or set there: whatever a test left is gone.
            if (e.values[kRow03] && e.values[kRow04] && !holdsTestValues(e))
                return std::nullopt;
            break;
        case ParameterOperation::Teach:
        case ParameterOperation::TeachUndo:
        case ParameterOperation::Save: // a save holds no rows
        case ParameterOperation::None:
            break;
        }
    }
    return std::nullopt;
}

std::vector<HistoryEntry> EntriesForPendingRestore(const History &history,
                                                   const std::vector<TurnstileIdentity> &who)
{
    // An empty optional here is not the same as an empty list: without a list of open tests the
    // whole history has to be read, while a list with no match ends the matter.
    if (const std::optional<std::vector<HistoryEntry>> open = history.OpenPassTests()) {
        const bool anyOfThem = std::any_of(open->begin(), open->end(), [&](const HistoryEntry &e) {
            return !e.problem && std::any_of(who.begin(), who.end(),
                                             [&](const auto &w) { return IsOfTurnstile(e, w); });
        });
        if (!anyOfThem)
            return {};
    }
    return history.list();
}

std::optional<PendingRestore> FindPendingRestore(const History &history,
                                                 const TurnstileIdentity &who)
{
    return FindPendingRestore(EntriesForPendingRestore(history, {who}), who);
}

RestoreOutcome RestorePending(ControllerProtocol &protocol, History &history,
                              const TurnstileIdentity &who, const PendingRestore &pending)
{
    RestoreOutcome out;
    out.row03 = WriteTaught(protocol, kRow03, pending.value03);
    // Row 04 is left alone when row 03 fails. Nothing is recorded then, so the start stays pending
    // and the restore can be tried again.
    if (out.row03.ok())
        out.row04 = WriteTaught(protocol, kRow04, pending.value04);
    // An empty recorded therefore means either that the record was kept or that none was
    // attempted; ok() tells which.
    if (out.ok())
        out.recorded = RecordRestore(history, who, pending.value03, pending.value04);
    return out;
}
