// The Site window's lines as they are: the main window's own line lent to a run
// and given back (never "busy" about the program itself), ports that an idle
// window sees pointed elsewhere or gone, and a line that hangs up in a run.
#include "SiteFixture.h"

#include "platform/Timer.h"
#include "ui/PortStatus.h"

#include <QFile>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace
{

// Everything the Site window shows of its rows: texts and tooltips.
QStringList shownTexts(const SiteWindow &window)
{
    QStringList texts{window.statusLabel()->text()};
    for (int row = 0; row < window.table()->rowCount(); ++row)
        for (int column = 0; column < SiteWindow::ColumnCount; ++column) {
            const QTableWidgetItem *item = window.table()->item(row, column);
            texts << item->text() << item->toolTip();
        }
    return texts;
}

bool saysBusy(const QStringList &texts)
{
    return std::any_of(texts.begin(), texts.end(), [](const QString &t) {
        return t.contains("busy", Qt::CaseInsensitive) || t.contains("in use");
    });
}

} // namespace

// The main window on a turnstile's line, chosen there by Use in Main Window and
// so stored for the next start too: the Site window asks once, reads through
// that line, and the main window is connected again after every run.
TEST_F(SiteTest, TheMainWindowsLineIsLentToTheRunsAndComesBack)
{
    addSim();
    addSim().setRam(5, 7);
    config->linkPort(QStringLiteral("COM3"), slavePath(1));
    recorder.answer = true;
    for (int day = 0; day < 2; ++day) {
        createWindows();
        ASSERT_TRUE(openSite({{"Lane 1", slavePath(0)}, {"Lane 2", "COM3"}}));
        if (day == 0) {
            window->table()->selectRow(1);
            click(window->useButton());
        }
        ASSERT_TRUE(Form1->Port.IsOpen()) << "day " << day;
        const QString caption = Form1->windowTitle();
        ASSERT_EQ(caption, "Morvalin: COM3, 9600");

        for (int run = 0; run < 2; ++run) {
            const std::size_t before = sims[1]->commands().size();
            ASSERT_TRUE(runAndWait(window->readAllButton()));
            EXPECT_EQ(recorder.questions.size(), day + 1) << "asked once in each window";
            EXPECT_EQ(against(0), "matches");
            EXPECT_EQ(against(1), RowsDiffer(1)) << "day " << day << ", run " << run;
            EXPECT_EQ(sims[1]->commands().size(), before + 16);
            EXPECT_TRUE(Form1->Port.IsOpen()) << "given back after the run";
            EXPECT_EQ(Form1->LinkStatus()->facts().state, PortStatusFacts::State::Open);
            EXPECT_EQ(Form1->windowTitle(), caption);
            EXPECT_FALSE(saysBusy(shownTexts(*window)));
        }
        // The main window speaks on its line again.
        click(button(1));
        EXPECT_EQ(edit(6)->text(), "7");
        EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join('\n').toStdString();
        if (day == 1) {
            // An apply's check and its writes take the line each; the main
            // window has it while the technician reviews.
            bool openInReview = false;
            onDialog = [&](QDialog &) {
                openInReview = Form1->Port.IsOpen();
                return int(QDialog::Accepted);
            };
            ASSERT_TRUE(runAndWait(window->applyButton()));
            EXPECT_TRUE(openInReview);
            EXPECT_EQ(sims[1]->ram(5), 6);
            EXPECT_TRUE(against(1).startsWith("applied")) << against(1).toStdString();
            EXPECT_TRUE(Form1->Port.IsOpen());
            onDialog = nullptr;
        }
        destroyWindows();
    }
    ASSERT_EQ(recorder.questions.size(), 2);
    EXPECT_TRUE(recorder.questions[0].contains("COM3") && recorder.questions[0].contains("Lane 2"))
        << recorder.questions[0].toStdString();
    EXPECT_FALSE(saysBusy(recorder.questions));
}

// A no leaves that turnstile out of the one run, and the main window's line
// alone; while the main window is in the middle of something on that line (its
// pass test cycle), no run starts at all. The line is known by its device
// whatever name each window gives it.
TEST_F(SiteTest, TheMainWindowKeepsItsLineWhenToldOrBusy)
{
    addSim();
    addSim();
    config->linkPort(QStringLiteral("COM3"), slavePath(1));
    createWindows();
    ASSERT_TRUE(Form1->Port.OpenPort(slavePath(1), TForm2::kModeDefinition));
    ASSERT_TRUE(openSite({{"Lane 1", slavePath(0)}, {"Lane 2", "COM3"}}));

    recorder.answer = false;
    for (int run = 1; run <= 2; ++run) {
        ASSERT_TRUE(runAndWait(window->readAllButton()));
        EXPECT_EQ(recorder.questions.size(), run) << "a no holds for one run";
        EXPECT_EQ(against(0), "matches");
        EXPECT_EQ(against(1), "not read yet");
        EXPECT_TRUE(window->statusLabel()->text().endsWith(
            ": 1 as expected. Not read, as the main window keeps its line: Lane 2."))
            << window->statusLabel()->text().toStdString();
        EXPECT_TRUE(sims[1]->commands().empty());
        EXPECT_TRUE(Form1->Port.IsOpen());
    }
    EXPECT_FALSE(saysBusy(shownTexts(*window)));

    Form1->Button11Click();
    ASSERT_TRUE(Form1->Timer1->Enabled()) << recorder.messages.join('\n').toStdString();
    recorder.answer = true;
    click(window->readAllButton());
    EXPECT_FALSE(window->Running());
    EXPECT_EQ(recorder.questions.size(), 2);
    ASSERT_FALSE(recorder.messages.isEmpty());
    EXPECT_EQ(recorder.messages.last(),
              "The main window is using the line of Lane 2 just now (a command, a message or "
              "its pass test cycle). Try again once it has finished.");

    Form1->Button12Click();
    ASSERT_TRUE(WaitUntil([] { return !Form1->Timer1->Enabled(); }, std::chrono::seconds(10)));
    ASSERT_TRUE(runAndWait(window->readAllButton()));
    EXPECT_EQ(against(1), "matches") << "the cycle's values were put back";
    EXPECT_TRUE(Form1->Port.IsOpen());

    // While the line is lent, the live angle's poll skips instead of counting
    // a silence towards giving up.
    ASSERT_TRUE(Form1->LendLine());
    std::uint8_t angle = 0;
    EXPECT_EQ(Form1->PollAngle(angle), AnglePoll::Busy);
    Form1->TakeLineBack();
    EXPECT_EQ(Form1->PollAngle(angle), AnglePoll::Received);

    // A main window whose line hung up has nothing to lend, and goes on waiting
    // for the device to come back.
    const auto asked = recorder.questions.size();
    sims[1]->hangUp();
    ASSERT_TRUE(WaitUntil(
        [] { return Form1->LinkStatus()->facts().state == PortStatusFacts::State::Gone; }));
    ASSERT_TRUE(runAndWait(window->readAllButton()));
    EXPECT_EQ(recorder.questions.size(), asked);
    EXPECT_EQ(against(1), "port not open");
    EXPECT_EQ(Form1->LinkStatus()->facts().state, PortStatusFacts::State::Gone);
}

// With the window idle, a port's link pointed elsewhere or at nothing, its
// device gone and the link removed are each shown as they happen; a read goes
// to the device shown, and after it no line is shown open.
TEST_F(SiteTest, AnIdleWindowFollowsItsLinksAndDevices)
{
    addSim();
    addSim().setRam(5, 7);
    config->linkPort(QStringLiteral("COM3"), slavePath(0));
    createWindows();
    ASSERT_TRUE(openSite({{"Lane 1", "COM3"}}));
    const auto port = [this] { return window->rowText(0, SiteWindow::ColumnPort); };
    EXPECT_TRUE(port().startsWith("COM3 → " + slavePath(0) + " ·")) << port().toStdString();
    EXPECT_EQ(link(0), "not open");

    config->linkPort(QStringLiteral("COM3"), slavePath(1));
    EXPECT_TRUE(WaitUntil([&] { return port().startsWith("COM3 → " + slavePath(1) + " ·"); }))
        << port().toStdString();
    EXPECT_EQ(link(0), "not open");

    const QString nowhere = folder.filePath(QStringLiteral("unplugged"));
    config->linkPort(QStringLiteral("COM3"), nowhere);
    EXPECT_TRUE(WaitUntil([&] { return port().startsWith("COM3 → " + nowhere + " ·"); }))
        << port().toStdString();
    EXPECT_EQ(link(0), "not open: the device " + nowhere + " is missing");

    config->linkPort(QStringLiteral("COM3"), slavePath(1));
    ASSERT_TRUE(WaitUntil([&] { return port().contains(slavePath(1)); }));
    EXPECT_EQ(link(0), "not open") << "what was missing is there again";
    ASSERT_TRUE(runAndWait(window->readAllButton()));
    EXPECT_EQ(against(0), RowsDiffer(1));
    EXPECT_EQ(link(0), "not open") << "let go as soon as it was read";
    EXPECT_TRUE(port().contains(slavePath(1)));

    // The simulator ends, and its terminal with it.
    sims[1]->hangUp();
    EXPECT_TRUE(WaitUntil([&] {
        return link(0) == "not open: the device " + slavePath(1) + " is missing";
    })) << link(0).toStdString();
    EXPECT_EQ(against(0), RowsDiffer(1)) << "what was read stays";

    QFile::remove(config->morvalinDir() + "/ports/COM3");
    EXPECT_TRUE(WaitUntil([&] { return !port().contains(slavePath(1)); })) << port().toStdString();
}

// A controller that goes away in the middle of a read (its simulator killed):
// the row says the line hung up where it did, not that the controller did not
// answer on an open line.
TEST_F(SiteTest, ALineThatHangsUpInARunSaysSo)
{
    createWindows();
    addSim();
    addSim().hangUpAtCommand(5);
    ASSERT_TRUE(openSite({{"Lane 1", slavePath(0)}, {"Lane 2", slavePath(1)}}));
    ASSERT_TRUE(runAndWait(window->readAllButton()));
    EXPECT_EQ(against(0), "matches");
    EXPECT_EQ(against(1), "the line hung up at row 04");
    EXPECT_TRUE(link(1).startsWith("not open")) << link(1).toStdString();
    EXPECT_TRUE(window->rowText(1, SiteWindow::ColumnLastRead).isEmpty());
    EXPECT_TRUE(window->statusLabel()->text().contains("1 failed"))
        << window->statusLabel()->text().toStdString();
}

// Two sites that share a line, read at once from their two windows: the one
// that finds the line taken says that this program has it, not that the
// device is busy.
TEST_F(SiteTest, ALineAnotherSiteWindowHoldsIsNamedAsOurs)
{
    createWindows();
    addSim().setFault(sim::Fault{.lateMs = 15});
    ASSERT_TRUE(openSite({{"Lane 1", slavePath(0)}}));
    QPointer<SiteWindow> first = window;
    chosenFile =
        writeFile(QStringLiteral("other.mvsite"),
                  QByteArray(kSiteFileHeader) +
                      "\nname = Other Site\n\n[Shared]\nport = " + slavePath(0).toUtf8() + "\n");
    Form1->OpenSite1Click();
    const auto windows = Form1->findChildren<SiteWindow *>();
    ASSERT_EQ(windows.size(), 2);
    window = windows[0] == first ? windows[1] : windows[0];

    click(first->readAllButton());
    ASSERT_TRUE(WaitUntil([&] { return !sims[0]->commands().empty(); }));
    ASSERT_TRUE(runAndWait(window->readAllButton()));
    EXPECT_EQ(against(0), "port not open");
    EXPECT_EQ(link(0), "not open: held by another window of this program");
    EXPECT_FALSE(saysBusy(shownTexts(*window)));
    ASSERT_TRUE(WaitUntil([&] { return !first->Running(); }, std::chrono::seconds(10)));
    EXPECT_EQ(first->rowText(0, SiteWindow::ColumnAgainst), "matches");
    delete first.data();
}
