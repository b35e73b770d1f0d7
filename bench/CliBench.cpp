// morvalin-cli as a whole process against simulated controllers paced at 9600
// baud: a read of 16 rows from start to exit as a ratio to the line time of its
// bytes, beside a minimal client of the same exchanges (this program again, as
// a process of its own, raw termios and poll, nothing else), with a history of
// none and of thousands of other turnstiles' entries on the real disk; its start
// and exit beside Python's with the serial module imported; and a write of 16
// rows on 1, 2, 4 and 8 lines at once as a ratio to one line's time. The same
// read as a site's one turnstile, which the history is asked about and records.

#include "TurnstileSim.h"
#include "controller/Commissioning.h"
#include "controller/History.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace
{

constexpr int kBaud = 9600;
constexpr double kByteMs = 10.0 * 1000.0 / kBaud;
constexpr int kRows = 16;
constexpr int kBytesPerExchange = 5;
constexpr int kRounds = 15;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Wall time of the tool from its start to its exit, its output thrown away.
double runMs(const std::vector<std::string> &args, int &status)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    const auto t1 = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// Fills the history with `count` reads of as many other ports, and a pass test
// another port left open, as a long-used history holds them.
void fillHistory(History &history, int count)
{
    ParameterSet set;
    set.operation = ParameterOperation::Read;
    set.device = "/dev/ttyUSB0";
    set.program = "Morvalin 1.03";
    for (int row = 0; row < kRows; ++row)
        set.values[row] = static_cast<std::uint8_t>(row);
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-30);
    for (int i = 0; i < count; ++i) {
        set.port = QStringLiteral("/dev/ttyUSB%1").arg(100 + i);
        set.time = start.addSecs(i);
        if (history.Add(set)) {
            std::fprintf(stderr, "the history could not be filled\n");
            std::exit(1);
        }
    }
    TurnstileIdentity other;
    other.port = QStringLiteral("COM20");
    if (RecordPassTestStart(history, other, 110, 125)) {
        std::fprintf(stderr, "the history could not be filled\n");
        std::exit(1);
    }
}

// The least a reader of the 16 rows can do: open the device raw, send each
// "R" and the row's index, and wait for the three bytes of each answer.
int minimalClient(const char *device)
{
    const int fd = ::open(device, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return 1;
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return 1;
    ::cfmakeraw(&t);
    ::cfsetspeed(&t, B9600);
    if (::tcsetattr(fd, TCSANOW, &t) != 0)
        return 1;
    for (int row = 0; row < kRows; ++row) {
        const unsigned char ask[2] = {'R', static_cast<unsigned char>(row)};
        if (::write(fd, ask, 2) != 2)
            return 1;
        int got = 0;
        while (got < 3) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 200) != 1)
                return 1;
            unsigned char answer[3];
            const ssize_t n = ::read(fd, answer, sizeof answer - got);
            if (n <= 0)
                return 1;
            got += static_cast<int>(n);
        }
    }
    ::close(fd);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "--minimal-client")
        return minimalClient(argv[2]);

    // A private config folder: COM1..COM8 lead to the simulators and nowhere else.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // The history on the disk a technician's would be on (MORVALIN_BENCH_HISTORY
    // names another folder: /dev/shm, memory), never this user's own.
    const QByteArray historyBase = qgetenv("MORVALIN_BENCH_HISTORY");
    QTemporaryDir data(
        (historyBase.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(historyBase)) +
        QStringLiteral("/bench-cli-XXXXXX"));
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    // The tool measured: another build's names it, to compare with.
    const QByteArray toolOverride = qgetenv("MORVALIN_BENCH_CLI");
    const std::string tool =
        toolOverride.isEmpty() ? std::string(MORVALIN_CLI_BIN) : toolOverride.toStdString();
    QDir().mkpath(config.path() + "/morvalin/ports");
    std::vector<std::unique_ptr<sim::TurnstileSim>> sims;
    for (int n = 1; n <= 8; ++n) {
        sims.push_back(std::make_unique<sim::TurnstileSim>(kBaud));
        QFile::link(QString::fromStdString(sims.back()->slavePath()),
                    config.path() + QStringLiteral("/morvalin/ports/COM%1").arg(n));
    }

    const double lineMs = kRows * kBytesPerExchange * kByteMs;
    int status = 0;

    // A round that fails (a loaded machine can starve the simulator past the
    // controller's 100 ms) is counted and run again, so that failures are seen
    // and do not enter the figures.
    int failed = 0;
    struct Reads {
        int entries;
        std::vector<double> ms;
        std::vector<double> siteMs; // the same line as a site's one turnstile
    };
    std::vector<Reads> reads;
    // A site's turnstile is read with what the history knows of its RAM, and
    // its read is recorded (and made durable) at the end.
    const QString siteFile = config.path() + QStringLiteral("/one.mvsite");
    {
        QFile f(siteFile);
        if (!f.open(QIODevice::WriteOnly) ||
            f.write("MORVALIN-SITE 1\nname = Bench\n[T1]\nport = COM1\n") < 0)
            return 1;
    }
    History history(DefaultHistoryFolder());
    int entries = 0;
    for (const int upTo : {0, 5000, 20000}) {
        fillHistory(history, upTo - entries);
        entries = upTo;
        if (history.Sync()) {
            std::fprintf(stderr, "the history could not be synced\n");
            return 1;
        }
        reads.push_back({entries, {}, {}});
        std::vector<double> &times = reads.back().ms;
        runMs({tool, "--port", "COM1", "read"}, status); // warms the caches
        while (int(times.size()) < kRounds && failed < kRounds) {
            const double ms = runMs({tool, "--port", "COM1", "read"}, status);
            if (status == 0)
                times.push_back(ms);
            else
                ++failed;
        }
        if (times.empty())
            return 1;
        const std::vector<std::string> site = {tool, "--site", siteFile.toStdString(), "read"};
        runMs(site, status);
        std::vector<double> &siteTimes = reads.back().siteMs;
        while (int(siteTimes.size()) < kRounds && failed < kRounds) {
            const double ms = runMs(site, status);
            if (status == 0)
                siteTimes.push_back(ms);
            else
                ++failed;
        }
        if (siteTimes.empty())
            return 1;
    }
    // The same exchanges by the least client there is, also a process of its own.
    const std::string self = QFile::decodeName(argv[0]).toStdString();
    const std::string device = sims.front()->slavePath();
    std::vector<double> minimal;
    runMs({self, "--minimal-client", device}, status);
    while (int(minimal.size()) < kRounds && failed < 2 * kRounds) {
        const double ms = runMs({self, "--minimal-client", device}, status);
        if (status == 0)
            minimal.push_back(ms);
        else
            ++failed;
    }
    // What starting and ending the process costs on this machine, beside a
    // script that only imports Python's serial module.
    std::vector<double> starts, python;
    for (int i = 0; i < kRounds; ++i) {
        starts.push_back(runMs({tool, "--version"}, status));
        python.push_back(runMs({"/usr/bin/python3", "-c", "import serial"}, status));
    }
    std::printf(
        "start and exit (--version)    median %7.2f ms  python3 -c 'import serial' %7.2f ms  "
        "ratio %.3f\n",
        median(starts), median(python), median(starts) / median(python));
    for (const Reads &r : reads)
        std::printf("read 16 rows, whole process   median %7.2f ms  best %7.2f ms  line %6.2f ms  "
                    "ratio %.3f (best %.3f)  history of %d other entries\n",
                    median(r.ms), *std::min_element(r.ms.begin(), r.ms.end()), lineMs,
                    median(r.ms) / lineMs, *std::min_element(r.ms.begin(), r.ms.end()) / lineMs,
                    r.entries);
    for (const Reads &r : reads)
        std::printf("read 16 rows, --site of one    median %7.2f ms  best %7.2f ms  line %6.2f ms  "
                    "ratio %.3f (best %.3f)  history of %d other entries and its own\n",
                    median(r.siteMs), *std::min_element(r.siteMs.begin(), r.siteMs.end()), lineMs,
                    median(r.siteMs) / lineMs,
                    *std::min_element(r.siteMs.begin(), r.siteMs.end()) / lineMs, r.entries);
    if (!minimal.empty())
        std::printf("read 16 rows, minimal client  median %7.2f ms  best %7.2f ms  line %6.2f ms  "
                    "ratio %.3f (best %.3f)\n",
                    median(minimal), *std::min_element(minimal.begin(), minimal.end()), lineMs,
                    median(minimal) / lineMs,
                    *std::min_element(minimal.begin(), minimal.end()) / lineMs);

    std::vector<std::string> write = {"write"};
    for (int row = 0; row < kRows; ++row)
        write.push_back((row < 10 ? "0" : "") + std::to_string(row) + "=" +
                        std::to_string(row + 1));
    double one = 0;
    for (int lines : {1, 2, 4, 8}) {
        std::vector<std::string> args = {tool};
        for (int n = 1; n <= lines; ++n) {
            args.push_back("--port");
            args.push_back("COM" + std::to_string(n));
        }
        args.insert(args.end(), write.begin(), write.end());
        std::vector<double> times;
        while (int(times.size()) < kRounds && failed < 4 * kRounds) {
            const double ms = runMs(args, status);
            if (status == 0)
                times.push_back(ms);
            else
                ++failed;
        }
        if (times.empty())
            return 1;
        const double med = median(times);
        if (lines == 1)
            one = med;
        std::printf("write 16 rows on %d line%s     median %7.2f ms  line %6.2f ms  "
                    "ratio to one line %.3f\n",
                    lines, lines == 1 ? " " : "s", med, lineMs, med / one);
    }
    std::printf("failed rounds (run again): %d\n", failed);
    return 0;
}
