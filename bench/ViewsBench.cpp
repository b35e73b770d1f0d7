// The views' cost, measured on the real windows against morvalin-sim running as a
// process of its own (so that its work is not counted as the program's), pacing
// its bytes at 9600 baud:
// - read all with the line trace window open against closed (median of rounds,
//   alternating, ratio; the target is 1.01 at most);
// - the live angle view polling 20 times a second for 10 s: the rate achieved and
//   the program's CPU time as a share of one core (targets: within 2 % of 20/s,
//   3 % at most); given more seconds than 30, the CPU and resident memory of
//   every 30 s besides.
// Run it under Xvfb to count the drawing too (scripts/bench-views does).

#include "controller/ParameterBatch.h"
#include "controller/ParameterRows.h"
#include "ui/LineRoute.h"
#include "ui/LiveAngle.h"
#include "ui/Messages.h"
#include "ui/Startup.h"
#include "ui/TraceWindow.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace
{

constexpr int kRounds = 31;
constexpr int kPollRate = 20;
constexpr int kPollSeconds = 10;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A controller that answers every read at once, in memory: what the tap costs
// shows by itself, without a line's timing around it.
class InstantLine : public Line
{
  public:
    bool WriteData(const void *buffer, int count) override
    {
        const auto *b = static_cast<const std::uint8_t *>(buffer);
        for (int i = 0; i < count; ++i) {
            if (awaitingIndex_) {
                awaitingIndex_ = false;
                reply_ = {'R', 0, b[i]};
                next_ = 0;
            } else {
                awaitingIndex_ = b[i] == 'R';
            }
        }
        return true;
    }
    ReadResult ReadByte(std::uint8_t *buffer, int) override
    {
        if (next_ >= reply_.size())
            return ReadResult::TimedOut;
        *buffer = reply_[next_++];
        return ReadResult::Received;
    }
    void DiscardInput() override { next_ = reply_.size(); }

  private:
    bool awaitingIndex_ = false;
    std::vector<std::uint8_t> reply_;
    std::size_t next_ = 0;
};

// Microseconds per read all of 16 rows through `line`, best of several runs.
double instantReadAllUs(Line &line)
{
    ControllerProtocol protocol(line);
    double best = 1e9;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer t;
        t.start();
        constexpr int kTimes = 2000;
        for (int n = 0; n < kTimes; ++n)
            ReadAll(protocol, false);
        best = std::min(best, t.nsecsElapsed() / 1e3 / kTimes);
    }
    return best;
}

double readAllMs()
{
    QElapsedTimer t;
    t.start();
    Form1->Button1Click();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Every message box would stop the measurement: a failure is printed instead.
    int failures = 0;
    SetMessagePresenter([&](const QString &text) {
        ++failures;
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    });

    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QDir().mkpath(config.path() + "/morvalin/ports");
    for (int n = 1; n <= 9; ++n)
        QFile::link(config.path() + "/no-such-device",
                    config.path() + "/morvalin/ports/COM" + QString::number(n));

    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A bar that moves by itself where the simulator has one, so the chart draws
    // a changing line.
    QProcess help;
    help.start(QStringLiteral(MORVALIN_SIM_BIN), {"--help"});
    help.waitForFinished(5000);
    QStringList args = {"--link", "COM1", "--pace"};
    if ((help.readAllStandardOutput() + help.readAllStandardError()).contains("--walk"))
        args << "--walk";
    sim.start(QStringLiteral(MORVALIN_SIM_BIN), args);
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "morvalin-sim did not start\n");
        return 1;
    }

    WindowSet windows;
    windows.Create();
    if (!Form1->Port.OpenPort(QStringLiteral("COM1"), TForm2::kModeDefinition)) {
        std::fprintf(stderr, "cannot open the simulator's line\n");
        return 1;
    }
    Form1->show();
    if (!QTest::qWaitForWindowExposed(Form1))
        std::fprintf(stderr, "the main window was not shown\n");

    // Read all, the trace window closed and open in turn.
    Form1->findChild<QAction *>("LineTrace1")->trigger();
    TraceWindow *trace = Form1->LineTrace;
    trace->close();
    std::vector<double> closed, open;
    readAllMs(); // warm-up
    // Closed and open in the order ABBA, each after the window system has settled
    // from showing or hiding the window, so that neither side pays for the other.
    const auto measure = [&](bool traced) {
        if (traced)
            trace->show();
        else
            trace->close();
        QTest::qWait(300);
        (traced ? open : closed).push_back(readAllMs());
        trace->Refresh();
    };
    for (int round = 0; round < kRounds; ++round) {
        const bool first = round % 2 == 0;
        measure(!first);
        measure(first);
    }
    trace->close();
    const double mClosed = median(closed), mOpen = median(open);
    {
        // The tap's own cost, on a line that answers at once: per read all, and as
        // a share of the 83.33 ms that the bytes of a read all take at 9600 baud.
        InstantLine instant;
        TraceBuffer buffer;
        TracingLine tap(instant, buffer, QStringLiteral("COM1"));
        LineRoute direct(instant), traced(instant);
        traced.Through(&tap);
        const double directUs = instantReadAllUs(direct);
        const double tracedUs = instantReadAllUs(traced);
        std::printf("read all on an instant line  direct %.2f us, traced %.2f us: the tap "
                    "adds %.2f us = %.5f of the line time\n",
                    directUs, tracedUs, tracedUs - directUs, (tracedUs - directUs) / 83333.0);
    }
    std::printf("read all, trace closed       median %8.2f ms  best %8.2f ms\n", mClosed,
                *std::min_element(closed.begin(), closed.end()));
    std::printf("read all, trace open         median %8.2f ms  best %8.2f ms\n", mOpen,
                *std::min_element(open.begin(), open.end()));
    std::printf("open / closed                ratio %.4f (target <= 1.01)\n", mOpen / mClosed);

    // The trace list with 100 000 entries: taking them in as refreshes would, and
    // drawing at the end and after a jump to the start.
    {
        trace->show();
        TraceModel *model = trace->Model();
        model->Clear();
        std::vector<TraceEvent> slice;
        for (int n = 0; n < 200; ++n) {
            const std::int64_t t = model->Origin() + n * 5000;
            for (std::uint8_t b : {std::uint8_t('R'), std::uint8_t(5)})
                slice.push_back({t, TraceEvent::Kind::Sent, b, 0, 0});
            for (std::uint8_t b : {std::uint8_t('R'), std::uint8_t(0), std::uint8_t(123)})
                slice.push_back({t + 2000, TraceEvent::Kind::Received, b, 0, 0});
        }
        QElapsedTimer t;
        t.start();
        std::vector<double> sliceMs;
        while (model->rowCount() < 100000) {
            QElapsedTimer s;
            s.start();
            model->Append(slice);
            trace->View()->scrollToBottom();
            app.processEvents();
            sliceMs.push_back(s.nsecsElapsed() / 1e6);
        }
        const double fillMs = t.nsecsElapsed() / 1e6;
        t.restart();
        trace->View()->scrollToTop();
        trace->View()->viewport()->repaint();
        const double jumpMs = t.nsecsElapsed() / 1e6;
        t.restart();
        trace->View()->scrollToBottom();
        trace->View()->viewport()->repaint();
        const double backMs = t.nsecsElapsed() / 1e6;
        std::printf("trace list to %d entries       %.0f ms in slices of 1000: median %.2f ms, "
                    "worst %.2f ms each\n",
                    model->rowCount(), fillMs, median(sliceMs),
                    *std::max_element(sliceMs.begin(), sliceMs.end()));
        std::printf("trace list of 100 000 drawn  at the start %.2f ms, at the end %.2f ms\n",
                    jumpMs, backMs);
        trace->close();
    }

    // The live angle view at 20 per second for 10 s.
    Form1->findChild<QAction *>("LiveAngle1")->trigger();
    LiveAngleWindow *live = Form1->LiveAngle;
    if (!QTest::qWaitForWindowExposed(live))
        std::fprintf(stderr, "the live angle window was not shown\n");
    app.processEvents();
    live->SetRate(kPollRate);
    const std::size_t readingsBefore = live->Readings().size();
    // The first 30 s fill the chart; beyond them it scrolls, which is what a long
    // watch costs: give more seconds as the first argument to see that.
    const int pollSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kPollSeconds;
    const long rss0 = residentKiB();
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    live->Start();
    double cpuMark = cpu0;
    long rssMark = rss0;
    for (int elapsed = 0; elapsed < pollSeconds;) {
        const int slice = std::min(30, pollSeconds - elapsed);
        QTest::qWait(slice * 1000);
        elapsed += slice;
        if (pollSeconds <= 30)
            continue;
        const double cpu = cpuSeconds();
        const long rss = residentKiB();
        std::printf("live angle at %4d s: CPU %.2f %% of one core in the last %d s, resident "
                    "%ld KiB (%+ld)\n",
                    elapsed, 100.0 * (cpu - cpuMark) / slice, slice, rss, rss - rssMark);
        cpuMark = cpu;
        rssMark = rss;
    }
    live->Stop();
    const double wallS = wall.nsecsElapsed() / 1e9;
    const double cpuS = cpuSeconds() - cpu0;
    const std::size_t polls =
        live->Readings().size() - readingsBefore + static_cast<std::size_t>(live->NoAnswers());
    const double rate = polls / wallS;
    std::printf("live angle at %d/s for %.2f s: %zu polls, %.3f/s (%.2f %% off), "
                "%d missed deadlines, %d no answer\n",
                kPollRate, wallS, polls, rate, 100.0 * (rate - kPollRate) / kPollRate,
                live->Missed(), live->NoAnswers());
    std::printf("live angle CPU               %.3f s in %.2f s = %.2f %% of one core "
                "(target <= 3 %%), resident %+ld KiB\n",
                cpuS, wallS, 100.0 * cpuS / wallS, residentKiB() - rss0);

    windows.Destroy();
    sim.terminate();
    sim.waitForFinished(5000);
    return failures == 0 ? 0 : 1;
}
