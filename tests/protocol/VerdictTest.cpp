// One verdict per turnstile: every way a turnstile's part of a run can end, as a
// table of results made by hand, each with the outcome, exit status and row it
// is judged to have, and the code the visit report gives it.

#include "controller/Verdict.h"
#include "controller/ParameterRows.h"
#include "report/SiteReport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

// A result that opened, read every row and ran to the end; each case changes
// what its turnstile met.
SiteTurnstileResult opened(SiteCommand command)
{
    SiteTurnstileResult r;
    r.turnstile = 0;
    r.name = QStringLiteral("Lane 1 entry");
    r.port = QStringLiteral("COM1");
    r.command = command;
    r.templated = true;
    r.opened = true;
    return r;
}

// Gives each row its own number as value, so row 4 holds 4 and row 9 holds 9, the values differ()
// starts from. readComplete is set apart from the values: two cases that stop in the read fill row
// 0 and leave it false.
void readAll(SiteTurnstileResult &r)
{
    for (int row = 0; row < kMainRowCount; ++row)
        r.values.values[std::size_t(row)] = std::uint8_t(row);
    r.readComplete = true;
}

// Rows 4 and 9 differ from the template. The last number of each entry, 14 and 19, is what write()
// then puts into that row.
void differ(SiteTurnstileResult &r)
{
    r.differences = {TemplateDifference{4, 4, 4, 14}, TemplateDifference{9, 9, 9, 19}};
}

// Rows 04 and 09 written (and read back as written).
void write(SiteTurnstileResult &r)
{
    r.written.values[4] = 14;
    r.written.values[9] = 19;
    r.readBack.values[4] = 14;
    r.readBack.values[9] = 19;
}

// The row is -1 where the stop belongs to no row, as in the save, the load and the angle. An
// outcome of Ok means that no transaction failed: each case that passes it also sets interrupted.
void stop(SiteTurnstileResult &r, SitePhase phase, int row, TransactionOutcome outcome)
{
    r.stoppedIn = phase;
    r.stoppedAt = row;
    r.failure = {outcome, 0};
}

// The result is a function, so it is built when its test runs. The two flags come last and default
// to false, so only the cases that need them name them; a refused case must first give false for
// interrupted.
struct Case {
    const char *name;
    std::function<SiteTurnstileResult()> result;
    Outcome outcome;
    int status;
    int row;
    const char *code; // the visit report's CSV code
    bool interrupted = false;
    bool refused = false;
};

class VerdictTable : public ::testing::TestWithParam<Case>
{
};

TEST_P(VerdictTable, GivesOneOutcomeStatusAndRow)
{
    const Case &c = GetParam();
    const Verdict v = Classify(c.result());
    EXPECT_EQ(v.outcome, c.outcome);
    EXPECT_EQ(v.status, c.status);
    EXPECT_EQ(v.row, c.row);
    EXPECT_EQ(v.interrupted, c.interrupted);
    EXPECT_EQ(v.refused, c.refused);
    // The code becomes a std::string so that its characters are compared with c.code, not two
    // pointers.
    EXPECT_EQ(visitOutcomeCode(VisitOutcomeOf(v)).toStdString(), c.code);
}

const Case kCases[] = {
    {"PortNotOpen",
     [] {
         SiteTurnstileResult r = opened(SiteCommand::Check);
         r.opened = false;
         // The open failure sets this apart from the next case, where the port is not open either
         // but the run was interrupted: NotRead with Controller there, PortNotOpen with PortClosed
         // here.
         r.openFailure = SitePortFailure{};
         r.stoppedIn = SitePhase::Open;
         return r;
     },
     Outcome::PortNotOpen, Exit::PortClosed, -1, "port-not-open"},
    {"StoppedBeforeItsPortOpened",
     [] {
         SiteTurnstileResult r = opened(SiteCommand::Apply);
         r.opened = false;
         r.stoppedIn = SitePhase::Open;
         r.interrupted = true;
         return r;
     },
     Outcome::NotRead, Exit::Controller, -1, "not-read", true},
    {"SilentAtTheFirstRow",
     [] {
         SiteTurnstileResult r = opened(SiteCommand::Check);
         stop(r, SitePhase::Read, 0, TransactionOutcome::NoAnswer);
         return r;
     },
     Outcome::NoAnswer, Exit::Controller, 0, "no-answer"},
    {"RefusedHalfWayThroughTheRead",
     [] {
         SiteTurnstileResult r = opened(SiteCommand::Read);
         r.values.values[0] = 1;
         stop(r, SitePhase::Read, 5, TransactionOutcome::Refused);
         return r;
     },
     Outcome::NoAnswer, Exit::Controller, 5, "no-answer", false, true},
    {"StoppedHalfWayThroughTheRead",
     [] {
         SiteTurnstileResult r = opened(SiteCommand::Check);
         r.values.values[0] = 1;
         stop(r, SitePhase::Read, 1, TransactionOutcome::Ok);
         r.interrupted = true;
         return r;
     },
     Outcome::NotRead, Exit::Controller, 1, "not-read", true},
    {"CheckMatches",
     [] {
         SiteTurnstileResult r = opened(SiteCommand::Check);
         readAll(r);
         return r;
     },
     Outcome::Matches, Exit::Done, -1, "matches"},
    {"CheckDiffers",
     [] {
         SiteTurnstileResult r = opened(SiteCommand::Check);
         readAll(r);
         differ(r);
         return r;
     },
     Outcome::Differs, Exit::Differs, -1, "differs"},
    {"AReadThatDiffersIsNoFault",
     [] {
         // The findings are those of CheckDiffers; only the command changes, and with it the
         // status, from Differs to Done.
         SiteTurnstileResult r = opened(SiteCommand::Read);
         readAll(r);
         differ(r);
         return r;
     },
     Outcome::Differs, Exit::Done, -1, "differs"},
    {"ReadWithoutTemplate",
     [] {
         SiteTurnstileResult r = opened(SiteCommand::Read);
         // A full read with no differences is Matches under a check; here it must not be, since
         // there is no template to match.
         r.templated = false;
         readAll(r);
         return r;
     },
     Outcome::NoTemplate, Exit::Done, -1, "no-template"},
    {"DryRunThatWouldWrite",
     [] {
         SiteTurnstileResult r = opened(SiteCommand::Apply);
         // No row is marked as written, so the dry run is judged as a check with the same findings
         // would be.
         r.dryRun = true;
         readAll(r);
         differ(r);
         return r;
     },
     Outcome::Differs, Exit::Differs, -1, "differs"},
    {"ApplyOnAMatchingTurnstileWritesNothing",
     [] {
         SiteTurnstileResult r = opened(SiteCommand::Apply);
         readAll(r);
         // verified is true though no row was written, so it cannot by itself mean Applied.
         r.verified = true;
         return r;
     },
     Outcome::Matches, Exit::Done, -1, "matches"},
    {"AppliedAndSaved",
     [] {
         SiteTurnstileResult r = opened(SiteCommand::Apply);
         readAll(r);
         differ(r);
         write(r);
         r.verified = r.saved = true;
         return r;
     },
     Outcome::AppliedSaved, Exit::Done, -1, "applied-saved"},
    {"AppliedWithoutSave",
     [] {
         SiteTurnstileResult r = opened(SiteCommand::Apply);
         readAll(r);
         differ(r);
         write(r);
         r.verified = true;
         return r;
     },
     Outcome::Applied, Exit::Done, -1, "applied"},
    // Written and verified, then stopped in the save: never "applied".
    {"WrittenAndVerifiedButTheSaveFailed",
     [] {
         SiteTurnstileResult r = opened(SiteCommand::Apply);
         readAll(r);
         differ(r);
         write(r);
         r.verified = true;
         // Up to here this equals AppliedWithoutSave; the stop in the save phase alone turns
         // Applied into SaveFailed and Done into Controller.
         stop(r, SitePhase::Save, -1, TransactionOutcome::LineFailed);
         return r;
     },
     Outcome::SaveFailed, Exit::Controller, -1, "save-failed"},
    {"WrittenAndVerifiedThenStoppedBeforeTheSave",
     [] {
         SiteTurnstileResult r = opened(SiteCommand::Apply);
         readAll(r);
         differ(r);
         write(r);
         r.verified = true;
         stop(r, SitePhase::Save, -1, TransactionOutcome::Ok);
         r.interrupted = true;
         return r;
     },
     Outcome::SaveFailed, Exit::Controller, -1, "save-failed", true},
    {"TheSecondWriteFailed",
     [] {
         SiteTurnstileResult r = opened(SiteCommand::Apply);
         readAll(r);
         differ(r);
         // Row 4 went through before row 9 failed; the verdict names the row that failed, 9, not
         // the last one written.
         r.written.values[4] = 14;
         stop(r, SitePhase::Write, 9, TransactionOutcome::NoAnswer);
         return r;
     },
     Outcome::WriteFailed, Exit::Controller, 9, "write-failed"},
    {"TheFirstWriteFailedSoNothingWasWritten",
     [] {
         SiteTurnstileResult r = opened(SiteCommand::Apply);
         readAll(r);
         differ(r);
         stop(r, SitePhase::Write, 4, TransactionOutcome::Refused);
         return r;
     },
     Outcome::WriteFailed, Exit::Controller, 4, "write-failed", false, true},
    {"StoppedBetweenTheWrites",
     [] {
         SiteTurnstileResult r = opened(SiteCommand::Apply);
         readAll(r);
         differ(r);
         r.written.values[4] = 14;
         stop(r, SitePhase::Write, 9, TransactionOutcome::Ok);
         r.interrupted = true;
         return r;
     },
     Outcome::WriteFailed, Exit::Controller, 9, "write-failed", true},
    {"ARowReadBackOtherwise",
     [] {
         SiteTurnstileResult r = opened(SiteCommand::Apply);
         readAll(r);
         differ(r);
         write(r);
         // Row 9 was written as 19 and reads back as 3. The fields are set without stop(), leaving
         // failure alone, because the controller did answer: the status is Differs, while
         // TheReadBackGotNoAnswer ends in the same phase and row with Controller.
         r.readBack.values[9] = 3;
         r.differing = {9};
         r.stoppedIn = SitePhase::Verify;
         r.stoppedAt = 9;
         return r;
     },
     Outcome::VerifyFailed, Exit::Differs, 9, "verify-failed"},
    {"TheReadBackGotNoAnswer",
     [] {
         SiteTurnstileResult r = opened(SiteCommand::Apply);
         readAll(r);
         differ(r);
         write(r);
         stop(r, SitePhase::Verify, 9, TransactionOutcome::NoAnswer);
         return r;
     },
     Outcome::VerifyFailed, Exit::Controller, 9, "verify-failed"},
    {"WriteWentThrough",
     [] {
         SiteTurnstileResult r = opened(SiteCommand::Write);
         // A plain write reads no rows beforehand and holds no differences. Its outcome is
         // Written, but the visit report gives it the same code as Applied.
         write(r);
         return r;
     },
     Outcome::Written, Exit::Done, -1, "applied"},
    {"WriteReadBackOtherwise",
     [] {
         SiteTurnstileResult r = opened(SiteCommand::Write);
         write(r);
         // readBack still holds 14 for row 4 as write() left it, so the mismatch is told by
         // differing and the stop.
         r.differing = {4};
         r.stoppedIn = SitePhase::Verify;
         r.stoppedAt = 4;
         return r;
     },
     Outcome::VerifyFailed, Exit::Differs, 4, "verify-failed"},
    {"WriteThenTheSaveFailed",
     [] {
         SiteTurnstileResult r = opened(SiteCommand::Write);
         write(r);
         stop(r, SitePhase::Save, -1, TransactionOutcome::LineFailed);
         return r;
     },
     Outcome::SaveFailed, Exit::Controller, -1, "save-failed"},
    {"VerifyFindsADifference",
     [] {
         SiteTurnstileResult r = opened(SiteCommand::Verify);
         readAll(r);
         // Nothing was written and no phase stopped, so a differing row gives Differs with row -1,
         // not VerifyFailed at row 3.
         r.differing = {3};
         return r;
     },
     Outcome::Differs, Exit::Differs, -1, "differs"},
    {"SaveWentOut",
     [] {
         SiteTurnstileResult r = opened(SiteCommand::SaveEeprom);
         r.saved = true;
         return r;
     },
     Outcome::Saved, Exit::Done, -1, "not-read"},
    {"LoadDidNotGoOut",
     [] {
         SiteTurnstileResult r = opened(SiteCommand::LoadEeprom);
         stop(r, SitePhase::Load, -1, TransactionOutcome::LineFailed);
         return r;
     },
     Outcome::NoAnswer, Exit::Controller, -1, "no-answer"},
    {"AWatchWithReadingsThatGotNoAnswer",
     [] {
         SiteTurnstileResult r = opened(SiteCommand::Angle);
         // Missed readings are counted without a stop, so the outcome is still AngleRead; they
         // show in the status, which is Controller.
         r.readingsMissed = 2;
         return r;
     },
     Outcome::AngleRead, Exit::Controller, -1, "not-read"},
    {"AngleNotAnswered",
     [] {
         SiteTurnstileResult r = opened(SiteCommand::Angle);
         stop(r, SitePhase::Angle, -1, TransactionOutcome::NoAnswer);
         return r;
     },
     Outcome::NoAnswer, Exit::Controller, -1, "no-answer"},
};

// GoogleTest builds the test names from these, so each case name must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(EveryEnd, VerdictTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.name);
                         });

// The ranking every status is folded with: a usage error over an unopened port
// over a controller's failure over a difference over done, whichever comes first.
TEST(ExitStatus, TheWorseWinsInEitherOrder)
{
    // The place in this list is the rank, so the numbers behind the statuses need not rise in this
    // order.
    const int order[] = {Exit::Done, Exit::Differs, Exit::Controller, Exit::PortClosed,
                         Exit::Usage};
    for (std::size_t a = 0; a < std::size(order); ++a)
        for (std::size_t b = 0; b < std::size(order); ++b) {
            // For a = 1 and b = 3 the larger index is 3, so Differs and PortClosed must give
            // PortClosed; a = 3 and b = 1 ask the same the other way round. Equal indexes check
            // that a status folded with itself stays as it is.
            const int worse = order[std::max(a, b)];
            EXPECT_EQ(WorseStatus(order[a], order[b]), worse) << a << " " << b;
        }
}

} // namespace
