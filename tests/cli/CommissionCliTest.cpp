// Commissioning from the shell: morvalin-cli as a child process against the
// simulator on real pseudo-terminals, teaching rows and running the pass test,
// with every way out of the test checked for what it leaves in the controller
// and in the history.

#include "TestEnv.h"
#include "TurnstileSim.h"
#include "Waiting.h"

#include "controller/History.h"
#include "texts/Texts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <gmock/gmock.h>

#include <chrono>
#include <csignal>
#include <memory>

using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;

namespace
{

// What one finished run of the tool left behind. The status stays -1 for a run that did not exit
// by itself, so a crash or a timeout can never pass for one of the statuses 0, 1 or 2 the tests
// expect.
struct ToolRun {
    int status = -1;
    QString out, err;
    // Takes the whole of standard output as one document. Anything else gives an empty object, in
    // which every toBool() is false and every toInt() is 0, so a check for false proves something
    // only beside a check for a value that is present.
    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

class CommissionCliTest : public MorvalinTest
{
  protected:
    void SetUp() override { link(); }

    // (Re)places the controller on COM1: a new one stands for the same
    // turnstile reached again after its line went away.
    void link()
    {
        // The new simulator is built before the old one is destroyed, and COM1 is then pointed at
        // the new one's path. Pointers or references to the old simulator are dead after this.
        sim = std::make_unique<sim::TurnstileSim>();
        config->linkPort(QStringLiteral("COM1"), QString::fromStdString(sim->slavePath()));
        // Starting values that differ from the 123 and 117 a pass test writes to these rows, so
        // that a check of the RAM tells a restored controller from one left in the test.
        sim->setRam(3, 110);
        sim->setRam(4, 125);
    }

    // Starts the tool without waiting for its end, for tests that must act while it runs. The
    // caller owns the process and hands it to finish(), which deletes it.
    static QProcess *start(const QStringList &args)
    {
        auto *p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Set over whatever the shell running the tests has, because the tests look for English
        // phrases such as "put back".
        env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        p->setProcessEnvironment(env);
        p->setProgram(QStringLiteral(MORVALIN_CLI_BIN));
        p->setArguments(args);
        p->start();
        p->waitForStarted(5000);
        return p;
    }

    // Waits for the end, collects status and output, and deletes the process; the pointer must not
    // be used afterwards. The output is read only after the exit, so it is complete.
    static ToolRun finish(QProcess *p, int timeoutMs = 20000)
    {
        ToolRun r;
        // kill() only sends the signal. The second wait lets the end arrive, so that the exit
        // status read below is that of the killed process.
        if (!p->waitForFinished(timeoutMs)) {
            p->kill();
            p->waitForFinished(2000);
        }
        // The exit code means nothing after a death by signal, so such an end is turned into -1.
        r.status = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
        r.out = QString::fromUtf8(p->readAllStandardOutput());
        r.err = QString::fromUtf8(p->readAllStandardError());
        delete p;
        return r;
    }

    static ToolRun run(const QStringList &args, int timeoutMs = 20000)
    {
        return finish(start(args), timeoutMs);
    }

    static QStringList port(const QStringList &args)
    {
        return QStringList{QStringLiteral("--port"), QStringLiteral("COM1")} + args;
    }

    std::vector<HistoryEntry> history() const
    {
        // Opened anew on each call, so it sees what the child processes have written by then. The
        // tests rely on the newest entry coming first.
        return History(config->dataDir() + QStringLiteral("/morvalin/history")).list();
    }

    // The commands that changed something: writes and permissions.
    std::vector<std::string> changes() const
    {
        // Keeps the order of sending and drops the rest: of "R 3", "S 3 123" and "B" only "S 3
        // 123" stays. An empty result therefore still allows reads.
        std::vector<std::string> out;
        for (const std::string &c : sim->commands())
            if (c[0] == 'S' || c[0] == 'C')
                out.push_back(c);
        return out;
    }

    // A pass test left rows 03 and 04 at its values: the next connection says
    // so, restore without --yes on no terminal changes nothing, with --yes puts
    // them back, and then nothing is pending any more.
    void expectOfferAndRestore()
    {
        // Needs an unfinished test in the history and a controller that answers. The offer does
        // not make the read fail: it goes to standard error and the status stays 0.
        const ToolRun read = run(port({QStringLiteral("read")}));
        EXPECT_EQ(read.status, 0);
        EXPECT_THAT(read.err.toStdString(), HasSubstr("put back 03=110 and 04=125"));
        EXPECT_THAT(read.err.toStdString(), HasSubstr("morvalin-cli --port COM1 restore"));

        // No test begins over the values of one that was not put back.
        sim->clearReceived();
        // The log was cleared just before, so the check of changes() below covers both this
        // refused test and the restore that nobody confirmed.
        EXPECT_EQ(run(port({QStringLiteral("test-cycle"), QStringLiteral("--passes"),
                            QStringLiteral("1")}))
                      .status,
                  2);
        // The child's standard input is a pipe, not a terminal, so there is nobody to ask and the
        // command ends with status 2.
        const ToolRun unasked = run(port({QStringLiteral("restore")}));
        EXPECT_EQ(unasked.status, 2);
        EXPECT_TRUE(changes().empty());

        const ToolRun restore = run(port({QStringLiteral("restore"), QStringLiteral("--yes")}));
        EXPECT_EQ(restore.status, 0) << restore.err.toStdString();
        EXPECT_EQ(sim->ram(3), 110);
        EXPECT_EQ(sim->ram(4), 125);
        // A further connection shows that the restore also closed the record, not only that it
        // wrote the rows.
        const ToolRun again = run(port({QStringLiteral("read")}));
        EXPECT_THAT(again.err.toStdString(), Not(HasSubstr("put back")));
    }

    std::unique_ptr<sim::TurnstileSim> sim;
};

TEST_F(CommissionCliTest, TestCycleMeasuresEachPassRestoresAndKeepsTheRecord)
{
    sim->setBarMotion({});
    const ToolRun r = run(
        port({QStringLiteral("--json"), QStringLiteral("test-cycle"), QStringLiteral("--passes"),
              QStringLiteral("2"), QStringLiteral("--period"), QStringLiteral("3")}));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject doc = r.json();
    EXPECT_TRUE(doc[QStringLiteral("restored")].toBool());
    EXPECT_FALSE(doc[QStringLiteral("interrupted")].toBool());
    EXPECT_EQ(doc[QStringLiteral("verdict")].toString(), QStringLiteral("passed"));
    const QJsonArray passes = doc[QStringLiteral("passes")].toArray();
    ASSERT_EQ(passes.size(), 2);
    // Directions alternate and entry comes first, so two passes make one of each; the permission
    // counts below must agree with that.
    EXPECT_EQ(passes[0][QStringLiteral("direction")].toString(), QStringLiteral("entry"));
    EXPECT_EQ(passes[1][QStringLiteral("direction")].toString(), QStringLiteral("exit"));
    // The first permission goes at the start and the second one period later: 3 s is 3000 ms, and
    // 2940 to 3060 is accepted.
    EXPECT_NEAR(passes[1][QStringLiteral("sent_ms")].toInt(), 3000, 60);
    // Read every 100 ms: within one reading's travel of the end position.
    EXPECT_NEAR(passes[1][QStringLiteral("farthest")].toInt(), 240, 10);
    // Asked of the simulator itself, so that "restored" in the document is not taken on the tool's
    // word.
    EXPECT_EQ(sim->ram(3), 110);
    EXPECT_EQ(sim->ram(4), 125);
    EXPECT_EQ(sim->entryPermissions(), 1);
    EXPECT_EQ(sim->exitPermissions(), 1);

    const auto entries = history();
    // One entry for the start and one for the end, newest first. The start holds the values from
    // before the test, 110 for row 03, which is what a later restore needs if no end is ever
    // written.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].operation, ParameterOperation::PassTestStart);
    EXPECT_EQ(entries[1].values[3], 110);
    EXPECT_EQ(entries[0].operation, ParameterOperation::PassTestEnd);
    EXPECT_EQ(entries[0].values[4], 125);
    EXPECT_THAT(entries[0].detail.toStdString(), HasSubstr("restored=yes"));
}

TEST_F(CommissionCliTest, AControllerThatIsNeverReadyGivesUpAfterFiftyPollsAndOffersTheRestore)
{
    sim->setStuck(true);
    sim::Fault never;
    never.silent = true;
    // Only the readiness question goes unanswered. The test values are still written, which is why
    // the rows hold 123 and 117 at the end.
    sim->setReadyFault(never);
    const ToolRun r =
        run(port({QStringLiteral("test-cycle"), QStringLiteral("--passes"), QStringLiteral("1"),
                  QStringLiteral("--period"), QStringLiteral("1")}),
            60000);
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err.toStdString(), HasSubstr(Msg::RestoreGivenUp.toStdString()));
    EXPECT_THAT(r.err.toStdString(), HasSubstr("Put back by hand: 03=110 and 04=125"));
    const auto commands = sim->commands();
    // Counted over the whole run, so a "B" sent at any other point would change this number too.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "B"), 50);
    // The tool did not write to a controller that never said it was ready; the test values are
    // still there.
    EXPECT_EQ(sim->ram(3), 123);
    EXPECT_EQ(sim->ram(4), 117);

    // Without this the restore would meet the same silence and give up again.
    sim->clearFaults();
    expectOfferAndRestore();
}

TEST_F(CommissionCliTest, CtrlCStopsThePermissionsStillRestoresAndEndsWithStatusOne)
{
    sim->setBarMotion({});
    QProcess *p = start(
        port({QStringLiteral("--json"), QStringLiteral("test-cycle"), QStringLiteral("--passes"),
              QStringLiteral("20"), QStringLiteral("--period"), QStringLiteral("1")}));
    // The first exit permission is the second of the run, so the signal arrives with two of the
    // twenty given. By then the test values are in the controller and there is something to
    // restore.
    ASSERT_TRUE(WaitUntil([&] { return sim->exitPermissions() == 1; }, 5s));
    ::kill(pid_t(p->processId()), SIGINT);
    const ToolRun r = finish(p);
    // The tool caught the signal and ended by itself. Had SIGINT killed it, finish() would give
    // -1.
    EXPECT_EQ(r.status, 1);
    const QJsonObject doc = r.json();
    EXPECT_TRUE(doc[QStringLiteral("interrupted")].toBool());
    EXPECT_TRUE(doc[QStringLiteral("restored")].toBool());
    EXPECT_EQ(doc[QStringLiteral("passes")].toArray().size(), 2);
    // No third permission followed the signal, and the document above lists the same two passes.
    EXPECT_EQ(sim->entryPermissions() + sim->exitPermissions(), 2);
    EXPECT_EQ(sim->ram(3), 110);
    EXPECT_EQ(sim->ram(4), 125);
    EXPECT_TRUE(history().front().values[3].has_value()); // ended restored
}

// The ways out that leave the controller at the test values: the record is
// found at the next connection and the restore is offered.
enum class WayOut { LineHangsUp, ToolKilled };

// Runs the same test for each way out; both must end in the same offer and the same restore.
class CommissionWayOut : public CommissionCliTest, public ::testing::WithParamInterface<WayOut>
{
};

TEST_P(CommissionWayOut, LeavesTheRecordThatTheNextConnectionOffersToRestore)
{
    sim->setBarMotion({});
    QProcess *p =
        start(port({QStringLiteral("test-cycle"), QStringLiteral("--passes"), QStringLiteral("6"),
                    QStringLiteral("--period"), QStringLiteral("1")}));
    // Waits until the test is well under way, with the rows changed and passes still to come, so
    // that the way out is taken before the tool restores anything.
    ASSERT_TRUE(WaitUntil([&] { return sim->exitPermissions() == 1; }, 5s));
    if (GetParam() == WayOut::LineHangsUp) {
        // The tool outlives its line here, so it can still report that it gave up, and it ends
        // with status 1.
        sim->hangUp();
        const ToolRun r = finish(p);
        EXPECT_EQ(r.status, 1);
        EXPECT_THAT(r.err.toStdString(), HasSubstr(Msg::RestoreGivenUp.toStdString()));
        // The controller behind it kept the test values.
        link();
        // Must come after link(), which sets these rows to 110 and 125 again.
        sim->setRam(3, 123);
        sim->setRam(4, 117);
    } else {
        // SIGKILL leaves the tool no chance to record anything, so the offer checked below can
        // rest only on what was in the history before the kill. The result is ignored, as there is
        // no message or exit code to check.
        p->kill();
        finish(p);
        // The same simulator goes on here; the value shows that the kill came before a restore.
        EXPECT_EQ(sim->ram(3), 123);
    }
    expectOfferAndRestore();
}

INSTANTIATE_TEST_SUITE_P(Ways, CommissionWayOut,
                         ::testing::Values(WayOut::LineHangsUp, WayOut::ToolKilled),
                         [](const auto &info) {
                             return info.param == WayOut::LineHangsUp ? "LineHangsUp"
                                                                      : "ToolKilled";
                         });

// One teaching: the row as typed, the index the controller knows it by, the angle the bar stands
// at, and the outcome. Row and index are equal in these cases but not for every row: row 16 has
// index 18.
struct TeachCase {
    const char *name;
    const char *row;
    int index;
    int angle;
    bool force;
    int status;
    bool written;
};

class CommissionTeach : public CommissionCliTest, public ::testing::WithParamInterface<TeachCase>
{
};

TEST_P(CommissionTeach, WritesTheAngleOnlyWithinTheRowsRangeUnlessForced)
{
    const TeachCase &c = GetParam();
    // A value none of the cases teaches, so both a write and its absence show in the RAM.
    sim->setRam(c.index, 7);
    sim->setAngle(std::uint8_t(c.angle));
    QStringList args = port({QStringLiteral("--json"), QStringLiteral("teach"),
                             QString::fromLatin1(c.row), QStringLiteral("--yes")});
    if (c.force)
        args << QStringLiteral("--force");
    const ToolRun r = run(args);
    EXPECT_EQ(r.status, c.status) << r.err.toStdString();
    // Holds for refused cases too: the row is read and reported before the range decides.
    EXPECT_EQ(r.json()[QStringLiteral("before")].toInt(), 7);
    if (c.written) {
        EXPECT_EQ(sim->ram(c.index), c.angle);
        const std::string write = "S " + std::to_string(c.index) + " " + std::to_string(c.angle);
        // Exactly one write and nothing else that changes the controller, for example "S 14 105"
        // for the falling range.
        EXPECT_EQ(changes(), (std::vector<std::string>{write}));
        // Read back after the write.
        EXPECT_EQ(sim->commands().back(), "R " + std::to_string(c.index));
        const auto entries = history();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].operation, ParameterOperation::Teach);
        // The history keeps the replaced value beside the new one; the visit report shows both.
        EXPECT_EQ(entries[0].detail, QStringLiteral("before=7"));
    } else {
        EXPECT_EQ(sim->ram(c.index), 7);
        EXPECT_TRUE(changes().empty());
        EXPECT_TRUE(history().empty());
    }
}

// The last two cases differ only in force: 130 on row 03 is refused with status 2, then written.
// For row 14 the angle 105 lies between 100 and 119, but would be refused if the first number,
// 119, were taken as the lower end.
INSTANTIATE_TEST_SUITE_P(
    Rows, CommissionTeach,
    ::testing::Values(TeachCase{"RestAngle", "00", 0, 118, false, 0, true},
                      TeachCase{"OneValueRange", "12", 12, 120, false, 0, true},
                      // "[ 119...100 ]" is written high to low.
                      TeachCase{"FallingRange", "14", 14, 105, false, 0, true},
                      TeachCase{"OutsideRange", "03", 3, 130, false, 2, false},
                      TeachCase{"OutsideRangeForced", "03", 3, 130, true, 0, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CommissionCliTest, TeachRefusesRowsThatAreNoAngleAndAsksWithoutYes)
{
    for (const char *row : {"09", "10", "11", "13", "16"}) {
        const ToolRun r =
            run(port({QStringLiteral("teach"), QString::fromLatin1(row), QStringLiteral("--yes")}));
        EXPECT_EQ(r.status, 2) << row;
        EXPECT_THAT(r.err.toStdString(), HasSubstr("is not an angle")) << row;
    }
    // Refused before any byte was sent, not even a read, although --yes was given.
    EXPECT_TRUE(sim->commands().empty());

    sim->setAngle(118);
    const ToolRun r = run(port({QStringLiteral("teach"), QStringLiteral("00")}));
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err.toStdString(), HasSubstr("on a terminal, or give --yes"));
    // Reading is allowed before the question is asked, so only writes and permissions are ruled
    // out here.
    EXPECT_TRUE(changes().empty());
}

// The protocol a technician hands over: the rows, what was taught (old → new)
// and the pass test with its figures, in the PDF as set and in the CSV.
TEST_F(CommissionCliTest, TheVisitReportOfOneTurnstileCarriesItsCommissioning)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed (poppler-utils)";
    sim->setRam(0, 114);
    sim->setAngle(116);
    ASSERT_EQ(
        run(port({QStringLiteral("teach"), QStringLiteral("00"), QStringLiteral("--yes")})).status,
        0);
    sim->setBarMotion({});
    ASSERT_EQ(run(port({QStringLiteral("test-cycle"), QStringLiteral("--passes"),
                        QStringLiteral("2"), QStringLiteral("--period"), QStringLiteral("3")}))
                  .status,
              0);

    const QString pdf = config->path() + QStringLiteral("/visit.pdf");
    const QString csv = config->path() + QStringLiteral("/visit.csv");
    // The file's suffix picks the form. Each report is a process of its own, so it learns of the
    // teaching and the test from what the earlier runs left on disk.
    for (const QString &file : {pdf, csv}) {
        const ToolRun r = run(port({QStringLiteral("report"), QStringLiteral("-o"), file}));
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
    }
    QProcess text;
    // The layout option keeps a table row on one line, which the expression for row 00 below
    // needs; the final dash sends the text to standard output.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(10000));
    const std::string page = QString::fromUtf8(text.readAllStandardOutput()).toStdString();
    for (const char *expected :
         {"Visit report: COM1", "Commissioning", "Pass test at", "a permission every 3 s",
          "entry 1 of 1 passed, exit 1 of 1 passed: passed", "Rows 03 and 04 were put back."})
        EXPECT_THAT(page, HasSubstr(expected)) << page;
    EXPECT_THAT(page, testing::ContainsRegex("00 +Initialisation angle +114 +116"));

    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString table = QString::fromUtf8(file.readAll());
    // From the caption on: no template, before 114, after 116, written left empty, saved "no",
    // result "taught", no note. Teaching changes the RAM only.
    EXPECT_TRUE(table.contains(u"COM1,COM1,0,0,00  Initialisation angle,,114,116,,no,taught,\r\n"))
        << table.toStdString();
    // One line for each of the two passes; the summary line checked next is quoted because its
    // text contains commas.
    EXPECT_EQ(table.count(u",pass-passed,\r\n"), 2);
    EXPECT_TRUE(table.contains(
        u"\"pass test: period 3 s, entry 1/1, exit 1/1, restored yes\",,,,,no,pass-test-passed,"));
}

TEST_F(CommissionCliTest, ATurnstileOfASiteIsTaughtAndTestedByItsName)
{
    const QString site = config->path() + QStringLiteral("/lanes.mvsite");
    QFile file(site);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("MORVALIN-SITE 1\nname = Depot\n\n[Lane 2]\nport = COM1\n");
    // Closed before the tool starts, so that the child finds the whole text in the file.
    file.close();
    const QStringList only = {QStringLiteral("--site"), site, QStringLiteral("--only"),
                              QStringLiteral("Lane 2")};
    sim->setStuck(true);
    const ToolRun teach = run(
        only + QStringList{QStringLiteral("teach"), QStringLiteral("00"), QStringLiteral("--yes")});
    EXPECT_EQ(teach.status, 0) << teach.err.toStdString();
    const ToolRun test = run(only + QStringList{QStringLiteral("test-cycle"),
                                                QStringLiteral("--passes"), QStringLiteral("1"),
                                                QStringLiteral("--period"), QStringLiteral("1")});
    // The status speaks for the run and its restore, not for the verdict: a pass that failed is
    // told in the output and the status is still 0.
    EXPECT_EQ(test.status, 0) << test.err.toStdString();
    // A stuck bar: the pass fails, the restore does not.
    EXPECT_THAT(test.out.toStdString(), HasSubstr("the bar did not move"));
    const auto entries = history();
    // The teaching, the start of the test and its end, each under the site's and the turnstile's
    // names rather than the port's.
    ASSERT_EQ(entries.size(), 3u);
    for (const HistoryEntry &e : entries) {
        EXPECT_EQ(e.site, QStringLiteral("Depot"));
        EXPECT_EQ(e.turnstile, QStringLiteral("Lane 2"));
    }
    // The site's report carries it under that turnstile.
    const QString html = config->path() + QStringLiteral("/visit.html");
    EXPECT_EQ(
        run({QStringLiteral("--site"), site, QStringLiteral("report"), QStringLiteral("-o"), html})
            .status,
        0);
    QFile report(html);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(report.readAll());
    EXPECT_TRUE(page.contains(u"Commissioning"));
    EXPECT_TRUE(page.contains(u"failed: the bar did not move"));
    // The command that worked above, now without --passes and --period, is refused with status 2.
    EXPECT_EQ(run(only + QStringList{QStringLiteral("test-cycle")}).status, 2);
    EXPECT_EQ(
        run({QStringLiteral("--site"), site, QStringLiteral("teach"), QStringLiteral("00")}).status,
        2);
}

} // namespace
