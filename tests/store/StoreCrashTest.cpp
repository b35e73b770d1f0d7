// A process killed at any moment of a save leaves a store that parses and holds
// whole values: those of the last complete state with the rows written before the
// kill replaced, in the order the store writes them.

#include "StoreFiles.h"
#include "TestEnv.h"
#include "controller/Serialport.h"
#include "platform/Registry.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

const QString kKeyPath = QStringLiteral("Software\\Morvalin");
constexpr int kKills = 200;
constexpr int kRows = 29; // "Port", then the 28 DCB rows

// Generation `gen` of the values the writer stores: every byte depends on it.
DCB dcbOf(std::uint64_t gen)
{
    DCB d{};
    std::uint64_t x = gen * 0x9E3779B97F4A7C15ull;
    auto *bytes = reinterpret_cast<unsigned char *>(&d);
    for (size_t i = 0; i < sizeof d; ++i) {
        x ^= x >> 29;
        x *= 0xBF58476D1CE4E5B9ull;
        bytes[i] = static_cast<unsigned char>(x >> 56);
    }
    d.DCBlength = static_cast<DWORD>(gen);
    return d;
}

QString portOf(std::uint64_t gen)
{
    return QStringLiteral("COM%1").arg(gen);
}

// The place of each integer row's member within the DCB (rows 17 to 28).
struct Span {
    size_t offset, size;
};
constexpr Span kIntegerRows[] = {{12, 2}, {14, 2}, {16, 2}, {18, 1}, {19, 1}, {20, 1},
                                 {21, 1}, {22, 1}, {23, 1}, {24, 1}, {25, 1}, {26, 2}};

// Copies DCB row `row` (0 = DCBlength ... 27 = wReserved1) from `from`.
void copyRow(DCB &to, const DCB &from, int row)
{
    if (row == 0)
        to.DCBlength = from.DCBlength;
    else if (row == 1)
        to.BaudRate = from.BaudRate;
    else if (row < 16)
        dcbSet(to, kDcbFlagFields[row - 2], dcbGet(from, kDcbFlagFields[row - 2]));
    else
        std::memcpy(reinterpret_cast<char *>(&to) + kIntegerRows[row - 16].offset,
                    reinterpret_cast<const char *>(&from) + kIntegerRows[row - 16].offset,
                    kIntegerRows[row - 16].size);
}

struct State {
    QString port;
    DCB dcb{};
    bool operator==(const State &o) const
    {
        return port == o.port && std::memcmp(&dcb, &o.dcb, sizeof dcb) == 0;
    }
};

State stateOf(std::uint64_t gen)
{
    return State{portOf(gen), dcbOf(gen)};
}

// `base` with its first `rows` rows (in the store's writing order) taken from `top`.
State overwritten(State base, const State &top, int rows)
{
    if (rows > 0)
        base.port = top.port;
    for (int row = 0; row + 1 < rows; ++row)
        copyRow(base.dcb, top.dcb, row);
    return base;
}

// Saves generation after generation, the way the port dialog stores a choice,
// until it is killed.
[[noreturn]] void writeForever(std::uint64_t firstGen, int readyFd)
{
    try {
        TSerialPort port;
        for (std::uint64_t gen = firstGen;; ++gen) {
            port.Dcb() = dcbOf(gen);
            port.SavePortName(portOf(gen), kKeyPath);
            // The parent times its kill from here: a fresh process (more so under
            // the sanitizers) is slow to its first write.
            if (gen == firstGen)
                (void)!::write(readyFd, "", 1);
            port.SaveDcb(kKeyPath);
        }
    } catch (...) {
        ::_exit(3);
    }
}

class StoreCrash : public MorvalinTest
{
};

TEST_F(StoreCrash, AKilledWriterLeavesAWholeStateEveryTime)
{
    // Killing a process loses nothing that reached the page cache, so a folder in
    // RAM shows the same; there the writer gets through whole generations between
    // kills, and the kills land on every row.
    QTemporaryDir ram(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/morvalin-crash-XXXXXX")
                                                : config->path() + QStringLiteral("/crash-XXXXXX"));
    ASSERT_TRUE(ram.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(ram.path()));
    const QString file = ram.path() + "/morvalin/registry.reg";

    std::uint64_t gen = 1;
    const auto seeding = std::chrono::steady_clock::now();
    {
        TSerialPort port;
        port.Dcb() = dcbOf(gen);
        port.SavePortName(portOf(gen), kKeyPath);
        port.SaveDcb(kKeyPath);
    }
    const auto generation = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - seeding);
    State last = stateOf(gen);

    // The kills fall anywhere within the first two generations, however fast this
    // machine writes one.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<long> delayUs(0, 2 * generation.count());
    int rowsSeen[kRows + 1] = {};
    const auto started = std::chrono::steady_clock::now();
    for (int kill = 0; kill < kKills; ++kill) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            writeForever(gen + 1, ready[1]);
        }
        ::close(ready[1]);
        char byte;
        const bool started = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        EXPECT_TRUE(started);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;

        // Whole values of the right types, all of them.
        RegistryTree tree;
        ASSERT_NO_THROW(tree = loadRegistryFile(file)) << "after kill " << kill;
        const RegKey *dcbKey = tree.findKey(kDcbKey);
        ASSERT_NE(dcbKey, nullptr);
        ASSERT_EQ(dcbKey->values.size(), 28u);
        for (size_t i = 0; i < dcbKey->values.size(); ++i) {
            EXPECT_EQ(dcbKey->values[i].type, i < 16 ? regtype::REG_BINARY : regtype::REG_DWORD);
            EXPECT_EQ(dcbKey->values[i].data.size(), i < 16 ? 8 : 4);
        }

        State now;
        TSerialPort reader;
        now.port = reader.LoadPortName(kKeyPath);
        reader.LoadDcb(kKeyPath);
        now.dcb = reader.Dcb();

        // The port row tells the generation being written when the writer died.
        bool ok = false;
        const std::uint64_t top = now.port.mid(3).toULongLong(&ok);
        ASSERT_TRUE(ok) << now.port.toStdString();
        ASSERT_GT(top, gen) << "kill " << kill << ": the writer's first port row is missing";
        const State base = top == gen + 1 ? last : stateOf(top - 1);
        int rows = -1;
        for (int k = 1; k <= kRows && rows < 0; ++k) {
            if (overwritten(base, stateOf(top), k) == now)
                rows = k;
        }
        ASSERT_GE(rows, 1) << "kill " << kill << ": not a prefix of generation " << top;
        ++rowsSeen[rows];
        // The next writer starts a new generation over this state, mixed or whole.
        last = now;
        gen = top;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    int rowsHit = 0;
    for (int k = 1; k <= kRows; ++k)
        rowsHit += rowsSeen[k] > 0;
    const QStringList leftovers =
        QDir(ram.path() + "/morvalin").entryList({"registry.reg.*"}, QDir::Files | QDir::Hidden);
    std::printf(
        "[ figures  ] %d kills in %.1f s (one generation: %.1f ms), %d of %d row counts seen, "
        "%lld temporaries left behind by killed saves\n",
        kKills, seconds, generation.count() / 1000.0, rowsHit, kRows,
        static_cast<long long>(leftovers.size()));
    // Not a timing bound: the kills must reach the middle of a save, or the test
    // shows nothing.
    EXPECT_GT(rowsHit, kRows / 2);
}

} // namespace
