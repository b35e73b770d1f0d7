/*
 * Reduces the result of a turnstile's run to one outcome and exit status. Classify lets classified
 * pick these by asking how far the run got, from the port through the read to the writes and the
 * comparison; the first answer that fits wins, so the order of the tests matters. Writes and
 * applies share written for their last phases. Classify then adds the flags and the row.
 * ValuesAfter stands apart and merges what was read, written and read back into one set.
 */
#include "controller/Verdict.h"

#include "controller/ParameterRows.h"

#include <QDateTime>

namespace
{

Verdict verdict(Outcome outcome, int status)
{
    // Row and flags keep their defaults here; Classify fills them in.
    Verdict v;
    v.outcome = outcome;
    v.status = status;
    return v;
}

// After a complete read: what the writes of an apply or a write came to.
Verdict written(const SiteTurnstileResult &r, Outcome done)
{
    switch (r.stoppedIn) {
    case SitePhase::Write:
        return verdict(Outcome::WriteFailed, Exit::Controller);
    case SitePhase::Verify:
        // A row that read back otherwise is a difference; a read-back that did not
        // go through is the controller's failure.
        return verdict(Outcome::VerifyFailed,
                       r.differing.empty() ? Exit::Controller : Exit::Differs);
    case SitePhase::Save:
        return verdict(Outcome::SaveFailed, Exit::Controller);
    // Any phase not named above counts as success, so callers must first sort out a run that
    // stopped earlier.
    default:
        return verdict(done, Exit::Done);
    }
}

Verdict classified(const SiteTurnstileResult &r)
{
    // A turnstile that was neither interrupted nor failed to open was left out, which is no error:
    // NotRead with Exit::Done.
    if (!r.opened) {
        if (r.openFailure)
            return verdict(Outcome::PortNotOpen, Exit::PortClosed);
        // Stopped before its port was opened.
        return verdict(Outcome::NotRead, r.interrupted ? Exit::Controller : Exit::Done);
    }
    const bool ranToTheEnd = r.stoppedIn == SitePhase::Done;
    switch (r.command) {
    case SiteCommand::Angle:
        if (!ranToTheEnd)
            return verdict(r.interrupted ? Outcome::NotRead : Outcome::NoAnswer, Exit::Controller);
        // Missed readings change only the status; the outcome stays AngleRead.
        return verdict(Outcome::AngleRead, r.readingsMissed > 0 ? Exit::Controller : Exit::Done);
    case SiteCommand::SaveEeprom:
        return ranToTheEnd                      ? verdict(Outcome::Saved, Exit::Done)
               : r.stoppedIn == SitePhase::Save ? verdict(Outcome::SaveFailed, Exit::Controller)
                                                : verdict(Outcome::NotRead, Exit::Controller);
    case SiteCommand::LoadEeprom:
        return ranToTheEnd                      ? verdict(Outcome::Loaded, Exit::Done)
               : r.stoppedIn == SitePhase::Load ? verdict(Outcome::NoAnswer, Exit::Controller)
                                                : verdict(Outcome::NotRead, Exit::Controller);
    case SiteCommand::Write:
        // Has to be caught here, as written would take a stop in Open for success.
        if (r.stoppedIn == SitePhase::Open)
            return verdict(Outcome::NotRead, Exit::Controller);
        return written(r, Outcome::Written);
    case SiteCommand::Read:
    case SiteCommand::Check:
    case SiteCommand::Apply:
    case SiteCommand::Verify:
        break;
    }
    if (!r.readComplete) {
        // A stop leaves it unread; anything else is the controller's (or line's) failure.
        return verdict(r.interrupted ? Outcome::NotRead : Outcome::NoAnswer, Exit::Controller);
    }
    // Verify is judged by differing; the comparison with the template further down uses
    // differences.
    if (r.command == SiteCommand::Verify)
        return r.differing.empty() ? verdict(Outcome::Matches, Exit::Done)
                                   : verdict(Outcome::Differs, Exit::Differs);
    // A write that failed on its first row leaves written empty, so the phase is asked as well. A
    // dry run, or an apply that had nothing to write, goes on to the comparison below.
    const bool wrote = r.command == SiteCommand::Apply && !r.dryRun &&
                       (r.written.count() > 0 || r.stoppedIn == SitePhase::Write ||
                        r.stoppedIn == SitePhase::Verify || r.stoppedIn == SitePhase::Save);
    if (wrote)
        return written(r, r.saved ? Outcome::AppliedSaved : Outcome::Applied);
    // Must come before the test for differences: without a template an empty list would pass for a
    // match.
    if (!r.templated)
        return verdict(Outcome::NoTemplate, Exit::Done);
    if (r.differences.empty())
        return verdict(Outcome::Matches, Exit::Done);
    // A read lists its differences as news, not as a fault.
    return verdict(Outcome::Differs, r.command == SiteCommand::Read ? Exit::Done : Exit::Differs);
}

} // namespace

ParameterSet ValuesAfter(const SiteTurnstileResult &r)
{
    ParameterSet after = r.values;
    for (int row = 0; row < kRowCount; ++row) {
        // What was read back beats what was written, and that beats the first read: read 10,
        // written 20, read back 15 gives 15; without a read-back, 20.
        if (r.readBack.values[row])
            after.values[row] = r.readBack.values[row];
        else if (r.written.values[row])
            after.values[row] = r.written.values[row];
    }
    // Done last, so that an unknown row loses its value whatever the loop gave it.
    for (int row : r.unknown)
        if (row >= 0 && row < kRowCount)
            after.values[row].reset();
    after.time = QDateTime::currentDateTimeUtc();
    return after;
}

Verdict Classify(const SiteTurnstileResult &r)
{
    Verdict v = classified(r);
    v.interrupted = r.interrupted;
    // Garbage counts as a refusal too, so it sets both flags, while a plain refusal sets only this
    // one.
    v.refused = r.failure.outcome == TransactionOutcome::Refused ||
                r.failure.outcome == TransactionOutcome::Garbage;
    v.garbage = r.failure.outcome == TransactionOutcome::Garbage || !r.lineSharers.empty();
    // An apply that succeeded names no row, even if stoppedAt holds one; a stoppedAt outside the
    // rows leaves -1.
    if (r.stoppedAt >= 0 && r.stoppedAt < kRowCount && v.outcome != Outcome::Applied &&
        v.outcome != Outcome::AppliedSaved)
        v.row = r.stoppedAt;
    return v;
}
