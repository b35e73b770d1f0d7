// Reading the settings file: the time to parse files of growing size, to show
// that it grows linearly, and one typed read through the ini stand-in on a file
// at the size limit (every read loads the whole file).
#include "platform/Registry.h"
#include "platform/RegistryFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// Keys of four values each, as a store that others wrote into might hold them.
QByteArray fileOfKeys(int keys)
{
    QByteArray text = "REGEDIT4\n\n";
    for (int k = 0; k < keys; ++k) {
        text += "[HKEY_CURRENT_USER\\Software\\Morvalin\\Key" + QByteArray::number(k) + "]\n";
        text += "\"Port\"=\"COM" + QByteArray::number(k % 9 + 1) + "\"\n";
        text += "\"XonLim\"=dword:" + QByteArray::number(k, 16).rightJustified(8, '0') + "\n";
        text += "\"BaudRate\"=hex:00,00,00,00,00,c0,c2,40\n";
        text += "\"Name\"=\"value number " + QByteArray::number(k) + "\"\n\n";
    }
    return text;
}

// CPU time of this thread, which a loaded machine does not inflate as it does
// the wall time.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

struct Figure {
    double wallMs;
    double cpuMs;
};

// Medians of wall and CPU time.
Figure median(const std::function<void()> &run, int repeats)
{
    std::vector<double> wall, cpu;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        const double startCpu = cpuMs();
        run();
        cpu.push_back(cpuMs() - startCpu);
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    constexpr qint64 kLimit = kMaxRegistryFileSize;
    const int perKey = static_cast<int>(fileOfKeys(1).size() - 10);
    const int atLimit = static_cast<int>((kLimit - 10) / perKey);

    std::printf("parse time of the settings file (median of 5)\n");
    for (const int keys : {500, 2000, 8000, 32000, atLimit}) {
        const QByteArray text = fileOfKeys(keys);
        const Figure f = median([&] { (void)parseRegistryText(text, "bench.reg"); }, 5);
        std::printf("  %7d keys, %5.2f MiB: %8.1f ms wall, %8.1f ms CPU (%.1f us CPU per key)\n",
                    keys, text.size() / 1048576.0, f.wallMs, f.cpuMs, f.cpuMs * 1000.0 / keys);
    }

    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    const QString file = dir.path() + "/morvalin/registry.reg";
    // As the program writes it, just under the limit.
    int keys = atLimit;
    RegistryTree tree = parseRegistryText(fileOfKeys(keys), "bench.reg");
    while (writeRegistryText(tree).size() > kLimit) {
        keys = keys * 99 / 100;
        tree = parseRegistryText(fileOfKeys(keys), "bench.reg");
    }
    if (!saveRegistryFile(file, tree)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
    }
    std::printf("file at the limit: %d keys, %.2f MiB of %.0f MiB\n", keys,
                QFile(file).size() / 1048576.0, kLimit / 1048576.0);
    TRegistryIniFile ini(QStringLiteral("Software\\Morvalin"));
    const Figure read = median([&] { (void)ini.ReadInteger("Key7", "XonLim", 0); }, 5);
    std::printf("one ReadInteger on it (loads the whole file): %.1f ms wall, %.1f ms CPU\n",
                read.wallMs, read.cpuMs);
    return 0;
}
