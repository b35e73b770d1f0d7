// How long the main window's event loop waits while the Site window reads a
// whole site: 16 (or N) turnstiles, each a simulator paced at 9600 baud on a
// pseudo-terminal of its own, all read at once. A 5 ms timer on the main
// window's thread measures the loop: its longest gap beyond the 5 ms is the
// longest any click, key or repaint of either window would have waited. The
// target is 50 ms. Also printed: the read's wall time and the gaps' 99th
// percentile, and the same loop idle for comparison.
// Usage: bench_site_window [turnstiles, default 16] [rounds, default 5]

#include "TurnstileSim.h"
#include "controller/ParameterSet.h"
#include "controller/SiteFile.h"
#include "ui/Messages.h"
#include "ui/ParameterFiles.h"
#include "ui/SiteWindow.h"
#include "ui/Startup.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

// The gaps between ticks of a 5 ms timer, in ms, while it runs.
class LoopWatch
{
  public:
    LoopWatch()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kTickMs);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            const qint64 now = clock_.nsecsElapsed();
            gaps.push_back((now - last_) / 1e6);
            last_ = now;
        });
        clock_.start();
        last_ = clock_.nsecsElapsed();
        timer_.start();
    }
    // The longest wait beyond the timer's own interval.
    double maxWait() const
    {
        return gaps.empty() ? 0
                            : std::max(0.0, *std::max_element(gaps.begin(), gaps.end()) - kTickMs);
    }
    double p99Wait() const
    {
        if (gaps.empty())
            return 0;
        std::vector<double> sorted = gaps;
        std::sort(sorted.begin(), sorted.end());
        return std::max(0.0, sorted[sorted.size() * 99 / 100] - kTickMs);
    }
    static constexpr int kTickMs = 5;
    std::vector<double> gaps;

  private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int count = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 64) : 16;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QApplication app(argc, argv);

    // A private config and data folder: no COMn leads anywhere real, and the
    // history goes into the folder too.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (config.path() + "/data").toLocal8Bit());
    const QString ports = config.path() + "/morvalin/ports";
    QDir().mkpath(ports);
    for (int n = 1; n <= 9; ++n)
        QFile::link(config.path() + "/no-such-device", ports + QStringLiteral("/COM%1").arg(n));
    SetMessagePresenter(
        [](const QString &text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); });

    std::vector<std::unique_ptr<sim::TurnstileSim>> sims;
    QByteArray text = QByteArray(kSiteFileHeader) + "\nname = Bench\ntemplate = t.mvp\n";
    for (int n = 0; n < count; ++n) {
        sims.push_back(std::make_unique<sim::TurnstileSim>(9600));
        text += QStringLiteral("\n[Lane %1]\nport = %2\n")
                    .arg(n + 1)
                    .arg(QString::fromStdString(sims.back()->slavePath()))
                    .toUtf8();
    }
    ParameterSet templ;
    for (int row = 0; row < kMainRowCount; ++row)
        templ.values[row] = sims.front()->ram(kParameterRows[row].deviceIndex);
    if (saveParameterSetFile(config.path() + "/t.mvp", templ))
        return 1;
    const QString sitePath = config.path() + "/bench.mvsite";
    {
        QFile f(sitePath);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            return 1;
    }

    WindowSet windows;
    windows.Create();
    Form1->show();
    SiteWindow *window = Form1->OpenSiteFile(sitePath);
    if (!window)
        return 1;

    {
        LoopWatch idle;
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        std::printf("idle loop, 1 s:                      longest wait %6.2f ms, p99 %6.2f ms\n",
                    idle.maxWait(), idle.p99Wait());
    }

    std::printf("Site window reads %d turnstiles (16 rows each, 9600 baud paced), %d rounds:\n",
                count, rounds);
    double worst = 0;
    for (int r = 0; r < rounds; ++r) {
        QEventLoop loop;
        QObject::connect(window, &SiteWindow::runEnded, &loop, &QEventLoop::quit);
        QElapsedTimer wall;
        LoopWatch watch;
        wall.start();
        window->readAllButton()->click();
        loop.exec();
        const double ms = wall.nsecsElapsed() / 1e6;
        int matching = 0;
        for (int n = 0; n < count; ++n)
            matching += window->rowText(n, SiteWindow::ColumnAgainst) == QStringLiteral("matches");
        worst = std::max(worst, watch.maxWait());
        std::printf("  round %d: read %7.1f ms, %2d of %d match; main loop longest wait %6.2f ms, "
                    "p99 %6.2f ms\n",
                    r + 1, ms, matching, count, watch.maxWait(), watch.p99Wait());
    }
    std::printf(
        "longest wait of the main window's loop over all rounds: %.2f ms (target <= 50 ms)\n",
        worst);
    windows.Destroy();
    return 0;
}
