// Read all, write all and the no-answer time against the controller simulator at
// a paced 9600 baud, each as a ratio to its physical limit: the line time of the
// bytes that cross the line (10 bits a byte), or the 100 ms reply wait.

#include "TurnstileSim.h"
#include "controller/ParameterBatch.h"
#include "controller/Protocol.h"
#include "controller/Serialport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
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

    TSerialPort port;
    if (!port.OpenPort(QStringLiteral("COM1"),
                       QStringLiteral("baud=9600 parity=N data=8 stop=1"))) {
        std::fprintf(stderr, "cannot open the simulator's line\n");
        return 1;
    }
    ControllerProtocol protocol(port);
    std::array<QString, kRowCount> texts;
    for (int n = 0; n < kRowCount; ++n)
        texts[n] = QString::number(
            kParameterRows[n].standardValue < 0 ? 50 : kParameterRows[n].standardValue);
    int failures = 0;
    const auto count = [&](const BatchResult &r) { failures += r.ok() ? 0 : 1; };

    std::printf("Morvalin line benchmark: simulator paced at %d baud, %d rounds each\n", kBaud,
                kRounds);
    std::vector<double> read16, read19, write16, silent;
    for (int r = 0; r < kRounds; ++r) {
        read16.push_back(timeMs([&] { count(ReadAll(protocol, false)); }));
        read19.push_back(timeMs([&] { count(ReadAll(protocol, true)); }));
        write16.push_back(timeMs([&] { count(WriteAll(protocol, texts, false)); }));
    }
    controller.setFault(sim::Fault{.silent = true});
    for (int r = 0; r < kRounds; ++r)
        silent.push_back(timeMs([&] { failures += protocol.ReadParameter(0).ok() ? 1 : 0; }));

    report("read all, 16 rows", read16, 16 * kBytesPerExchange * kByteMs);
    report("read all, 19 rows", read19, 19 * kBytesPerExchange * kByteMs);
    report("write all, 16 rows", write16, 16 * kBytesPerExchange * kByteMs);
    report("no answer on a silent line", silent, kReplyWaitMs);

    // Every batch completes and every read of the silent line goes unanswered.
    if (failures != 0)
        std::fprintf(stderr, "unexpected outcomes: %d\n", failures);
    return 0;
}
