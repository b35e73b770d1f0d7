#include "PortRun.h"

#include "CliText.h"
#include "CommissionJob.h"
#include "RowTexts.h"
#include "StopSignal.h"

#include "controller/ParameterRows.h"
#include "controller/Serialport.h"
#include "controller/SiteRun.h"
#include "controller/Trace.h"
#include "controller/Verdict.h"
#include "platform/ModeText.h"
#include "platform/NetPort.h"
#include "texts/CliTexts.h"
#include "texts/PortTexts.h"
#include "texts/Texts.h"

#include <QHash>
#include <QJsonArray>

#include <memory>

namespace
{

constexpr DWORD kDefaultBaud = 9600;

SiteCommand commandOf(CliCommand command)
{
    switch (command) {
    case CliCommand::Write:
        return SiteCommand::Write;
    case CliCommand::Verify:
        return SiteCommand::Verify;
    case CliCommand::SaveEeprom:
        return SiteCommand::SaveEeprom;
    case CliCommand::LoadEeprom:
        return SiteCommand::LoadEeprom;
    case CliCommand::Angle:
        return SiteCommand::Angle;
    default:
        return SiteCommand::Read;
    }
}

// One port's part: its report, told as the run goes and once it is done.
class PortTold
{
  public:
    PortTold(const CliOptions &options, Console &console, const QString &port,
             const QString &device, QString outFile)
        : options_(options), report_(options, console, port, device), outFile_(std::move(outFile))
    {
        if (options_.command == CliCommand::Angle && options_.watch)
            report_.SetStreaming();
    }

    // Its port opened: what a pass test left on it is told before anything else.
    void Opened(const SiteTurnstileResult &r, const std::vector<HistoryEntry> &history);
    void Row(SitePhase phase, const BatchStep &step, const TransactionResult &r);
    // Its port's failure to open, told as for any job.
    void NotOpened(const SitePortFailure &failure, const QString &port);
    JobReport &Report() { return report_; }
    void Angle(qint64 ms, std::optional<std::uint8_t> angle);
    void Finished(const SiteTurnstileResult &r);
    JobResult Finish()
    {
        const bool withRows = options_.command == CliCommand::Read ||
                              options_.command == CliCommand::Write ||
                              options_.command == CliCommand::Verify;
        return report_.Finish(withRows);
    }

  private:
    // True when nothing stopped the lane in `phase`; else says why it stopped.
    bool wentThrough(const SiteTurnstileResult &r, SitePhase phase);

    const CliOptions &options_;
    JobReport report_;
    QString outFile_;
};

void PortTold::Opened(const SiteTurnstileResult &r, const std::vector<HistoryEntry> &history)
{
    if (r.opened)
        TellPendingRestore(options_, IdentityOf(options_, r.port, r.device), report_, history);
}

void PortTold::NotOpened(const SitePortFailure &failure, const QString &port)
{
    // A device server's reason is the one this attempt met: probing again would
    // connect once more and could wait out another connect bound. The
    // document's words are made in English, the message in the user's language.
    report_.Fail(Exit::PortClosed, [port, failure] { return CliText::OpenFailure(port, failure); });
    report_.Errno(failure.network ? failure.reason.systemError : failure.probe.failure.systemError);
}

void PortTold::Row(SitePhase phase, const BatchStep &step, const TransactionResult &r)
{
    if (!r.ok())
        return;
    if (options_.command == CliCommand::Verify) {
        const int expected = step.value;
        const bool differs = r.value != expected;
        report_.AddRow(step.row, r.value)
            .Set(QStringLiteral("expected"), expected)
            .Set(QStringLiteral("differs"), differs);
        QString line = RowLine(step.row, r.value);
        if (differs)
            line += QStringLiteral("  ≠ %1").arg(expected);
        report_.Out(line);
        return;
    }
    if (phase == SitePhase::Verify) {
        // A write's read-back: only what read back otherwise is told, as it comes.
        if (r.value != step.value)
            report_.Error(CliText::ReadBackOtherwise(RowNumberText(step.row), step.value, r.value));
        return;
    }
    report_.AddRow(step.row, r.value);
    report_.Out(RowLine(step.row, r.value));
}

void PortTold::Angle(qint64 ms, std::optional<std::uint8_t> angle)
{
    // A single reading is told once its turnstile is done.
    if (!options_.watch)
        return;
    OrderedJson doc = report_.Json();
    doc.Set(QStringLiteral("ok"), angle.has_value());
    doc.Set(QStringLiteral("time_ms"), ms);
    if (angle) {
        doc.Set(QStringLiteral("angle"), *angle);
        //: A reading: %1 milliseconds since the start, %2 the window's own
        //: "Текущий угол: ..." text
        report_.Out(Cli::tr("%1 ms  %2").arg(ms).arg(Msg::CurrentAngle + QString::number(*angle)));
    } else {
        doc.Set(QStringLiteral("error"), Msg::NoAnswer);
        report_.Error(Msg::NoAnswer);
    }
    if (options_.json)
        report_.Document(doc);
}

bool PortTold::wentThrough(const SiteTurnstileResult &r, SitePhase phase)
{
    if (r.stoppedIn != phase)
        return true;
    if (r.interrupted) {
        report_.Fail(Exit::Controller, CliText::Interrupted);
        return false;
    }
    const QString caption = r.stoppedAt >= 0 ? FullCaption(r.stoppedAt) : QString();
    // The designed message alone is the same in every language; the note after
    // it is the tool's own.
    const TransactionResult failure = r.failure;
    const std::vector<LineSharer> sharers = r.lineSharers;
    if (phase == SitePhase::Write)
        report_.Fail(Exit::Controller, [failure, caption, sharers] {
            return WithLineNote(failure, WriteFailureText(failure, caption), sharers);
        });
    else if (phase == SitePhase::Read || phase == SitePhase::Verify)
        report_.Fail(Exit::Controller, [failure, caption, sharers] {
            return WithLineNote(failure, ReadFailureText(failure, caption), sharers);
        });
    if (const QString kind = FailureKind(r.failure.outcome); !kind.isEmpty())
        report_.Extra(QStringLiteral("failure"), kind);
    if (!r.lineSharers.empty())
        report_.Extra(QStringLiteral("line_shared_with"), SharersDocument(r.lineSharers));
    return false;
}

void PortTold::Finished(const SiteTurnstileResult &r)
{
    // The verdict's status; the words below say why.
    report_.Status(r.status);
    if (r.openFailure) {
        NotOpened(*r.openFailure, r.port);
        return;
    }
    if (!r.opened || r.stoppedIn == SitePhase::Open) {
        report_.Fail(Exit::Controller, CliText::Interrupted);
        return;
    }
    switch (options_.command) {
    case CliCommand::Read:
        if (!wentThrough(r, SitePhase::Read) || outFile_.isEmpty())
            return;
        // The path was checked before the read; a save that fails after it (a full
        // disk) comes after the controller was asked, so it is no usage error.
        if (const QString why = SaveRowSet(outFile_, r.values, r.port, r.device); !why.isEmpty())
            report_.Fail(Exit::Controller, why);
        return;
    case CliCommand::Write: {
        if (!wentThrough(r, SitePhase::Write)) {
            std::vector<int> rows;
            for (int row = 0; row < kRowCount; ++row)
                if (r.written.values[std::size_t(row)])
                    rows.push_back(row);
            if (!rows.empty() || r.unknown.empty())
                report_.Error(rows.empty() ? CliText::NothingWritten()
                                           : CliText::RowsWritten(RowList(rows)));
            if (!r.unknown.empty()) {
                report_.Error(CliText::RowsNotKnown(RowList(r.unknown)));
                QJsonArray unknown;
                for (int row : r.unknown)
                    unknown.append(row);
                report_.Extra(QStringLiteral("unknown"), unknown);
            }
            return;
        }
        if (!wentThrough(r, SitePhase::Verify))
            return;
        if (!r.differing.empty()) {
            report_.Fail(Exit::Differs,
                         [rows = r.differing] { return CliText::ReadBackWrong(RowList(rows)); });
            return;
        }
        report_.Out(Msg::ParametersWritten);
        if (!options_.save)
            return;
        if (r.stoppedIn == SitePhase::Save) {
            if (r.saveProof == SaveProof::EepromRefused) {
                report_.Extra(QStringLiteral("saved"), false);
                report_.Extra(QStringLiteral("save"), QStringLiteral("eeprom-refused"));
                report_.Fail(Exit::Controller, CliText::EepromRefused);
            } else if (r.saveProof == SaveProof::Saved) {
                report_.Extra(QStringLiteral("saved"), true);
                report_.Extra(QStringLiteral("save"), QStringLiteral("saved"));
                report_.Fail(Exit::Controller, CliText::EepromNotChecked);
            } else if (r.saved) {
                report_.Extra(QStringLiteral("save"), QStringLiteral("not-confirmed"));
                report_.Fail(Exit::Controller, CliText::SaveNotConfirmed);
            } else if (r.interrupted)
                report_.Fail(Exit::Controller, CliText::Interrupted);
            else
                report_.Fail(Exit::Controller, CommandNotSentText(Cmd::SaveToEeprom));
            return;
        }
        report_.Extra(QStringLiteral("saved"), true);
        report_.Out(Msg::SavedToEeprom);
        if (r.saveProof == SaveProof::EepromVerified) {
            report_.Extra(QStringLiteral("save"), QStringLiteral("eeprom-verified"));
            report_.Out(CliText::EepromVerified());
        } else {
            report_.Extra(QStringLiteral("save"), QStringLiteral("saved"));
        }
        return;
    }
    case CliCommand::Verify: {
        if (!wentThrough(r, SitePhase::Read))
            return;
        QJsonArray rows;
        for (int row : r.differing)
            rows.append(row);
        report_.Extra(QStringLiteral("differences"), rows);
        if (!r.differing.empty())
            report_.Fail(Exit::Differs,
                         [rows = r.differing] { return CliText::RowsDiffer(RowList(rows)); });
        return;
    }
    case CliCommand::SaveEeprom:
    case CliCommand::LoadEeprom: {
        const bool save = options_.command == CliCommand::SaveEeprom;
        if (save && r.saved && r.stoppedIn == SitePhase::Save)
            report_.Fail(Exit::Controller, CliText::SaveNotConfirmed);
        else if (r.interrupted)
            report_.Fail(Exit::Controller, CliText::Interrupted);
        else if (save ? r.saved : r.loaded)
            report_.Out(save ? Msg::SavedToEeprom : Msg::LoadedFromEeprom);
        else
            report_.Fail(Exit::Controller,
                         CommandNotSentText(save ? Cmd::SaveToEeprom : Cmd::LoadFromEeprom));
        return;
    }
    case CliCommand::Angle:
        if (options_.watch)
            return; // every reading was told as it came
        if (r.angle) {
            report_.Extra(QStringLiteral("angle"), *r.angle);
            report_.Out(Msg::CurrentAngle + QString::number(*r.angle));
        } else if (r.interrupted) {
            report_.Fail(Exit::Controller, CliText::Interrupted);
        } else {
            report_.Fail(Exit::Controller, Msg::NoAnswer);
        }
        return;
    default:
        return;
    }
}

} // namespace

DCB LineDcbOf(const LineSetup &setup)
{
    DCB dcb = setup.dcb.BaudRate != 0 ? setup.dcb : DefaultLineDcb(kDefaultBaud);
    if (setup.baud)
        dcb.BaudRate = DWORD(*setup.baud);
    return dcb;
}

// The trace file is opened only once the ports are known to be right, after the
// run was made: its events reach it through this.
struct LateTrace : TraceSink {
    TraceSink *to = nullptr;
    void Record(const TraceEvent &event) override
    {
        if (to)
            to->Record(event);
    }
};

struct PortRun::Impl {
    const CliOptions &options;
    QStringList devices; // where each port leads, resolved once (by the run)
    LateTrace trace;
    LineSetup setup;
    // What a pass test left is looked for in the history once for every port
    // before the run: reading it on the loop would hold up every line.
    std::vector<HistoryEntry> history;
    std::vector<std::unique_ptr<PortTold>> told;
    std::unique_ptr<SiteRun> run;
};

PortRun::PortRun(const CliOptions &options, const QStringList &outFiles, const RowSet &set,
                 const LineSetup &setup, Console &console)
    : impl_(std::make_unique<Impl>(Impl{options, {}, {}, setup, {}, {}, {}}))
{
    Impl &d = *impl_;
    // The ports as a site of their own: each a turnstile named as its port, the
    // gate rows as --gate says.
    Site site;
    for (const QString &port : options.ports) {
        SiteTurnstile t;
        t.name = port;
        t.port = port;
        t.gate = options.gate;
        site.turnstiles.push_back(t);
    }
    SiteJob job;
    job.command = commandOf(options.command);
    job.save = options.save;
    job.verifyEeprom = options.verifyEeprom;
    job.verifyAfter = options.verifyAfter;
    job.values = set;
    job.watchMs = options.command == CliCommand::Angle && options.watch ? options.intervalMs : 0;

    // Every callback comes on Run's caller's thread, one at a time.
    SiteRunCallbacks callbacks;
    callbacks.row = [&d](int turnstile, SitePhase phase, const BatchStep &step,
                         const TransactionResult &r) {
        d.told[std::size_t(turnstile)]->Row(phase, step, r);
    };
    callbacks.angle = [&d](int turnstile, qint64 ms, std::optional<std::uint8_t> angle) {
        d.told[std::size_t(turnstile)]->Angle(ms, angle);
    };
    callbacks.opened = [&d](const SiteTurnstileResult &r) {
        d.told[std::size_t(r.turnstile)]->Opened(r, d.history);
    };
    callbacks.finished = [&d](const SiteTurnstileResult &r) {
        d.told[std::size_t(r.turnstile)]->Finished(r);
    };
    SiteRunOptions runOptions;
    // The history keeps what the window and site runs read and wrote; a run on
    // ports named by hand never kept any.
    runOptions.recordHistory = false;
    runOptions.lineDcb = LineDcbOf(setup);
    runOptions.stopEvent = &StopEvent();
    if (options.trace)
        runOptions.trace = &d.trace;
    d.run = std::make_unique<SiteRun>(site, std::vector<int>{}, std::move(job),
                                      std::move(callbacks), std::move(runOptions));
    for (qsizetype i = 0; i < options.ports.size(); ++i) {
        d.devices << d.run->DeviceOf(int(i));
        d.told.push_back(std::make_unique<PortTold>(options, console, options.ports[i],
                                                    d.devices.back(), outFiles.value(i)));
    }
}

PortRun::~PortRun() = default;

std::optional<std::pair<int, int>> PortRun::SamePortTwice() const
{
    // Port names match as Windows matches device names; a target only where the
    // name leads somewhere.
    const QStringList &ports = impl_->options.ports;
    QHash<QString, int> names, leads;
    for (int i = 0; i < ports.size(); ++i) {
        const QString name = ports[i].toLower();
        if (const auto it = names.constFind(name); it != names.constEnd())
            return std::pair(*it, i);
        names.insert(name, i);
        const QString &target = impl_->devices[i];
        if (target.isEmpty())
            continue;
        if (const auto it = leads.constFind(target); it != leads.constEnd())
            return std::pair(*it, i);
        leads.insert(target, i);
    }
    return std::nullopt;
}

// Teach, the pass test and restore: one port's own exchanges in their own
// order and time, on this thread (the options allow no more than one port).
static JobResult commission(PortRun::Impl &d, TraceSink *trace)
{
    const QString &port = d.options.ports.first();
    PortTold &told = *d.told.front();
    TSerialPort serial;
    serial.Dcb() = LineDcbOf(d.setup);
    if (!serial.OpenPortStored(port)) {
        SitePortFailure failure;
        failure.network = NetPortOf(port).has_value();
        failure.reason = serial.LastFailure();
        if (!failure.network)
            failure.probe = ProbePort(port);
        told.NotOpened(failure, port);
        return told.Finish();
    }
    std::unique_ptr<TracingLine> tap;
    if (trace)
        tap = std::make_unique<TracingLine>(serial, *trace, port);
    Line &line = tap ? static_cast<Line &>(*tap) : static_cast<Line &>(serial);
    ControllerProtocol protocol(line);
    const TurnstileIdentity who = IdentityOf(d.options, port, d.devices.front());
    switch (d.options.command) {
    case CliCommand::Teach:
        TellPendingRestore(d.options, who, told.Report());
        RunTeach(protocol, d.options, who, told.Report());
        break;
    case CliCommand::TestCycle:
        RunTestCycle(protocol, d.options, who, told.Report());
        break;
    case CliCommand::Restore:
        RunRestore(protocol, d.options, who, told.Report());
        break;
    case CliCommand::Report:
        TellPendingRestore(d.options, who, told.Report());
        RunVisitReport(protocol, d.options, port, told.Report());
        break;
    default:
        break;
    }
    return told.Finish();
}

std::vector<JobResult> PortRun::Run(TraceSink *trace)
{
    Impl &d = *impl_;
    if (OneTurnstileCommand(d.options.command) || d.options.command == CliCommand::Report)
        return {commission(d, trace)};
    d.trace.to = trace;
    std::vector<TurnstileIdentity> who;
    for (qsizetype i = 0; i < d.options.ports.size(); ++i)
        who.push_back(IdentityOf(d.options, d.options.ports[i], d.devices.value(i)));
    d.history = EntriesForPendingRestore(History(), who);
    d.run->Run();
    std::vector<JobResult> results;
    for (auto &port : d.told)
        results.push_back(port->Finish());
    return results;
}
