// A site's job on every turnstile at once, against simulated controllers on
// real pseudo-terminals: what each controller was sent, what each turnstile's
// result says, and that one turnstile's failure never stops the others.

#include "TestEnv.h"
#include "TurnstileSim.h"

#include "controller/History.h"
#include "controller/ParameterRows.h"
#include "controller/SiteRun.h"
#include "controller/Trace.h"
#include "controller/Verdict.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using namespace std::chrono_literals;

namespace
{

using Commands = std::vector<std::string>;

Commands readsOf(const std::vector<int> &rows)
{
    Commands c;
    for (int row : rows)
        c.push_back("R " + std::to_string(kParameterRows[row].deviceIndex));
    return c;
}

Commands mainReads()
{
    std::vector<int> rows;
    for (int row = 0; row < kMainRowCount; ++row)
        rows.push_back(row);
    return readsOf(rows);
}

Commands operator+(Commands a, const Commands &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class SiteRunTest : public MorvalinTest
{
  protected:
    // A turnstile on its own simulator (COMn, n from 1), holding the template's
    // values unless drifted.
    sim::TurnstileSim &addTurnstile(const QString &name, int baud = 0)
    {
        sims_.push_back(std::make_unique<sim::TurnstileSim>(baud));
        const int n = int(sims_.size());
        config->linkPort(QStringLiteral("COM%1").arg(n),
                         QString::fromStdString(sims_.back()->slavePath()));
        SiteTurnstile t;
        t.name = name;
        t.port = QStringLiteral("COM%1").arg(n);
        t.templateSet = templateSet_;
        site_.turnstiles.push_back(t);
        for (int row = 0; row < kRowCount; ++row)
            sims_.back()->setRam(kParameterRows[row].deviceIndex, *templateSet_.values[row]);
        return *sims_.back();
    }

    std::vector<SiteTurnstileResult> run(SiteJob job, SiteRunCallbacks callbacks = {},
                                         SiteRunOptions options = {})
    {
        options.historyFolder = config->dataDir() + QStringLiteral("/history");
        options.program = QStringLiteral("test");
        SiteRun run(site_, {}, std::move(job), std::move(callbacks), std::move(options));
        return run.Run();
    }

    void clearReceived()
    {
        for (auto &sim : sims_)
            sim->clearReceived();
    }

    ParameterSet templateSet_ = [] {
        ParameterSet set;
        for (int row = 0; row < kRowCount; ++row)
            set.values[row] = std::uint8_t(10 + row);
        return set;
    }();
    Site site_ = [] {
        Site s;
        s.name = QStringLiteral("Stadium North");
        return s;
    }();
    std::vector<std::unique_ptr<sim::TurnstileSim>> sims_;
};

// Check reads every turnstile and compares: one matching, one drifted, one
// silent; the silent one is told apart and holds up no other.
TEST_F(SiteRunTest, CheckTellsMatchingDriftedAndSilentApart)
{
    addTurnstile(QStringLiteral("Lane 1 entry"));
    sim::TurnstileSim &drifted = addTurnstile(QStringLiteral("Lane 2 exit"));
    sim::TurnstileSim &silent = addTurnstile(QStringLiteral("Lane 3 entry"));
    drifted.setRam(4, 12);
    drifted.setRam(9, 30);
    silent.setFault({.silent = true});

    const auto results = run({.command = SiteCommand::Check});

    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].status, Exit::Done);
    EXPECT_TRUE(results[0].readComplete);
    EXPECT_TRUE(results[0].differences.empty());

    EXPECT_EQ(results[1].status, Exit::Differs);
    EXPECT_THAT(results[1].differences,
                ElementsAre(TemplateDifference{4, 4, 12, 14}, TemplateDifference{9, 9, 30, 19}));
    EXPECT_EQ(results[1].values.site, QStringLiteral("Stadium North"));
    EXPECT_EQ(results[1].values.turnstile, QStringLiteral("Lane 2 exit"));

    EXPECT_EQ(results[2].status, Exit::Controller);
    EXPECT_FALSE(results[2].readComplete);
    EXPECT_TRUE(results[2].differences.empty());
    EXPECT_EQ(results[2].stoppedIn, SitePhase::Read);
    EXPECT_EQ(results[2].stoppedAt, 0);
    EXPECT_EQ(results[2].failure.outcome, TransactionOutcome::NoAnswer);

    for (auto &sim : {0, 1})
        EXPECT_EQ(sims_[std::size_t(sim)]->commands(), mainReads());
    EXPECT_EQ(silent.commands(), readsOf({0}));
}

// Apply writes only what differs, reads it back, saves where asked and every row
// verified; a second apply only reads.
TEST_F(SiteRunTest, ApplyWritesOnlyTheDifferencesAndASecondApplyOnlyReads)
{
    sim::TurnstileSim &matching = addTurnstile(QStringLiteral("Lane 1 entry"));
    sim::TurnstileSim &drifted = addTurnstile(QStringLiteral("Lane 2 exit"));
    sim::TurnstileSim &silent = addTurnstile(QStringLiteral("Lane 3 entry"));
    drifted.setRam(4, 12);
    drifted.setRam(9, 30);
    silent.setFault({.silent = true});

    const auto results = run({.command = SiteCommand::Apply, .save = true});

    EXPECT_EQ(matching.commands(), mainReads());
    EXPECT_EQ(drifted.commands(), (mainReads() + Commands{"S 4 14", "S 9 19"} + readsOf({4, 9}) +
                                   Commands{"M", "R 0"}));
    EXPECT_EQ(silent.commands(), readsOf({0}));
    EXPECT_EQ(drifted.ram(4), 14);
    EXPECT_EQ(drifted.ram(9), 19);

    EXPECT_EQ(results[0].status, Exit::Done);
    EXPECT_TRUE(results[0].verified);
    EXPECT_FALSE(results[0].saved);
    EXPECT_EQ(results[0].written.count(), 0);

    EXPECT_EQ(results[1].status, Exit::Done);
    EXPECT_EQ(results[1].differences.size(), 2u); // as they were before
    EXPECT_EQ(results[1].written.values[4], 14);
    EXPECT_EQ(results[1].written.values[9], 19);
    EXPECT_EQ(results[1].written.count(), 2);
    EXPECT_TRUE(results[1].verified);
    EXPECT_TRUE(results[1].saved);

    EXPECT_EQ(results[2].status, Exit::Controller);
    EXPECT_FALSE(results[2].verified);
    EXPECT_FALSE(results[2].saved);

    clearReceived();
    silent.clearFaults();
    const auto again = run({.command = SiteCommand::Apply, .save = true});
    for (const auto &sim : sims_)
        EXPECT_EQ(sim->commands(), mainReads());
    for (const auto &r : again) {
        EXPECT_EQ(r.status, Exit::Done) << r.name.toStdString();
        EXPECT_TRUE(r.verified);
        EXPECT_FALSE(r.saved);
    }
}

TEST_F(SiteRunTest, DryRunOnlyReadsAndSaysWhatWouldBeWritten)
{
    addTurnstile(QStringLiteral("A"));
    sim::TurnstileSim &drifted = addTurnstile(QStringLiteral("B"));
    drifted.setRam(0, 100);

    const auto results = run({.command = SiteCommand::Apply, .save = true, .dryRun = true});

    EXPECT_EQ(results[0].status, Exit::Done);
    EXPECT_EQ(results[1].status, Exit::Differs);
    EXPECT_THAT(results[1].differences, ElementsAre(TemplateDifference{0, 0, 100, 10}));
    EXPECT_EQ(results[1].written.count(), 0);
    EXPECT_FALSE(results[1].verified);
    for (const auto &sim : sims_)
        EXPECT_EQ(sim->commands(), mainReads());
}

// A row that reads back other than written: status 4, and no "M" for that
// turnstile, while the other one is saved.
TEST_F(SiteRunTest, ARowReadBackOtherThanWrittenIsNotSaved)
{
    sim::TurnstileSim &keeps = addTurnstile(QStringLiteral("Keeps"));
    sim::TurnstileSim &forgets = addTurnstile(QStringLiteral("Forgets"));
    keeps.setRam(5, 1);
    forgets.setRam(5, 1);
    forgets.setRam(6, 1);

    SiteRunCallbacks callbacks;
    // The controller takes the write and then holds something else, as one with a
    // failing memory cell would.
    callbacks.row = [&](int turnstile, SitePhase phase, const BatchStep &step,
                        const TransactionResult &r) {
        if (turnstile == 1 && phase == SitePhase::Write && step.row == 6 && r.ok())
            forgets.setRam(6, 77);
    };
    const auto results = run({.command = SiteCommand::Apply, .save = true}, callbacks);

    EXPECT_EQ(results[0].status, Exit::Done);
    EXPECT_TRUE(results[0].saved);
    EXPECT_EQ(results[1].status, Exit::Differs);
    EXPECT_FALSE(results[1].verified);
    EXPECT_FALSE(results[1].saved);
    EXPECT_THAT(results[1].differing, ElementsAre(6));
    EXPECT_EQ(results[1].readBack.values[6], 77);
    EXPECT_EQ(results[1].readBack.values[5], 15);
    EXPECT_EQ(forgets.commands(), (mainReads() + Commands{"S 5 15", "S 6 16"} + readsOf({5, 6})));
}

// A refused write stops that turnstile at the row, with the rows before it
// written; nothing is read back or saved.
TEST_F(SiteRunTest, ARefusedWriteStopsThatTurnstileOnly)
{
    sim::TurnstileSim &other = addTurnstile(QStringLiteral("Other"));
    sim::TurnstileSim &refusing = addTurnstile(QStringLiteral("Refusing"));
    other.setRam(2, 0);
    for (int i : {1, 2, 3})
        refusing.setRam(i, 0);
    refusing.setWriteFault(2, {.status = 1});

    const auto results = run({.command = SiteCommand::Apply, .save = true});

    EXPECT_EQ(results[0].status, Exit::Done);
    EXPECT_TRUE(results[0].saved);
    EXPECT_EQ(results[1].status, Exit::Controller);
    EXPECT_EQ(results[1].stoppedIn, SitePhase::Write);
    EXPECT_EQ(results[1].stoppedAt, 2);
    EXPECT_EQ(results[1].failure.outcome, TransactionOutcome::Refused);
    EXPECT_EQ(results[1].written.count(), 1);
    EXPECT_EQ(results[1].written.values[1], 11);
    EXPECT_FALSE(results[1].saved);
    EXPECT_EQ(refusing.commands(), (mainReads() + Commands{"S 1 11", "S 2 12"}));
}

// Ports that do not open say why, each its own, and the others are served.
TEST_F(SiteRunTest, APortThatDoesNotOpenStopsOnlyItsTurnstile)
{
    addTurnstile(QStringLiteral("Fine"));
    SiteTurnstile missing;
    missing.name = QStringLiteral("Missing");
    missing.port = QStringLiteral("COM9"); // the test's dead link
    missing.templateSet = templateSet_;
    site_.turnstiles.push_back(missing);
    SiteTurnstile nowhere = missing;
    nowhere.name = QStringLiteral("Nowhere");
    nowhere.port = QStringLiteral("tcp://127.0.0.1:1");
    site_.turnstiles.push_back(nowhere);

    std::vector<int> opened;
    SiteRunCallbacks callbacks;
    callbacks.opened = [&](const SiteTurnstileResult &r) {
        opened.push_back(r.opened ? r.turnstile : -1 - r.turnstile);
    };
    const auto results = run({.command = SiteCommand::Read}, callbacks);

    EXPECT_EQ(results[0].status, Exit::Done);
    EXPECT_TRUE(results[0].readComplete);
    EXPECT_EQ(results[1].status, Exit::PortClosed);
    ASSERT_TRUE(results[1].openFailure);
    EXPECT_FALSE(results[1].openFailure->network);
    EXPECT_EQ(results[1].openFailure->probe.state, PortState::Missing);
    EXPECT_EQ(results[2].status, Exit::PortClosed);
    ASSERT_TRUE(results[2].openFailure);
    EXPECT_TRUE(results[2].openFailure->network);
    EXPECT_EQ(results[2].openFailure->reason.kind, PortFailure::Kind::NetOpen);
    EXPECT_THAT(opened, ::testing::UnorderedElementsAre(0, -2, -3));
}

// A controller that hangs up in the middle of a read ends its own turnstile,
// and its result says the line went: a device's, and a device server's
// connection (a simulator on a TCP port).
TEST_F(SiteRunTest, AHangUpInTheMiddleEndsOnlyThatTurnstile)
{
    // Network ports keep their locks in a runtime folder: the test's own.
    struct Runtime {
        QTemporaryDir dir;
        const bool had = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        const QByteArray was = qgetenv("XDG_RUNTIME_DIR");
        Runtime() { qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit()); }
        ~Runtime()
        {
            if (had)
                qputenv("XDG_RUNTIME_DIR", was);
            else
                qunsetenv("XDG_RUNTIME_DIR");
        }
    } runtime;
    addTurnstile(QStringLiteral("Fine"));
    sim::TurnstileSim &gone = addTurnstile(QStringLiteral("Gone"));
    gone.hangUpAtCommand(5);
    sims_.push_back(std::make_unique<sim::TurnstileSim>(sim::OpenTcpLine("127.0.0.1", 0), 0));
    sims_.back()->hangUpAtCommand(5);
    SiteTurnstile network;
    network.name = QStringLiteral("Gone too");
    network.port = QString::fromStdString(sims_.back()->slavePath());
    site_.turnstiles.push_back(network);

    const auto results = run({.command = SiteCommand::Read});

    EXPECT_EQ(results[0].status, Exit::Done);
    EXPECT_FALSE(results[0].hungUp);
    for (int n : {1, 2}) {
        EXPECT_EQ(results[n].status, Exit::Controller) << n;
        EXPECT_EQ(results[n].stoppedAt, 4) << n;
        EXPECT_EQ(results[n].failure.outcome, TransactionOutcome::LineFailed) << n;
        EXPECT_EQ(results[n].values.count(), 4) << n;
        EXPECT_TRUE(results[n].hungUp) << n;
    }
}

// Stop ends each line after the transaction it is in: every line finishes what
// it began, sends nothing more, and says it was interrupted.
TEST_F(SiteRunTest, StopEndsEveryLineAfterItsCurrentTransaction)
{
    for (int i = 0; i < 4; ++i)
        addTurnstile(QStringLiteral("T%1").arg(i), 9600);
    std::atomic<int> rows{0};
    std::unique_ptr<SiteRun> run;
    SiteRunCallbacks callbacks;
    callbacks.row = [&](int, SitePhase, const BatchStep &, const TransactionResult &) {
        if (++rows == 6)
            run->Stop();
    };
    SiteRunOptions options;
    options.recordHistory = false;
    run = std::make_unique<SiteRun>(site_, std::vector<int>{}, SiteJob{}, callbacks, options);
    run->Start();
    run->Wait();
    ASSERT_TRUE(run->Finished());

    int told = 0;
    for (std::size_t i = 0; i < sims_.size(); ++i) {
        const SiteTurnstileResult &r = run->Results()[i];
        EXPECT_TRUE(r.interrupted) << i;
        EXPECT_EQ(r.status, Exit::Controller);
        // Every read sent was answered and told: none was cut short.
        EXPECT_EQ(int(sims_[i]->commands().size()), r.values.count()) << i;
        EXPECT_LT(r.values.count(), kMainRowCount);
        told += r.values.count();
    }
    EXPECT_EQ(told, rows.load());
}

// The trace shows each line's bytes and the one wait that ran out, as a line of
// its own would: nothing for the looks in between.
TEST_F(SiteRunTest, TheTraceShowsTheBytesAndTheWaitThatRanOut)
{
    addTurnstile(QStringLiteral("Fine"));
    sim::TurnstileSim &silent = addTurnstile(QStringLiteral("Silent"));
    silent.setFault({.silent = true});
    TraceBuffer trace;
    SiteRunOptions options;
    options.trace = &trace;

    run({.command = SiteCommand::Read}, {}, options);

    int sent[2] = {0, 0}, received[2] = {0, 0}, noAnswer[2] = {0, 0};
    for (const TraceEvent &e : trace.Events()) {
        const int line = TracePortName(e.port) == u"COM1" ? 0 : 1;
        sent[line] += e.kind == TraceEvent::Kind::Sent;
        received[line] += e.kind == TraceEvent::Kind::Received;
        if (e.kind == TraceEvent::Kind::NoAnswer) {
            ++noAnswer[line];
            EXPECT_EQ(e.waitMs, kReplyWaitMs);
        }
    }
    EXPECT_EQ(sent[0], 32);
    EXPECT_EQ(received[0], 48);
    EXPECT_EQ(noAnswer[0], 0);
    EXPECT_EQ(sent[1], 2);
    EXPECT_EQ(received[1], 0);
    EXPECT_EQ(noAnswer[1], 1);
}

// Every complete read and every write goes into the history, naming the site and
// the turnstile.
TEST_F(SiteRunTest, TheHistoryKeepsEachReadAndWriteWithTheSiteAndTurnstile)
{
    addTurnstile(QStringLiteral("Lane 1 entry"));
    sim::TurnstileSim &drifted = addTurnstile(QStringLiteral("Lane 2 exit"));
    drifted.setRam(3, 0);
    sim::TurnstileSim &silent = addTurnstile(QStringLiteral("Silent"));
    silent.setFault({.silent = true});

    // The run's last word comes once, after every turnstile, with the history kept.
    History history(config->dataDir() + QStringLiteral("/history"));
    int finished = 0;
    std::vector<std::pair<int, std::size_t>> ended; // turnstiles finished, entries kept
    SiteRunCallbacks callbacks;
    callbacks.finished = [&](const SiteTurnstileResult &) { ++finished; };
    callbacks.ended = [&] { ended.emplace_back(finished, history.list().size()); };

    const auto results = run({.command = SiteCommand::Apply}, callbacks);
    for (const auto &r : results)
        EXPECT_TRUE(r.historyFailures.empty());
    EXPECT_THAT(ended, ElementsAre(std::pair(3, std::size_t(3))));

    std::vector<std::tuple<QString, QString, ParameterOperation, int>> entries;
    for (const HistoryEntry &e : history.list()) {
        EXPECT_EQ(e.site, QStringLiteral("Stadium North"));
        entries.emplace_back(e.turnstile, e.port, e.operation, e.rowCount);
    }
    EXPECT_THAT(entries, ::testing::UnorderedElementsAre(
                             std::tuple(QStringLiteral("Lane 1 entry"), QStringLiteral("COM1"),
                                        ParameterOperation::Read, kMainRowCount),
                             std::tuple(QStringLiteral("Lane 2 exit"), QStringLiteral("COM2"),
                                        ParameterOperation::Read, kMainRowCount),
                             std::tuple(QStringLiteral("Lane 2 exit"), QStringLiteral("COM2"),
                                        ParameterOperation::Write, 1)));
}

// Gate rows are read on a turnstile with a gate, by their own indices.
TEST_F(SiteRunTest, AGateTurnstileTakesPartWithItsGateRows)
{
    addTurnstile(QStringLiteral("Plain"));
    sim::TurnstileSim &gated = addTurnstile(QStringLiteral("Gated"));
    site_.turnstiles[1].gate = true;
    gated.setRam(kParameterRows[17].deviceIndex, 1);

    const auto results = run({.command = SiteCommand::Check});

    EXPECT_EQ(results[0].status, Exit::Done);
    EXPECT_EQ(results[1].status, Exit::Differs);
    EXPECT_THAT(results[1].differences,
                ElementsAre(TemplateDifference{17, kParameterRows[17].deviceIndex, 1, 27}));
    EXPECT_EQ(gated.commands(), mainReads() + readsOf({16, 17, 18}));
}

TEST_F(SiteRunTest, SaveLoadAndAngleOnEveryTurnstile)
{
    addTurnstile(QStringLiteral("A")).setAngle(33);
    addTurnstile(QStringLiteral("B")).setAngle(44);

    auto results = run({.command = SiteCommand::SaveEeprom});
    EXPECT_TRUE(results[0].saved && results[1].saved);
    results = run({.command = SiteCommand::LoadEeprom});
    EXPECT_TRUE(results[0].loaded && results[1].loaded);
    results = run({.command = SiteCommand::Angle});
    EXPECT_EQ(results[0].angle, 33);
    EXPECT_EQ(results[1].angle, 44);
    for (const auto &sim : sims_)
        EXPECT_THAT(sim->commands(), ElementsAre("M", "R 0", "L", "A"));
}

TEST_F(SiteRunTest, WriteWithVerifyAndSaveAndVerifyAlone)
{
    addTurnstile(QStringLiteral("A"));
    addTurnstile(QStringLiteral("B"));
    SiteJob write{.command = SiteCommand::Write, .save = true, .verifyAfter = true};
    write.values.values[2] = 200;
    write.values.values[7] = 201;

    auto results = run(write);
    for (const auto &r : results) {
        EXPECT_EQ(r.status, Exit::Done);
        EXPECT_TRUE(r.verified);
        EXPECT_TRUE(r.saved);
    }
    for (const auto &sim : sims_)
        EXPECT_EQ(sim->commands(), (Commands{"S 2 200", "S 7 201", "R 2", "R 7", "M", "R 0"}));

    sims_[1]->setRam(7, 5);
    SiteJob verify{.command = SiteCommand::Verify};
    verify.values = write.values;
    results = run(verify);
    EXPECT_EQ(results[0].status, Exit::Done);
    EXPECT_EQ(results[1].status, Exit::Differs);
    EXPECT_THAT(results[1].differing, ElementsAre(7));
}

TEST(SiteJobTest, SelectionAndChecksBeforeAnythingIsSent)
{
    Site site;
    site.name = QStringLiteral("S");
    for (const char *name : {"A", "B", "C"}) {
        SiteTurnstile t;
        t.name = QString::fromUtf8(name);
        t.port = QStringLiteral("COM1");
        site.turnstiles.push_back(t);
    }
    site.turnstiles[0].templateSet = ParameterSet{};
    site.turnstiles[2].gate = true;

    EXPECT_THAT(SelectTurnstiles(site, {}).turnstiles, ElementsAre(0, 1, 2));
    EXPECT_THAT(SelectTurnstiles(site, {"C", "A"}).turnstiles, ElementsAre(0, 2));
    const SiteSelection unknown = SelectTurnstiles(site, {"A", "a", "D", "D"});
    ASSERT_TRUE(unknown.problem);
    EXPECT_EQ(unknown.problem->kind, SiteJobProblem::Kind::UnknownName);
    EXPECT_EQ(unknown.problem->names, (QStringList{"a", "D"}));

    const auto noTemplate = CheckSiteJob(site, {}, {.command = SiteCommand::Check});
    ASSERT_TRUE(noTemplate);
    EXPECT_EQ(noTemplate->kind, SiteJobProblem::Kind::NoTemplate);
    EXPECT_EQ(noTemplate->names, (QStringList{"B", "C"}));
    EXPECT_FALSE(CheckSiteJob(site, {0}, {.command = SiteCommand::Apply}));
    EXPECT_FALSE(CheckSiteJob(site, {}, {.command = SiteCommand::Read}));

    SiteJob gateWrite{.command = SiteCommand::Write};
    gateWrite.values.values[16] = 1;
    const auto gate = CheckSiteJob(site, {}, gateWrite);
    ASSERT_TRUE(gate);
    EXPECT_EQ(gate->kind, SiteJobProblem::Kind::GateRows);
    EXPECT_EQ(gate->names, (QStringList{"A", "B"}));
    EXPECT_FALSE(CheckSiteJob(site, {2}, gateWrite));
    const auto none = CheckSiteJob(site, {}, {.command = SiteCommand::Verify});
    ASSERT_TRUE(none);
    EXPECT_EQ(none->kind, SiteJobProblem::Kind::NoValues);
}

TEST(SiteFileNameTest, ATurnstileNameBecomesOneSafeFileName)
{
    const struct {
        const char *name;
        const char *file;
    } cases[] = {
        {"Lane 1 entry", "Lane 1 entry.mvp"},
        {"a/b", "a_b.mvp"},
        {"../../etc/passwd", "_._.._etc_passwd.mvp"},
        {"..", "_..mvp"},
        {".", "_.mvp"},
        {".hidden", "_hidden.mvp"},
        {"tab\there", "tab_here.mvp"},
        {"Вход 2", "Вход 2.mvp"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SiteFileNameFor(QString::fromUtf8(c.name), QStringLiteral("mvp")),
                  QString::fromUtf8(c.file))
            << c.name;

    // Repeats are kept apart, in the order given.
    EXPECT_EQ(SiteFileNameFor("a/b", "mvp", {"a_b.mvp"}), QStringLiteral("a_b (2).mvp"));
    EXPECT_EQ(SiteFileNameFor("a_b", "mvp", {"a_b.mvp", "a_b (2).mvp"}),
              QStringLiteral("a_b (3).mvp"));

    // 64 code points of four bytes each do not fit 255 bytes with the suffix: cut at
    // whole code points.
    QString wide;
    for (int i = 0; i < 64; ++i)
        wide += QString::fromUcs4(U"\U0001F6AA");
    const QString file = SiteFileNameFor(wide, QStringLiteral("mvp"));
    EXPECT_LE(file.toUtf8().size(), 255);
    EXPECT_TRUE(file.endsWith(QStringLiteral(".mvp")));
    EXPECT_EQ(QString::fromUtf8(file.toUtf8()), file); // no half code point
    EXPECT_EQ(SiteFileNameFor(wide, "mvp", {file}).toUtf8().size() <= 255, true);
}

} // namespace

// "M" has no reply: a controller that hangs up on it is no save. The exchange
// after it proves one; without it the turnstile is not saved (status 1).
TEST_F(SiteRunTest, ASaveCountsOnlyWhenTheLineAnsweredAfterIt)
{
    sim::TurnstileSim &saves = addTurnstile(QStringLiteral("Saves"));
    sim::TurnstileSim &hangsUp = addTurnstile(QStringLiteral("Hangs up on M"));
    saves.setRam(4, 1);
    hangsUp.setRam(4, 1);
    // 16 reads, the write and its read-back: "M" is the 19th command.
    hangsUp.hangUpAtCommand(19);

    const auto results = run({.command = SiteCommand::Apply, .save = true});
    EXPECT_EQ(saves.commands(), (mainReads() + Commands{"S 4 14", "R 4", "M", "R 0"}));
    EXPECT_EQ(results[0].saveProof, SaveProof::Saved);
    EXPECT_EQ(Classify(results[0]).outcome, Outcome::AppliedSaved);
    EXPECT_EQ(results[0].status, Exit::Done);
    EXPECT_EQ(saves.eeprom(4), 14);

    EXPECT_EQ(hangsUp.commands(), (mainReads() + Commands{"S 4 14", "R 4", "M"}));
    EXPECT_TRUE(results[1].saved);                            // it went out...
    EXPECT_EQ(results[1].saveProof, SaveProof::NotConfirmed); // ...and nothing proves it
    EXPECT_EQ(Classify(results[1]).outcome, Outcome::SaveFailed);
    EXPECT_EQ(results[1].status, Exit::Controller);
    // The history remembers it as not saved.
    EXPECT_FALSE(results[0].after.unsaved);
    EXPECT_TRUE(results[1].after.unsaved);
}

// --verify-eeprom: after the save's proof, a pause, "L" and a read of every row
// written. An EEPROM that did not take them leaves the RAM with its old values
// after "L": they are written again, and the turnstile is not saved.
TEST_F(SiteRunTest, AVerifiedSaveReadsTheEepromBackAndARefusedOneRestoresTheRam)
{
    sim::TurnstileSim &takes = addTurnstile(QStringLiteral("Takes"));
    sim::TurnstileSim &refuses = addTurnstile(QStringLiteral("Refuses"));
    sim::TurnstileSim &gone = addTurnstile(QStringLiteral("Gone after L"));
    for (auto *sim : {&takes, &refuses, &gone}) {
        sim->setRam(4, 1);
        sim->setRam(9, 1);
        sim->setEeprom(4, 1);
        sim->setEeprom(9, 1);
    }
    refuses.setEepromRefuses(true);
    gone.setEepromRefuses(true);
    // 16 reads, 2 writes, 2 read-backs, "M", "R 0", "L", then the first read.
    gone.hangUpAtCommand(24);

    const auto began = std::chrono::steady_clock::now();
    const auto results = run({.command = SiteCommand::Apply, .save = true, .verifyEeprom = true});
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(200));
    const Commands saved = mainReads() + Commands{"S 4 14", "S 9 19"} + readsOf({4, 9}) +
                           Commands{"M", "R 0", "L"} + readsOf({4, 9});
    EXPECT_EQ(takes.commands(), saved);
    EXPECT_EQ(results[0].saveProof, SaveProof::EepromVerified);
    EXPECT_EQ(Classify(results[0]).outcome, Outcome::AppliedSaved);
    EXPECT_EQ(results[0].status, Exit::Done);
    EXPECT_FALSE(results[0].after.unsaved);

    EXPECT_EQ(refuses.commands(), (saved + Commands{"S 4 14", "S 9 19"}));
    EXPECT_EQ(refuses.eeprom(4), 1);
    EXPECT_EQ(refuses.ram(4), 14); // never left worse than before
    EXPECT_EQ(refuses.ram(9), 19);
    EXPECT_EQ(results[1].saveProof, SaveProof::EepromRefused);
    EXPECT_EQ(Classify(results[1]).outcome, Outcome::SaveFailed);
    EXPECT_EQ(results[1].status, Exit::Controller);
    EXPECT_TRUE(results[1].after.unsaved);

    // Proven saved by "R 0", but the check never came back: no proof of the EEPROM.
    EXPECT_EQ(results[2].saveProof, SaveProof::Saved);
    EXPECT_EQ(results[2].status, Exit::Controller);
}

// A write whose reply was cut short: the row is read back, and what the
// controller holds decides whether it was written; a row that cannot be read
// back either is not known, never "not written".
TEST_F(SiteRunTest, ACutReplyIsReadBackAndARowNotReadIsUnknown)
{
    sim::TurnstileSim &cut = addTurnstile(QStringLiteral("Cut"));
    sim::TurnstileSim &gone = addTurnstile(QStringLiteral("Gone"));
    for (auto *sim : {&cut, &gone}) {
        sim->setRam(3, 0);
        sim->setRam(7, 0);
        sim->setRam(9, 0);
    }
    cut.setWriteFault(7, {.replyBytes = 1}); // takes the value, answers "S" only
    gone.setWriteFault(7, {.hangUp = true});

    const auto results = run({.command = SiteCommand::Apply});
    EXPECT_EQ(cut.commands(), (mainReads() + Commands{"S 3 13", "S 7 17", "R 7"}));
    EXPECT_EQ(results[0].written.values[3], 13);
    EXPECT_EQ(results[0].written.values[7], 17);
    EXPECT_FALSE(results[0].written.values[9].has_value());
    EXPECT_TRUE(results[0].unknown.empty());
    EXPECT_EQ(Classify(results[0]).outcome, Outcome::WriteFailed);
    // What the reports give as After: the rows written, the row not reached as
    // read before, the row not known without a value.
    const ParameterSet after = ValuesAfter(results[0]);
    EXPECT_EQ(after.values[3], 13);
    EXPECT_EQ(after.values[7], 17);
    EXPECT_EQ(after.values[9], 0);
    EXPECT_EQ(after.values[0], 10);
    EXPECT_EQ(ValuesAfter(results[1]).values[3], 13);
    EXPECT_FALSE(ValuesAfter(results[1]).values[7].has_value());

    EXPECT_EQ(results[1].written.count(), 1);
    EXPECT_THAT(results[1].unknown, ElementsAre(7));
    EXPECT_TRUE(results[1].after.unsaved);
}

// What this computer wrote and did not see saved is remembered: the next check
// says so, and the next apply with a save sends "M" although nothing differs.
TEST_F(SiteRunTest, UnsavedValuesAreRememberedUntilASaveIsProved)
{
    sim::TurnstileSim &sim = addTurnstile(QStringLiteral("Lane"));
    sim.setRam(5, 0);
    auto results = run({.command = SiteCommand::Apply});
    EXPECT_FALSE(results[0].before.unsaved);
    EXPECT_TRUE(results[0].after.unsaved);

    results = run({.command = SiteCommand::Check});
    EXPECT_TRUE(results[0].before.unsaved);
    EXPECT_TRUE(results[0].differences.empty());

    sim.clearReceived();
    results = run({.command = SiteCommand::Apply, .save = true});
    EXPECT_EQ(sim.commands(), (mainReads() + Commands{"M", "R 0"}));
    EXPECT_FALSE(results[0].after.unsaved);
    EXPECT_EQ(sim.eeprom(5), 15);

    sim.clearReceived();
    results = run({.command = SiteCommand::Apply, .save = true});
    EXPECT_EQ(sim.commands(), mainReads()); // saved: nothing more to do
    EXPECT_FALSE(results[0].before.unsaved);
}
