/*
 * Carries out one command on one port, from opening the line to the finished JobResult. RunPortJob
 * opens the serial port, optionally puts a tracing layer over it, builds the protocol on top and
 * hands both protocol and report to the command's handler. Row commands go through ParameterBatch:
 * a callback tells each row as it completes, and the outcome is judged once after Run. Handlers
 * return nothing; status, messages and document members gather in the shared JobReport, which
 * Finish turns into the result on both the opened and the unopened path.
 */
#include "PortJob.h"

#include "CliText.h"
#include "CommissionJob.h"
#include "RowTexts.h"
#include "StopSignal.h"

#include "controller/ParameterBatch.h"
#include "controller/ParameterRows.h"
#include "controller/Protocol.h"
#include "controller/Serialport.h"
#include "controller/Trace.h"
#include "platform/ModeText.h"
#include "platform/NetPort.h"
#include "platform/PortDevice.h"
#include "texts/CliTexts.h"
#include "texts/PortTexts.h"
#include "texts/Texts.h"

#include <QJsonArray>
#include <memory>

namespace
{

constexpr DWORD kDefaultBaud = 9600;

using FailureText = QString (*)(const TransactionResult &, const QString &);

// True when the batch went through; else says why it stopped.
bool wentThrough(const BatchResult &result, JobReport &report, FailureText failureText)
{
    // Tested before ok(), so a stopped batch is told as an interruption and its failure and row
    // caption are not consulted.
    if (result.interrupted) {
        report.Fail(Exit::Controller, CliText::Interrupted);
        return false;
    }
    if (!result.ok()) {
        report.Fail(Exit::Controller, failureText(result.failure, FullCaption(result.stoppedAt)));
        return false;
    }
    return true;
}

// Every row a read or write batch completes: in the document and on its line.
BatchRowCallback listRows(JobReport &report)
{
    // The callback holds the report by reference, so a batch using it must not outlive that
    // report. Here the batches are locals of functions that receive the report from their caller.
    return [&report](const BatchStep &step, const TransactionResult &r) {
        // A failed row adds nothing here; wentThrough tells the failure once, after the batch has
        // ended.
        if (!r.ok())
            return;
        report.AddRow(step.row, r.value);
        report.Out(RowLine(step.row, r.value));
    };
}

void readRows(ControllerProtocol &protocol, const CliOptions &options, JobReport &report,
              const QString &port)
{
    ParameterBatch batch(protocol, ReadSteps(BatchRows(options.gate)), listRows(report),
                         StopRequested);
    const BatchResult &result = batch.Run();
    // The order matters: wentThrough runs first, so a failure is told even without an output file,
    // and an incomplete read never reaches SaveRowSet.
    if (!wentThrough(result, report, ReadFailureText) || options.outFile.isEmpty())
        return;
    RowSet read;
    read.values = result.values;
    if (const QString why = SaveRowSet(options.outFile, read, port, report.Device());
        !why.isEmpty())
        report.Fail(Exit::Usage, why);
}

void writeRows(ControllerProtocol &protocol, const CliOptions &options, const RowSet &set,
               JobReport &report)
{
    ParameterBatch writing(protocol, WriteSteps(set.values), listRows(report), StopRequested);
    const BatchResult &written = writing.Run();
    if (!wentThrough(written, report, WriteFailureText)) {
        // The completed steps are the first ones in step order. With steps for rows 0, 3 and 5 and
        // completed at 2, the list is rows 0 and 3.
        std::vector<int> rows;
        for (std::size_t n = 0; n < written.completed; ++n)
            rows.push_back(writing.Steps()[n].row);
        // Error and not Fail, since wentThrough has already set the status and the document's
        // error; this line only adds how far the write got.
        report.Error(rows.empty() ? CliText::NothingWritten()
                                  : CliText::RowsWritten(RowList(rows)));
        return;
    }

    if (options.verifyAfter) {
        // Only tells each difference as it comes; the verdict is taken from read.differing after
        // the batch. Nothing is added to the document's rows, because listRows already put them
        // there during the write.
        const auto tellDifference = [&](const BatchStep &step, const TransactionResult &r) {
            if (r.ok() && r.value != step.value)
                report.Error(
                    CliText::ReadBackOtherwise(RowNumberText(step.row), step.value, r.value));
        };
        ParameterBatch reading(protocol, VerifySteps(set.values), tellDifference, StopRequested);
        const BatchResult &read = reading.Run();
        if (!wentThrough(read, report, ReadFailureText))
            return;
        // Returning here also skips the save below, so values that read back otherwise are not
        // followed by a save command.
        if (!read.differing.empty()) {
            report.Fail(Exit::Differs,
                        [&] { return CliText::ReadBackWrong(RowList(read.differing)); });
            return;
        }
    }
    report.Out(Msg::ParametersWritten);
    if (options.save) {
        // The batches are given StopRequested, but the save is a separate command, so a stop that
        // arrives after the last batch has to be caught here.
        if (StopRequested()) {
            report.Fail(Exit::Controller, CliText::Interrupted);
            return;
        }
        if (!protocol.SaveToEeprom()) {
            report.Fail(Exit::Controller, CommandNotSentText(Cmd::SaveToEeprom));
            return;
        }
        report.Extra(QStringLiteral("saved"), true);
        report.Out(Msg::SavedToEeprom);
    }
}

void verifyRows(ControllerProtocol &protocol, const RowSet &set, JobReport &report)
{
    const auto compareRow = [&](const BatchStep &step, const TransactionResult &r) {
        if (!r.ok())
            return;
        // VerifySteps carries the expected value in the step. With 10 expected and 12 read, the
        // document row gets expected 10 and differs true, and the text line ends in "≠ 10".
        const int expected = step.value;
        const bool differs = r.value != expected;
        report.AddRow(step.row, r.value)
            .Set(QStringLiteral("expected"), expected)
            .Set(QStringLiteral("differs"), differs);
        QString line = RowLine(step.row, r.value);
        if (differs)
            line += QStringLiteral("  ≠ %1").arg(expected);
        report.Out(line);
    };
    ParameterBatch batch(protocol, VerifySteps(set.values), compareRow, StopRequested);
    const BatchResult &result = batch.Run();
    if (!wentThrough(result, report, ReadFailureText))
        return;
    QJsonArray rows;
    for (int row : result.differing)
        rows.append(row);
    // Set even when the array is empty: a completed comparison without differences gives [], while
    // a batch that stopped leaves the member out.
    report.Extra(QStringLiteral("differences"), rows);
    if (!result.differing.empty())
        report.Fail(Exit::Differs, [&] { return CliText::RowsDiffer(RowList(result.differing)); });
}

void angle(ControllerProtocol &protocol, const CliOptions &options, JobReport &report)
{
    if (!options.watch) {
        std::uint8_t value = 0;
        if (protocol.CurrentAngle(value) != ControllerProtocol::Reply::Received) {
            report.Fail(Exit::Controller, Msg::NoAnswer);
            return;
        }
        report.Extra(QStringLiteral("angle"), value);
        report.Out(Msg::CurrentAngle + QString::number(value));
        return;
    }

    // Readings are scheduled against deadlines, so the rate holds on average.
    report.SetStreaming();
    const qint64 start = MonotonicMs();
    for (qint64 next = start;; next += options.intervalMs) {
        // A stop is the ordinary end of a watch: it returns without an error, leaving whatever
        // status earlier readings set.
        if (!WaitUnlessStopped(next))
            return;
        // With an interval of 500 and deadlines counted from 0, a reading begun at 500 that ends
        // at 1700 leaves next at 1000. As 1700 is past 1500, next moves to 1700 and the following
        // deadline is 2200; otherwise the missed deadlines would be read back to back.
        if (MonotonicMs() > next + options.intervalMs) // fell behind: skip, do not burst
            next = MonotonicMs();
        std::uint8_t value = 0;
        const ControllerProtocol::Reply reply = protocol.CurrentAngle(value);
        const qint64 at = MonotonicMs() - start;
        // A copy, so each reading starts from the report's common members and no reading's values
        // stay in the report.
        OrderedJson doc = report.Json();
        if (reply == ControllerProtocol::Reply::Received) {
            doc.Set(QStringLiteral("ok"), true);
            doc.Set(QStringLiteral("time_ms"), at);
            doc.Set(QStringLiteral("angle"), value);
            //: A reading: %1 milliseconds since the start, %2 the window's own
            //: "Текущий угол: ..." text
            report.Out(
                Cli::tr("%1 ms  %2").arg(at).arg(Msg::CurrentAngle + QString::number(value)));
        } else {
            doc.Set(QStringLiteral("ok"), false);
            doc.Set(QStringLiteral("time_ms"), at);
            doc.Set(QStringLiteral("error"), Msg::NoAnswer);
            report.Error(Msg::NoAnswer);
            // A missed reading marks the run's status but does not end the watch; only
            // Reply::Failed does that, below.
            report.Status(Exit::Controller);
        }
        if (options.json)
            report.Document(doc);
        // A failed line (unplugged, hung up) will not answer again.
        if (reply == ControllerProtocol::Reply::Failed)
            return;
    }
}

} // namespace

DCB LineDcbOf(const LineSetup &setup)
{
    // A zero BaudRate marks that no record is stored. A stored record at 19200 with --baud 4800
    // keeps its other fields and opens at 4800; with neither, the default definition at 9600
    // applies.
    DCB dcb = setup.dcb.BaudRate != 0 ? setup.dcb : DefaultLineDcb(kDefaultBaud);
    if (setup.baud)
        dcb.BaudRate = DWORD(*setup.baud);
    return dcb;
}

JobResult RunPortJob(const CliOptions &options, const RowSet &set, const LineSetup &setup,
                     const QString &port, TraceSink *trace, Console &console)
{
    JobReport report(options, console, port);
    const bool withRows = options.command == CliCommand::Read ||
                          options.command == CliCommand::Write ||
                          options.command == CliCommand::Verify;

    TSerialPort serial;
    serial.Dcb() = LineDcbOf(setup);
    const bool opened = serial.OpenPortStored(port);
    if (!opened) {
        // A device server's reason is the one this attempt met: probing again
        // would connect once more and could wait out another connect bound.
        // The document's words are made in English, the message in the user's
        // language: the probe, once, before either.
        const std::optional<PortDeviceInfo> probed =
            NetPortOf(port) ? std::nullopt : std::optional(ProbePort(port));
        // The text is made from locals captured by reference, so Fail must not keep this function
        // beyond the call.
        report.Fail(Exit::PortClosed, [&] {
            return probed ? CliText::OpenFailure(port, *probed)
                          : CliText::PortNotOpen(port, PortFailureText(serial.LastFailure()));
        });
        // Taken from the same source as the message: the probe for a local port, the attempt
        // itself for a network port.
        report.Errno(probed ? probed->failure.systemError : serial.LastFailure().systemError);
        return report.Finish(withRows);
    }

    // Declared after serial and before protocol, so destruction runs protocol, tap, serial and
    // neither upper layer outlives the line it refers to.
    std::unique_ptr<TracingLine> tap;
    if (trace)
        tap = std::make_unique<TracingLine>(serial, *trace, port);
    // The casts give both branches the common type Line; the two classes would not otherwise
    // combine in one conditional expression.
    Line &line = tap ? static_cast<Line &>(*tap) : static_cast<Line &>(serial);
    ControllerProtocol protocol(line);

    const TurnstileIdentity who = IdentityOf(options, port, report.Device());
    if (options.command != CliCommand::TestCycle && options.command != CliCommand::Restore)
        TellPendingRestore(options, who, report);

    switch (options.command) {
    case CliCommand::Teach:
        RunTeach(protocol, options, who, report);
        break;
    case CliCommand::TestCycle:
        RunTestCycle(protocol, options, who, report);
        break;
    case CliCommand::Restore:
        RunRestore(protocol, options, who, report);
        break;
    case CliCommand::Read:
        readRows(protocol, options, report, port);
        break;
    case CliCommand::Write:
        writeRows(protocol, options, set, report);
        break;
    case CliCommand::Verify:
        verifyRows(protocol, set, report);
        break;
    case CliCommand::SaveEeprom:
        if (protocol.SaveToEeprom())
            report.Out(Msg::SavedToEeprom);
        else
            report.Fail(Exit::Controller, CommandNotSentText(Cmd::SaveToEeprom));
        break;
    case CliCommand::LoadEeprom:
        if (protocol.LoadFromEeprom())
            report.Out(Msg::LoadedFromEeprom);
        else
            report.Fail(Exit::Controller, CommandNotSentText(Cmd::LoadFromEeprom));
        break;
    case CliCommand::Angle:
        angle(protocol, options, report);
        break;
    default:
        break;
    }
    return report.Finish(withRows);
}
