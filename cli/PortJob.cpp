#include "PortJob.h"

#include "controller/ParameterRows.h"
#include "controller/Protocol.h"
#include "controller/Serialport.h"
#include "controller/Texts.h"
#include "controller/Trace.h"
#include "platform/NetPort.h"
#include "platform/PortDevice.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <unistd.h>

namespace
{

constexpr char kDefaultDefinition[] = "baud=9600 parity=N data=8 stop=1";

std::atomic<bool> stopRequested{false};
int stopPipe[2] = {-1, -1};

void onStopSignal(int)
{
    stopRequested.store(true);
    const char byte = 1;
    // A full pipe already wakes every waiter; nothing else is safe to do here.
    [[maybe_unused]] const ssize_t n = ::write(stopPipe[1], &byte, 1);
}

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int rank(int status)
{
    switch (status) {
    case Exit::Done:
        return 0;
    case Exit::Differs:
        return 1;
    case Exit::Controller:
        return 2;
    case Exit::PortClosed:
        return 3;
    default:
        return 4;
    }
}

QString rowNumber(int row)
{
    return QStringLiteral("%1").arg(row, 2, 10, QLatin1Char('0'));
}

// The caption without the row number it starts with.
QString captionText(int row)
{
    QString caption = QString::fromUtf8(kParameterRows[row].caption);
    qsizetype at = 0;
    while (at < caption.size() && caption[at].isDigit())
        ++at;
    while (at < caption.size() && caption[at] == u' ')
        ++at;
    return caption.mid(at).trimmed();
}

QString fullCaption(int row)
{
    return QString::fromUtf8(kParameterRows[row].caption);
}

QString rowLine(int row, int value)
{
    return QStringLiteral("%1  %2  %3").arg(rowNumber(row)).arg(value).arg(captionText(row));
}

QString rowList(const std::vector<int> &rows)
{
    QStringList numbers;
    for (int row : rows)
        numbers << rowNumber(row);
    return numbers.join(QStringLiteral(", "));
}

// Why a port did not open, in the technician's words, with the advice the line
// settings dialog gives.
// A command without a reply whose byte did not leave: nothing was done.
QString notSent(std::uint8_t command)
{
    //: %1 is the command's letter, M or L
    return QCoreApplication::translate("PortJob", "\"%1\" was not sent: the line failed")
        .arg(QChar(command));
}

QString openFailureText(const QString &port)
{
    const PortDeviceInfo info = ProbePort(port);
    QString reason;
    switch (info.state) {
    case PortState::NoSuchName:
        reason = QStringLiteral("нет такого порта");
        break;
    case PortState::Missing:
        reason = QStringLiteral("устройство %1 отсутствует").arg(info.devicePath);
        break;
    case PortState::NotATerminal:
        reason = QStringLiteral("%1 не последовательный порт").arg(info.devicePath);
        break;
    case PortState::Busy:
        reason = QStringLiteral("порт занят");
        break;
    case PortState::PermissionDenied:
        reason = QStringLiteral("нет доступа к %1").arg(info.devicePath);
        break;
    case PortState::Available:
        reason = QStringLiteral("порт не принял настройки линии");
        break;
    }
    if (!info.detail.isEmpty())
        reason += QStringLiteral(" (") + info.detail + u')';
    return QStringLiteral("Порт %1 не открыт: %2").arg(port, reason);
}

// Everything one port's run says, to the right stream at the right time.
class Report
{
  public:
    Report(const CliOptions &options, Console &console, const QString &port)
        : options_(options), console_(console), port_(port)
    {
        json_.Set(QStringLiteral("port"), port);
        device_ = PortTargetOf(port);
        json_.Set(QStringLiteral("device"),
                  device_.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(device_));
        // In the documented place, known only at the end.
        json_.Set(QStringLiteral("ok"), false);
    }

    // A line of standard output in text form.
    void Out(const QString &line)
    {
        if (options_.json)
            return;
        if (console_.Several() && !streaming_)
            text_ += line.toUtf8() + '\n';
        else
            console_.Out((console_.Several() ? port_ + QStringLiteral(": ") : QString()).toUtf8() +
                         line.toUtf8() + '\n');
    }
    void Error(const QString &message) { console_.Error(port_, message); }
    void Fail(int status, const QString &message)
    {
        Error(message);
        status_ = WorseStatus(status_, status);
        if (error_.isEmpty())
            error_ = message;
    }
    void Status(int status) { status_ = WorseStatus(status_, status); }
    OrderedJson &AddRow(int row, int value)
    {
        OrderedJson doc;
        doc.Set(QStringLiteral("row"), row)
            .Set(QStringLiteral("index"), kParameterRows[row].deviceIndex)
            .Set(QStringLiteral("value"), value);
        rows_.push_back(doc);
        return rows_.back();
    }
    OrderedJson &Json() { return json_; }
    const QString &Device() const { return device_; }
    // Watch readings go out as they come, also with several ports.
    void SetStreaming() { streaming_ = true; }
    void Document(const OrderedJson &doc) { console_.Out(doc.Text() + '\n'); }

    JobResult Finish(bool withRows)
    {
        json_.Set(QStringLiteral("ok"), status_ == Exit::Done);
        if (withRows)
            json_.Set(QStringLiteral("rows"), rows_);
        if (!error_.isEmpty())
            json_.Set(QStringLiteral("error"), error_);
        for (const auto &[key, value] : extras_)
            json_.Set(key, value);
        return {status_, text_, json_.Text(), device_};
    }
    // Members after the documented ones.
    void Extra(const QString &key, const QJsonValue &value) { extras_.emplace_back(key, value); }

  private:
    const CliOptions &options_;
    Console &console_;
    QString port_;
    QByteArray text_;
    OrderedJson json_;
    std::vector<OrderedJson> rows_;
    QString device_, error_;
    std::vector<std::pair<QString, QJsonValue>> extras_;
    int status_ = Exit::Done;
    bool streaming_ = false;
};

bool interrupted(Report &report)
{
    if (!StopRequested())
        return false;
    report.Fail(Exit::Controller, QStringLiteral("Прервано."));
    return true;
}

void readRows(ControllerProtocol &protocol, const CliOptions &options, Report &report,
              const QString &port)
{
    RowSet read;
    const int rows = options.gate ? kRowCount : kMainRowCount;
    for (int row = 0; row < rows; ++row) {
        if (interrupted(report))
            return;
        const TransactionResult r = protocol.ReadParameter(kParameterRows[row].deviceIndex);
        if (!r.ok()) {
            report.Fail(Exit::Controller, ReadFailureText(r, fullCaption(row)));
            return;
        }
        read.values[row] = r.value;
        report.AddRow(row, r.value);
        report.Out(rowLine(row, r.value));
    }
    if (options.outFile.isEmpty())
        return;
    if (const QString why = SaveRowSet(options.outFile, read, port, report.Device());
        !why.isEmpty())
        report.Fail(Exit::Usage, why);
}

// The rows of the set in order.
std::vector<int> rowsOf(const RowSet &set)
{
    std::vector<int> rows;
    for (int row = 0; row < kRowCount; ++row)
        if (set.values[row])
            rows.push_back(row);
    return rows;
}

void writeRows(ControllerProtocol &protocol, const CliOptions &options, const RowSet &set,
               Report &report)
{
    std::vector<int> written;
    bool complete = true;
    for (int row : rowsOf(set)) {
        if (interrupted(report)) {
            complete = false;
            break;
        }
        const TransactionResult r =
            protocol.WriteParameter(kParameterRows[row].deviceIndex, *set.values[row]);
        if (!r.ok()) {
            report.Fail(Exit::Controller, WriteFailureText(r, fullCaption(row)));
            complete = false;
            break;
        }
        written.push_back(row);
        report.AddRow(row, r.value);
        report.Out(rowLine(row, r.value));
    }
    if (!complete) {
        report.Error(written.empty() ? QStringLiteral("Ни один параметр не записан.")
                                     : QStringLiteral("Записаны параметры: ") + rowList(written));
        return;
    }

    if (options.verifyAfter) {
        std::vector<int> differing;
        for (int row : written) {
            if (interrupted(report))
                return;
            const TransactionResult r = protocol.ReadParameter(kParameterRows[row].deviceIndex);
            if (!r.ok()) {
                report.Fail(Exit::Controller, ReadFailureText(r, fullCaption(row)));
                return;
            }
            if (r.value != *set.values[row]) {
                differing.push_back(row);
                report.Error(QStringLiteral("%1: записано %2, прочитано %3")
                                 .arg(rowNumber(row))
                                 .arg(*set.values[row])
                                 .arg(r.value));
            }
        }
        if (!differing.empty()) {
            report.Fail(Exit::Differs,
                        QStringLiteral("Прочитаны не те значения: ") + rowList(differing));
            return;
        }
    }
    report.Out(Msg::ParametersWritten);
    if (options.save) {
        if (interrupted(report))
            return;
        if (!protocol.SaveToEeprom()) {
            report.Fail(Exit::Controller, notSent(Cmd::SaveToEeprom));
            return;
        }
        report.Extra(QStringLiteral("saved"), true);
        report.Out(Msg::SavedToEeprom);
    }
}

void verifyRows(ControllerProtocol &protocol, const RowSet &set, Report &report)
{
    std::vector<int> differing;
    for (int row : rowsOf(set)) {
        if (interrupted(report))
            return;
        const TransactionResult r = protocol.ReadParameter(kParameterRows[row].deviceIndex);
        if (!r.ok()) {
            report.Fail(Exit::Controller, ReadFailureText(r, fullCaption(row)));
            return;
        }
        const int expected = *set.values[row];
        const bool differs = r.value != expected;
        report.AddRow(row, r.value)
            .Set(QStringLiteral("expected"), expected)
            .Set(QStringLiteral("differs"), differs);
        QString line = rowLine(row, r.value);
        if (differs) {
            differing.push_back(row);
            line += QStringLiteral("  ≠ %1").arg(expected);
        }
        report.Out(line);
    }
    QJsonArray rows;
    for (int row : differing)
        rows.append(row);
    report.Extra(QStringLiteral("differences"), rows);
    if (!differing.empty())
        report.Fail(Exit::Differs, QStringLiteral("Отличаются параметры: ") + rowList(differing));
}

void angle(ControllerProtocol &protocol, const CliOptions &options, Report &report)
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
    const qint64 start = nowMs();
    for (qint64 next = start;; next += options.intervalMs) {
        if (!WaitUnlessStopped(next))
            return;
        if (nowMs() > next + options.intervalMs) // fell behind: skip, do not burst
            next = nowMs();
        std::uint8_t value = 0;
        const ControllerProtocol::Reply reply = protocol.CurrentAngle(value);
        const qint64 at = nowMs() - start;
        OrderedJson doc = report.Json();
        if (reply == ControllerProtocol::Reply::Received) {
            doc.Set(QStringLiteral("ok"), true);
            doc.Set(QStringLiteral("time_ms"), at);
            doc.Set(QStringLiteral("angle"), value);
            report.Out(QStringLiteral("%1 ms  ").arg(at) + Msg::CurrentAngle +
                       QString::number(value));
        } else {
            doc.Set(QStringLiteral("ok"), false);
            doc.Set(QStringLiteral("time_ms"), at);
            doc.Set(QStringLiteral("error"), Msg::NoAnswer);
            report.Error(Msg::NoAnswer);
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

int WorseStatus(int a, int b)
{
    return rank(a) >= rank(b) ? a : b;
}

void Console::Out(const QByteArray &text)
{
    const std::lock_guard lock(mutex_);
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
    std::fflush(stdout);
}

void Console::Error(const QString &port, const QString &message)
{
    const QByteArray line =
        ((several_ ? port + QStringLiteral(": ") : QString()) + message).toUtf8() + '\n';
    const std::lock_guard lock(mutex_);
    std::fflush(stdout);
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
}

bool StopRequested()
{
    return stopRequested.load();
}

bool WaitUnlessStopped(qint64 deadlineMs)
{
    for (;;) {
        if (StopRequested())
            return false;
        const qint64 left = deadlineMs - nowMs();
        if (left <= 0)
            return true;
        pollfd p{stopPipe[0], POLLIN, 0};
        ::poll(&p, 1, int(std::min<qint64>(left, 1000)));
    }
}

void InstallStopHandlers()
{
    if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        stopPipe[0] = stopPipe[1] = -1;
    struct sigaction action {
    };
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: waits return early, and the line's own waits retry
    // within their deadlines, so an exchange is never cut short.
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

JobResult RunPortJob(const CliOptions &options, const RowSet &set, const LineSetup &setup,
                     const QString &port, TraceSink *trace, Console &console)
{
    Report report(options, console, port);
    const bool withRows = options.command == CliCommand::Read ||
                          options.command == CliCommand::Write ||
                          options.command == CliCommand::Verify;

    TSerialPort serial;
    bool opened = false;
    if (setup.dcb.BaudRate != 0) {
        serial.Dcb() = setup.dcb;
        if (setup.baud)
            serial.Dcb().BaudRate = DWORD(*setup.baud);
        opened = serial.OpenPortStored(port);
    } else {
        QString definition = QLatin1String(kDefaultDefinition);
        if (setup.baud)
            definition.replace(QStringLiteral("baud=9600"),
                               QStringLiteral("baud=%1").arg(*setup.baud));
        opened = serial.OpenPort(port, definition);
    }
    if (!opened) {
        // A device server's reason is the one this attempt met: probing again
        // would connect once more and could wait out another connect bound.
        report.Fail(Exit::PortClosed,
                    NetPortOf(port)
                        ? QStringLiteral("Порт %1 не открыт: %2").arg(port, serial.LastFailure())
                        : openFailureText(port));
        return report.Finish(withRows);
    }

    std::unique_ptr<TracingLine> tap;
    if (trace)
        tap = std::make_unique<TracingLine>(serial, *trace, port);
    Line &line = tap ? static_cast<Line &>(*tap) : static_cast<Line &>(serial);
    ControllerProtocol protocol(line);

    switch (options.command) {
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
            report.Fail(Exit::Controller, notSent(Cmd::SaveToEeprom));
        break;
    case CliCommand::LoadEeprom:
        if (protocol.LoadFromEeprom())
            report.Out(Msg::LoadedFromEeprom);
        else
            report.Fail(Exit::Controller, notSent(Cmd::LoadFromEeprom));
        break;
    case CliCommand::Angle:
        angle(protocol, options, report);
        break;
    default:
        break;
    }
    return report.Finish(withRows);
}
