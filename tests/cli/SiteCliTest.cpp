// morvalin-cli --site as a child process, against simulated controllers on real
// pseudo-terminals: what each turnstile's controller was sent, and the tool's
// documents, text, files and exit status.

#include "TestEnv.h"
#include "TurnstileSim.h"
#include "Waiting.h"
#include "controller/ParameterRows.h"
#include "controller/ParameterSet.h"
#include "report/VisitReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gmock/gmock.h>

#include <csignal>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <sys/mount.h>
#include <thread>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace
{

struct SiteRun {
    int status = -1;
    QString out, err;
    // --json: each turnstile's document, by name.
    std::map<QString, QJsonObject> docs;
};

using Commands = std::vector<std::string>;

Commands reads(int first, int last)
{
    Commands c;
    for (int i = first; i <= last; ++i)
        c.push_back("R " + std::to_string(i));
    return c;
}

Commands operator+(Commands a, const Commands &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

QString runProgram(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(20000))
        p.kill();
    return QString::fromUtf8(p.readAllStandardOutput());
}

class SiteCliTest : public MorvalinTest
{
  protected:
    // Turnstile n (from 1) on COMn, its controller holding the template's values;
    // `baud` paces the ones made now.
    sim::TurnstileSim &controller(int n, int baud = 0)
    {
        while (int(sims_.size()) < n) {
            sims_.push_back(std::make_unique<sim::TurnstileSim>(baud));
            const int at = int(sims_.size());
            config->linkPort(QStringLiteral("COM%1").arg(at),
                             QString::fromStdString(sims_.back()->slavePath()));
            for (int row = 0; row < kRowCount; ++row)
                sims_.back()->setRam(kParameterRows[row].deviceIndex, value(row));
        }
        return *sims_[std::size_t(n - 1)];
    }

    // Within every row's range (the standard values; the gate rows have none),
    // so that applying the template needs no --force.
    static std::uint8_t value(int row)
    {
        const int standard = kParameterRows[row].standardValue;
        return std::uint8_t(standard >= 0 ? standard : 100 + row);
    }

    // The template every row of which a fresh controller holds.
    QString writeTemplate(const QString &name = QStringLiteral("standard.mvp"))
    {
        QString text = QStringLiteral("MORVALIN-PARAMETERS 1\n");
        for (int row = 0; row < kRowCount; ++row)
            text += QStringLiteral("%1=%2\n").arg(RowNumberText(row)).arg(value(row));
        return writeFile(name, text);
    }

    QString writeFile(const QString &name, const QString &text)
    {
        const QString path = dir_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return path;
    }

    // A site of `names`, turnstile n on COMn, with the template unless told not;
    // `keys` adds lines to the turnstiles it names.
    QString writeSite(const QStringList &names, bool withTemplate = true,
                      const std::map<QString, QString> &keys = {})
    {
        if (withTemplate)
            writeTemplate();
        QString text =
            QStringLiteral("MORVALIN-SITE 1\n# The test's site.\nname = Stadium North\n");
        if (withTemplate)
            text += QStringLiteral("template = standard.mvp\n");
        for (int i = 0; i < names.size(); ++i) {
            text += QStringLiteral("\n[%1]\nport = COM%2\n").arg(names[i]).arg(i + 1);
            if (const auto it = keys.find(names[i]); it != keys.end())
                text += it->second;
        }
        return writeFile(QStringLiteral("site.mvsite"), text);
    }

    static SiteRun run(const QStringList &args, const QString &program = MORVALIN_CLI_BIN)
    {
        QProcess p;
        p.start(program, args);
        SiteRun r;
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished(2000);
        }
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        if (args.contains(QStringLiteral("--json")))
            for (const QString &line : r.out.split(u'\n', Qt::SkipEmptyParts)) {
                const QJsonObject doc = QJsonDocument::fromJson(line.toUtf8()).object();
                r.docs[doc.value(QStringLiteral("turnstile")).toString()] = doc;
            }
        return r;
    }

    void clearReceived()
    {
        for (auto &sim : sims_)
            sim->clearReceived();
    }

    QTemporaryDir dir_;
    std::vector<std::unique_ptr<sim::TurnstileSim>> sims_;
};

// Every turnstile's document for a read: its name first, its own status last.
TEST_F(SiteCliTest, ReadGivesEveryTurnstileItsDocument)
{
    controller(1).setRam(3, 7);
    controller(2);
    const QString site = writeSite({"Lane 1 entry", "Lane 2 exit"});

    const SiteRun r = run({"--json", "--site", site, "read"});

    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QString rows;
    for (int row = 0; row < kMainRowCount; ++row)
        rows += QStringLiteral("%1{\"row\":%2,\"index\":%2,\"value\":%3}")
                    .arg(row ? "," : "")
                    .arg(row)
                    .arg(row == 3 ? 7 : value(row));
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("{\"turnstile\":\"Lane 1 entry\",\"port\":\"COM1\","
                                       "\"device\":\"%1\",\"ok\":true,\"rows\":[%2],"
                                       "\"status\":0}")
                            .arg(QString::fromStdString(controller(1).slavePath()), rows));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("{\"turnstile\":\"Lane 2 exit\"")));
    EXPECT_EQ(controller(1).commands(), reads(0, 15));
    EXPECT_EQ(controller(2).commands(), reads(0, 15));
}

// Text output names the turnstile before its port, on both streams; a failing
// turnstile's reason stays in its own block on standard output, so that a
// redirected report keeps the two together.
TEST_F(SiteCliTest, TextNamesTheTurnstileBeforeItsPort)
{
    controller(1);
    controller(2).setFault({.silent = true});
    controller(3);
    const QString site = writeSite({"Lane 1 entry", "Lane 2 exit", "Lane 3 entry"});

    SiteRun r = run({"--site", site, "read"});

    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Lane 1 entry (COM1):\n00  116  ")))
        << r.out.toStdString();
    EXPECT_THAT(r.out.toStdString(),
                HasSubstr("\n\nLane 2 exit (COM2):\nНет ответа от турникета!\n\n"
                          "Lane 3 entry (COM3):\n00  116  "));
    EXPECT_EQ(r.err, QStringLiteral("Lane 2 exit (COM2): Нет ответа от турникета!\n"));

    // A write that read back otherwise: what was written and what went wrong,
    // under the turnstile it happened to.
    controller(2).clearFaults();
    controller(2).setRam(0, 1);
    controller(2).setWriteFault(0, {.keepsOld = true});
    r = run({"--site", site, "apply"});
    EXPECT_EQ(r.status, 4);
    EXPECT_THAT(r.out.toStdString(), HasSubstr("Lane 2 exit (COM2):\n"
                                               "00  1 → 116  "));
    const qsizetype block = r.out.indexOf(QStringLiteral("Lane 2 exit (COM2):"));
    const qsizetype next = r.out.indexOf(QStringLiteral("Lane 3 entry (COM3):"));
    const qsizetype reason = r.out.indexOf(QStringLiteral("00: wrote 116, read back 1"));
    EXPECT_TRUE(block < reason && reason < next) << r.out.toStdString();
    EXPECT_THAT(r.err.toStdString(), HasSubstr("Lane 2 exit (COM2): 00: wrote 116, read back 1\n"));
}

// check: one drifted, one silent, one matching; the silent one stops no other,
// every difference is listed with the template's value, and the worst status
// wins (1 over 4).
TEST_F(SiteCliTest, CheckListsDriftAndNamesTheSilentOne)
{
    controller(1);
    controller(2).setRam(4, 12);
    controller(2).setRam(9, 30);
    controller(3).setFault({.silent = true});
    const QString site = writeSite({"Lane 1 entry", "Lane 2 exit", "Lane 3 entry"});

    SiteRun r = run({"--json", "--site", site, "check"});

    EXPECT_EQ(r.status, 1);
    const QJsonObject &drifted = r.docs["Lane 2 exit"];
    // In the documented order, as the Ansible modules and scripts read it.
    EXPECT_THAT(r.out.toStdString(), HasSubstr(R"({"turnstile":"Lane 2 exit","port":"COM2",)"));
    EXPECT_THAT(r.out.toStdString(),
                HasSubstr(R"("differences":[{"row":4,"index":4,"value":12,"template":123},)"
                          R"({"row":9,"index":9,"value":30,"template":175}],)"
                          R"("out_of_range":[],"unsaved":false,"unfinished":null,"status":4})"));
    EXPECT_EQ(drifted.value("ok"), false);
    EXPECT_EQ(drifted.value("status"), 4);
    EXPECT_EQ(r.docs["Lane 1 entry"].value("status"), 0);
    EXPECT_EQ(r.docs["Lane 1 entry"].value("differences").toArray().size(), 0);
    EXPECT_EQ(r.docs["Lane 3 entry"].value("status"), 1);
    EXPECT_EQ(r.docs["Lane 3 entry"].value("error"), "Нет ответа от турникета!");
    for (int n : {1, 2})
        EXPECT_EQ(controller(n).commands(), reads(0, 15));
    EXPECT_EQ(controller(3).commands(), reads(0, 0));

    // Without the silent one the drift alone decides: 4.
    controller(3).clearFaults();
    r = run({"--site", site, "check"});
    EXPECT_EQ(r.status, 4);
    EXPECT_THAT(r.out.toStdString(),
                HasSubstr("Lane 2 exit (COM2):\n"
                          "04  12  Угол включения двигателя для возврата в исх. положение (-)"
                          "  (template 123)\n"));
}

// apply --dry-run reads and says what it would write; apply writes exactly the
// differing rows, reads them back and saves only what verified; a second apply
// only reads.
TEST_F(SiteCliTest, DryRunThenApplyThenApplyAgain)
{
    controller(1);
    controller(2).setRam(4, 12);
    controller(2).setRam(9, 30);
    controller(3).setRam(0, 1);
    controller(3).setWriteFault(0, {.keepsOld = true});
    controller(4).setRam(5, 5);
    controller(4).setFault({.silent = true});
    const QString site =
        writeSite({"Lane 1 entry", "Lane 2 exit", "Lane 3 forgets", "Lane 4 silent"});

    SiteRun r = run({"--json", "--site", site, "apply", "--save", "--dry-run"});
    EXPECT_EQ(r.status, 1); // the silent one; the drift alone would be 4
    EXPECT_EQ(r.docs["Lane 2 exit"].value("status"), 4);
    EXPECT_EQ(r.docs["Lane 2 exit"].value("written").toArray().size(), 0);
    for (int n : {1, 2, 3})
        EXPECT_EQ(controller(n).commands(), reads(0, 15)) << n;
    EXPECT_EQ(controller(4).commands(), reads(0, 0));

    clearReceived();
    r = run({"--json", "--site", site, "apply", "--save"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(controller(1).commands(), reads(0, 15));
    EXPECT_EQ(controller(2).commands(),
              (reads(0, 15) + Commands{"S 4 123", "S 9 175", "R 4", "R 9", "M", "R 0"}));
    // Confirmed, but read back as it was: not saved.
    EXPECT_EQ(controller(3).commands(), (reads(0, 15) + Commands{"S 0 116", "R 0"}));
    // A turnstile whose read failed is never written.
    EXPECT_EQ(controller(4).commands(), reads(0, 0));

    const QJsonObject &applied = r.docs["Lane 2 exit"];
    EXPECT_EQ(applied.value("ok"), true);
    EXPECT_EQ(applied.value("written").toArray(), (QJsonArray{4, 9}));
    EXPECT_EQ(applied.value("verified"), true);
    EXPECT_EQ(applied.value("saved"), true);
    EXPECT_EQ(applied.value("status"), 0);
    EXPECT_EQ(applied.value("differences").toArray().size(), 2);
    const QJsonObject &forgets = r.docs["Lane 3 forgets"];
    EXPECT_EQ(forgets.value("written").toArray(), (QJsonArray{0}));
    EXPECT_EQ(forgets.value("verified"), false);
    EXPECT_EQ(forgets.value("saved"), false);
    EXPECT_EQ(forgets.value("status"), 4);
    EXPECT_THAT(r.err.toStdString(),
                HasSubstr("Lane 3 forgets (COM3): 00: wrote 116, read back 1\n"));
    EXPECT_EQ(r.docs["Lane 4 silent"].value("written").toArray().size(), 0);
    EXPECT_EQ(r.docs["Lane 1 entry"].value("saved"), false);

    // Again, with only the ones that answer and keep what they are given: only
    // reads, and no "M" even with --save.
    clearReceived();
    r = run({"--site", site, "--only", "Lane 1 entry", "--only", "Lane 2 exit", "apply", "--save"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Lane 1 entry (COM1):\nnothing to write: matches the "
                                    "template\n\nLane 2 exit (COM2):\nnothing to write: matches "
                                    "the template\n"));
    for (int n : {1, 2})
        EXPECT_EQ(controller(n).commands(), reads(0, 15));
    for (int n : {3, 4})
        EXPECT_TRUE(controller(n).commands().empty());
}

// A template's or a file's values outside their rows' ranges reach no
// controller unasked, as with a write from a file on one port: named, and
// nothing sent, without --force; a dry run only reads, so it lists them.
TEST_F(SiteCliTest, ValuesOutsideTheRangesFromATemplateOrAFileAskForForce)
{
    controller(1);
    controller(2);
    const QString site = writeSite({"Lane 1", "Lane 2"});
    QString text = QStringLiteral("MORVALIN-PARAMETERS 1\n");
    for (int row = 0; row < kMainRowCount; ++row)
        text += QStringLiteral("%1=%2\n").arg(RowNumberText(row)).arg(row == 5 ? 200 : value(row));
    writeFile(QStringLiteral("standard.mvp"), text);

    SiteRun r = run({"--site", site, "apply", "--save"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_THAT(r.err.toStdString(), HasSubstr("standard.mvp: "));
    EXPECT_THAT(r.err.toStdString(), HasSubstr("--force"));
    EXPECT_THAT(r.err.toStdString(), HasSubstr("05=200  [ 3...12 ]"));
    // Told once for the template both turnstiles share.
    EXPECT_EQ(r.err.count(QStringLiteral("05=200")), 1) << r.err.toStdString();
    for (int n : {1, 2})
        EXPECT_TRUE(controller(n).commands().empty()) << n;

    // The dry run ends as the apply would, and with --force says what it would write.
    r = run({"--site", site, "apply", "--dry-run"});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err.toStdString(), HasSubstr("05=200  [ 3...12 ]"));
    for (int n : {1, 2})
        EXPECT_TRUE(controller(n).commands().empty()) << n;
    r = run({"--site", site, "apply", "--dry-run", "--force"});
    EXPECT_EQ(r.status, 4) << r.err.toStdString();
    EXPECT_THAT(r.out.toStdString(), HasSubstr("would write 1 row: 05"));
    for (int n : {1, 2})
        EXPECT_EQ(controller(n).commands(), reads(0, 15)) << n;

    // check says which of the template's values an apply would refuse.
    clearReceived();
    r = run({"--site", site, "--only", "Lane 1", "check"});
    EXPECT_EQ(r.status, 4);
    EXPECT_THAT(r.out.toStdString(),
                HasSubstr("1 row differs from the template: 05\n"
                          "the template's values outside their rows' ranges (apply writes them "
                          "only with --force):\n"
                          "  05=200  [ 3...12 ]\n"));
    // The same rows for a program, in no language, also for a turnstile that
    // did not answer; the keys before it as they were.
    controller(2).setFault({.silent = true});
    r = run({"--json", "--site", site, "check"});
    EXPECT_EQ(r.status, 1);
    const std::string outside =
        R"("out_of_range":[{"row":5,"index":5,"value":200,"min":3,"max":12}],)";
    EXPECT_THAT(r.out.toStdString(),
                HasSubstr(R"("template":200}],)" + outside + R"("unsaved":false,)"));
    EXPECT_THAT(r.out.toStdString(), HasSubstr(R"("differences":[],)" + outside));
    EXPECT_EQ(r.docs["Lane 2"].value("status"), 1);
    controller(2).clearFaults();

    clearReceived();
    r = run({"--site", site, "--only", "Lane 1", "apply", "--force"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(controller(1).commands(), (reads(0, 15) + Commands{"S 5 200", "R 5"}));

    const QString file = writeFile(QStringLiteral("old.mvp"), "MORVALIN-PARAMETERS 1\n13=7\n");
    clearReceived();
    r = run({"--site", site, "write", file});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err.toStdString(), HasSubstr("13=7  [ 0...3 ]"));
    for (int n : {1, 2})
        EXPECT_TRUE(controller(n).commands().empty()) << n;
    r = run({"--site", site, "write", "--force", file});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    for (int n : {1, 2})
        EXPECT_EQ(controller(n).commands(), (Commands{"S 13 7"})) << n;
}

// A rate none of the standard ones (960 typed for 9600) is said on standard
// error before the run, which then goes ahead at it: once per turnstile that
// has one, the standard ones (also 256000, the highest) without a word, and a
// turnstile left out by --only without one either.
TEST_F(SiteCliTest, ARateThatIsNotAStandardOneIsToldAndTheRunGoesOn)
{
    controller(1);
    controller(2);
    controller(3);
    const QString site = writeSite(
        {"Lane 1", "Lane 2", "Lane 3"}, true,
        {{"Lane 1", "baud = 960\n"}, {"Lane 2", "baud = 256000\n"}, {"Lane 3", "baud = 1800\n"}});
    const QString said = QStringLiteral("Site file \"%1\", turnstile \"%2\": %3 baud is not a "
                                        "standard rate; the line is set to it all the same\n");
    SiteRun r = run({"--site", site, "check"});
    EXPECT_NE(r.status, 2) << r.err.toStdString();
    EXPECT_EQ(r.err.count(QStringLiteral("not a standard rate")), 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith(said.arg(site, QStringLiteral("Lane 1"), QStringLiteral("960")) +
                                 said.arg(site, QStringLiteral("Lane 3"), QStringLiteral("1800"))))
        << r.err.toStdString();
    for (int n : {1, 2, 3})
        EXPECT_FALSE(controller(n).commands().empty()) << n;

    r = run({"--site", site, "--only", "Lane 2", "check"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QString());
    // One turnstile's command through --site and --only gets the same word.
    r = run({"--site", site, "--only", "Lane 3", "angle"});
    EXPECT_TRUE(r.err.startsWith(said.arg(site, QStringLiteral("Lane 3"), QStringLiteral("1800"))))
        << r.err.toStdString();
}

// --only opens only the turnstiles named: the others' ports (one of them
// missing) are never touched.
// The listing the collection asks for instead of reading site files itself: the
// tool's own reading, a U+2028 inside a name included, and nothing sent.
TEST_F(SiteCliTest, TurnstilesListsTheSiteAsTheToolReadsIt)
{
    controller(1);
    controller(2);
    writeTemplate(QStringLiteral("own.mvp"));
    const QString site = writeSite(
        {"Lane 1", QStringLiteral("Lane\u20282 exit")}, true,
        {{QStringLiteral("Lane\u20282 exit"),
          "baud = 19200\ngate = yes\ntemplate = own.mvp\nnote = bar replaced 2026-11\n"}});

    const SiteRun r = run({"--json", "--site", site, "turnstiles"});

    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    EXPECT_EQ(lines[0].toStdString(),
              QStringLiteral(R"({"turnstile":"Lane 1","port":"COM1","baud":9600,"gate":false,)"
                             R"("template":"%1","note":""})")
                  .arg(dir_.filePath("standard.mvp"))
                  .toStdString());
    const QJsonObject second = r.docs.at(QStringLiteral("Lane\u20282 exit"));
    EXPECT_EQ(second.value("port"), "COM2");
    EXPECT_EQ(second.value("baud"), 19200);
    EXPECT_EQ(second.value("gate"), true);
    EXPECT_EQ(second.value("template"), dir_.filePath("own.mvp"));
    EXPECT_EQ(second.value("note"), "bar replaced 2026-11");
    for (int n : {1, 2})
        EXPECT_TRUE(controller(n).commands().empty()) << n;

    const SiteRun text = run({"--site", site, "--only", "Lane 1", "turnstiles"});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out.toStdString(), QStringLiteral("Lane 1: COM1, 9600 baud, template %1\n")
                                          .arg(dir_.filePath("standard.mvp"))
                                          .toStdString());
}

TEST_F(SiteCliTest, OnlyOpensTheTurnstilesNamed)
{
    controller(1);
    controller(2);
    controller(3);
    const QString site = writeSite({"A", "B", "C", "Gone"}); // COM4 leads nowhere

    const SiteRun r = run({"--json", "--site", site, "--only", "C", "--only", "A", "read"});

    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.docs.size(), 2u);
    EXPECT_TRUE(r.docs.count("A") && r.docs.count("C"));
    EXPECT_EQ(controller(1).commands(), reads(0, 15));
    EXPECT_TRUE(controller(2).commands().empty());
    EXPECT_EQ(controller(3).commands(), reads(0, 15));
}

struct UsageCase {
    const char *name;
    QStringList args; // "SITE" stands for the site file
    const char *stderrHas;
};

void PrintTo(const UsageCase &c, std::ostream *os)
{
    *os << c.name;
}

class SiteCliUsage : public SiteCliTest, public ::testing::WithParamInterface<UsageCase>
{
};

// Every usage error is status 2, says why, and sends nothing to any controller.
TEST_P(SiteCliUsage, IsStatusTwoAndSendsNothing)
{
    controller(1);
    controller(2);
    const QString site = writeSite({"Lane 1", "Lane 2"}, true, {{"Lane 2", "gate = yes\n"}});
    writeFile("notemplate.mvsite", "MORVALIN-SITE 1\nname = N\n[One]\nport = COM1\n");
    writeFile("broken.mvsite", "MORVALIN-SITE 1\nname = B\n[One]\nport = COM1\ncolour = red\n");
    writeFile("empty.mvsite", "MORVALIN-SITE 1\nname = E\ntemplate = standard.mvp\n");
    QStringList args;
    for (const QString &a : GetParam().args)
        args << (a == u"SITE"     ? site
                 : a == u"BARE"   ? dir_.filePath("notemplate.mvsite")
                 : a == u"BROKEN" ? dir_.filePath("broken.mvsite")
                 : a == u"EMPTY"  ? dir_.filePath("empty.mvsite")
                                  : a);

    const SiteRun r = run(args);

    EXPECT_EQ(r.status, 2) << r.err.toStdString();
    EXPECT_THAT(r.err.toStdString(), HasSubstr(GetParam().stderrHas));
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    for (int n : {1, 2})
        EXPECT_TRUE(controller(n).commands().empty()) << n;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SiteCliUsage,
    ::testing::Values(
        UsageCase{"SiteWithPort", {"--site", "SITE", "--port", "COM1", "read"}, "--port"},
        UsageCase{"SiteWithBaud", {"--site", "SITE", "--baud", "19200", "read"}, "--baud"},
        UsageCase{"SiteWithGate", {"--gate", "--site", "SITE", "read"}, "--gate"},
        UsageCase{"OnlyWithoutSite", {"--port", "COM1", "--only", "A", "read"}, "--site"},
        UsageCase{"CheckWithoutSite", {"--port", "COM1", "check"}, "check works on a site"},
        UsageCase{"TurnstilesWithoutSite",
                  {"--port", "COM1", "turnstiles"},
                  "turnstiles works on a site"},
        UsageCase{"TurnstilesOfNoTurnstiles",
                  {"--json", "--site", "EMPTY", "turnstiles"},
                  "has no turnstiles"},
        UsageCase{"PortsWithSite", {"--site", "SITE", "ports"}, "no --site"},
        UsageCase{"UnknownName",
                  {"--site", "SITE", "--only", "Lane 1", "--only", "Lane 9", "read"},
                  "no turnstile named \"Lane 9\" in"},
        UsageCase{"CheckWithoutTemplate", {"--site", "BARE", "check"}, "no template"},
        UsageCase{"ApplyWithoutTemplate", {"--site", "BARE", "apply"}, "One"},
        UsageCase{"UnreadableSite", {"--site", "BROKEN", "read"}, "broken.mvsite"},
        UsageCase{"MissingSite", {"--site", "/nonexistent/x.mvsite", "read"}, "x.mvsite"},
        UsageCase{"CheckOfNoTurnstiles", {"--site", "EMPTY", "check"}, "has no turnstiles"},
        UsageCase{
            "ApplyOfNoTurnstiles", {"--json", "--site", "EMPTY", "apply"}, "has no turnstiles"},
        UsageCase{"GateRowsWithoutGate", {"--site", "SITE", "write", "16=1"}, "Lane 1"},
        UsageCase{"BadRow", {"--site", "SITE", "write", "19=1"}, "19"},
        UsageCase{"ReportOfAnUnknownKind", {"--site", "SITE", "report", "-o", "r.txt"}, ".pdf"},
        UsageCase{"ReportWithoutFile", {"--site", "SITE", "report"}, "report needs -o"},
        UsageCase{"ReportIntoNoFolder",
                  {"--site", "SITE", "apply", "--report", "/nonexistent/r.csv"},
                  "r.csv"}));

// An unknown name lists the site's turnstiles, one a line.
TEST_F(SiteCliTest, AnUnknownNameListsTheKnownOnes)
{
    const QString site = writeSite({"Lane 1 entry", "Lane 2 exit"});
    const SiteRun r = run({"--site", site, "--only", "Lane 3", "read"});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err.toStdString(),
                HasSubstr("its turnstiles are:\n  Lane 1 entry\n  Lane 2 exit\n"));
}

// A site file that cannot be read says which file, which line and why.
TEST_F(SiteCliTest, AnUnreadableSiteNamesFileAndLine)
{
    const QString site = writeFile("bad.mvsite", "MORVALIN-SITE 1\nname = X\n\n[A]\nport = COM1\n"
                                                 "baud = fast\n");
    const SiteRun r = run({"--site", site, "read"});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err.toStdString(), HasSubstr("bad.mvsite"));
    EXPECT_THAT(r.err.toStdString(), HasSubstr("6"));
    EXPECT_THAT(r.err.toStdString(), HasSubstr("fast"));
}

// The worst status wins, in the order 2 > 3 > 1 > 4 > 0.
TEST_F(SiteCliTest, TheWorstStatusWins)
{
    controller(1).setRam(0, 0);                                       // differs: 4
    controller(2).setFault({.silent = true});                         // no answer: 1
    const QString site = writeSite({"Drifted", "Silent", "Missing"}); // COM3: nowhere
    config->linkPort("COM3", "/nonexistent/tty");

    EXPECT_EQ(run({"--site", site, "--only", "Drifted", "check"}).status, 4);
    EXPECT_EQ(run({"--site", site, "--only", "Drifted", "--only", "Silent", "check"}).status, 1);
    const SiteRun all = run({"--json", "--site", site, "check"});
    EXPECT_EQ(all.status, 3);
    EXPECT_EQ(all.docs.at("Missing").value("status"), 3);
    EXPECT_THAT(all.docs.at("Missing").value("error").toString().toStdString(),
                HasSubstr("/nonexistent/tty"));
}

// read -o FOLDER: one parameter set per turnstile, named after it, safely.
TEST_F(SiteCliTest, ReadIntoAFolderGivesEachTurnstileItsFile)
{
    controller(1);
    controller(2);
    controller(3);
    const QString site = writeSite({"Lane 1", "../up/and/away", "a_b"});
    // Two names that make the same file name stay apart.
    QFile edit(site);
    ASSERT_TRUE(edit.open(QIODevice::ReadWrite));
    QString text = QString::fromUtf8(edit.readAll()).replace("[a_b]", "[a/b]");
    text.replace("[Lane 1]", "[a_b]");
    edit.resize(0);
    edit.write(text.toUtf8());
    edit.close();
    const QString folder = dir_.filePath("visit");

    SiteRun r = run({"--json", "--site", site, "read", "-o", folder});

    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_THAT(QDir(folder).entryList(QDir::Files, QDir::Name),
                ElementsAre("_._up_and_away.mvp", "a_b (2).mvp", "a_b.mvp"));
    // Nothing climbed out of the folder.
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("up")));
    EXPECT_EQ(r.docs["a/b"].value("file"), QDir(folder).filePath("a_b (2).mvp"));
    const ParameterSetResult saved = loadParameterSetFile(QDir(folder).filePath("a_b.mvp"));
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved.set->site, "Stadium North");
    EXPECT_EQ(saved.set->turnstile, "a_b");
    EXPECT_EQ(saved.set->port, "COM1");
    EXPECT_EQ(saved.set->count(), kMainRowCount);
    const QByteArray bytes = [&] {
        QFile f(QDir(folder).filePath("a_b.mvp"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    EXPECT_TRUE(bytes.contains("# Site: Stadium North\n# Turnstile: a_b\n# Port: COM1\n"));
}

// Every read and write is kept in the history, with the site and the turnstile.
TEST_F(SiteCliTest, TheHistoryNamesTheSiteAndTurnstile)
{
    controller(1).setRam(2, 0);
    const QString site = writeSite({"Lane 1 entry"});

    ASSERT_EQ(run({"--site", site, "apply"}).status, 0);

    QStringList entries;
    const QDir history(config->dataDir() + "/morvalin/history");
    for (const QString &name : history.entryList({"*.mvp"}, QDir::Files, QDir::Name)) {
        const ParameterSetResult set = loadParameterSetFile(history.filePath(name));
        ASSERT_TRUE(set.ok());
        entries << QStringLiteral("%1/%2/%3/%4")
                       .arg(set.set->site, set.set->turnstile,
                            parameterOperationName(set.set->operation))
                       .arg(set.set->count());
    }
    EXPECT_THAT(entries, ::testing::UnorderedElementsAre("Stadium North/Lane 1 entry/read/16",
                                                         "Stadium North/Lane 1 entry/write/1"));
}

// The visit report as CSV, exactly: one line per turnstile and row.
TEST_F(SiteCliTest, ApplyReportIsTheCsvOfBeforeAfterWrittenAndSaved)
{
    controller(1).setRam(1, 7);
    controller(2).setFault({.silent = true});
    controller(3);
    const QString site = writeSite({"Lane 1", "Lane 2", "Lane 3", "Lane 4"}); // COM4: nowhere
    const QString csv = dir_.filePath("visit.csv");

    const SiteRun r = run({"--site", site, "apply", "--save", "--report", csv});

    EXPECT_EQ(r.status, 3);
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")); // the byte order mark spreadsheets want
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 1 + 4 * kMainRowCount + 1);
    EXPECT_EQ(lines[0], QStringLiteral("site,turnstile,port,row,index,caption,template,"
                                       "before,after,written,saved,result,note"));
    EXPECT_EQ(lines[1], QStringLiteral("Stadium North,Lane 1,COM1,0,0,00  Initialisation angle,"
                                       "116,116,116,,yes,applied-saved,"));
    EXPECT_EQ(lines[2], QStringLiteral("Stadium North,Lane 1,COM1,1,1,01  End position angle (+),"
                                       "0,7,0,0,yes,applied-saved,"));
    EXPECT_EQ(lines[1 + kMainRowCount],
              QStringLiteral("Stadium North,Lane 2,COM2,0,0,00  Initialisation angle,116,,,,no,"
                             "no-answer,"));
    // One that already matched holds after the apply what it was read with.
    EXPECT_EQ(lines[1 + 2 * kMainRowCount],
              QStringLiteral("Stadium North,Lane 3,COM3,0,0,00  Initialisation angle,116,116,116,,"
                             "no,matches,"));
    // A port that did not open is told apart from a controller that did not answer.
    EXPECT_EQ(lines[1 + 3 * kMainRowCount],
              QStringLiteral("Stadium North,Lane 4,COM4,0,0,00  Initialisation angle,116,,,,no,"
                             "port-not-open,"));
    EXPECT_EQ(lines.last(), QString());
}

// The report in the language --lang asks for, in every form: the tool's words
// for a silent turnstile too, the rows' captions and the CSV's header, words and
// separator; the note typed in the site file goes with its turnstile. Only what
// was typed keeps its own letters.
class SiteCliReportLanguage : public SiteCliTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(SiteCliReportLanguage, EveryFormSpeaksItAndCarriesTheNote)
{
    const bool russian = QByteArrayView(GetParam()) == "ru";
    controller(1).setRam(4, 12);
    controller(2).setFault({.silent = true});
    const QString site =
        writeSite({"Lane 1", "Lane 2"}, true, {{"Lane 1", "note = bar replaced 2026-11\n"}});
    std::map<QString, QString> text;
    QByteArray csv;
    for (const QString suffix : {"pdf", "html", "csv"}) {
        const QString file = dir_.filePath("visit." + suffix);
        const SiteRun r = run({"--lang", GetParam(), "--site", site, "report", "-o", file});
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        const QByteArray bytes = f.readAll();
        text[suffix] = QString::fromUtf8(bytes);
        if (suffix == "csv")
            csv = bytes;
    }
    text["pdf"] = runProgram("pdftotext", {"-layout", dir_.filePath("visit.pdf"), "-"});
    QTextDocument html;
    html.setHtml(text["html"]);
    text["html"] = html.toPlainText();

    const QRegularExpression typed(
        "Stadium North|Lane \\d|standard\\.mvp|bar replaced 2026-11|COM\\d|Morvalin [\\d.]+|" +
        QRegularExpression::escape(currentTechnician()));
    // The Latin Russian writes too.
    const QRegularExpression allowed("\\b(EEPROM|UTC)\\b");
    for (const auto &[form, words] : text) {
        SCOPED_TRACE(form.toStdString());
        QString rest = words;
        rest.replace(typed, " ").replace(allowed, " ");
        const QRegularExpressionMatch other =
            QRegularExpression(russian ? "[A-Za-z]+" : "[\u0400-\u04FF]+").match(rest);
        EXPECT_FALSE(other.hasMatch()) << other.captured().toStdString() << " in\n"
                                       << words.toStdString();
        if (form != "csv") {
            EXPECT_TRUE(words.contains(russian ? "Нет ответа от турникета!"
                                               : "No answer from the turnstile!"))
                << words.toStdString();
            EXPECT_TRUE(words.contains(russian ? "Примечание: bar replaced 2026-11"
                                               : "Note: bar replaced 2026-11"));
        }
    }
    // UTF-8 with the byte order mark that makes a spreadsheet read it as such.
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(csv.mid(3)).split("\r\n");
    ASSERT_EQ(lines.size(), 1 + 2 * kMainRowCount + 1);
    if (russian) {
        EXPECT_EQ(lines[0], "объект;турникет;порт;строка;индекс;параметр;шаблон;было;стало;"
                            "записано;сохранено;результат;примечание");
        EXPECT_EQ(lines[5], "Stadium North;Lane 1;COM1;4;4;04  Угол включения двигателя для "
                            "возврата в исх. положение (-);123;12;;;нет;отличается;"
                            "bar replaced 2026-11");
        EXPECT_EQ(lines[1 + kMainRowCount], "Stadium North;Lane 2;COM2;0;0;00  Угол "
                                            "инициализации;116;;;;нет;нет ответа;");
    } else {
        EXPECT_EQ(lines[0], "site,turnstile,port,row,index,caption,template,before,after,"
                            "written,saved,result,note");
        EXPECT_EQ(lines[5], "Stadium North,Lane 1,COM1,4,4,04  Motor start angle for the "
                            "return home (-),123,12,,,no,differs,bar replaced 2026-11");
        EXPECT_EQ(lines[1 + kMainRowCount], "Stadium North,Lane 2,COM2,0,0,00  "
                                            "Initialisation angle,116,,,,no,no-answer,");
    }
}

INSTANTIATE_TEST_SUITE_P(SiteCli, SiteCliReportLanguage, ::testing::Values("en", "ru"),
                         [](const auto &info) { return std::string(info.param); });

// report alone: the present state; the PDF names every turnstile, on A4 pages.
TEST_F(SiteCliTest, ReportWritesAPdfThatNamesEveryTurnstile)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed (poppler-utils)";
    controller(1);
    controller(2).setRam(4, 3);
    const QString site = writeSite({"Lane 1 entry", "Lane 2 exit", "Lane 3 gone"});
    const QString pdf = dir_.filePath("visit.pdf");

    const SiteRun r = run({"--site", site, "report", "-o", pdf});

    EXPECT_EQ(r.status, 3) << r.err.toStdString(); // Lane 3's port leads nowhere
    const QString text = runProgram("pdftotext", {"-layout", pdf, "-"});
    for (const char *name : {"Stadium North", "Lane 1 entry", "Lane 2 exit", "Lane 3 gone",
                             "standard.mvp", "Port not opened"})
        EXPECT_THAT(text.toStdString(), HasSubstr(name));
    const QString info = runProgram("pdfinfo", {pdf});
    EXPECT_THAT(info.toStdString(), HasSubstr("A4"));
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    ASSERT_TRUE(pages.hasMatch()) << info.toStdString();
    EXPECT_GE(pages.captured(1).toInt(), 1);
    EXPECT_LE(pages.captured(1).toInt(), 4);
    EXPECT_EQ(controller(1).commands(), reads(0, 15));
    EXPECT_EQ(controller(2).commands(), reads(0, 15));
}

// The tool starts with Qt Core alone: the graphical part of Qt comes with the
// PDF module, loaded from beside the tool only for a PDF. Without the module
// the other reports are still written, and the PDF is refused with the loader's
// reason rather than written blank.
TEST_F(SiteCliTest, OnlyAPdfLoadsTheGraphicalPartOfQt)
{
    const QString linked = runProgram(QStringLiteral("ldd"), {MORVALIN_CLI_BIN});
    EXPECT_THAT(linked.toStdString(), HasSubstr("libQt6Core"));
    for (const char *module : {"libQt6Gui", "libQt6Widgets", "libQt6DBus"})
        EXPECT_THAT(linked.toStdString(), Not(HasSubstr(module)));

    controller(1);
    const QString site = writeSite({"Lane 1"});
    const QString alone = dir_.filePath(QStringLiteral("alone/morvalin-cli"));
    ASSERT_TRUE(QDir().mkpath(dir_.filePath(QStringLiteral("alone"))));
    ASSERT_TRUE(QFile::copy(QStringLiteral(MORVALIN_CLI_BIN), alone));

    const QString html = dir_.filePath(QStringLiteral("visit.html"));
    EXPECT_EQ(run({"--site", site, "report", "-o", html}, alone).status, 0);
    EXPECT_TRUE(QFileInfo::exists(html));

    const QString pdf = dir_.filePath(QStringLiteral("visit.pdf"));
    const SiteRun r = run({"--site", site, "report", "-o", pdf}, alone);
    EXPECT_NE(r.status, 0);
    EXPECT_THAT(r.err.toStdString(), HasSubstr("the PDF module could not be loaded: "));
    EXPECT_THAT(r.err.toStdString(), HasSubstr("morvalin-pdf"));
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

// write, verify, save-eeprom, load-eeprom and angle run on every turnstile, each
// with its gate rows where it has a gate.
TEST_F(SiteCliTest, TheOtherCommandsRunOnEveryTurnstile)
{
    controller(1).setAngle(40);
    controller(2).setAngle(50);
    const QString site = writeSite({"Plain", "Gated"}, true, {{"Gated", "gate = yes\n"}});

    SiteRun r = run({"--site", site, "--only", "Gated", "write", "--verify", "--save", "16=5"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(controller(2).commands(), (Commands{"S 18 5", "R 18", "M", "R 0"}));
    r = run({"--json", "--site", site, "verify", "00=116", "01=1"});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.docs["Plain"].value("differences").toArray(), (QJsonArray{1}));
    EXPECT_EQ(r.docs["Plain"].value("status"), 4);
    r = run({"--site", site, "save-eeprom"});
    EXPECT_EQ(r.status, 0);
    r = run({"--site", site, "load-eeprom"});
    EXPECT_EQ(r.status, 0);
    r = run({"--json", "--site", site, "angle"});
    EXPECT_EQ(r.docs["Plain"].value("angle"), 40);
    EXPECT_EQ(r.docs["Gated"].value("angle"), 50);
    EXPECT_EQ(controller(1).commands(), (Commands{"R 0", "R 1", "M", "R 0", "L", "A"}));

    // The gate's rows are read where there is a gate.
    clearReceived();
    r = run({"--site", site, "check"});
    EXPECT_EQ(r.status, 4) << r.out.toStdString(); // row 16 was written 5
    EXPECT_EQ(controller(2).commands(), (reads(0, 15) + Commands{"R 18", "R 19", "R 20"}));
}

// SIGINT ends every line after the transaction it is in: no command is cut
// short, and each turnstile says it was interrupted and which rows it wrote.
TEST_F(SiteCliTest, InterruptEndsEveryLineAfterItsTransaction)
{
    // 1200 baud: a write exchange takes about 42 ms, so the signal lands inside one.
    controller(2, 1200);
    const QString site = writeSite({"Lane 1", "Lane 2"}, false);
    QStringList args{"--site", site, "write"};
    for (int row = 0; row < 16; ++row)
        args << QStringLiteral("%1=%2").arg(row, 2, 10, QLatin1Char('0')).arg(row + 1);
    QProcess p;
    p.start(QStringLiteral(MORVALIN_CLI_BIN), args);
    ASSERT_TRUE(p.waitForStarted(5000));
    ASSERT_TRUE(controller(1).waitForCommands(2, std::chrono::seconds(10)));
    WaitUntil([&] { return controller(1).received().size() >= 7; }, std::chrono::seconds(10));
    ASSERT_GT(p.processId(), 0);
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 1);
    const QString err = QString::fromUtf8(p.readAllStandardError());

    for (int n : {1, 2}) {
        const std::vector<std::string> commands = controller(n).commands();
        ASSERT_GE(commands.size(), 2u) << n;
        ASSERT_LT(commands.size(), 16u) << n;
        EXPECT_EQ(controller(n).received().size(), 3 * commands.size()) << "cut short: " << n;
        QStringList written;
        for (std::size_t i = 0; i < commands.size(); ++i)
            written << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        const QString label = QStringLiteral("Lane %1 (COM%1): ").arg(n);
        EXPECT_TRUE(err.contains(label + QStringLiteral("Interrupted.\n") + label +
                                 QStringLiteral("Parameters written: ") + written.join(", ")))
            << err.toStdString();
    }
}

// kill -9 in the middle of an apply: the history keeps what it was about to
// write, and check names it, with its time and rows, until an apply finishes.
TEST_F(SiteCliTest, AKilledApplyIsNamedByCheckUntilAnApplyFinishes)
{
    controller(1).setRam(2, 0);
    controller(1).setRam(6, 0);
    controller(1).setWriteFault(6, {.lateMs = 800}); // the kill comes while this write waits
    const QString site = writeSite({"Lane 1"});
    QProcess p;
    p.start(QStringLiteral(MORVALIN_CLI_BIN), {"--site", site, "apply", "--save"});
    ASSERT_TRUE(p.waitForStarted(5000));
    ASSERT_TRUE(controller(1).waitForCommands(kMainRowCount + 2, std::chrono::seconds(10)));
    ::kill(pid_t(p.processId()), SIGKILL);
    ASSERT_TRUE(p.waitForFinished(5000));
    std::this_thread::sleep_for(std::chrono::seconds(1)); // its late answer, to nobody
    controller(1).clearFaults();

    SiteRun r = run({"--json", "--site", site, "check"});
    const QJsonObject doc = r.docs["Lane 1"];
    EXPECT_EQ(doc.value("unsaved"), true) << r.out.toStdString();
    const QJsonObject unfinished = doc.value("unfinished").toObject();
    EXPECT_EQ(unfinished.value("rows").toArray(), (QJsonArray{2, 6}));
    const QDateTime began =
        QDateTime::fromString(unfinished.value("time").toString(), Qt::ISODateWithMs);
    EXPECT_LE(began.secsTo(QDateTime::currentDateTimeUtc()), 30) << r.out.toStdString();
    r = run({"--site", site, "check"});
    EXPECT_THAT(r.out.toStdString(), HasSubstr("rows 02, 06 may have been written, none saved"));

    // Nothing differs now, but nothing is saved either: "M", and its proof.
    clearReceived();
    r = run({"--json", "--site", site, "apply", "--save"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(controller(1).commands(), (reads(0, 15) + Commands{"M", "R 0"}));
    r = run({"--json", "--site", site, "check"});
    EXPECT_EQ(r.docs["Lane 1"].value("unsaved"), false);
    EXPECT_TRUE(r.docs["Lane 1"].value("unfinished").isNull());
}

// A controller that hangs up on "M" is not saved: status 1, and the document
// says so, where it used to say "saved": true.
TEST_F(SiteCliTest, AHangUpOnTheSaveIsNoSave)
{
    controller(1).setRam(4, 0);
    controller(1).hangUpAtCommand(kMainRowCount + 3); // reads, "S", "R", then "M"
    const QString site = writeSite({"Lane 1"});
    const SiteRun r = run({"--json", "--site", site, "apply", "--save"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.docs.at("Lane 1").value("saved"), false) << r.out.toStdString();
    EXPECT_EQ(r.docs.at("Lane 1").value("unsaved"), true);
    EXPECT_THAT(r.err.toStdString(), HasSubstr("the save is not confirmed"));
}

// --verify-eeprom on a site: the strongest proof each turnstile gave, in JSON
// beside "saved"; one whose EEPROM did not take the rows is no success.
TEST_F(SiteCliTest, AVerifiedSaveNamesItsProofAndARefusingEepromIsNoSuccess)
{
    controller(1).setRam(4, 0);
    controller(2).setRam(4, 0);
    controller(2).setEeprom(4, 0); // else "L" brings back the value wanted all the same
    controller(2).setEepromRefuses(true);
    const QString site = writeSite({"Lane 1", "Lane 2"});
    const QString report = dir_.filePath(QStringLiteral("visit.html"));
    const SiteRun r =
        run({"--json", "--site", site, "apply", "--save", "--verify-eeprom", "--report", report});
    EXPECT_EQ(r.status, 1) << r.out.toStdString();
    EXPECT_EQ(r.docs.at("Lane 1").value("save"), "eeprom-verified");
    EXPECT_EQ(r.docs.at("Lane 1").value("saved"), true);
    EXPECT_EQ(r.docs.at("Lane 2").value("save"), "eeprom-refused");
    EXPECT_EQ(r.docs.at("Lane 2").value("saved"), false);
    EXPECT_EQ(r.docs.at("Lane 2").value("unsaved"), true);
    EXPECT_EQ(controller(2).ram(4), value(4)); // its RAM written again after "L"
    EXPECT_THAT(r.err.toStdString(), HasSubstr("the EEPROM did not take the values"));
    QFile html(report);
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const std::string text = html.readAll().toStdString();
    EXPECT_THAT(text, HasSubstr("Template applied and saved, EEPROM verified"));
    EXPECT_THAT(text, HasSubstr("Template applied; the EEPROM did not take it, not saved"));
}

// A small tmpfs at `at`, filled up, for as long as it lives; mounting needs root.
struct FullDisk {
    explicit FullDisk(const QString &at) : at(at)
    {
        QDir().mkpath(at);
        if (::mount("tmpfs", QFile::encodeName(at).constData(), "tmpfs", 0, "size=64k") != 0) {
            why = std::strerror(errno);
            return;
        }
        mounted = true;
        QFile filler(at + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filled = true;
    }
    ~FullDisk()
    {
        if (mounted)
            ::umount2(QFile::encodeName(at).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;
    QString at;
    bool mounted = false;
    bool filled = false;
    std::string why;
};

// A full disk under the history and under the report: said, and status 1, since
// the controllers were written and saved (2 says that nothing was sent).
TEST_F(SiteCliTest, AFullDiskAfterTheWritesIsSaidAndIsNoSuccess)
{
    const QString full = dir_.filePath(QStringLiteral("full"));
    FullDisk disk(full);
    if (!disk.mounted)
        GTEST_SKIP() << "a tmpfs needs root: " << disk.why;
    ASSERT_TRUE(disk.filled);
    controller(1).setRam(4, 0);
    const QString site = writeSite({"Lane 1"});

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), full);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MORVALIN_CLI_BIN),
            {"--site", site, "apply", "--save", "--report", full + QStringLiteral("/visit.csv")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    EXPECT_EQ(controller(1).eeprom(4), value(4)); // written and saved all the same
    EXPECT_TRUE(err.contains(QStringLiteral("History not recorded: "))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("the report was not written"))) << err.toStdString();
}

// A read whose file cannot be saved afterwards (the disk filled up) asked the
// controller all the same: status 1 with the reason, as for the site's folder.
TEST_F(SiteCliTest, AReadWhoseFileCannotBeSavedAfterwardsIsNoUsageError)
{
    const QString full = dir_.filePath(QStringLiteral("full"));
    FullDisk disk(full);
    if (!disk.mounted)
        GTEST_SKIP() << "a tmpfs needs root: " << disk.why;
    ASSERT_TRUE(disk.filled);
    controller(1).setRam(4, 0);
    const QString site = writeSite({"Lane 1"});
    const SiteRun bySite = run({"--site", site, "read", "-o", full});
    EXPECT_EQ(bySite.status, 1) << bySite.err.toStdString();
    EXPECT_FALSE(bySite.err.isEmpty());
    const SiteRun byPort =
        run({"--port", "COM1", "read", "-o", full + QStringLiteral("/gate.mvp")});
    EXPECT_EQ(byPort.status, 1) << byPort.err.toStdString();
    EXPECT_FALSE(byPort.err.isEmpty());
}

} // namespace
