// The history of reads and writes on real files in a private data folder.

#include "controller/History.h"
#include "controller/Commissioning.h"
#include "texts/FileTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace
{

// What the history dialog would say of a recording: empty when it went well.
QString recorded(History history, const ParameterSet &set)
{
    // The history is taken by value, so a caller can pass a temporary such as History(). The tests
    // still see the new entry through their own object, because list() finds it in the folder.
    const std::optional<HistoryFailure> failure = history.record(set);
    return failure ? HistoryFailureText(*failure) : QString();
}

// Fills rows 0 to rows - 1 with ten times their number, so a row that ends up in the wrong place
// shows by its value. The largest call here asks for 19 rows, whose last value is 180; from row 26
// on the cast to a byte would wrap.
ParameterSet entrySet(const char *time, const char *port, ParameterOperation op, int rows)
{
    ParameterSet set;
    for (int row = 0; row < rows; ++row)
        set.values[row] = static_cast<std::uint8_t>(row * 10);
    set.time = QDateTime::fromString(QString::fromLatin1(time), Qt::ISODateWithMs);
    set.port = QString::fromLatin1(port);
    set.device = "/dev/pts/3";
    set.operation = op;
    set.program = "Morvalin 1.03";
    return set;
}

// Points XDG_DATA_HOME at a fresh temporary folder for each test, so that a default History works
// there and not in the user's real data. The variable belongs to the whole process, so it has to
// be put back afterwards.
class HistoryFolder : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.isValid());
        // qgetenv gives an empty array both for an unset variable and for one set to nothing. The
        // flag keeps the two apart, so TearDown can unset the variable or restore an empty value.
        hadXdg = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        oldXdg = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    }
    void TearDown() override
    {
        if (hadXdg)
            qputenv("XDG_DATA_HOME", oldXdg);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    QString folder() const { return data.path() + "/morvalin/history"; }
    QStringList files() const
    {
        // Hidden files are included so that a dot-named leftover would be counted too. Sorting by
        // name puts the oldest stamp first, since the names begin with date and time.
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir data;
    bool hadXdg = false;
    QByteArray oldXdg;
};

TEST_F(HistoryFolder, LivesUnderTheDataHomeAndIsTheUsersOwn)
{
    EXPECT_EQ(DefaultHistoryFolder(), folder());
    // A relative XDG_DATA_HOME is ignored in favour of the usual place under the home folder. Only
    // the path is worked out here; the variable is set back before a History is made, so nothing
    // is written to the real home.
    qputenv("XDG_DATA_HOME", "relative/path");
    EXPECT_EQ(DefaultHistoryFolder(), QDir::homePath() + "/.local/share/morvalin/history");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));

    History history;
    EXPECT_EQ(history.folder(), folder());
    EXPECT_TRUE(history.list().empty()); // no folder yet: an empty history
    EXPECT_EQ(recorded(history,
                       entrySet("2026-12-16T02:00:00.000Z", "COM1", ParameterOperation::Read, 16)),
              QString());
    // Recording creates both levels, and each must be closed to group and others. The mask 0777
    // drops the file type bits that stat returns along with the permissions.
    for (const QString &dir : {data.path() + "/morvalin", folder()}) {
        struct stat st {
        };
        ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << dir.toStdString();
    }
}

TEST_F(HistoryFolder, ListsNewestFirstAndLoadsWhatWasRecorded)
{
    History history;
    const ParameterSet read =
        entrySet("2026-12-16T02:00:00.000Z", "COM1", ParameterOperation::Read, 16);
    const ParameterSet write =
        entrySet("2026-12-16T02:05:30.250Z", "COM2", ParameterOperation::Write, 19);
    // Recorded out of order: the list goes by time, not by the order of recording.
    ASSERT_EQ(recorded(history, write), QString());
    ASSERT_EQ(recorded(history, read), QString());

    const std::vector<HistoryEntry> entries = history.list();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].time, write.time);
    EXPECT_EQ(entries[0].port, "COM2");
    EXPECT_EQ(entries[0].device, "/dev/pts/3");
    EXPECT_EQ(entries[0].operation, ParameterOperation::Write);
    EXPECT_EQ(entries[0].rowCount, 19);
    EXPECT_FALSE(entries[0].problem);
    EXPECT_EQ(entries[1].time, read.time);
    EXPECT_EQ(entries[1].operation, ParameterOperation::Read);
    EXPECT_EQ(entries[1].rowCount, 16);

    // Loading goes by the entry that list() returned. Entry 1 is the read, as the later write
    // stands before it.
    const ParameterSetResult loaded = history.load(entries[1]);
    ASSERT_TRUE(loaded.ok()) << ParameterSetErrorText(loaded.error).toStdString();
    EXPECT_EQ(*loaded.set, read);
    // An entry is an ordinary set file.
    EXPECT_TRUE(loadParameterSetFile(entries[0].path).ok());
    EXPECT_TRUE(entries[0].path.endsWith(".mvp"));
}

TEST_F(HistoryFolder, EntriesOfTheSameMillisecondAreKeptApart)
{
    History history;
    const ParameterSet a =
        entrySet("2026-12-16T02:00:00.000Z", "COM1", ParameterOperation::Read, 3);
    // Only the operation differs, so it tells which of the two entries is which. If the time alone
    // made the file name, the second recording would replace the first and the list would hold one
    // entry.
    ParameterSet b = a;
    b.operation = ParameterOperation::Write;
    ASSERT_EQ(recorded(history, a), QString());
    ASSERT_EQ(recorded(history, b), QString());
    const auto entries = history.list();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].operation, ParameterOperation::Write); // the later one first
}

TEST_F(HistoryFolder, ASetWithoutATimeIsStampedNow)
{
    History history;
    ParameterSet set;
    set.values[0] = 1;
    // The stamp must fall between this moment and the check below. The lower bound is loosened by
    // one millisecond, the upper one is not.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    ASSERT_EQ(recorded(history, set), QString());
    const auto entries = history.list();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_GE(entries[0].time, before.addMSecs(-1));
    EXPECT_LE(entries[0].time, QDateTime::currentDateTimeUtc());
}

TEST_F(HistoryFolder, KeepsTheNewestEntriesUpToItsLimit)
{
    History history(folder(), 5);
    // Each set is one second later than the last and carries its own number as row 0. Of 0 to 7
    // the five newest stay, so the list reads 7, 6, 5, 4, 3.
    for (int i = 0; i < 8; ++i) {
        ParameterSet set =
            entrySet("2026-12-16T02:00:00.000Z", "COM1", ParameterOperation::Read, 1);
        set.time = set.time.addSecs(i);
        set.values[0] = static_cast<std::uint8_t>(i);
        ASSERT_EQ(recorded(history, set), QString());
    }
    const auto entries = history.list();
    ASSERT_EQ(entries.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(*history.load(entries[i]).set->values[0], 7 - i);
}

// Entries are kept per port and per site's turnstile: one big site's run pushes
// out nothing of a small site's or a port's, a site's turnstile keeps its last
// year beyond the newest, and a port keeps only its newest.
TEST_F(HistoryFolder, ABigSiteKeepsEveryOtherSitesAndPortsEntries)
{
    History history(folder(), 5);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto at = [&](const char *port, QDateTime time, const QString &site = {},
                        const QString &turnstile = {}) {
        ParameterSet set = entrySet("2026-12-16T02:00:00.000Z", port, ParameterOperation::Read, 1);
        set.time = time;
        set.site = site;
        set.turnstile = turnstile;
        return set;
    };
    std::vector<ParameterSet> before;
    for (int i = 0; i < 8; ++i) // a port's, three years ago: only the newest 5 stay
        before.push_back(at("COM9", now.addDays(-1100).addSecs(i)));
    for (int i = 0; i < 2; ++i) // a small site's, beyond a year and beyond its newest 5
        before.push_back(at("COM1", now.addDays(-400).addSecs(i), "Depot", "Gate"));
    for (int i = 0; i < 6; ++i) // the same turnstile within the year: all stay
        before.push_back(at("COM1", now.addDays(-30).addSecs(i), "Depot", "Gate"));
    for (const auto &failure : history.record(before))
        ASSERT_FALSE(failure.has_value()) << HistoryFailureText(*failure).toStdString();

    // A site of 300 turnstiles, each on the same COM1 as the small site's, read twice.
    std::vector<ParameterSet> big;
    for (int visit = 0; visit < 2; ++visit)
        for (int i = 0; i < 300; ++i)
            big.push_back(
                at("COM1", now.addSecs(-60 + visit), "Stadium", QStringLiteral("Lane %1").arg(i)));
    for (const auto &failure : history.record(big))
        ASSERT_FALSE(failure.has_value()) << HistoryFailureText(*failure).toStdString();
    EXPECT_EQ(history.Syncs(), 2); // one for each record() of many

    std::map<QString, int> kept;
    for (const HistoryEntry &e : history.list())
        ++kept[e.site.isEmpty() ? e.port : e.site + "/" + e.turnstile];
    EXPECT_EQ(kept["COM9"], 5);
    EXPECT_EQ(kept["Depot/Gate"], 6);
    EXPECT_EQ(kept["Stadium/Lane 0"], 2);
    EXPECT_EQ(kept["Stadium/Lane 299"], 2);
    EXPECT_EQ(kept.size(), 302u);

    // Beyond the bound on a site's spare entries, the oldest of them go first;
    // its newest entries stay whatever the bound.
    const qint64 entryBytes = QFileInfo(history.list().back().path).size();
    History bounded(folder(), 2, entryBytes * 3 + entryBytes / 2);
    ASSERT_FALSE(bounded.record(at("COM9", now)).has_value());
    std::vector<QDateTime> gate;
    for (const HistoryEntry &e : bounded.list())
        if (e.turnstile == "Gate")
            gate.push_back(e.time);
    ASSERT_EQ(gate.size(), 5u); // the newest 2 and 3 spare ones
    EXPECT_EQ(gate.back(), now.addDays(-30).addSecs(1));
}

// A run that wrote a few entries syncs those and their folder, not the whole
// disk (whatever else is pending there, another program's); a big run syncs
// the disk once. A sync that fails is told, one with nothing left to sync is not.
TEST_F(HistoryFolder, SyncsWhatItWroteOneByOneAndABigRunTheWholeDiskOnce)
{
    History history(folder());
    const auto sets = [](qsizetype n) {
        std::vector<ParameterSet> many;
        for (qsizetype i = 0; i < n; ++i) {
            ParameterSet set =
                entrySet("2026-12-16T02:00:00.000Z", "COM1", ParameterOperation::Read, 16);
            set.port = QStringLiteral("COM%1").arg(i + 1);
            many.push_back(set);
        }
        return many;
    };
    const auto noFailures = [](const std::vector<std::optional<HistoryFailure>> &failures) {
        return std::none_of(failures.begin(), failures.end(),
                            [](const auto &f) { return f.has_value(); });
    };
    // The folder's own name is new in its parent's: only the whole disk holds it.
    ASSERT_TRUE(noFailures(history.record(sets(1))));
    EXPECT_EQ(history.WholeSyncs(), 1);
    EXPECT_EQ(history.FileSyncs(), 0);
    ASSERT_TRUE(noFailures(history.record(sets(1))));
    ASSERT_TRUE(noFailures(history.record(sets(History::kSyncEachUpTo))));
    EXPECT_EQ(history.WholeSyncs(), 1);
    EXPECT_EQ(history.FileSyncs(), 1 + History::kSyncEachUpTo);
    ASSERT_TRUE(noFailures(history.record(sets(History::kSyncEachUpTo + 1))));
    EXPECT_EQ(history.WholeSyncs(), 2);
    EXPECT_EQ(history.FileSyncs(), 1 + History::kSyncEachUpTo);

    // Trimmed by another writer before the sync: nothing of it was to last.
    QString path;
    ASSERT_FALSE(history.Add(sets(1).front(), &path));
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(history.Sync());

    // Something in the entry's place that cannot be synced.
    ASSERT_FALSE(history.Add(sets(1).front(), &path));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const std::optional<HistoryFailure> failure = history.Sync();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, HistoryFailure::Kind::CannotSync);
    EXPECT_EQ(failure->path, path);
    EXPECT_NE(failure->systemError, 0);
}

// A run lists the history while its lines work and trims by that listing at
// its end: what it added counts, an intent it removed does not.
TEST_F(HistoryFolder, ATrimByAnEarlierListingKeepsWhatAListingAtTheEndWould)
{
    History history(folder(), 3);
    const auto at = [](int second) {
        ParameterSet set =
            entrySet("2026-12-16T02:00:00.000Z", "COM1", ParameterOperation::Read, 3);
        set.time = set.time.addSecs(second);
        return set;
    };
    ASSERT_FALSE(history.record(at(0)));
    ASSERT_FALSE(history.record(at(1)));
    history.KnowEntries();
    for (int second = 2; second < 5; ++second)
        ASSERT_FALSE(history.Add(at(second)));
    ParameterSet intent = at(9);
    intent.operation = ParameterOperation::Write;
    intent.unfinished = true;
    QString path;
    ASSERT_FALSE(history.Add(intent, &path));
    ASSERT_FALSE(history.Remove(path));
    ASSERT_FALSE(history.Sync());
    ASSERT_FALSE(history.Trim());
    std::vector<QDateTime> kept;
    for (const HistoryEntry &e : history.list())
        kept.push_back(e.time);
    EXPECT_EQ(kept, (std::vector<QDateTime>{at(4).time, at(3).time, at(2).time}));
}

// Entries recorded before the history was kept per turnstile carry none in
// their names: of those, the newest thousand stay, and new entries push out none.
TEST_F(HistoryFolder, EntriesOfBeforeKeepTheirThousand)
{
    History history;
    ASSERT_EQ(history.limit(), 50);
    ASSERT_EQ(recorded(history,
                       entrySet("2026-12-16T01:00:00.000Z", "COM1", ParameterOperation::Read, 1)),
              QString());
    QFile first(folder() + "/" + files().front());
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray bytes = first.readAll();
    for (int i = 0; i < 1001; ++i) {
        const QString older = QStringLiteral("%1/20250101-%2-000-00.mvp")
                                  .arg(folder(), QTime(0, 0).addSecs(i).toString("HHmmss"));
        QFile copy(older);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly) && copy.write(bytes) == bytes.size());
    }
    ASSERT_EQ(history.list().size(), 1002u);
    ASSERT_EQ(recorded(history,
                       entrySet("2026-12-16T02:00:00.000Z", "COM9", ParameterOperation::Write, 2)),
              QString());
    const QStringList left = files();
    ASSERT_EQ(left.size(), 1002);
    EXPECT_FALSE(left.contains("20250101-000000-000-00.mvp"));
    EXPECT_TRUE(left.contains("20250101-000001-000-00.mvp"));
    EXPECT_EQ(history.list().front().port, "COM9");
}

TEST_F(HistoryFolder, AnUnwritableFolderGivesAReasonAndThrowsNothing)
{
    // A plain file where the folder should be: nobody, root included, can make
    // the folder there.
    QFile blocker(data.path() + "/morvalin");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    History history;
    QString reason;
    EXPECT_NO_THROW(reason = recorded(history, entrySet("2026-12-16T02:00:00.000Z", "COM1",
                                                        ParameterOperation::Read, 16)));
    EXPECT_TRUE(reason.startsWith(QStringLiteral("History not recorded: ")))
        << reason.toStdString();
    EXPECT_TRUE(reason.contains(data.path() + "/morvalin")) << reason.toStdString();
    EXPECT_TRUE(history.list().empty());

    // The folder itself taken by a file.
    QFile::remove(data.path() + "/morvalin");
    ASSERT_TRUE(QDir().mkpath(data.path() + "/morvalin"));
    QFile file(folder());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(recorded(History(), entrySet("2026-12-16T02:00:00.000Z", "COM1",
                                              ParameterOperation::Read, 16))
                     .isEmpty());
}

TEST_F(HistoryFolder, AnEntryEditedBeyondReadingIsListedWithItsProblem)
{
    History history;
    ASSERT_EQ(recorded(history,
                       entrySet("2026-12-16T02:00:00.000Z", "COM1", ParameterOperation::Read, 2)),
              QString());
    const QString path = history.list().front().path;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("00=999\n");
    f.close();
    // Leftovers of a killed save and files of other names are not entries.
    QFile(folder() + "/20261216-020000-000-00.mvp.aBcDeF").open(QIODevice::WriteOnly);
    QFile(folder() + "/notes.mvp").open(QIODevice::WriteOnly);

    const auto entries = history.list();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].time,
              QDateTime::fromString("2026-12-16T02:00:00.000Z", Qt::ISODateWithMs));
    ASSERT_TRUE(entries[0].problem);
    const QString problem = ParameterSetErrorText(*entries[0].problem);
    EXPECT_TRUE(problem.contains(", line ")) << problem.toStdString();
    EXPECT_FALSE(history.load(entries[0]).ok());
}

// Two processes record at once, each the same times: every entry is kept under a
// name of its own, none is reported lost, and a trim that finds an entry gone
// (the other process trimmed it) is no failure. With a limit, exactly that many
// are left once both are done. The same when each records a site's entries ten
// at a time, trimming once for them.
class TwoWriters : public HistoryFolder, public ::testing::WithParamInterface<std::tuple<int, bool>>
{
};

TEST_P(TwoWriters, LoseNothingAndReportNothing)
{
    constexpr int kEach = 300;
    constexpr int kBatch = 10;
    const auto [limit, batched] = GetParam();
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> writers;
    for (int w = 0; w < 2; ++w) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(gate[1]);
            char go = 0;
            (void)!read(gate[0], &go, 1); // both start together
            History history(folder(), limit);
            int failed = 0;
            std::vector<ParameterSet> batch;
            for (int i = 0; i < kEach; ++i) {
                ParameterSet set =
                    entrySet("2026-12-16T02:00:00.000Z", "COM1", ParameterOperation::Read, 1);
                set.time = set.time.addMSecs(i);
                set.values[0] = static_cast<std::uint8_t>(w);
                if (!batched) {
                    failed += history.record(set).has_value();
                    continue;
                }
                batch.push_back(set);
                if (batch.size() == kBatch) {
                    const auto failures = history.record(batch);
                    failed += int(failures.size() != batch.size());
                    for (const auto &failure : failures)
                        failed += failure.has_value();
                    batch.clear();
                }
            }
            _exit(std::min(failed, 100));
        }
        writers.push_back(child);
    }
    close(gate[0]);
    close(gate[1]); // the end of the pipe starts both
    for (const pid_t child : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "records reported as failed";
    }
    const QStringList names = files();
    EXPECT_EQ(names.size(), std::min(limit, 2 * kEach));
    for (const QString &name : names)
        EXPECT_FALSE(name.startsWith(u'.')) << "left behind: " << name.toStdString();
    if (limit >= 2 * kEach) {
        // Each time twice: one entry of each writer.
        int fromFirst = 0;
        for (const HistoryEntry &e : History(folder(), limit).list())
            fromFirst += *History(folder()).load(e).set->values[0] == 0;
        EXPECT_EQ(fromFirst, kEach);
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, TwoWriters,
                         ::testing::Combine(::testing::Values(1000, 100), ::testing::Bool()));

// A FIFO planted where the history keeps its entries is no entry: listing goes
// on without waiting for a writer that never comes.
TEST_F(HistoryFolder, AFifoAmongTheEntriesDoesNotHoldUpTheList)
{
    History history(folder());
    ASSERT_EQ(recorded(history,
                       entrySet("2026-12-16T01:00:00.000Z", "COM1", ParameterOperation::Read, 1)),
              QString());
    // Planted as itself, and behind a link with an entry's name.
    const QString fifo = folder() + "/20261216-020000-000-00.mvp";
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString elsewhere = data.path() + "/fifo";
    ASSERT_EQ(mkfifo(QFile::encodeName(elsewhere).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(elsewhere, folder() + "/20261216-030000-000-00.mvp"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(static_cast<int>(History(folder()).list().size()));
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 100 && done == 0; ++i) {
        done = waitpid(child, &status, WNOHANG);
        if (done == 0)
            usleep(50000);
    }
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "listing the history waited on the FIFO";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_LE(WEXITSTATUS(status), 3);
}

// Each entry against the one before it on its own port, passing over the other
// ports' entries; a row present on one side only is a change to or from none.
TEST(HistoryChanges, ComparesEachEntryWithTheOneBeforeOnTheSamePort)
{
    const auto entry = [](const char *port, std::vector<std::pair<int, int>> values,
                          bool unreadable = false) {
        HistoryEntry e;
        e.port = QString::fromLatin1(port);
        if (unreadable)
            e.problem = ParameterSetError{};
        for (auto [row, value] : values)
            e.values[row] = static_cast<std::uint8_t>(value);
        return e;
    };
    // Newest first.
    const std::vector<HistoryEntry> entries = {
        entry("COM1", {{0, 116}, {5, 9}, {16, 40}}), // 0: 05 8 -> 9, gate row 16 read now
        entry("COM2", {{0, 120}}),                   // 1: the first on COM2
        entry("COM1", {{0, 116}, {5, 8}}),           // 2: nothing changed
        entry("COM3", {}, true),                     // 3: unreadable
        entry("COM3", {{0, 1}}),                     // 4: the one after is unreadable
        entry("COM1", {{0, 116}, {5, 8}}),           // 5: the first on COM1
    };
    const auto changes = ChangesFromEntryBefore(entries);
    ASSERT_EQ(changes.size(), entries.size());
    ASSERT_TRUE(changes[0]);
    EXPECT_EQ(*changes[0], (std::vector<RowChange>{{5, 8, 9}, {16, std::nullopt, 40}}));
    EXPECT_FALSE(changes[1]);
    ASSERT_TRUE(changes[2]);
    EXPECT_TRUE(changes[2]->empty());
    EXPECT_FALSE(changes[3]);
    EXPECT_FALSE(changes[4]);
    EXPECT_FALSE(changes[5]);

    // Reading across an unreadable entry is no comparison either.
    const auto across = ChangesFromEntryBefore({entry("COM3", {{0, 2}}), entries[3], entries[4]});
    EXPECT_FALSE(across[0]);

    // A teach-in holds its one row: it is passed over, and compared with nothing.
    HistoryEntry taught = entry("COM1", {{0, 118}});
    taught.operation = ParameterOperation::Teach;
    const auto overTeach =
        ChangesFromEntryBefore({entry("COM1", {{0, 118}, {5, 8}}), taught, entries[5]});
    ASSERT_TRUE(overTeach[0]);
    EXPECT_EQ(*overTeach[0], (std::vector<RowChange>{{0, 116, 118}}));
    EXPECT_FALSE(overTeach[1]);
}

} // namespace

// What the history says of a turnstile's RAM, from its last write and the saves
// after it; a read changes nothing, another turnstile's entries change nothing.
struct StateCase {
    const char *name;
    // Oldest first: 'r' read, 'w' write (finished, not saved), 'W' write saved,
    // 'V' saved and EEPROM verified, 'R' EEPROM refused, 'n' save not
    // confirmed, 'u' unfinished, 's' save confirmed, 'x' save not confirmed,
    // 'o' another turnstile's unfinished write.
    const char *entries;
    bool unsaved;
    bool unfinished;
};

class HistoryStates : public HistoryFolder, public ::testing::WithParamInterface<StateCase>
{
};

TEST_P(HistoryStates, FollowTheLastWriteAndTheSavesAfterIt)
{
    History history(folder());
    const QDateTime t0 = QDateTime::fromString("2026-12-16T02:00:00.000Z", Qt::ISODateWithMs);
    ParameterSet who;
    who.site = "Stadium";
    who.turnstile = "Lane 1";
    who.port = "COM1";
    int n = 0;
    for (const char *c = GetParam().entries; *c; ++c, ++n) {
        ParameterSet set =
            entrySet("2026-12-16T02:00:00.000Z", "COM1", ParameterOperation::Write, 3);
        set.time = t0.addSecs(n);
        set.site = who.site;
        set.turnstile = *c == 'o' ? QStringLiteral("Lane 2") : who.turnstile;
        switch (*c) {
        case 'r':
            set.operation = ParameterOperation::Read;
            break;
        case 'W':
            set.save = SaveProof::Saved;
            break;
        case 'V':
            set.save = SaveProof::EepromVerified;
            break;
        case 'R':
            set.save = SaveProof::EepromRefused;
            break;
        case 'n':
            set.save = SaveProof::NotConfirmed;
            break;
        case 'u':
        case 'o':
            set.unfinished = true;
            set.values = {};
            set.values[4] = 1;
            set.values[9] = 2;
            break;
        case 's':
        case 'x':
            set.operation = ParameterOperation::Save;
            set.values = {};
            set.save = *c == 's' ? SaveProof::Saved : SaveProof::NotConfirmed;
            break;
        default:
            break;
        }
        ASSERT_FALSE(history.record(set).has_value());
    }
    ParameterSet byPort; // the same port without a site: another turnstile
    byPort.port = "COM1";
    const std::vector<HistoryTurnstileState> states = history.StatesOf({who, byPort});
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].unsaved, GetParam().unsaved);
    ASSERT_EQ(states[0].unfinished.has_value(), GetParam().unfinished);
    if (states[0].unfinished) {
        EXPECT_EQ(states[0].unfinished->rows, (std::vector<int>{4, 9}));
        EXPECT_EQ(states[0].unfinished->time.toMSecsSinceEpoch() % 1000, 0);
    }
    EXPECT_EQ(states[1], HistoryTurnstileState{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryStates,
    ::testing::Values(StateCase{"Nothing", "", false, false},
                      StateCase{"ReadsOnly", "rr", false, false},
                      StateCase{"WrittenNotSaved", "rwr", true, false},
                      StateCase{"WrittenAndSaved", "wW", false, false},
                      StateCase{"EepromVerified", "V", false, false},
                      StateCase{"EepromRefused", "R", true, false},
                      StateCase{"SaveNotConfirmed", "n", true, false},
                      StateCase{"SavedAfterwards", "ws", false, false},
                      StateCase{"AnUnprovedSaveLeavesTheWrite", "wx", true, false},
                      StateCase{"AnUnprovedSaveLeavesTheUnfinished", "ux", true, true},
                      StateCase{"Unfinished", "Wur", true, true},
                      StateCase{"FinishedByALaterSave", "us", false, false},
                      StateCase{"FinishedByALaterWrite", "uW", false, false},
                      StateCase{"AnotherTurnstilesDoesNotCount", "Wo", false, false}),
    [](const auto &info) { return std::string(info.param.name); });

// A connection asks whether a pass test left its values behind. The answer is
// the one the whole history gives; where no pass test of that turnstile is open
// it comes without reading the history through.
struct PendingCase {
    const char *name;
    // Oldest first: 'P' a pass test begun on COM1, 'E' its end with the values
    // back, 'e' its end without them, 'R' a restore of COM1, 'r' a read of COM1
    // with other values, 'S' a pass test begun by a site's turnstile on COM1,
    // 'o' a pass test begun on COM2 and left open.
    const char *entries;
    bool pending;
    bool wholeHistoryRead;
};

class HistoryPending : public HistoryFolder, public ::testing::WithParamInterface<PendingCase>
{
  protected:
    static TurnstileIdentity onPort(const char *port)
    {
        TurnstileIdentity who;
        who.port = QString::fromLatin1(port);
        who.program = "Morvalin 1.03";
        return who;
    }
    // Entries of a pass test are stamped now; a step later keeps their order.
    static void step() { QThread::msleep(2); }
};

TEST_P(HistoryPending, IsToldFromTheOpenPassTestsAsFromTheWholeHistory)
{
    History history(folder());
    // Other ports' reads around, as a long-used history has them.
    for (int i = 0; i < 40; ++i) {
        ParameterSet set =
            entrySet("2026-12-16T02:00:00.000Z", "COM9", ParameterOperation::Read, 16);
        set.port = QStringLiteral("COM%1").arg(10 + i);
        set.time = set.time.addSecs(i);
        ASSERT_FALSE(history.Add(set));
    }
    const TurnstileIdentity com1 = onPort("COM1");
    TurnstileIdentity lane = com1;
    lane.site = "Stadium";
    lane.turnstile = "Lane 1";
    PassTestResult ended;
    ended.saved03 = 110;
    ended.saved04 = 125;
    ended.state = PassTestState::Restored;
    PassTestResult notEnded;
    for (const char *c = GetParam().entries; *c; ++c) {
        step();
        switch (*c) {
        case 'P':
            ASSERT_FALSE(RecordPassTestStart(history, com1, 110, 125));
            break;
        case 'S':
            ASSERT_FALSE(RecordPassTestStart(history, lane, 110, 125));
            break;
        case 'o':
            ASSERT_FALSE(RecordPassTestStart(history, onPort("COM2"), 110, 125));
            break;
        case 'E':
            ASSERT_TRUE(ended.restored());
            ASSERT_FALSE(RecordPassTestEnd(history, com1, {}, ended));
            break;
        case 'e':
            ASSERT_FALSE(RecordPassTestEnd(history, com1, {}, notEnded));
            break;
        case 'R':
            ASSERT_FALSE(RecordRestore(history, com1, 110, 125));
            break;
        case 'r': {
            ParameterSet set =
                entrySet("2026-12-16T02:00:00.000Z", "COM1", ParameterOperation::Read, 16);
            set.time = QDateTime::currentDateTimeUtc();
            ASSERT_FALSE(history.record(set));
            break;
        }
        }
    }
    const std::vector<HistoryEntry> whole = history.list();
    const std::optional<PendingRestore> expected = FindPendingRestore(whole, com1);
    ASSERT_EQ(expected.has_value(), GetParam().pending);
    const std::vector<HistoryEntry> asked = EntriesForPendingRestore(history, {com1});
    EXPECT_EQ(!asked.empty(), GetParam().wholeHistoryRead);
    const std::optional<PendingRestore> told = FindPendingRestore(history, com1);
    ASSERT_EQ(told.has_value(), expected.has_value());
    if (told) {
        EXPECT_EQ(told->since, expected->since);
        EXPECT_EQ(told->value03, 110);
        EXPECT_EQ(told->value04, 125);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryPending,
    ::testing::Values(PendingCase{"NoPassTest", "", false, false},
                      PendingCase{"AnotherPortsTestOpen", "o", false, false},
                      PendingCase{"Open", "oP", true, true},
                      PendingCase{"EndedWithTheValuesBack", "PE", false, false},
                      PendingCase{"EndedWithoutThem", "Pe", true, true},
                      PendingCase{"RestoredByHand", "PeR", false, false},
                      PendingCase{"OtherValuesReadSince", "Pr", false, true},
                      PendingCase{"BegunByASitesTurnstileOnThePort", "S", true, true},
                      PendingCase{"AnEndClosesOnlyItsOwnTurnstilesTest", "SPE", false, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HistoryFolder, AHistoryOfBeforeIsReadWholeUntilTheNextRecordKeepsItsTestsApart)
{
    History history(folder());
    TurnstileIdentity who;
    who.port = "COM1";
    ASSERT_FALSE(RecordPassTestStart(history, who, 110, 125));
    // As a version before left it: no folder of open tests, and an entry whose
    // name does not say what it is.
    ASSERT_TRUE(QDir(folder() + "/.pass-tests").removeRecursively());
    QDir dir(folder());
    const QString name = dir.entryList({"*.mvp"}, QDir::Files).value(0);
    ASSERT_TRUE(dir.rename(name, name.left(22) + ".mvp")) << name.toStdString();
    EXPECT_FALSE(history.OpenPassTests());
    EXPECT_TRUE(FindPendingRestore(history, who));

    ParameterSet other = entrySet("2026-12-16T02:00:00.000Z", "COM2", ParameterOperation::Read, 3);
    ASSERT_FALSE(history.record(other));
    const auto open = history.OpenPassTests();
    ASSERT_TRUE(open);
    ASSERT_EQ(open->size(), 1u);
    EXPECT_EQ(open->front().operation, ParameterOperation::PassTestStart);
    EXPECT_TRUE(FindPendingRestore(history, who));
}

TEST_F(HistoryFolder, AStartTheOpenTestsCannotHoldIsNotRecorded)
{
    History history(folder());
    ASSERT_TRUE(QDir().mkpath(folder()));
    QFile blocking(folder() + "/.pass-tests");
    ASSERT_TRUE(blocking.open(QIODevice::WriteOnly));
    blocking.close();
    TurnstileIdentity who;
    who.port = "COM1";
    const std::optional<HistoryFailure> failure = RecordPassTestStart(history, who, 110, 125);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, HistoryFailure::Kind::CannotLink);
    EXPECT_TRUE(history.list().empty());
}

TEST_F(HistoryFolder, ATrimmedStartIsNoLongerOpen)
{
    History history(folder(), 2);
    TurnstileIdentity who;
    who.port = "COM1";
    ASSERT_FALSE(RecordPassTestStart(history, who, 110, 125));
    for (int i = 0; i < 3; ++i) {
        ParameterSet set =
            entrySet("2026-12-16T02:00:00.000Z", "COM1", ParameterOperation::Read, 3);
        set.time = QDateTime::currentDateTimeUtc().addSecs(i + 1);
        ASSERT_FALSE(history.record(set));
    }
    const auto open = history.OpenPassTests();
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->empty());
    EXPECT_TRUE(QDir(folder() + "/.pass-tests").isEmpty());
}
