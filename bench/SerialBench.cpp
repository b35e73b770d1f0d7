// Read all, write all and the no-answer time against the controller simulator at
// a paced 9600 baud, each as a ratio to its physical limit: the line time of the
// bytes that cross the line (10 bits a byte), or the 100 ms reply wait.

#include "ParameterTable.h"
#include "Protocol.h"
#include "Serialport.h"
#include "TurnstileSim.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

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
    if (!port.OpenPort(QStringLiteral("COM1"), QStringLiteral("baud=9600 parity=N data=8 stop=1"))) {
        std::fprintf(stderr, "cannot open the simulator's line\n");
        return 1;
    }
    QStringList shown;
    SetMessagePresenter([&](const QString &text) { shown << text; });

    std::vector<std::unique_ptr<QLabel>> labels;
    std::vector<std::unique_ptr<QLineEdit>> edits;
    std::array<ParameterRow, kRowCount> rows;
    for (int n = 0; n < kRowCount; ++n) {
        labels.push_back(std::make_unique<QLabel>(QString::fromUtf8(kParameterRows[n].caption)));
        edits.push_back(std::make_unique<QLineEdit>());
        rows[n] = {&kParameterRows[n], labels.back().get(), edits.back().get(), nullptr};
    }
    ParameterTable table(rows);
    ControllerProtocol protocol(port);
    const RowTransaction read = [&](std::uint8_t i, QLineEdit *e, QLabel *c) {
        return protocol.ReadParameter(i, e, c);
    };
    const RowTransaction write = [&](std::uint8_t i, QLineEdit *e, QLabel *c) {
        return protocol.WriteParameter(i, e, c);
    };

    std::printf("Morvalin line benchmark: simulator paced at %d baud, %d rounds each\n", kBaud,
                kRounds);
    std::vector<double> read16, read19, write16, silent;
    for (int r = 0; r < kRounds; ++r) {
        read16.push_back(timeMs([&] { table.ReadAll(read, false); }));
        read19.push_back(timeMs([&] { table.ReadAll(read, true); }));
        write16.push_back(timeMs([&] { table.WriteAll(write, false); }));
    }
    controller.setFault(sim::Fault{.silent = true});
    for (int r = 0; r < kRounds; ++r)
        silent.push_back(timeMs([&] { protocol.ReadParameter(0, edits[0].get(), labels[0].get()); }));

    report("read all, 16 rows", read16, 16 * kBytesPerExchange * kByteMs);
    report("read all, 19 rows", read19, 19 * kBytesPerExchange * kByteMs);
    report("write all, 16 rows", write16, 16 * kBytesPerExchange * kByteMs);
    report("no answer on a silent line", silent, kReplyWaitMs);

    const int expectedMessages = kRounds * 2; // a success per write all, a no-answer per silent read
    if (shown.size() != expectedMessages)
        std::fprintf(stderr, "unexpected messages: %lld\n", static_cast<long long>(shown.size()));
    return 0;
}
