// morvalin-cli as a whole process against simulated controllers paced at 9600
// baud: a read of 16 rows from start to exit as a ratio to the line time of its
// bytes, and a write of 16 rows on 1, 2, 4 and 8 lines at once as a ratio to
// one line's time.

#include "TurnstileSim.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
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

} // namespace

int main()
{
    // A private config folder: COM1..COM8 lead to the simulators and nowhere else.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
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
    std::vector<double> reads;
    runMs({MORVALIN_CLI_BIN, "--port", "COM1", "read"}, status); // warms the caches
    while (int(reads.size()) < kRounds && failed < kRounds) {
        const double ms = runMs({MORVALIN_CLI_BIN, "--port", "COM1", "read"}, status);
        if (status == 0)
            reads.push_back(ms);
        else
            ++failed;
    }
    if (reads.empty())
        return 1;
    // What starting and ending the process costs on this machine, for reference.
    std::vector<double> starts;
    for (int i = 0; i < kRounds; ++i)
        starts.push_back(runMs({MORVALIN_CLI_BIN, "--version"}, status));
    std::printf("start and exit (--version)    median %7.2f ms\n", median(starts));
    std::printf("read 16 rows, whole process   median %7.2f ms  best %7.2f ms  line %6.2f ms  "
                "ratio %.3f (best %.3f)\n",
                median(reads), *std::min_element(reads.begin(), reads.end()), lineMs,
                median(reads) / lineMs, *std::min_element(reads.begin(), reads.end()) / lineMs);

    std::vector<std::string> write = {"write"};
    for (int row = 0; row < kRows; ++row)
        write.push_back((row < 10 ? "0" : "") + std::to_string(row) + "=" +
                        std::to_string(row + 1));
    double one = 0;
    for (int lines : {1, 2, 4, 8}) {
        std::vector<std::string> args = {MORVALIN_CLI_BIN};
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
