// A site's read of 16 rows on 1, 4, 16 and 32 turnstiles at once, against
// controllers paced at 9600 baud: wall time as a ratio to one turnstile's, and
// what the simulators themselves cost on the same cores.
//
// Readers: the site run in this process (SiteRun, one event loop), morvalin-cli
// --site as a whole process, and morvalin-cli with one --port per line (the
// same engine, the ports as a site of their own). Rigs: one paced rig serving every line from one
// thread (PacedRig), and one morvalin-sim process per line. Then 16 of the lines
// through ser2net (raw TCP, no character delay, no Nagle).
//
// usage: bench_site [ROUNDS]   (default 11; medians of ROUNDS runs, interleaved)

#include "PacedRig.h"

#include "controller/SiteFile.h"
#include "controller/SiteRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace
{

using Clock = std::chrono::steady_clock;
constexpr int kBaud = 9600;
constexpr int kRows = 16;
constexpr double kByteMs = 10.0 * 1000.0 / kBaud;
constexpr double kLineMs = kRows * 5 * kByteMs; // "R" i → "R" 0 v: 5 bytes an exchange
const std::vector<int> kCounts = {1, 4, 16, 32};

// The tool measured: another build's names it (MORVALIN_BENCH_CLI), to compare with.
std::string tool()
{
    const char *other = std::getenv("MORVALIN_BENCH_CLI");
    return other && *other ? std::string(other) : std::string(MORVALIN_CLI_BIN);
}

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double threadCpuMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

std::string load()
{
    std::ifstream in("/proc/loadavg");
    std::string one;
    in >> one;
    return one;
}

// CPU time of a process, all its threads, from the scheduler's own account.
std::chrono::nanoseconds processCpu(pid_t pid)
{
    std::chrono::nanoseconds total{0};
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::ifstream in(tasks.filePath(task + QStringLiteral("/schedstat")).toStdString());
        long long ns = 0;
        if (in >> ns)
            total += std::chrono::nanoseconds(ns);
    }
    return total;
}

struct Child {
    pid_t pid = -1;
    std::string firstLine;
};

// Starts `args` with standard output on a pipe and takes its first line.
Child spawn(const std::vector<std::string> &args, const std::string &log = "/dev/null")
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        std::exit(1);
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    Child child;
    if (posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror(argv[0]);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n')
        child.firstLine += c;
    ::close(out[0]);
    return child;
}

void stop(pid_t pid)
{
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

// Wall time of a tool run from its start to its exit, output thrown away; its
// own CPU time in `cpuMs`.
double runTool(const std::vector<std::string> &args, int &status, double &cpuMs)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // BENCH_SITE_ERRORS=1 shows the tool's messages, to find why runs fail.
    if (!std::getenv("BENCH_SITE_ERRORS"))
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto t0 = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    int wstatus = 0;
    rusage usage{};
    ::wait4(pid, &wstatus, 0, &usage);
    const double ms = msSince(t0);
    posix_spawn_file_actions_destroy(&actions);
    status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
            (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    return ms;
}

int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

bool listening(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(std::uint16_t(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// One ser2net in front of `devices`, as a request-reply line wants it; the
// addresses in the devices' order.
struct Ser2net {
    pid_t pid = -1;
    std::vector<std::string> addresses;

    Ser2net(const std::vector<std::string> &devices, const QString &folder)
    {
        const std::string config = (folder + QStringLiteral("/ser2net.yaml")).toStdString();
        std::ofstream out(config);
        out << "%YAML 1.1\n---\n";
        std::vector<int> ports;
        for (std::size_t i = 0; i < devices.size(); ++i) {
            ports.push_back(freePort());
            out << "connection: &line" << i << "\n"
                << "  accepter: tcp(nodelay),127.0.0.1," << ports.back() << "\n"
                << "  connector: serialdev," << devices[i] << ",9600n81,local\n"
                << "  options:\n    chardelay: false\n";
            addresses.push_back("tcp://127.0.0.1:" + std::to_string(ports.back()));
        }
        out.close();
        const char *program =
            ::access("/usr/sbin/ser2net", X_OK) == 0 ? "/usr/sbin/ser2net" : "ser2net";
        std::vector<char *> argv = {const_cast<char *>(program),        const_cast<char *>("-n"),
                                    const_cast<char *>("-u"),           const_cast<char *>("-c"),
                                    const_cast<char *>(config.c_str()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid, program, &actions, nullptr, argv.data(), environ) != 0) {
            pid = -1;
            return;
        }
        posix_spawn_file_actions_destroy(&actions);
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        for (int port : ports)
            while (!listening(port) && Clock::now() < deadline)
                ::usleep(20000);
    }
    ~Ser2net()
    {
        if (pid > 0)
            stop(pid);
    }
};

// The lines a measurement reads: port names, and what their simulators cost.
struct Rig {
    std::string name;
    std::vector<std::string> ports;
    std::function<std::chrono::nanoseconds()> simCpu;
};

struct Figures {
    std::vector<double> wall;
    double simCpuMs = 0; // per run
    double toolCpuMs = 0;
    int failed = 0;
};

Site siteOf(const std::vector<std::string> &ports, int n)
{
    Site site;
    site.name = QStringLiteral("Bench");
    for (int i = 0; i < n; ++i) {
        SiteTurnstile t;
        t.name = QStringLiteral("T%1").arg(i + 1);
        t.port = QString::fromStdString(ports[std::size_t(i)]);
        site.turnstiles.push_back(t);
    }
    return site;
}

QString writeSiteFile(const QString &folder, const std::vector<std::string> &ports, int n)
{
    const QString path = folder + QStringLiteral("/bench-%1.mvsite").arg(n);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QString text = QStringLiteral("MORVALIN-SITE 1\nname = Bench\n");
    for (int i = 0; i < n; ++i)
        text += QStringLiteral("[T%1]\nport = %2\n")
                    .arg(i + 1)
                    .arg(QString::fromStdString(ports[std::size_t(i)]));
    f.write(text.toUtf8());
    return path;
}

enum class Reader { Engine, CliSite, CliPorts };

const char *readerName(Reader r)
{
    switch (r) {
    case Reader::Engine:
        return "site run in-process (one event loop)";
    case Reader::CliSite:
        return "morvalin-cli --site read (whole process)";
    case Reader::CliPorts:
        return "morvalin-cli --port x N read (whole process)";
    }
    return "";
}

// Every count in `counts`, `rounds` times, interleaved so that a change of the
// machine's load meets every count alike.
std::map<int, Figures> measure(const Rig &rig, Reader reader, const std::vector<int> &counts,
                               int rounds, const QString &folder)
{
    std::map<int, Figures> figures;
    std::map<int, QString> siteFiles;
    for (int n : counts)
        siteFiles[n] = writeSiteFile(folder, rig.ports, n);
    std::map<int, std::chrono::nanoseconds> simCpu;
    std::map<int, double> toolCpu;
    for (int round = -1; round < rounds; ++round) { // round -1 warms up
        for (int n : counts) {
            const auto cpu0 = rig.simCpu();
            double ms = 0, cpuMs = 0;
            int status = 0;
            if (reader == Reader::Engine) {
                SiteRunOptions options;
                options.recordHistory = false;
                const Site site = siteOf(rig.ports, n);
                const auto t0 = Clock::now();
                const double c0 = threadCpuMs();
                SiteRun run(site, {}, SiteJob{}, {}, options);
                run.Run();
                ms = msSince(t0);
                cpuMs = threadCpuMs() - c0;
                status = run.Status();
            } else {
                std::vector<std::string> args = {tool()};
                if (reader == Reader::CliSite) {
                    args.insert(args.end(), {"--site", siteFiles[n].toStdString()});
                } else {
                    for (int i = 0; i < n; ++i)
                        args.insert(args.end(), {"--port", rig.ports[std::size_t(i)]});
                }
                args.push_back("read");
                ms = runTool(args, status, cpuMs);
            }
            const auto cpu1 = rig.simCpu();
            if (round < 0)
                continue;
            Figures &f = figures[n];
            if (status != 0) {
                ++f.failed;
                continue;
            }
            f.wall.push_back(ms);
            simCpu[n] += cpu1 - cpu0;
            toolCpu[n] += cpuMs;
        }
    }
    for (auto &[n, f] : figures) {
        const double runs = std::max<std::size_t>(1, f.wall.size());
        f.simCpuMs = std::chrono::duration<double, std::milli>(simCpu[n]).count() / runs;
        f.toolCpuMs = toolCpu[n] / runs;
    }
    return figures;
}

void print(const Rig &rig, Reader reader, const std::map<int, Figures> &figures,
           const std::string &loadBefore)
{
    std::printf("\n%s, %s (load %s → %s)\n", readerName(reader), rig.name.c_str(),
                loadBefore.c_str(), load().c_str());
    std::printf("  lines   median ms   ratio to 1   best ms   ratio to 1   per exchange   "
                "reader CPU ms   simulators CPU ms   failed\n");
    const auto best = [](const std::vector<double> &v) {
        return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
    };
    const double one = figures.count(1) ? median(figures.at(1).wall) : 0;
    const double bestOne = figures.count(1) ? best(figures.at(1).wall) : 0;
    for (const auto &[n, f] : figures) {
        const double med = median(f.wall);
        // What each exchange took beyond its bytes' line time, for one line (the
        // whole process also counts its start and exit).
        const double turnaround = (med - kLineMs) / kRows * 1000.0;
        std::printf("  %5d   %9.2f   %10.3f   %7.2f   %10.3f   %9.0f µs   %13.2f   %17.2f   "
                    "%6d\n",
                    n, med, one > 0 ? med / one : 0.0, best(f.wall),
                    bestOne > 0 ? best(f.wall) / bestOne : 0.0, turnaround, f.toolCpuMs, f.simCpuMs,
                    f.failed);
    }
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    QTemporaryDir config;
    // History entries (the site run keeps one per turnstile read, synced) go to
    // the disk a technician's would, so that their cost is in the figures;
    // MORVALIN_BENCH_HISTORY names another folder (/dev/shm: memory).
    const QByteArray historyBase = qgetenv("MORVALIN_BENCH_HISTORY");
    QTemporaryDir data(
        (historyBase.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(historyBase)) +
        QStringLiteral("/bench-site-XXXXXX"));
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    QTemporaryDir runtime; // the network ports' locks, in a folder of their own (0700)
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QDir().mkpath(config.path() + QStringLiteral("/morvalin/ports"));

    // The cores this process may run on (taskset), of those the machine has.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int usable = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0
                           ? CPU_COUNT(&allowed)
                           : int(::sysconf(_SC_NPROCESSORS_ONLN));
    std::printf(
        "read of %d rows, paced at %d baud; line time %.2f ms; %d rounds; %d of %ld cores\n", kRows,
        kBaud, kLineMs, rounds, usable, ::sysconf(_SC_NPROCESSORS_ONLN));
    {
        // What a process start and exit costs now, for the whole-process figures.
        std::vector<double> starts;
        double cpuMs = 0;
        for (int i = 0; i < rounds; ++i) {
            int status = 0;
            double cpu = 0;
            starts.push_back(runTool({tool(), "--version"}, status, cpu));
            cpuMs += cpu;
        }
        std::printf("morvalin-cli --version: median %.2f ms, CPU %.2f ms (load %s)\n",
                    median(starts), cpuMs / rounds, load().c_str());
    }

    // --- one paced rig for every line, one thread ---
    {
        PacedRig rig(32, kBaud);
        Rig r{"one paced rig thread serving every line", {}, [&] { return rig.cpuTime(); }};
        for (int i = 0; i < 32; ++i)
            r.ports.push_back(rig.slavePath(i));
        for (Reader reader : {Reader::Engine, Reader::CliSite, Reader::CliPorts}) {
            if (std::getenv("BENCH_SITE_NET_ONLY"))
                break;
            const std::string before = load();
            print(r, reader, measure(r, reader, kCounts, rounds, config.path()), before);
        }

        // 16 lines through ser2net (the rig's first 16), the rest direct.
        Ser2net server(std::vector<std::string>(r.ports.begin(), r.ports.begin() + 16),
                       config.path());
        if (server.pid < 0) {
            std::printf("\nser2net is not installed: no figures through it\n");
        } else {
            Rig net{"16 lines through ser2net (raw TCP), the rest direct", server.addresses,
                    [&] { return rig.cpuTime() + processCpu(server.pid); }};
            net.ports.insert(net.ports.end(), r.ports.begin() + 16, r.ports.end());
            for (Reader reader : {Reader::Engine, Reader::CliSite}) {
                const std::string before = load();
                print(net, reader, measure(net, reader, {1, 16, 32}, rounds, config.path()),
                      before);
            }
            std::printf("  (simulators CPU includes ser2net's)\n");
        }
    }

    // --- one morvalin-sim process per line ---
    {
        std::vector<Child> sims;
        for (int i = 0; i < 32; ++i)
            sims.push_back(spawn({MORVALIN_SIM_BIN, "--pace", "--baud", std::to_string(kBaud)}));
        Rig r{"one morvalin-sim process per line", {}, [&] {
                  std::chrono::nanoseconds total{0};
                  for (const Child &c : sims)
                      total += processCpu(c.pid);
                  return total;
              }};
        for (const Child &c : sims)
            r.ports.push_back(c.firstLine);
        for (Reader reader : {Reader::Engine, Reader::CliSite, Reader::CliPorts}) {
            const std::string before = load();
            print(r, reader, measure(r, reader, kCounts, rounds, config.path()), before);
        }
        for (const Child &c : sims)
            stop(c.pid);
    }
    return 0;
}
