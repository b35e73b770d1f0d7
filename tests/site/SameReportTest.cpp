// One run, two makers: the Site window's apply and the shell tool's, against the
// same controllers in the same states, hand the customer the same report, byte
// for byte, and the window's rows say what the report says.
#include "SiteFixture.h"

#include "ui/SiteReviewDialog.h"

#include <QCheckBox>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <mutex>
#include <string>

namespace
{

class SameReport : public SiteTest
{
  protected:
    // A matches; B drifted (applied and saved); C silent; D refuses the write of
    // row 07; E is written and read back as written, and a stop comes while its
    // read-back is answered, so that "M" never goes out; F has no port.
    void prime()
    {
        while (sims.size() < 5)
            addSim();
        for (auto &s : sims) {
            s->clearFaults();
            s->setLog({});
            for (int row = 0; row < 16; ++row)
                s->setRam(row, *FactoryTemplate().values[row]);
            s->clearReceived();
        }
        sims[1]->setRam(4, 12);
        sims[2]->setFault({.silent = true});
        sims[3]->setRam(7, 70);
        sims[3]->setWriteFault(7, sim::Fault{.status = 1});
        sims[4]->setRam(9, 180);
        // Slow enough that every other line is done before its read-back, and that
        // the stop asked for on hearing the read-back is there before its answer.
        sims[4]->setFault({.lateMs = 40});
        wrote9_ = false;
        sims[4]->setLog([this](const std::string &command) {
            if (command == "S 9 175")
                wrote9_ = true;
            else if (command == "R 9" && wrote9_)
                stop_();
        });
    }

    QString writeSite()
    {
        writeTemplate(QStringLiteral("standard.mvp"), FactoryTemplate());
        QByteArray text = QByteArray(kSiteFileHeader) + "\nname = Same Site\n"
                                                        "template = standard.mvp\n";
        const char *names[] = {"A", "B", "C", "D", "E"};
        for (std::size_t n = 0; n < 5; ++n) {
            text += "\n[" + QByteArray(names[n]) + "]\nport = " + slavePath(n).toUtf8() + "\n";
            // A note, which both reports carry alike.
            if (n == 3)
                text += "note = bar replaced 2026-11\n";
        }
        text += "\n[F]\nport = " + folder.filePath(QStringLiteral("no-such-line")).toUtf8() + "\n";
        return writeFile(QStringLiteral("same.mvsite"), text);
    }

    std::atomic<bool> wrote9_{false};
    std::function<void()> stop_;
};

TEST_F(SameReport, TheWindowAndTheShellToolReportTheSameApply)
{
    createWindows();
    prime();
    chosenFile = sitePath = writeSite();
    Form1->OpenSite1Click();
    window = Form1->findChild<SiteWindow *>();
    ASSERT_TRUE(window);

    std::atomic<bool> stopped{false};
    stop_ = [&] {
        QMetaObject::invokeMethod(
            window.data(),
            [&] {
                window->StopClick();
                stopped = true;
            },
            Qt::QueuedConnection);
        // The answer to the read-back waits for the stop (the controller's own
        // lateness is the margin).
        for (int n = 0; n < 50 && !stopped; ++n)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    onDialog = [&](QDialog &dialog) {
        auto *review = qobject_cast<SiteReviewDialog *>(&dialog);
        EXPECT_TRUE(review);
        if (!review)
            return int(QDialog::Rejected);
        // Every turnstile of the run; B, D and E have rows to tick.
        EXPECT_EQ(review->turnstileCount(), 6);
        for (int i = 0; i < review->turnstileCount(); ++i)
            EXPECT_EQ(!review->turnstile(i).differences.empty(), i == 1 || i == 3 || i == 4) << i;
        review->saveBox()->setChecked(true);
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(runAndWait(window->applyButton()));
    ASSERT_TRUE(WaitUntil([&] { return !window->Running(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(stopped);

    EXPECT_EQ(against(0), "matches");
    EXPECT_EQ(against(1), "applied and saved");
    EXPECT_EQ(against(2), "no answer");
    EXPECT_EQ(against(3), "write failed at row 07");
    EXPECT_EQ(against(4), "written and read back; not saved");
    EXPECT_EQ(against(5), "port not open");
    EXPECT_EQ(sims[4]->ram(9), 175);
    for (const std::string &c : sims[4]->commands())
        EXPECT_NE(c, "M");

    chosenFile = folder.filePath(QStringLiteral("window.csv"));
    click(window->reportButton());
    ASSERT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join('\n').toStdString();
    const QByteArray fromWindow = readFile(chosenFile);

    // The shell tool, on the same controllers put back as they were.
    prime();
    QProcess cli;
    stop_ = [&] { ::kill(pid_t(cli.processId()), SIGTERM); };
    const QString csv = folder.filePath(QStringLiteral("cli.csv"));
    cli.start(QStringLiteral(MORVALIN_CLI_BIN),
              {"--site", sitePath, "apply", "--save", "--report", csv});
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 3) << cli.readAllStandardError().toStdString();
    for (const std::string &c : sims[4]->commands())
        EXPECT_NE(c, "M");

    const QByteArray fromCli = readFile(csv);
    EXPECT_TRUE(fromCli.contains("Same Site,E,")) << fromCli.toStdString();
    EXPECT_TRUE(fromCli.contains(",save-failed,\r\n")) << fromCli.toStdString();
    EXPECT_TRUE(fromCli.contains(",write-failed,bar replaced 2026-11\r\n"))
        << fromCli.toStdString();
    EXPECT_TRUE(fromCli.contains(",applied-saved,\r\n")) << fromCli.toStdString();
    // Line by line, so that a difference shows as itself.
    const QList<QByteArray> windowLines = fromWindow.split('\n'), cliLines = fromCli.split('\n');
    EXPECT_EQ(windowLines.size(), cliLines.size());
    for (qsizetype n = 0; n < std::min(windowLines.size(), cliLines.size()); ++n)
        EXPECT_EQ(windowLines[n].toStdString(), cliLines[n].toStdString()) << "line " << n + 1;
}

} // namespace
