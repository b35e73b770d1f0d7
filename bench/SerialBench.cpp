// Read all, write all and the no-answer time against the controller simulator at
// a paced 9600 baud, each as a ratio to its physical limit: the line time of the
// bytes that cross the line (10 bits a byte), or the 100 ms reply wait. Read all
// is also timed as the technician gets it, a click on the real main window, and
// beside it the pyserial script a technician would write instead, in the same
// rounds against the same simulator.

#include "TurnstileSim.h"
#include "controller/ParameterBatch.h"
#include "controller/Protocol.h"
#include "controller/Serialport.h"
#include "ui/Startup.h"
#include "ui/Unit1.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace
{

constexpr int kBaud = 9600;
constexpr double kByteMs = 10.0 * 1000.0 / kBaud;
constexpr int kBytesPerExchange = 5; // "R" i | "R" 0 v, and "S" i v | "S" 0
constexpr int kRounds = 15;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timeMs(const std::function<void()> &f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The port with the discard before each command left out: what the discard costs.
class NoDiscardLine : public Line
{
  public:
    explicit NoDiscardLine(Line &line) : line_(line) {}
    bool WriteData(const void *buffer, int count) override
    {
        return line_.WriteData(buffer, count);
    }
    ReadResult ReadByte(std::uint8_t *buffer, int milliseconds) override
    {
        return line_.ReadByte(buffer, milliseconds);
    }
    void DiscardInput() override {}

  private:
    Line &line_;
};

// One run of the pyserial script on `device`, `runs` read-alls in one process:
// each one's time in ms (the script's own clock, first write to last reply byte).
std::vector<double> scriptRuns(const std::string &device, int runs, double lineMs)
{
    QProcess script;
    // Debian's interpreter, the one python3-serial belongs to.
    script.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(MORVALIN_PEER_SCRIPT), QString::fromStdString(device),
                  QStringLiteral("--runs"), QString::number(runs)});
    if (!script.waitForFinished(60000) || script.exitCode() != 0) {
        std::fprintf(stderr, "the pyserial script failed: %s\n",
                     script.readAllStandardError().constData());
        return {};
    }
    std::vector<double> ms;
    const QList<QByteArray> ratios = script.readLine().trimmed().split(' ');
    for (const QByteArray &ratio : ratios)
        ms.push_back(ratio.toDouble() * lineMs);
    return ms;
}

void report(const char *what, const std::vector<double> &ms, double limitMs)
{
    const double med = median(ms);
    const double best = *std::min_element(ms.begin(), ms.end());
    std::printf("%-28s median %8.2f ms  best %8.2f ms  limit %8.2f ms  ratio %.3f (best %.3f)\n",
                what, med, best, limitMs, med / limitMs, best / limitMs);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // A private config folder: COM1 leads to the simulator and to nothing else.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QDir().mkpath(config.path() + "/morvalin/ports");
    sim::TurnstileSim controller(kBaud);
    QFile::link(QString::fromStdString(controller.slavePath()),
                config.path() + "/morvalin/ports/COM1");

    // The real main window, as start-up makes it; its port is the one every
    // figure goes through.
    WindowSet windows;
    windows.Create();
    TSerialPort &port = Form1->Port;
    const QString definition = QStringLiteral("baud=9600 parity=N data=8 stop=1");
    if (!port.OpenPort(QStringLiteral("COM1"), definition)) {
        std::fprintf(stderr, "cannot open the simulator's line\n");
        return 1;
    }
    Form1->show();
    app.processEvents();
    // A platform bridge switches accessibility on once it has reached the
    // accessibility bus, which takes a moment after start-up.
    if (qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON")) {
        QElapsedTimer waited;
        waited.start();
        while (!QAccessible::isActive() && waited.elapsed() < 5000)
            app.processEvents(QEventLoop::AllEvents, 50);
    }
    ControllerProtocol protocol(port);
    NoDiscardLine noDiscard(port);
    ControllerProtocol protocolNoDiscard(noDiscard);
    std::array<QString, kRowCount> texts;
    for (int n = 0; n < kRowCount; ++n)
        texts[n] = QString::number(
            kParameterRows[n].standardValue < 0 ? 50 : kParameterRows[n].standardValue);
    int failures = 0;
    const auto count = [&](const BatchResult &r) { failures += r.ok() ? 0 : 1; };
    const double line16 = 16 * kBytesPerExchange * kByteMs;

    std::printf("Morvalin line benchmark: simulator paced at %d baud, %d rounds each\n", kBaud,
                kRounds);
    // Qt switches accessibility on only where a platform bridge reports an
    // assistive tool (QT_LINUX_ACCESSIBILITY_ALWAYS_ON with an AT-SPI bus); the
    // figures say which way they were taken.
    std::printf("accessibility %s\n", QAccessible::isActive() ? "active" : "inactive");
    std::vector<double> read16, read16NoDiscard, window16, script16, read19, write16, silent;
    for (int r = 0; r < kRounds; ++r) {
        read16.push_back(timeMs([&] { count(ReadAll(protocol, false)); }));
        read16NoDiscard.push_back(timeMs([&] { count(ReadAll(protocolNoDiscard, false)); }));
        // The click as the technician makes it: the batch, then the edits filled.
        window16.push_back(timeMs([&] { Form1->Button(1)->click(); }));
        app.processEvents();
        read19.push_back(timeMs([&] { count(ReadAll(protocol, true)); }));
        write16.push_back(timeMs([&] { count(WriteAll(protocol, texts, false)); }));
        // The script holds the line exclusively while it runs; its first read-all
        // in a fresh interpreter is left out as warm-up.
        port.ClosePort();
        std::vector<double> runs = scriptRuns(controller.slavePath(), 3, line16);
        if (runs.size() == 3)
            script16.insert(script16.end(), runs.begin() + 1, runs.end());
        else
            ++failures;
        if (!port.OpenPort(QStringLiteral("COM1"), definition)) {
            std::fprintf(stderr, "cannot reopen the simulator's line\n");
            return 1;
        }
    }
    controller.setFault(sim::Fault{.silent = true});
    for (int r = 0; r < kRounds; ++r)
        silent.push_back(timeMs([&] { failures += protocol.ReadParameter(0).ok() ? 1 : 0; }));

    report("read all, 16 rows, window", window16, line16);
    report("read all, 16 rows, script", script16, line16);
    std::printf("window / script: %.4f, %+.1f us an exchange\n",
                median(window16) / median(script16),
                (median(window16) - median(script16)) * 1000.0 / 16);
    report("read all, 16 rows", read16, line16);
    report("read all, 16, no discard", read16NoDiscard, line16);
    report("read all, 19 rows", read19, 19 * kBytesPerExchange * kByteMs);
    report("write all, 16 rows", write16, 16 * kBytesPerExchange * kByteMs);
    report("no answer on a silent line", silent, kReplyWaitMs);

    // Every batch completes and every read of the silent line goes unanswered.
    if (failures != 0)
        std::fprintf(stderr, "unexpected outcomes: %d\n", failures);
    port.ClosePort();
    windows.Destroy();
    return 0;
}
