// A process killed at any moment of a save leaves either the old set or the new
// one in the file, whole, and never a file that does not read.

#include "controller/ParameterSet.h"
#include "texts/FileTexts.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

constexpr int kKills = 100;

// Generation `gen`: every row's value and the port depend on it, so a file that
// mixed two generations would show.
ParameterSet generation(std::uint64_t gen)
{
    ParameterSet set;
    for (int row = 0; row < kRowCount; ++row)
        set.values[row] = static_cast<std::uint8_t>((gen * 31 + row * 7) % 256);
    set.port = QStringLiteral("COM%1").arg(gen);
    return set;
}

[[noreturn]] void saveForever(const QString &path, std::uint64_t firstGen, int readyFd)
{
    for (std::uint64_t gen = firstGen;; ++gen) {
        if (saveParameterSetFile(path, generation(gen)))
            ::_exit(3);
        if (gen == firstGen)
            (void)!::write(readyFd, "", 1);
    }
}

TEST(ParameterSetCrash, AKilledSaveLeavesAWholeSetEveryTime)
{
    // Killing a process loses nothing that reached the page cache, so a folder in
    // RAM shows the same as a disk, many saves faster.
    QTemporaryDir dir(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/morvalin-set-XXXXXX")
                                                : QDir::tempPath() + "/morvalin-set-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("site.mvp");

    std::uint64_t gen = 1;
    const auto before = std::chrono::steady_clock::now();
    ASSERT_FALSE(saveParameterSetFile(path, generation(gen)).has_value());
    const auto oneSave = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - before);

    std::mt19937 random(20261216);
    std::uniform_int_distribution<long> delayUs(0, 3 * oneSave.count());
    int newer = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            saveForever(path, gen + 1, ready[1]);
        }
        ::close(ready[1]);
        char byte;
        EXPECT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;

        const ParameterSetResult now = loadParameterSetFile(path);
        ASSERT_TRUE(now.ok()) << "kill " << kill << ": "
                              << ParameterSetErrorText(now.error).toStdString();
        bool ok = false;
        const std::uint64_t top = now.set->port.mid(3).toULongLong(&ok);
        ASSERT_TRUE(ok);
        ASSERT_GT(top, gen) << "kill " << kill << ": the first save is missing";
        EXPECT_EQ(*now.set, generation(top)) << "kill " << kill;
        newer += top > gen + 1;
        gen = top;
    }
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    std::printf("[ figures  ] %d kills, one save %.2f ms, %d with later saves done, %lld "
                "temporaries left by killed saves\n",
                kKills, oneSave.count() / 1000.0, newer, static_cast<long long>(left.size() - 1));
}

} // namespace
