// morvalin-cli as a child process on network ports: device servers (ser2net on
// the loopback, raw TCP and RFC 2217) in front of simulated controllers, several
// at once, beside an address where nothing listens.

#include "LoopbackPeers.h"
#include "TestEnv.h"
#include "TurnstileSim.h"
#include "controller/ParameterRows.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace
{

struct ToolRun {
    int status = -1;
    QString out, err;
};

ToolRun runTool(const QStringList &args)
{
    QProcess p;
    // The unprivileged run hands over a copy the test user can reach.
    p.start(qEnvironmentVariable("MORVALIN_CLI_BIN", QStringLiteral(MORVALIN_CLI_BIN)), args);
    ToolRun r;
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(2000);
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

class NetCliTest : public MorvalinTest
{
  protected:
    void SetUp() override
    {
        MorvalinTest::SetUp();
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    }
    void TearDown() override
    {
        qunsetenv("XDG_RUNTIME_DIR");
        MorvalinTest::TearDown();
    }
    QTemporaryDir runtime;
};

// Two device servers and a dead address in one run: each line on its own, the
// controllers behind the servers read in full, the dead one said why.
TEST_F(NetCliTest, ReadsThroughBothKindsOfServerAtOnce)
{
    sim::TurnstileSim raw, telnet;
    for (int i = 0; i < 16; ++i) {
        raw.setRam(i, std::uint8_t(i == 15 ? 255 : i + 1));
        telnet.setRam(i, std::uint8_t(i == 15 ? 255 : 100 + i));
    }
    Ser2net rawServer(raw.slavePath(), false);
    Ser2net telnetServer(telnet.slavePath(), true);
    const QString rawAddress = QStringLiteral("tcp://127.0.0.1:%1").arg(rawServer.port());
    const QString telnetAddress = QStringLiteral("rfc2217://127.0.0.1:%1").arg(telnetServer.port());
    const int nobody = FreeLoopbackPort();
    config->linkPort(QStringLiteral("COM1"), rawAddress);
    config->linkPort(QStringLiteral("COM2"), telnetAddress);

    const QStringList args = {"--json",
                              "--port",
                              "COM1",
                              "--port",
                              "COM2",
                              "--port",
                              QStringLiteral("tcp://127.0.0.1:%1").arg(nobody),
                              "read"};
    ToolRun r = runTool(args);
    // A server sets its device up as a connection comes; on a loaded machine that
    // can take a first reply's 100 ms. What is checked is what each line carries,
    // so such a run is given once more.
    if (r.out.count(QStringLiteral("\"ok\":true")) != 2) {
        raw.clearReceived();
        telnet.clearReceived();
        r = runTool(args);
    }
    const QStringList docs = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(docs.size(), 3) << r.out.toStdString() << r.err.toStdString();
    const auto rowsOf = [](int first, int last) {
        QString rows;
        for (int i = 0; i < 16; ++i)
            rows += QStringLiteral("%1{\"row\":%2,\"index\":%2,\"value\":%3}")
                        .arg(i ? "," : "")
                        .arg(i)
                        .arg(i == 15 ? last : first + i);
        return rows;
    };
    EXPECT_EQ(docs[0], QStringLiteral("{\"port\":\"COM1\",\"device\":\"%1\",\"ok\":true,"
                                      "\"rows\":[%2]}")
                           .arg(rawAddress, rowsOf(1, 255)));
    EXPECT_EQ(docs[1], QStringLiteral("{\"port\":\"COM2\",\"device\":\"%1\",\"ok\":true,"
                                      "\"rows\":[%2]}")
                           .arg(telnetAddress, rowsOf(100, 255)));
    EXPECT_TRUE(docs[2].contains(QStringLiteral("\"ok\":false"))) << docs[2].toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("127.0.0.1:%1 refused the connection").arg(nobody)))
        << r.err.toStdString();
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(raw.commands().size(), 16u);
    EXPECT_EQ(telnet.commands().size(), 16u);
}

// A site whose turnstiles stand behind device servers, one raw and one with RFC
// 2217, beside one on a pseudo-terminal: check finds the drift through each kind
// of server, apply writes only it, and a second apply only reads.
TEST_F(NetCliTest, ASiteBehindBothKindsOfServerIsCheckedAndApplied)
{
    // The template and the controllers hold the standard values, each within its
    // row's range, so that applying needs no --force.
    sim::TurnstileSim raw, telnet, local;
    for (sim::TurnstileSim *sim : {&raw, &telnet, &local})
        for (int i = 0; i < 16; ++i)
            sim->setRam(i, std::uint8_t(kParameterRows[i].standardValue));
    raw.setRam(3, 0);
    telnet.setRam(15, 255);
    Ser2net rawServer(raw.slavePath(), false, 0, true);
    Ser2net telnetServer(telnet.slavePath(), true, 0, true);
    config->linkPort(QStringLiteral("COM1"), QString::fromStdString(local.slavePath()));

    QTemporaryDir dir;
    QString standard = QStringLiteral("MORVALIN-PARAMETERS 1\n");
    for (int i = 0; i < 16; ++i)
        standard +=
            QStringLiteral("%1=%2\n").arg(RowNumberText(i)).arg(kParameterRows[i].standardValue);
    QFile templateFile(dir.filePath(QStringLiteral("standard.mvp")));
    ASSERT_TRUE(templateFile.open(QIODevice::WriteOnly));
    templateFile.write(standard.toUtf8());
    templateFile.close();
    const QString site = dir.filePath(QStringLiteral("site.mvsite"));
    QFile siteFile(site);
    ASSERT_TRUE(siteFile.open(QIODevice::WriteOnly));
    siteFile.write(QStringLiteral("MORVALIN-SITE 1\nname = Metro\ntemplate = standard.mvp\n"
                                  "[Raw]\nport = tcp://127.0.0.1:%1\n"
                                  "[Telnet]\nport = rfc2217://127.0.0.1:%2\n"
                                  "[Local]\nport = COM1\n")
                       .arg(rawServer.port())
                       .arg(telnetServer.port())
                       .toUtf8());
    siteFile.close();

    // A server sets its device up as a connection comes; on a loaded machine that
    // can take a first reply's 100 ms, so a check that met it is given again.
    ToolRun r = runTool({"--json", "--site", site, "check"});
    if (r.status != 4) {
        for (sim::TurnstileSim *sim : {&raw, &telnet, &local})
            sim->clearReceived();
        r = runTool({"--json", "--site", site, "check"});
    }
    EXPECT_EQ(r.status, 4) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(
        QStringLiteral("\"differences\":[{\"row\":3,\"index\":3,\"value\":0,\"template\":117}]")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral(
        "\"differences\":[{\"row\":15,\"index\":15,\"value\":255,\"template\":140}]")))
        << r.out.toStdString();

    for (sim::TurnstileSim *sim : {&raw, &telnet, &local})
        sim->clearReceived();
    r = runTool({"--json", "--site", site, "apply", "--save"});
    // The same wait, met by a first read before anything was written, is given again.
    const auto wroteNothing = [&] {
        for (sim::TurnstileSim *sim : {&raw, &telnet, &local})
            for (const std::string &c : sim->commands())
                if (c[0] != 'R')
                    return false;
        return true;
    };
    if (r.status == 1 && wroteNothing()) {
        for (sim::TurnstileSim *sim : {&raw, &telnet, &local})
            sim->clearReceived();
        r = runTool({"--json", "--site", site, "apply", "--save"});
    }
    EXPECT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
    std::vector<std::string> reads;
    for (int i = 0; i < 16; ++i)
        reads.push_back("R " + std::to_string(i));
    const auto with = [&](std::vector<std::string> tail) {
        std::vector<std::string> all = reads;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    EXPECT_EQ(raw.commands(), with({"S 3 117", "R 3", "M", "R 0"}));
    EXPECT_EQ(telnet.commands(), with({"S 15 140", "R 15", "M", "R 0"}));
    EXPECT_EQ(local.commands(), reads);

    for (sim::TurnstileSim *sim : {&raw, &telnet, &local})
        sim->clearReceived();
    r = runTool({"--site", site, "apply", "--save"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    for (sim::TurnstileSim *sim : {&raw, &telnet, &local})
        EXPECT_EQ(sim->commands(), reads);
}

} // namespace
