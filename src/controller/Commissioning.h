#pragma once
// Commissioning a lane: a row taught from where the bar stands, and what the
// history keeps of teach-ins and pass tests, so that a pass test whose values
// were not put back is found again at the next connection to that turnstile.

#include "controller/History.h"
#include "controller/ParameterRows.h"
#include "controller/PassTest.h"
#include "controller/Protocol.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

// Where a record or a connection belongs: a site's turnstile, or a port.
struct TurnstileIdentity {
    QString site, turnstile; // empty: not of a site
    QString port, device;
    QString program; // what the records name as their writer
};

// Whether the history entry `e` is of `who`: the same site's turnstile, else
// the same port name.
bool IsOfTurnstile(const HistoryEntry &e, const TurnstileIdentity &who);

// What the teach-in of `row` found before anything is written.
struct TeachReading {
    ControllerProtocol::Reply angleReply = ControllerProtocol::Reply::Failed;
    std::uint8_t angle = 0; // the bar's angle, the value to be taught
    TransactionResult old;  // the row's present value (when ok)
    bool inRange = false;   // the angle lies within the row's range label
};
TeachReading ReadForTeach(ControllerProtocol &protocol, int row);

// How writing a taught value (or putting the old one back) ended.
struct TeachWrite {
    TransactionResult write;    // the "S"
    TransactionResult readBack; // the "R" after it, when the write went through
    bool ok() const { return write.ok() && readBack.ok() && readBack.value == write.value; }
};
TeachWrite WriteTaught(ControllerProtocol &protocol, int row, std::uint8_t value);

// The history entries of commissioning. Each returns what History::record does.
// A teach-in of `row` from `before` to `after` (or its undo, back to `after`).
[[nodiscard]] std::optional<HistoryFailure> RecordTeach(History &history,
                                                        const TurnstileIdentity &who, int row,
                                                        std::uint8_t before, std::uint8_t after,
                                                        bool undo);
// A pass test's start: the values it will put back, before it changes them.
[[nodiscard]] std::optional<HistoryFailure> RecordPassTestStart(History &history,
                                                                const TurnstileIdentity &who,
                                                                std::uint8_t saved03,
                                                                std::uint8_t saved04);
// Its end: rows 03 and 04 when written back, and the measurements.
[[nodiscard]] std::optional<HistoryFailure> RecordPassTestEnd(History &history,
                                                              const TurnstileIdentity &who,
                                                              const PassTestSettings &settings,
                                                              const PassTestResult &result);
// Rows 03 and 04 put back by hand after an earlier test left them (not a test).
[[nodiscard]] std::optional<HistoryFailure> RecordRestore(History &history,
                                                          const TurnstileIdentity &who,
                                                          std::uint8_t value03,
                                                          std::uint8_t value04);

// A pass test that left the test values in rows 03 and 04: when it began, and
// the values to put back.
struct PendingRestore {
    QDateTime since;
    std::uint8_t value03 = 0, value04 = 0;
};
// The newest record of `who` that tells rows 03 and 04 decides: a test begun
// and not ended restored is pending; its end with the values back, a restore, or
// a read or write that found or set other values than the test's are not.
std::optional<PendingRestore> FindPendingRestore(const std::vector<HistoryEntry> &entries,
                                                 const TurnstileIdentity &who);
// The entries FindPendingRestore needs to tell of any of `who` what a pass test
// left: none when no pass test of theirs is open (a few entries read, not the
// whole history), else every entry, newest first.
std::vector<HistoryEntry> EntriesForPendingRestore(const History &history,
                                                   const std::vector<TurnstileIdentity> &who);
std::optional<PendingRestore> FindPendingRestore(const History &history,
                                                 const TurnstileIdentity &who);

// Writes the values back and records that they are (ok only when both went and
// read back as written).
struct RestoreOutcome {
    TeachWrite row03, row04;
    std::optional<HistoryFailure> recorded;
    bool ok() const { return row03.ok() && row04.ok(); }
};
RestoreOutcome RestorePending(ControllerProtocol &protocol, History &history,
                              const TurnstileIdentity &who, const PendingRestore &pending);
