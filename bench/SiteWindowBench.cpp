// How long the main window's event loop waits while the Site window reads a
// whole site: 16 (or N) turnstiles, each a simulator paced at 9600 baud on a
// pseudo-terminal of its own, all read at once. The target is 50 ms.
//
// Two figures, since on a loaded machine they part ways:
// - the longest gap of a 5 ms timer beyond its 5 ms: what a click, key or
//   repaint of either window would have waited, the machine's scheduling
//   included (the same loop idle is printed for comparison);
// - the longest the loop spent delivering one event (the click, a row's
//   update, a timer): the windows' own share of any wait.
// Also: the read's wall time, the CPU time of the windows' thread, and any
// turnstile that did not end "matches".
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
#include <sys/resource.h>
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
    double medianWait() const
    {
        if (gaps.empty())
            return 0;
        std::vector<double> sorted = gaps;
        std::sort(sorted.begin(), sorted.end());
        return std::max(0.0, sorted[sorted.size() / 2] - kTickMs);
    }
    static constexpr int kTickMs = 5;
    std::vector<double> gaps;

  private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
};

// The application, timing every event it delivers on the windows' thread: the
// longest delivery (a click, a queued row update, a timer, with whatever it
// sets off) is the windows' own share of any wait of their loop.
class TimedApplication : public QApplication
{
  public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (depth_++ == 0)
            since_ = clock_.nsecsElapsed();
        const bool done = QApplication::notify(receiver, event);
        if (--depth_ == 0)
            longest = std::max(longest, (clock_.nsecsElapsed() - since_) / 1e6);
        return done;
    }
    void resetLongest() { longest = 0; }
    double longest = 0;

  private:
    QElapsedTimer clock_ = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    qint64 since_ = 0;
    int depth_ = 0;
};

double threadCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int count = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 64) : 16;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    TimedApplication app(argc, argv);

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
        app.resetLongest();
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        std::printf("idle loop, 1 s: the timer's longest wait %6.2f ms (median %6.2f ms); longest "
                    "event %6.2f ms\n",
                    idle.maxWait(), idle.medianWait(), app.longest);
    }

    std::printf("Site window reads %d turnstiles (16 rows each, 9600 baud paced), %d rounds:\n",
                count, rounds);
    double worstWait = 0, worstEvent = 0;
    for (int r = 0; r < rounds; ++r) {
        QEventLoop loop;
        QObject::connect(window, &SiteWindow::runEnded, &loop, &QEventLoop::quit);
        QElapsedTimer wall;
        LoopWatch watch;
        app.resetLongest();
        const double cpu = threadCpuMs();
        wall.start();
        // Clicked from the loop, so that the click counts as one of its events.
        QTimer::singleShot(0, window->readAllButton(), &QPushButton::click);
        loop.exec();
        const double ms = wall.nsecsElapsed() / 1e6;
        const double cpuMs = threadCpuMs() - cpu;
        int matching = 0;
        QStringList others;
        for (int n = 0; n < count; ++n) {
            const QString against = window->rowText(n, SiteWindow::ColumnAgainst);
            if (against == QStringLiteral("matches"))
                ++matching;
            else
                others << QStringLiteral("%1: %2").arg(n + 1).arg(against);
        }
        worstWait = std::max(worstWait, watch.maxWait());
        worstEvent = std::max(worstEvent, app.longest);
        std::printf("  round %d: read %6.1f ms, %2d of %d match; thread CPU %5.1f ms; the timer's "
                    "longest wait %6.2f ms (median %6.2f); longest event %5.2f ms\n",
                    r + 1, ms, matching, count, cpuMs, watch.maxWait(), watch.medianWait(),
                    app.longest);
        if (!others.isEmpty())
            std::printf("    not matching: %s\n", qPrintable(others.join(QStringLiteral("; "))));
    }
    std::printf("over all rounds: the timer's longest wait %.2f ms; the loop's longest event "
                "%.2f ms (target <= 50 ms)\n",
                worstWait, worstEvent);
    windows.Destroy();
    return 0;
}
