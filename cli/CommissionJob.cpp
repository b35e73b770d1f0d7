/*
 * Runs the one-turnstile jobs of the shell tool over an open ControllerProtocol: teaching an angle
 * row, the pass test, the restore after it, and the visit report. The outcomes go into a
 * JobReport: lines for the reader, extra fields for the JSON, and failures that set the exit
 * status. The history ties the runs together. A pass test records the old values of rows 03 and 04
 * in it, and a later test or restore looks there for values still to be put back, under the same
 * TurnstileIdentity.
 */
#include "CommissionJob.h"

#include "CliText.h"
#include "RowTexts.h"
#include "StopSignal.h"
#include "Terminal.h"

#include "controller/History.h"
#include "controller/ParameterBatch.h"
#include "controller/ParameterRows.h"
#include "controller/ProgramIdentity.h"
#include "report/VisitReport.h"
#include "texts/CliTexts.h"
#include "texts/CommissionTexts.h"
#include "texts/FileTexts.h"
#include "texts/Texts.h"

#include <QJsonArray>
#include <QJsonObject>
#include <chrono>
#include <thread>

namespace
{

QString rowNumber(int row)
{
    // Pads to two digits in base 10, so row 3 gives "03" and row 16 gives "16".
    return QStringLiteral("%1").arg(row, 2, 10, QLatin1Char('0'));
}

// The command that puts back what a test left, as the technician types it.
QString restoreCommand(const CliOptions &options, const TurnstileIdentity &who)
{
    // With a site the command names the site file and the turnstile, which is quoted because its
    // name may hold spaces. The two-argument arg() fills both places in one pass, so a "%2" inside
    // a file name stays as it is.
    if (!options.siteName.isEmpty())
        return QStringLiteral("morvalin-cli --site %1 --only \"%2\" restore")
            .arg(options.site, who.turnstile);
    return QStringLiteral("morvalin-cli --port %1 restore").arg(who.port);
}

qint64 msOf(std::chrono::steady_clock::time_point t)
{
    // Counts from the steady clock's own epoch, so the result compares only with times of that
    // clock, not with the time of day. The cast drops fractions: 1500.7 ms becomes 1500.
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

QJsonValue optional(const std::optional<int> &v)
{
    // A missing value becomes JSON null, which keeps it apart from a measured 0.
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

QJsonValue optional(const std::optional<qint64> &v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

// Asks before a change, unless told not to; false when it must not go ahead
// (the report then says why, status 2: nothing written).
bool confirmed(const CliOptions &options, const QString &question, JobReport &report)
{
    if (options.yes)
        return true;
    if (!CanAsk()) {
        // The text is passed as a function because JobReport::Fail calls it twice: once in the
        // user's language and once untranslated for the JSON.
        report.Fail(Exit::Usage, [] {
            return Cli::tr("nothing written: answer the question on a terminal, or give --yes");
        });
        return false;
    }
    if (!AskYes(question)) {
        report.Fail(Exit::Usage, [] { return Cli::tr("nothing written"); });
        return false;
    }
    return true;
}

} // namespace

// Both names stay empty when the turnstile was given by port alone. History records are written
// and searched with this identity, so the commands that write them and those that look them up
// must fill it the same way.
TurnstileIdentity IdentityOf(const CliOptions &options, const QString &port, const QString &device)
{
    TurnstileIdentity who;
    who.site = options.siteName;
    who.turnstile = options.turnstileName;
    who.port = port;
    who.device = device;
    who.program = ProgramIdentity(ProgramKind::ShellTool);
    return who;
}

bool TellPendingRestore(const CliOptions &options, const TurnstileIdentity &who, JobReport &report)
{
    return TellPendingRestore(options, who, report, EntriesForPendingRestore(History(), {who}));
}

bool TellPendingRestore(const CliOptions &options, const TurnstileIdentity &who, JobReport &report,
                        const std::vector<HistoryEntry> &entries)
{
    // Uses Error and not Fail, so a pending restore alone leaves the exit status as it was. A
    // caller that cannot go on because of it, such as RunTestCycle, calls Fail itself.
    const std::optional<PendingRestore> pending = FindPendingRestore(entries, who);
    if (!pending)
        return false;
    //: %1 what is pending, %2 the command that puts it back
    report.Error(Cli::tr("%1 (%2)").arg(CommissionText::PendingRestore(*pending),
                                        restoreCommand(options, who)));
    return true;
}

void RunTeach(ControllerProtocol &protocol, const CliOptions &options, const TurnstileIdentity &who,
              JobReport &report)
{
    const int row = options.teachRow;
    // Fetches the present angle and the row's old value together. The old value is needed for the
    // question and for the history record, so a failure of either read ends the job before
    // anything is written.
    const TeachReading reading = ReadForTeach(protocol, row);
    if (reading.angleReply != ControllerProtocol::Reply::Received) {
        report.Fail(Exit::Controller, Msg::NoAnswer);
        return;
    }
    if (!reading.old.ok()) {
        report.Fail(Exit::Controller, ReadFailureText(reading.old, FullCaption(row)));
        return;
    }
    // Set before the range check and the question, so the JSON shows the angle and the old value
    // even when nothing gets written.
    report.Extra(QStringLiteral("row"), row);
    report.Extra(QStringLiteral("angle"), reading.angle);
    report.Extra(QStringLiteral("before"), reading.old.value);
    if (!reading.inRange && !options.force) {
        report.Fail(Exit::Usage, [&] {
            //: %1 says which angle lies outside which range
            return Cli::tr("%1; nothing written (--force teaches it all the same)")
                .arg(CommissionText::OutsideRange(row, reading.angle));
        });
        return;
    }
    const QString change = CommissionText::TeachChange(row, reading.old.value, reading.angle);
    report.Out(change);
    //: %1 the row's caption and its old and new value
    if (!confirmed(options, Cli::tr("Write %1?").arg(change), report))
        return;
    // The result carries both the write and the read-back, checked in that order below. If 120 is
    // taught and 119 comes back, the job ends with Exit::Differs and no history entry is made.
    const TeachWrite written = WriteTaught(protocol, row, reading.angle);
    if (!written.write.ok()) {
        report.Fail(Exit::Controller, WriteFailureText(written.write, FullCaption(row)));
        return;
    }
    if (!written.readBack.ok()) {
        report.Fail(Exit::Controller, ReadFailureText(written.readBack, FullCaption(row)));
        return;
    }
    // Reported before the comparison, so that a differing value is in the JSON too.
    report.Extra(QStringLiteral("after"), written.readBack.value);
    if (written.readBack.value != reading.angle) {
        report.Fail(Exit::Differs, [&] {
            return CliText::ReadBackOtherwise(rowNumber(row), reading.angle,
                                              written.readBack.value);
        });
        return;
    }
    History history;
    // The row already holds the new value here, so a failed record is told as an error and does
    // not change the exit status.
    if (const auto failure =
            RecordTeach(history, who, row, reading.old.value, reading.angle, false))
        report.Error(HistoryFailureText(*failure));
    report.Out(RowLine(row, reading.angle));
}

void RunTestCycle(ControllerProtocol &protocol, const CliOptions &options,
                  const TurnstileIdentity &who, JobReport &report)
{
    // A start over values a test left would save the test's values as the ones
    // to put back.
    if (TellPendingRestore(options, who, report)) {
        report.Fail(Exit::Usage, [] {
            return Cli::tr("no pass test begins before rows 03 and 04 are put back");
        });
        return;
    }
    PassTestSettings settings;
    settings.passes = options.passes;
    settings.periodSeconds = options.periodSeconds;
    PassTest test(protocol, settings);
    History history;
    std::optional<HistoryFailure> notKept;
    // Gives true when the history took the old values. The callback can only answer yes or no, so
    // the reason for a no is kept in notKept for the StartFailed branch below.
    test.keepSaved = [&](std::uint8_t saved03, std::uint8_t saved04) {
        notKept = RecordPassTestStart(history, who, saved03, saved04);
        return !notKept;
    };
    // Turns events into lines while the test runs. An event carries only the index of its pass;
    // the direction and the measurements are looked up in the test's result. Angle, Poll and Ended
    // print nothing.
    test.onEvent = [&](const PassTestEvent &e) {
        using K = PassTestEvent::Kind;
        const PassTestResult &r = test.result();
        switch (e.kind) {
        case K::Permission: {
            const PassDirection d = r.passes[std::size_t(e.pass)].direction;
            //: %1 milliseconds since the first permission, %2 "C1" or "C2", %3 its direction
            report.Out(Cli::tr("%1 ms  %2 %3 permission")
                           .arg(e.ms)
                           .arg(d == PassDirection::Entry ? u"\"C1\"" : u"\"C2\"",
                                CommissionText::Direction(d)));
            break;
        }
        case K::PassJudged:
            report.Out(CommissionText::PassLine(e.pass, r.passes[std::size_t(e.pass)]));
            break;
        case K::Stopped:
            //: %1 milliseconds since the first permission
            report.Out(Cli::tr("%1 ms  stopped: \"B\" every 500 ms until the controller is ready")
                           .arg(e.ms));
            break;
        case K::Angle:
        case K::Poll:
        case K::Ended:
            break;
        }
    };

    test.start();
    // Runs one step at each due time until no further one is given. During the cycling a stop
    // request ends the wait and calls stop(). The loop then asks for the next due time afresh,
    // because the old one belonged to the cycling, and carries on through the restore.
    while (const auto due = test.nextDue()) {
        if (test.state() == PassTestState::Cycling) {
            if (StopRequested() || !WaitUnlessStopped(msOf(*due))) {
                test.stop();
                continue;
            }
        } else {
            // The restore runs whatever signal comes: it is the way out.
            std::this_thread::sleep_until(*due);
        }
        test.step();
    }

    const PassTestResult &r = test.result();
    // A test that did not start has no passes to sum up, so this branch returns before the end is
    // recorded. A history that refused the old values counts as Exit::Usage, a failed read or
    // write of a row as Exit::Controller.
    if (r.state == PassTestState::StartFailed) {
        if (r.notRecorded) {
            report.Fail(Exit::Usage, [&] {
                return CommissionText::NotRecorded(notKept ? HistoryFailureText(*notKept)
                                                           : QString());
            });
        } else {
            report.Fail(Exit::Controller,
                        r.failedWrite ? WriteFailureText(r.failure, FullCaption(r.failedRow))
                                      : ReadFailureText(r.failure, FullCaption(r.failedRow)));
        }
        return;
    }
    // No return here: the passes measured so far and the state of rows 03 and 04 still have to be
    // reported. As Fail keeps the first message, this one becomes the JSON's "error", ahead of the
    // restore message further down.
    if (r.failedRow >= 0)
        report.Fail(Exit::Controller, WriteFailureText(r.failure, FullCaption(r.failedRow)));
    if (const auto failure = RecordPassTestEnd(history, who, settings, r))
        report.Error(HistoryFailureText(*failure));

    QJsonArray permissions, passes;
    // Each pass adds one entry to both arrays, so the same index means the same pass in
    // "permissions" and "passes".
    for (const PassMeasurement &p : r.passes) {
        const QString dir =
            p.direction == PassDirection::Entry ? QStringLiteral("entry") : QStringLiteral("exit");
        permissions.append(
            QJsonObject{{QStringLiteral("direction"), dir}, {QStringLiteral("time_ms"), p.sentMs}});
        passes.append(QJsonObject{
            {QStringLiteral("direction"), dir},
            {QStringLiteral("sent_ms"), p.sentMs},
            {QStringLiteral("rest_before"), optional(p.restBefore)},
            {QStringLiteral("left_ms"), optional(p.leftMs)},
            {QStringLiteral("back_ms"), optional(p.backMs)},
            {QStringLiteral("farthest"), optional(p.farthest)},
            {QStringLiteral("rest_after"), optional(p.restAfter)},
            {QStringLiteral("readings"), p.readings},
            {QStringLiteral("verdict"), PassVerdictCode(p.verdict)},
        });
    }
    report.Extra(QStringLiteral("restored"), r.restored());
    report.Extra(QStringLiteral("interrupted"), r.interrupted);
    report.Extra(QStringLiteral("saved"),
                 QJsonObject{{QStringLiteral("03"), int(r.saved03.value_or(0))},
                             {QStringLiteral("04"), int(r.saved04.value_or(0))}});
    report.Extra(QStringLiteral("permissions"), permissions);
    report.Extra(QStringLiteral("passes"), passes);
    report.Extra(QStringLiteral("polls"), r.polls);
    report.Extra(QStringLiteral("verdict"),
                 r.passed() ? QStringLiteral("passed") : QStringLiteral("failed"));

    const PassDirection E = PassDirection::Entry, X = PassDirection::Exit;
    report.Out(
        CommissionText::Summary(r.passed(E), r.count(E), r.passed(X), r.count(X), r.passed()));
    if (r.restored()) {
        //: %1 and %2 the values written back into rows 03 and 04
        report.Out(
            Cli::tr("rows 03 and 04 put back: 03=%1, 04=%2").arg(*r.saved03).arg(*r.saved04));
    } else {
        report.Fail(Exit::Controller, Msg::RestoreGivenUp);
        //: %1 the values to put back, %2 the command that does it
        report.Error(Cli::tr("%1 (%2)").arg(CommissionText::PutBackByHand(*r.saved03, *r.saved04),
                                            restoreCommand(options, who)));
    }
    // An interrupted test counts as a failure even when its rows were put back: stopped after 3 of
    // 10 passes, it can report "restored" as true and still end with Exit::Controller.
    if (r.interrupted)
        report.Fail(Exit::Controller, CliText::Interrupted);
}

void RunRestore(ControllerProtocol &protocol, const CliOptions &options,
                const TurnstileIdentity &who, JobReport &report)
{
    History history;
    const std::optional<PendingRestore> pending = FindPendingRestore(history, who);
    // Set before the early return, so the JSON says false when there was nothing to put back,
    // which is no failure.
    report.Extra(QStringLiteral("pending"), pending.has_value());
    if (!pending) {
        report.Out(Cli::tr("no pass test left rows 03 and 04 to put back"));
        return;
    }
    const QString what = CommissionText::PendingRestore(*pending);
    report.Out(what);
    //: %1 what is to be put back
    if (!confirmed(options, Cli::tr("%1?").arg(what), report))
        return;
    const RestoreOutcome out = RestorePending(protocol, history, who, *pending);
    // Reports the first thing wrong with one row, in the order write, read-back, comparison, and
    // returns true if there was one. For example, 40 written and 38 read back gives Exit::Differs.
    const auto failed = [&](int row, const TeachWrite &w) {
        if (!w.write.ok())
            report.Fail(Exit::Controller, WriteFailureText(w.write, FullCaption(row)));
        else if (!w.readBack.ok())
            report.Fail(Exit::Controller, ReadFailureText(w.readBack, FullCaption(row)));
        else if (w.readBack.value != w.write.value)
            report.Fail(Exit::Differs, [&] {
                return CliText::ReadBackOtherwise(rowNumber(row), w.write.value, w.readBack.value);
            });
        else
            return false;
        return true;
    };
    // Stops at the first failed row: the outcome of row 04 is looked at only when row 03 is in
    // order.
    if (failed(3, out.row03) || failed(4, out.row04))
        return;
    // Despite its name, this holds the reason why the history could not be written; it is empty
    // when the record was made. The rows are already put back, so the exit status stays as it is.
    if (out.recorded)
        report.Error(HistoryFailureText(*out.recorded));
    report.Out(RowLine(3, pending->value03));
    report.Out(RowLine(4, pending->value04));
}

void RunVisitReport(ControllerProtocol &protocol, const CliOptions &options, const QString &port,
                    JobReport &report)
{
    // The format follows from the file's name and is settled first, so an unusable name ends the
    // job before any row is read.
    const std::optional<VisitReportFormat> format = visitReportFormatOf(options.outFile);
    if (!format) {
        report.Fail(Exit::Usage, [&] {
            //: %1: the report file given
            return Cli::tr("%1: a report is a .pdf, .html or .csv file").arg(options.outFile);
        });
        return;
    }
    // Called with the outcome of a step, this lists the rows that were read. A failed step is
    // skipped here because its failure is reported once, after the batch has ended.
    const auto listRow = [&report](const BatchStep &step, const TransactionResult &r) {
        if (!r.ok())
            return;
        report.AddRow(step.row, r.value);
        report.Out(RowLine(step.row, r.value));
    };
    ParameterBatch batch(protocol, ReadSteps(BatchRows(options.gate)), listRow, StopRequested);
    const BatchResult &result = batch.Run();
    VisitReportData data;
    data.time = QDateTime::currentDateTimeUtc();
    data.site = options.siteName.isEmpty() ? port : options.siteName;
    data.technician = currentTechnician();
    data.program = ProgramIdentity(ProgramKind::Window);
    VisitTurnstile t;
    t.name = options.turnstileName.isEmpty() ? port : options.turnstileName;
    t.port = port;
    t.gate = options.gate;
    // An interrupted read writes no report file, whereas a failed read below still does.
    if (result.interrupted) {
        report.Fail(Exit::Controller, CliText::Interrupted);
        return;
    }
    if (result.ok()) {
        ParameterSet read;
        read.values = result.values;
        t.before = read;
        t.outcome = VisitOutcome::NoTemplate;
    } else {
        // The report is written even without an answer: the turnstile then appears as NoAnswer,
        // with the row where the reading stopped in its detail, and without the values read before
        // it.
        report.Fail(Exit::Controller,
                    ReadFailureText(result.failure, FullCaption(result.stoppedAt)));
        t.outcome = VisitOutcome::NoAnswer;
        t.detail = DocumentText::ReadFailure(result.failure, result.stoppedAt);
    }
    data.turnstiles.push_back(t);
    // The day's start is taken from data.time and not from a second look at the clock, so a run
    // around midnight keeps to the day printed in the report.
    AddCommissioning(data, History().list(), VisitDayStart(data.time));
    // An empty string means the file was written; otherwise it is the reason. After a failed read,
    // Fail keeps the worse of the two statuses.
    if (const QString why = writeVisitReport(options.outFile, *format, data); !why.isEmpty())
        report.Fail(Exit::Usage, [&] {
            //: %1: the report file; %2: why it was not written
            return Cli::tr("%1: the report was not written: %2").arg(options.outFile, why);
        });
}
