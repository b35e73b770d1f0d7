// Time to save, open and compare a parameter set, and to record into and list a
// full history: the figures behind "the files never make the technician wait".
// Saves go to a real disk (the temporary folder) and include the sync.

#include "controller/History.h"
#include "controller/ParameterSet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{

double timeUs(const std::function<void()> &f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

// Takes a copy to sort. `us` must not be empty; with an odd number of runs the median is the exact
// middle, index 50 of 101.
void report(const char *what, std::vector<double> us)
{
    std::sort(us.begin(), us.end());
    std::printf("%-44s median %9.1f us  best %9.1f us  worst %9.1f us  (%zu runs)\n", what,
                us[us.size() / 2], us.front(), us.back(), us.size());
}

ParameterSet fullSet(int seed)
{
    ParameterSet set;
    // Seed 1, row 2 gives 13 + 58 = 71. Neighbouring seeds differ by 13 (modulo 256) in every row.
    for (int row = 0; row < kRowCount; ++row)
        set.values[row] = static_cast<std::uint8_t>((seed * 13 + row * 29) % 256);
    set.time = QDateTime::currentDateTimeUtc();
    set.port = "COM1";
    set.device = "/dev/ttyUSB0";
    set.operation = ParameterOperation::Read;
    set.program = "Morvalin 1.03";
    return set;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    constexpr int kRuns = 101;
    const QString path = dir.filePath("site.mvp");
    std::printf("folder: %s; a full set is %lld bytes\n", qPrintable(dir.path()),
                static_cast<long long>(formatParameterSet(fullSet(0)).size()));

    std::vector<double> save, open, parse, compare, fromTexts;
    for (int i = 0; i < kRuns; ++i) {
        const ParameterSet set = fullSet(i);
        save.push_back(timeUs([&] {
            // A true result means failure here; aborting keeps a failed save out of the figures.
            if (saveParameterSetFile(path, set))
                std::abort();
        }));
        const QByteArray bytes = formatParameterSet(set);
        ParameterSetResult loaded;
        // Opens the file saved just before, so its bytes most likely come from the page cache and
        // not from the disk.
        open.push_back(timeUs([&] { loaded = loadParameterSetFile(path); }));
        parse.push_back(timeUs([&] { loaded = parseParameterSet(bytes, "site.mvp"); }));
        if (!loaded.ok())
            std::abort();
        // Made outside the timed part, and from the next seed, so that the comparison finds every
        // row different: in the first run row 0 is 13 against 0.
        const auto texts = parameterTexts(fullSet(i + 1));
        ParameterComparison c;
        compare.push_back(timeUs([&] { c = compareParameterTexts(texts, *loaded.set); }));
        fromTexts.push_back(timeUs([&] {
            if (!parameterSetFromTexts(texts).ok())
                std::abort();
        }));
    }
    report("save a full set (atomic, synced)", save);
    report("open a full set (read and parse)", open);
    report("parse a full set (in memory)", parse);
    report("compare the window's texts with a set", compare);
    report("build a set from the window's texts", fromTexts);

    // A history holding as many entries as it keeps of the time before turnstiles
    // were named in them: each record also trims.
    History history(dir.filePath("history"));
    // The files are written directly and not through record(), so filling the folder costs no
    // trimming. Their names must keep the form that list() accepts, or the check on its size below
    // aborts.
    for (int i = 0; i < History::kOldEntriesKept; ++i) {
        ParameterSet set = fullSet(i);
        // One second apart, so each entry gets a file name of its own and none overwrites another.
        set.time = QDateTime::fromSecsSinceEpoch(1700000000 + i, Qt::UTC);
        const QString name =
            QStringLiteral("%1/%2-00.mvp")
                .arg(history.folder(), set.time.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
        QDir().mkpath(history.folder());
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly) || f.write(formatParameterSet(set)) < 0)
            std::abort();
    }
    std::vector<double> record, list;
    // Recording and listing alternate, so each listing is of a folder that has just been changed
    // and must include a look at the new state.
    for (int i = 0; i < 21; ++i) {
        record.push_back(timeUs([&] {
            // Building the set is inside the timed part, so the figure includes it. Its time is
            // the current one, unlike the fixed times of the entries above.
            if (history.record(fullSet(i)))
                std::abort();
        }));
        list.push_back(timeUs([&] {
            // Fewer entries than were put in would mean that files were not recognised or too many
            // were trimmed, and the figure would be for a smaller history.
            if (history.list().size() < std::size_t(History::kOldEntriesKept))
                std::abort();
        }));
    }
    // The 1000 in both labels is plain text and does not follow History::kOldEntriesKept when that
    // changes.
    report("record into a full history (1000 entries)", record);
    report("list a full history (1000 entries)", list);
    return 0;
}
