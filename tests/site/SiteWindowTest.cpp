// The Site window against controller simulators on pseudo-terminals: every line
// read at once while the main window goes on answering, each row changing as its
// turnstile answers, a missing port and a silent controller among good ones,
// Stop and closing during a run, and a site file that does not read.
#include "SiteFixture.h"

#include "controller/History.h"
#include "platform/PortDevice.h"
#include "ui/HistoryDialog.h"
#include "ui/Startup.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace
{

// The row's Against texts seen while a run went on, in order, without repeats.
class AgainstLog
{
  public:
    explicit AgainstLog(SiteWindow &window)
    {
        QObject::connect(window.table(), &QTableWidget::itemChanged, window.table(),
                         [this](QTableWidgetItem *item) {
                             if (item->column() != SiteWindow::ColumnAgainst)
                                 return;
                             auto &seen = texts[item->row()];
                             if (seen.empty() || seen.back() != item->text())
                                 seen.push_back(item->text());
                         });
    }
    std::map<int, std::vector<QString>> texts;
};

// The main window's event loop: the longest it kept a 5 ms timer waiting.
class LoopWatch
{
  public:
    LoopWatch()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            const qint64 now = clock_.nsecsElapsed();
            maxGapMs = std::max(maxGapMs, (now - last_) / 1e6);
            last_ = now;
        });
        clock_.start();
        last_ = clock_.nsecsElapsed();
        timer_.start();
    }
    double maxGapMs = 0;

  private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
};

// Whether any of the ports is held: one that is opens for nobody else, here or
// in another program.
bool holdsAny(const std::vector<QString> &paths)
{
    return std::any_of(paths.begin(), paths.end(), [](const QString &p) {
        const int fd = OpenPortDevice(p);
        ClosePortDevice(fd);
        return fd < 0;
    });
}

} // namespace

// A big site's PDF is set off the window's thread: the window goes on answering
// while it is made and says how far it is, and Stop ends it with nothing written.
TEST_F(SiteTest, ABigSitesPdfKeepsTheWindowAnsweringAndStops)
{
    createWindows();
    std::vector<std::pair<QString, QString>> turnstiles;
    for (int i = 1; i <= 150; ++i)
        turnstiles.emplace_back(QStringLiteral("Lane %1").arg(i),
                                folder.filePath(QStringLiteral("no-device-%1").arg(i)));
    ASSERT_TRUE(openSite(turnstiles));

    chosenFile = folder.filePath("big.pdf");
    QStringList said;
    {
        LoopWatch loop;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (said.isEmpty() || said.back() != window->statusLabel()->text())
                said << window->statusLabel()->text();
        });
        watch.start(20);
        click(window->reportButton());
        EXPECT_TRUE(window->MakingReport());
        EXPECT_TRUE(window->stopButton()->isEnabled());
        EXPECT_FALSE(window->readAllButton()->isEnabled());
        EXPECT_FALSE(window->reportButton()->isEnabled());
        ASSERT_TRUE(
            WaitUntil([this] { return !window->MakingReport(); }, std::chrono::seconds(120)));
        EXPECT_LT(loop.maxGapMs, 250);
    }
    EXPECT_TRUE(readFile(chosenFile).startsWith("%PDF"));
    EXPECT_EQ(window->statusLabel()->text(), "Report saved to " + chosenFile + ".");
    EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const QString &s) {
        return s.startsWith("Making the report: ") && s.endsWith(" %…");
    })) << said.join(u'|').toStdString();
    EXPECT_TRUE(window->readAllButton()->isEnabled());

    chosenFile = folder.filePath("stopped.pdf");
    click(window->reportButton());
    ASSERT_TRUE(window->MakingReport());
    click(window->stopButton());
    ASSERT_TRUE(WaitUntil([this] { return !window->MakingReport(); }, std::chrono::seconds(10)));
    EXPECT_FALSE(QFile::exists(chosenFile));
    EXPECT_EQ(window->statusLabel()->text(), "The report was stopped; nothing was saved.");
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(u'\n').toStdString();
    EXPECT_EQ(QDir(folder.path()).entryList({"stopped.pdf*"}, QDir::Files | QDir::Hidden),
              QStringList());
}

// Four lines at once, one of them a COMn that leads nowhere and one a silent
// controller: each row ends in its own words, no failure keeps the others from
// their reads, and the main window's loop is never held up for long.
TEST_F(SiteTest, ReadAllReadsEveryLineAtOnceAndSaysWhyOneDidNot)
{
    createWindows();
    for (int n = 0; n < 4; ++n)
        addSim(9600);
    sims[1]->setRam(4, 12);
    sims[1]->setRam(5, 7);
    sims[1]->setRam(13, 1);
    sims[3]->setFault(sim::Fault{.silent = true});
    ASSERT_TRUE(openSite({{"Lane 1", slavePath(0)},
                          {"Lane 2", slavePath(1)},
                          {"Lane 3", "COM7"},
                          {"Lane 4", slavePath(3)},
                          {"Lane 5", slavePath(2)}}));
    EXPECT_EQ(window->windowTitle(), "Morvalin: site Test Site");
    EXPECT_EQ(window->accessibleName(), window->windowTitle());
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(against(row), "not read yet");
        if (row != 2) {
            EXPECT_EQ(link(row), "not open");
        }
    }
    // Before any read, a port that leads nowhere says so.
    EXPECT_TRUE(link(2).startsWith("not open: the device ")) << link(2).toStdString();
    EXPECT_TRUE(link(2).endsWith(" is missing")) << link(2).toStdString();

    AgainstLog log(*window);
    LoopWatch loop;
    ASSERT_TRUE(runAndWait(window->readAllButton()));

    EXPECT_EQ(against(0), "matches");
    EXPECT_EQ(against(1), RowsDiffer(3));
    EXPECT_EQ(against(2), "port not open");
    EXPECT_TRUE(link(2).startsWith("not open: the device ")) << link(2).toStdString();
    EXPECT_TRUE(link(2).endsWith(" is missing")) << link(2).toStdString();
    EXPECT_EQ(against(3), "no answer");
    EXPECT_EQ(against(4), "matches");
    for (int row : {0, 1, 3, 4}) {
        EXPECT_EQ(link(row), "not open") << "the window holds no port between runs";
        EXPECT_TRUE(
            window->table()->item(row, SiteWindow::ColumnLink)->toolTip().contains("Let go"));
    }
    for (int row : {0, 1, 4})
        EXPECT_FALSE(window->rowText(row, SiteWindow::ColumnLastRead).isEmpty());
    EXPECT_TRUE(window->rowText(3, SiteWindow::ColumnLastRead).isEmpty());
    EXPECT_TRUE(window->rowText(2, SiteWindow::ColumnPort).contains("COM7 → "));
    // A long reason wraps and its row grows to hold it: nothing is cut off.
    const QAbstractItemView *view = window->table();
    for (int row = 0; row < 5; ++row)
        EXPECT_GE(window->table()->rowHeight(row), view->sizeHintForRow(row)) << "row " << row;
    EXPECT_GT(window->table()->rowHeight(2), window->table()->rowHeight(0))
        << "the missing device's reason takes two lines";

    // The rows changed as their turnstiles answered, not once at the end.
    for (int row : {0, 1, 4}) {
        const auto &seen = log.texts[row];
        EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
                                [](const QString &t) { return t.startsWith("reading… "); }))
            << "row " << row;
    }
    EXPECT_LT(loop.maxGapMs, 1000) << "the main window's loop waited " << loop.maxGapMs << " ms";
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join('\n').toStdString();
    EXPECT_FALSE(holdsAny({slavePath(0), slavePath(1), slavePath(2), slavePath(3)}));

    // The main window's own line is its own: it still reads its controller.
    ASSERT_TRUE(Form1->Port.OpenPort(QStringLiteral("COM1"), TForm2::kModeDefinition));
    click(button(1));
    EXPECT_EQ(edit(1)->text(), "116");
}

// Check compares only turnstiles that have a template; one without says so.
TEST_F(SiteTest, CheckLeavesATurnstileWithoutTemplateAlone)
{
    createWindows();
    addSim();
    addSim();
    sims[0]->setRam(0, 100);
    writeTemplate(QStringLiteral("standard.mvp"), FactoryTemplate());
    const QByteArray text = QByteArray(kSiteFileHeader) +
                            "\nname = No Template\n"
                            "\n[With]\nport = " +
                            slavePath(0).toUtf8() +
                            "\ntemplate = standard.mvp\n"
                            "\n[Without]\nport = " +
                            slavePath(1).toUtf8() + "\n";
    chosenFile = sitePath = writeFile(QStringLiteral("t.mvsite"), text);
    Form1->OpenSite1Click();
    window = Form1->findChild<SiteWindow *>();
    ASSERT_TRUE(window);
    ASSERT_TRUE(runAndWait(window->checkButton()));
    EXPECT_EQ(against(0), RowsDiffer(1));
    EXPECT_EQ(against(1), "not read yet");
    EXPECT_TRUE(sims[1]->commands().empty());
    ASSERT_TRUE(runAndWait(window->readAllButton()));
    EXPECT_EQ(against(1), "read; no template");
}

// Stop ends every line after the exchange it is in: nothing cut in half, no
// port held, and the rows say they were stopped.
TEST_F(SiteTest, StopEndsEachLineAfterItsExchange)
{
    createWindows();
    // Each row takes about 15 ms: a read of 16 is well under way when Stop comes.
    for (int n = 0; n < 3; ++n)
        addSim().setFault(sim::Fault{.lateMs = 15});
    ASSERT_TRUE(openSite({{"A", slavePath(0)}, {"B", slavePath(1)}, {"C", slavePath(2)}}));
    click(window->readAllButton());
    ASSERT_TRUE(WaitUntil([&] {
        return std::all_of(sims.begin(), sims.end(),
                           [](const auto &s) { return !s->commands().empty(); });
    }));
    click(window->stopButton());
    EXPECT_FALSE(window->stopButton()->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return !window->Running(); }, std::chrono::seconds(2)));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(against(row), "stopped") << row;
    for (const auto &s : sims) {
        const auto commands = s->commands();
        EXPECT_LT(commands.size(), 16u);
        for (const std::string &c : commands)
            EXPECT_NE(c.front(), '?') << "a command arrived cut short: " << c;
    }
    EXPECT_FALSE(holdsAny({slavePath(0), slavePath(1), slavePath(2)}));
    EXPECT_TRUE(window->readAllButton()->isEnabled());
}

// Closing the window in the middle of a run waits for each line's exchange and
// leaves no port held; so does ending the program (the windows going).
TEST_F(SiteTest, ClosingDuringARunLetsEveryLineFinishAndHoldsNoPort)
{
    for (bool program : {false, true}) {
        SCOPED_TRACE(program ? "the program ends" : "the window is closed");
        createWindows();
        sims.clear();
        for (int n = 0; n < 2; ++n)
            addSim().setFault(sim::Fault{.lateMs = 15});
        ASSERT_TRUE(openSite({{"A", slavePath(0)}, {"B", slavePath(1)}}));
        click(window->readAllButton());
        ASSERT_TRUE(WaitUntil([&] { return !sims[0]->commands().empty(); }));
        if (program) {
            destroyWindows();
        } else {
            window->close();
            ASSERT_TRUE(WaitUntil([&] { return window.isNull(); }, std::chrono::seconds(2)));
        }
        EXPECT_TRUE(window.isNull());
        EXPECT_FALSE(holdsAny({slavePath(0), slavePath(1)}));
        for (const auto &s : sims)
            for (const std::string &c : s->commands())
                EXPECT_NE(c.front(), '?') << c;
        destroyWindows();
    }
}

// File → Exit with the Site window reading, as the program runs: the main window
// goes, the application's quit asks the Site window to close, and that one waits
// for its lines' exchanges. Once they are done the program ends, within a second
// or two, with no port held; no invisible window goes on running.
TEST_F(SiteTest, ExitDuringARunEndsTheProgramWithNoPortHeld)
{
    createWindows();
    for (int n = 0; n < 2; ++n)
        addSim().setFault(sim::Fault{.lateMs = 15});
    ASSERT_TRUE(openSite({{"A", slavePath(0)}, {"B", slavePath(1)}}));
    Form1->show();
    window->show();
    click(window->readAllButton());
    ASSERT_TRUE(WaitUntil([&] { return !sims[0]->commands().empty(); }));
    ASSERT_TRUE(window->Running());

    QTimer::singleShot(0, Form1, [] { Form1->Exit1Click(); });
    // Only a program that did not end meets this.
    bool stillRunning = false;
    QTimer::singleShot(10000, qApp, [&] {
        stillRunning = true;
        QCoreApplication::exit(99);
    });
    QElapsedTimer clock;
    clock.start();
    QApplication::exec();
    EXPECT_FALSE(stillRunning) << "the program went on without a window";
    EXPECT_LT(clock.elapsed(), 2000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull() || !window->Running());
    EXPECT_FALSE(holdsAny({slavePath(0), slavePath(1)}));
}

// A site whose file does not read opens nothing and says why: file, line, fault.
TEST_F(SiteTest, ASiteThatDoesNotReadOpensNothingAndSaysWhy)
{
    createWindows();
    chosenFile = writeFile(QStringLiteral("bad.mvsite"), QByteArray(kSiteFileHeader) +
                                                             "\nname = Bad\n\n[A]\nport = COM2\n"
                                                             "colour = red\n");
    Form1->OpenSite1Click();
    EXPECT_EQ(Form1->findChild<SiteWindow *>(), nullptr);
    ASSERT_EQ(recorder.messages.size(), 1);
    const QString message = recorder.messages.first();
    EXPECT_TRUE(message.contains("bad.mvsite")) << message.toStdString();
    EXPECT_TRUE(message.contains("6")) << message.toStdString();
    EXPECT_TRUE(message.contains("colour")) << message.toStdString();
    ASSERT_EQ(chooserAsked.size(), 1u);
    EXPECT_EQ(chooserAsked[0], FileKind::Site);
}

// The command line: a site file opens its window (by its suffix, or by its first
// line under another name); any other file is a parameter set, as before. The
// same site twice is one window.
TEST_F(SiteTest, AFileOnTheCommandLineOpensASiteOrAParameterSet)
{
    createWindows();
    addSim();
    writeTemplate(QStringLiteral("standard.mvp"), FactoryTemplate());
    const QByteArray text = QByteArray(kSiteFileHeader) +
                            "\nname = From Shell\n"
                            "template = standard.mvp\n\n[A]\nport = " +
                            slavePath(0).toUtf8() + "\n";
    const QString site = writeFile(QStringLiteral("shell.mvsite"), text);
    const QString renamed = writeFile(QStringLiteral("shell-site.txt"), text);
    EXPECT_TRUE(IsSiteFile(site));
    EXPECT_TRUE(IsSiteFile(renamed));
    EXPECT_FALSE(IsSiteFile(folder.filePath("standard.mvp")));

    OpenFileArgument(site);
    window = Form1->findChild<SiteWindow *>();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->site().name, "From Shell");
    OpenFileArgument(site);
    EXPECT_EQ(Form1->findChildren<SiteWindow *>().size(), 1);
    OpenFileArgument(renamed);
    EXPECT_EQ(Form1->findChildren<SiteWindow *>().size(), 2);

    // A parameter set goes to the review, as it always has.
    int reviews = 0;
    onDialog = [&](QDialog &d) {
        reviews += d.objectName() == "ReviewDialog";
        return int(QDialog::Rejected);
    };
    OpenFileArgument(folder.filePath("standard.mvp"));
    EXPECT_EQ(reviews, 1);
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join('\n').toStdString();
}

// Every read of a turnstile is kept in the history with its site and name, and
// the history dialog shows them and narrows the list to a site or a turnstile.
TEST_F(SiteTest, TheHistoryKeepsEveryReadWithItsSiteAndTurnstile)
{
    createWindows();
    addSim();
    addSim();
    ASSERT_TRUE(openSite({{"North 1", slavePath(0)}, {"North 2", slavePath(1)}}));
    ASSERT_TRUE(runAndWait(window->readAllButton()));
    ASSERT_TRUE(window->historyProblem().isEmpty()) << window->historyProblem().toStdString();

    // One entry of the main window's own, without a site.
    ASSERT_TRUE(Form1->Port.OpenPort(QStringLiteral("COM1"), TForm2::kModeDefinition));
    Form2->PortName = QStringLiteral("COM1");
    click(button(1));
    ASSERT_TRUE(WaitUntil([] { return History().list().size() == 3; }));

    bool shown = false;
    onDialog = [&](QDialog &dialog) {
        auto *d = qobject_cast<HistoryDialog *>(&dialog);
        if (!d)
            return int(QDialog::Rejected);
        shown = true;
        EXPECT_EQ(d->entries().size(), 3u);
        std::set<QString> turnstiles;
        for (int i = 0; i < 3; ++i) {
            const QTreeWidgetItem *item = d->list()->topLevelItem(i);
            if (!item->text(HistoryDialog::ColumnSite).isEmpty()) {
                EXPECT_EQ(item->text(HistoryDialog::ColumnSite), "Test Site");
                turnstiles.insert(item->text(HistoryDialog::ColumnTurnstile));
            }
        }
        EXPECT_EQ(turnstiles, (std::set<QString>{"North 1", "North 2"}));
        EXPECT_EQ(d->shownEntries().size(), 3u);

        d->setFilter("Test Site");
        EXPECT_EQ(d->shownEntries().size(), 2u);
        EXPECT_EQ(d->turnstileFilter()->count(), 3) << "all, North 1, North 2";
        d->setFilter("Test Site", "North 2");
        EXPECT_EQ(d->shownEntries().size(), 1u);
        if (d->shownEntries().size() != 1)
            return int(QDialog::Rejected);
        const int only = d->shownEntries().front();
        EXPECT_EQ(d->entries()[only].turnstile, "North 2");
        EXPECT_TRUE(d->entryText()->toPlainText().contains("# Turnstile: North 2"));
        EXPECT_TRUE(d->entryText()->toPlainText().contains("# Site: Test Site"));
        d->setFilter(QString());
        EXPECT_EQ(d->shownEntries().size(), 3u);
        return int(QDialog::Rejected);
    };
    Form1->Files().History1Click();
    EXPECT_TRUE(shown);
}
