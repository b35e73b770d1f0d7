// What the idle main window costs while the port is open, and while its device
// is gone and its return is watched for: CPU time and wake-ups (context
// switches) of the window's thread over a stretch of idle event loop. Nothing
// polls, so both should stay at (close to) zero.
// Usage: bench_idle [seconds per stretch, default 10]

#include "TurnstileSim.h"
#include "ui/Messages.h"
#include "ui/PortStatus.h"
#include "ui/Startup.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace
{

struct ThreadUse {
    double cpuMs;
    long switches;
};

ThreadUse threadUse()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    const double ms = (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
                      (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
    return {ms, u.ru_nvcsw + u.ru_nivcsw};
}

// Lets the event loop run idle for `seconds`; one timer ends it.
void idle(const char *what, int seconds)
{
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    const ThreadUse before = threadUse();
    loop.exec();
    const ThreadUse after = threadUse();
    std::printf("%-44s %2d s: CPU %7.2f ms (%.4f %%), %ld context switches\n", what, seconds,
                after.cpuMs - before.cpuMs, (after.cpuMs - before.cpuMs) / (seconds * 10.0),
                after.switches - before.switches);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QApplication app(argc, argv);

    // A private config folder: COM1 leads to the simulator, the others nowhere.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const QString ports = config.path() + "/morvalin/ports";
    QDir().mkpath(ports);
    for (int n = 2; n <= 9; ++n)
        QFile::link(config.path() + "/no-such-device", ports + QStringLiteral("/COM%1").arg(n));
    auto controller = std::make_unique<sim::TurnstileSim>();
    QFile::link(QString::fromStdString(controller->slavePath()), ports + "/COM1");
    SetMessagePresenter([](const QString &) {});

    WindowSet windows;
    windows.Create();
    Form1->show();
    if (!Form1->Port.OpenPort(QStringLiteral("COM1"), TForm2::kModeDefinition)) {
        std::fprintf(stderr, "cannot open the simulator's line\n");
        return 1;
    }
    QCoreApplication::processEvents();
    idle("port open", seconds);

    // Unplugged: the next command finds the line hung up and the watch is armed.
    controller->hangUp();
    Form1->Button4Click();
    const QStringList folders = Form1->LinkStatus()->watchedFolders();
    // The same folders watched once more on a thread of its own, to tell
    // wake-ups that other programs cause there (a new terminal in /dev/pts) from
    // any of the window's own.
    std::atomic<int> changes{0};
    const int notify = inotify_init1(IN_CLOEXEC);
    for (const QString &folder : folders)
        inotify_add_watch(notify, QFile::encodeName(folder).constData(),
                          IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVE | IN_MODIFY);
    int stop[2];
    if (pipe(stop) != 0)
        return 1;
    std::thread witness([&] {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            pollfd p[2] = {{notify, POLLIN, 0}, {stop[0], POLLIN, 0}};
            if (poll(p, 2, -1) < 0 || p[1].revents)
                return;
            const ssize_t n = read(notify, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(buffer + at);
                ++changes;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
    });
    idle(qPrintable(QStringLiteral("port gone, %1 folders watched").arg(folders.size())), seconds);
    (void)!write(stop[1], "x", 1);
    witness.join();
    std::printf("changes in the watched folders meanwhile: %d (%s)\n", changes.load(),
                qPrintable(folders.join(QStringLiteral(", "))));
    std::printf("status: %s\n", qPrintable(Form1->LinkStatus()->text()));
    windows.Destroy();
    return 0;
}
