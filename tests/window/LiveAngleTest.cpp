// The live angle view against the controller simulator on a real pseudo-terminal:
// what the readings hold, where the marks stand, what a silent controller does to
// the polling, and that polls and the buttons' exchanges never mix on the line.
#include "WindowFixture.h"

#include "texts/FileTexts.h"
#include "ui/LiveAngle.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLegend>
#include <QLineSeries>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using Commands = std::vector<std::string>;

class LiveAngleTest : public WindowTest
{
  protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        startConnected();
        Form1->findChild<QAction *>("LiveAngle1")->trigger();
        view = Form1->LiveAngle;
        ASSERT_NE(view, nullptr);
    }

    std::vector<int> angles() const
    {
        std::vector<int> a;
        for (const auto &r : view->Readings())
            a.push_back(r.angle);
        return a;
    }

    LiveAngleWindow *view = nullptr;
};

TEST_F(LiveAngleTest, OpensFromTheViewMenuAsOneNonModalWindow)
{
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(view->isModal());
    EXPECT_EQ(view->windowTitle(), "Live Angle");
    EXPECT_FALSE(view->Polling());
    // Opening it again shows the same window.
    Form1->findChild<QAction *>("LiveAngle1")->trigger();
    EXPECT_EQ(Form1->LiveAngle, view);
    EXPECT_EQ(Form1->findChildren<LiveAngleWindow *>().size(), 1);
}

TEST_F(LiveAngleTest, ReadingsHoldTheAnglesInOrderOnTheDialAndTheChart)
{
    const std::vector<int> bar = {116, 117, 130, 200, 255, 0, 64};
    for (int a : bar) {
        sim->setAngle(static_cast<std::uint8_t>(a));
        view->PollOnce();
    }
    EXPECT_EQ(angles(), bar);
    const auto &r = view->Readings();
    for (std::size_t i = 1; i < r.size(); ++i)
        EXPECT_LT(r[i - 1].timeMs, r[i].timeMs);
    ASSERT_EQ(view->AngleSeries()->count(), static_cast<int>(bar.size()));
    for (int i = 0; i < view->AngleSeries()->count(); ++i) {
        EXPECT_EQ(view->AngleSeries()->at(i).y(), bar[i]);
        EXPECT_DOUBLE_EQ(view->AngleSeries()->at(i).x(), r[i].timeMs / 1000.0);
    }
    EXPECT_EQ(view->findChild<AngleDial *>()->Angle(), 64);
    EXPECT_EQ(sim->commands(), Commands(bar.size(), "A"));
    EXPECT_TRUE(recorder.messages.isEmpty());
}

// The two rows of a kind share a colour on the chart: their lines differ in
// their dashes, and the legend shows each row by its line, not by a colour
// square that would be the same for both.
TEST_F(LiveAngleTest, TheTwoRowsOfAKindAreToldApartOnTheChartAndInItsLegend)
{
    for (int row : {1, 3, 5, 7}) {
        const QPen first = view->MarkLine(row)->pen(), second = view->MarkLine(row + 1)->pen();
        EXPECT_EQ(first.color(), second.color()) << row;
        EXPECT_NE(first.style(), second.style()) << row;
    }
    EXPECT_EQ(view->MarkLine(0)->chart()->legend()->markerShape(), QLegend::MarkerShapeFromSeries);
}

// What an edit of rows 00..08 holds, and the mark it makes.
struct MarkCase {
    const char *text;
    int mark; // -1: none
};

// Shown by its text in test listings, not as bytes.
void PrintTo(const MarkCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

class LiveAngleMarkTest : public LiveAngleTest, public ::testing::WithParamInterface<MarkCase>
{
};

TEST_P(LiveAngleMarkTest, AnEditMakesAMarkOnlyWhenItHoldsAnAngle)
{
    const MarkCase c = GetParam();
    for (int row = 0; row < 9; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        for (int n = 1; n <= 9; ++n)
            Form1->Edit(n)->clear();
        Form1->Edit(row + 1)->setText(QString::fromUtf8(c.text));
        QLineSeries *line = view->MarkLine(row);
        if (c.mark < 0) {
            EXPECT_TRUE(view->Marks().empty());
            EXPECT_EQ(line->count(), 0);
            continue;
        }
        ASSERT_EQ(view->Marks().size(), 1u);
        EXPECT_EQ(view->Marks()[0].row, row);
        EXPECT_EQ(view->Marks()[0].value, c.mark);
        ASSERT_EQ(line->count(), 2);
        EXPECT_EQ(line->at(0).y(), c.mark);
        EXPECT_EQ(line->at(1).y(), c.mark);
        EXPECT_EQ(line->name(), QStringLiteral("%1").arg(row, 2, 10, QLatin1Char('0')));
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, LiveAngleMarkTest,
                         ::testing::Values(MarkCase{"116", 116}, MarkCase{"0", 0},
                                           MarkCase{"255", 255}, MarkCase{"$7B", 123},
                                           MarkCase{"", -1}, MarkCase{"256", -1},
                                           MarkCase{"-1", -1}, MarkCase{"abc", -1},
                                           MarkCase{"1 2", -1}));

TEST_F(LiveAngleTest, MarksFollowTheRowsAsTheyChange)
{
    // Standard values fill rows 00..15; the marks are rows 00..08's.
    click(button(8));
    std::vector<std::pair<int, int>> marks;
    for (const AngleMark &m : view->Marks())
        marks.emplace_back(m.row, m.value);
    EXPECT_EQ(
        marks,
        (std::vector<std::pair<int, int>>{
            {0, 116}, {1, 0}, {2, 240}, {3, 117}, {4, 123}, {5, 6}, {6, 249}, {7, 65}, {8, 175}}));

    // A typed change moves its mark; a row cleared loses it.
    edit(1)->selectAll();
    QTest::keyClicks(edit(1), "90");
    edit(3)->clear();
    marks.clear();
    for (const AngleMark &m : view->Marks())
        marks.emplace_back(m.row, m.value);
    EXPECT_EQ(marks,
              (std::vector<std::pair<int, int>>{
                  {0, 90}, {1, 0}, {3, 117}, {4, 123}, {5, 6}, {6, 249}, {7, 65}, {8, 175}}));
    EXPECT_EQ(view->MarkLine(0)->at(0).y(), 90);
    EXPECT_EQ(view->MarkLine(2)->count(), 0);

    // Values read from the controller move them too.
    sim->setRam(0, 100);
    sim->setRam(2, 230);
    click(button(1));
    EXPECT_EQ(view->Marks()[0].value, 100);
    EXPECT_EQ(view->Marks()[2].row, 2);
    EXPECT_EQ(view->Marks()[2].value, 230);
}

// How the line keeps its answer back.
enum class Silence { Silent, HungUp, NoPort };

void PrintTo(Silence s, std::ostream *os)
{
    *os << (s == Silence::Silent ? "Silent" : s == Silence::HungUp ? "HungUp" : "NoPort");
}

class LiveAngleNoAnswerTest : public LiveAngleTest, public ::testing::WithParamInterface<Silence>
{
  protected:
    void silence()
    {
        switch (GetParam()) {
        case Silence::Silent:
            sim->setFault({.silent = true});
            break;
        case Silence::HungUp:
            sim->hangUp();
            break;
        case Silence::NoPort:
            Form1->Port.ClosePort();
            break;
        }
    }
};

TEST_P(LiveAngleNoAnswerTest, IsShownAndCountedAndThreeInARowStopThePolling)
{
    view->Start();
    // Polls made by hand while the event loop is not turning: the deadlines do
    // not come in between.
    sim->setAngle(50);
    view->PollOnce();
    sim->setFault({.silent = true});
    view->PollOnce();
    view->PollOnce();
    EXPECT_EQ(view->NoAnswers(), 2);
    EXPECT_EQ(view->Status(), "no answer");
    EXPECT_EQ(view->findChild<AngleDial *>()->Angle(), std::nullopt);
    // An answer breaks the row.
    sim->clearFaults();
    sim->setAngle(51);
    view->PollOnce();
    EXPECT_TRUE(view->Polling());
    EXPECT_EQ(angles(), (std::vector<int>{50, 51}));

    silence();
    view->PollOnce();
    view->PollOnce();
    EXPECT_TRUE(view->Polling());
    view->PollOnce();
    EXPECT_FALSE(view->Polling());
    EXPECT_EQ(view->NoAnswers(), 5);
    EXPECT_EQ(view->Status(), "Stopped: no answer 3 times in a row");
    EXPECT_EQ(view->findChild<QLabel *>("StatusLabel")->text(), view->Status());
    EXPECT_TRUE(view->findChild<QPushButton *>("StartButton")->isEnabled());
    EXPECT_FALSE(view->findChild<QPushButton *>("StopButton")->isEnabled());
    // No box for any of it.
    EXPECT_TRUE(recorder.messages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Lines, LiveAngleNoAnswerTest,
                         ::testing::Values(Silence::Silent, Silence::HungUp, Silence::NoPort));

TEST_F(LiveAngleTest, ASilentControllerStopsTheRunningPollingByItself)
{
    sim->setFault({.silent = true});
    view->SetRate(20);
    view->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->Polling(); }, 5000));
    EXPECT_EQ(view->NoAnswers(), 3);
    EXPECT_EQ(view->Status(), "Stopped: no answer 3 times in a row");
    EXPECT_EQ(sim->commands(), Commands(3, "A"));
    EXPECT_TRUE(recorder.messages.isEmpty());
}

TEST_F(LiveAngleTest, PollingRunsAtTheRateAndStopsWhenTheWindowCloses)
{
    sim->setAngle(7);
    // Chosen in the rate box, as the technician does.
    auto *rates = view->findChild<QComboBox *>("RateBox");
    ASSERT_EQ(rates->count(), 4);
    EXPECT_EQ(rates->currentText(), "5 per second");
    rates->setCurrentIndex(rates->findText("20 per second"));
    EXPECT_EQ(view->Rate(), 20);
    QElapsedTimer clock;
    clock.start();
    view->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->Readings().size() >= 10; }, 5000));
    // Never faster than the rate: the first poll comes at the start, each further
    // one at a deadline of its own, 50 ms apart (later ones under load may come
    // closer to the previous, but never before their own deadline).
    const auto n = static_cast<double>(view->Readings().size());
    EXPECT_GE(clock.nsecsElapsed() / 1e6, (n - 1) * 50.0);
    EXPECT_EQ(view->NoAnswers(), 0);
    view->close();
    EXPECT_FALSE(view->Polling());
    EXPECT_EQ(view->Status(), "Stopped");
}

TEST_F(LiveAngleTest, PollsNeverComeBetweenTheExchangesOfAReadAll)
{
    sim->setAngle(9);
    view->SetRate(20);
    view->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->Readings().size() >= 3; }, 5000));
    // A read of row 05 that gets no status opens a box in the middle of the
    // window's work; while it is up, deadlines come and go.
    sim->setReadFault(5, {.status = 1});
    int skippedDuringBox = 0;
    std::size_t commandsAtBox = 0;
    SetMessagePresenter([&](const QString &) {
        commandsAtBox = sim->commands().size();
        const int before = view->Skipped();
        // The box's own event loop, turning until two polls were held off.
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->Skipped() >= before + 2; }, 5000));
        skippedDuringBox = view->Skipped() - before;
        EXPECT_EQ(sim->commands().size(), commandsAtBox);
    });
    click(button(1));
    SetMessagePresenter({});
    EXPECT_GE(skippedDuringBox, 2);
    const std::size_t readingsAfter = view->Readings().size();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view->Readings().size() >= readingsAfter + 3; }, 5000));
    view->Stop();

    // Every command is whole, and the rows 00..05 of the read-all follow one
    // another without an "A" between them.
    const Commands c = sim->commands();
    std::vector<std::string> reads;
    std::size_t firstRead = c.size(), lastRead = 0;
    for (std::size_t i = 0; i < c.size(); ++i) {
        EXPECT_TRUE(c[i] == "A" || c[i].rfind("R ", 0) == 0) << c[i];
        if (c[i].rfind("R ", 0) == 0) {
            reads.push_back(c[i]);
            firstRead = std::min(firstRead, i);
            lastRead = i;
        }
    }
    EXPECT_EQ(reads, (Commands{"R 0", "R 1", "R 2", "R 3", "R 4", "R 5"}));
    EXPECT_EQ(lastRead - firstRead, 5u);
    EXPECT_EQ(commandsAtBox, lastRead + 1);
    EXPECT_GE(firstRead, 3u);
}

TEST_F(LiveAngleTest, ExportWritesTheReadingsAndReplacesTheFile)
{
    for (int a : {10, 20, 255}) {
        sim->setAngle(static_cast<std::uint8_t>(a));
        view->PollOnce();
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("angles.csv");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older and much longer file that must not show through\n");
    }
    const AtomicWriteResult saved = view->ExportCsv(path);
    ASSERT_TRUE(saved) << WriteFailureReason(saved).toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_EQ(lines.size(), 5); // header, three readings, the empty rest after the last end
    EXPECT_EQ(lines[0], "time_ms,angle");
    const auto &r = view->Readings();
    const int angle[3] = {10, 20, 255};
    for (int i = 0; i < 3; ++i) {
        const QList<QByteArray> fields = lines[i + 1].split(',');
        ASSERT_EQ(fields.size(), 2);
        EXPECT_EQ(fields[0].toLongLong(), std::llround(r[i].timeMs));
        EXPECT_EQ(fields[1].toInt(), angle[i]);
    }
    EXPECT_TRUE(lines[4].isEmpty());

    // A folder that does not exist: an error, no file.
    const AtomicWriteResult failed = view->ExportCsv(dir.filePath("no/such/angles.csv"));
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.error, ENOENT);
    EXPECT_FALSE(WriteFailureReason(failed).isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("no/such/angles.csv")));
}

// The simulator's bar on a clock the test steps: a passage after "C1" as the view
// records it, reading by reading, with the marks where the rows put them.
TEST_F(LiveAngleTest, RecordsAPassageOfTheMovingBarInOrder)
{
    using namespace std::chrono;
    // Standard values on the controller and in the window's rows.
    constexpr int kStandard[11] = {116, 0, 240, 117, 123, 6, 249, 65, 175, 175, 240};
    for (int n = 0; n < 11; ++n)
        sim->setRam(n, static_cast<std::uint8_t>(kStandard[n]));
    click(button(8));
    const steady_clock::time_point t0 = steady_clock::now();
    std::atomic<steady_clock::rep> now{t0.time_since_epoch().count()};
    sim->setClock([&] { return steady_clock::time_point(steady_clock::duration(now.load())); });
    const auto stepTo = [&](double s) {
        now = (t0 + duration_cast<steady_clock::duration>(duration<double>(s)))
                  .time_since_epoch()
                  .count();
    };
    sim->setBarMotion({.passageAfter = duration<double>(2.0), .walkEvery = std::nullopt});
    sim->clearReceived();
    Form1->Button9Click(); // "C1": its button is designed disabled
    ASSERT_TRUE(sim->waitForCommands(1, seconds(5)));

    // Rest 116, out at the high speed to the slow/fast angle 65, on at the low
    // speed to the end 0, back at the low speed to 65, at the high one to rest.
    const std::vector<std::pair<double, int>> samples = {
        {1.0, 116}, {2.0, 116}, {2.2, 92}, {2.425, 65}, {2.825, 30},
        {3.2, 3},   {3.9, 64},  {4.1, 88}, {4.4, 116},  {9.0, 116}};
    std::vector<int> expected;
    for (const auto &[s, angle] : samples) {
        stepTo(s);
        view->PollOnce();
        expected.push_back(angle);
    }
    EXPECT_EQ(angles(), expected);
    // The marks the bar passed: rest, the entry's end and its slow/fast angle.
    ASSERT_GE(view->Marks().size(), 9u);
    EXPECT_EQ(view->Marks()[0].value, 116);
    EXPECT_EQ(view->Marks()[1].value, 0);
    EXPECT_EQ(view->Marks()[7].value, 65);
    EXPECT_EQ(sim->passages(sim::Direction::Entry), 1);
}

// What a reading draws again. Each poll, with the event loop turning between
// them as at 20 a second: the dial draws its needle and the angle read, not the
// face; the chart the newest piece of line, not the plot. And what is on the
// screen afterwards is what a full drawing gives, pixel for pixel: nothing
// stale is left where the needle or the line was.
TEST_F(LiveAngleTest, AReadingDrawsOnlyWhatItChangedAndTheScreenStaysWhole)
{
    click(button(8)); // standard values: all nine marks on the dial and the chart
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    AngleDial *dial = view->Dial();
    QWidget *plot = view->findChild<QWidget *>("AngleChart");
    ASSERT_NE(plot, nullptr);
    QWidget *viewport = static_cast<QAbstractScrollArea *>(plot)->viewport();

    // The area each widget's paints covered since the last look.
    struct Painted : QObject {
        std::map<QObject *, qint64> area;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Paint) {
                const QRegion r = static_cast<QPaintEvent *>(e)->region();
                for (const QRect &rect : r)
                    area[o] += qint64(rect.width()) * rect.height();
            }
            return false;
        }
    } painted;
    dial->installEventFilter(&painted);
    viewport->installEventFilter(&painted);
    // Where the line lies on the screen: the box of all its points.
    auto *chartView = static_cast<QChartView *>(plot);
    const auto lineBox = [&] {
        QLineSeries *line = view->AngleSeries();
        QRectF box;
        for (int i = 0; i < line->count(); ++i) {
            const QPointF at = chartView->chart()->mapToPosition(line->at(i), line);
            box |= QRectF(at, QSizeF(1, 1));
        }
        return chartView->mapFromScene(chartView->chart()->mapToScene(box)).boundingRect();
    };

    // The first points of the line make the scene report itself whole.
    sim->setAngle(20);
    for (int n = 0; n < 3; ++n) {
        view->PollOnce();
        QTest::qWait(20);
    }
    double dialMost = 0, chartMost = 0;
    for (int n = 1; n <= 40; ++n) {
        painted.area.clear();
        // Across the whole dial, both ways, in steps as a moving bar makes.
        sim->setAngle(static_cast<std::uint8_t>(n <= 20 ? 20 + n * 11 : 240 - (n - 20) * 11));
        view->PollOnce();
        QTest::qWait(20);
        dialMost =
            std::max(dialMost, double(painted.area[dial]) / (dial->width() * dial->height()));
        chartMost = std::max(chartMost, double(painted.area[viewport]));
    }
    dial->removeEventFilter(&painted);
    viewport->removeEventFilter(&painted);
    // The line's box on the screen as it stands after all the readings: the
    // chart by itself draws that much (and more) for the last of them.
    const QRect box = lineBox();
    chartMost /= double(box.width()) * box.height();
    std::printf("[ figures  ] one reading drew at most %.1f %% of the dial, and %.1f %% of the "
                "box of the line on the chart\n",
                100 * dialMost, 100 * chartMost);
    EXPECT_LT(dialMost, 0.5) << "the dial drew its face again";
    // On a chart that is full (after 30 s) the box is the whole plot.
    EXPECT_LT(chartMost, 0.5) << "the chart drew all of its line again";
    ASSERT_EQ(view->Readings().size(), 43u);

    // A reading that comes while the window grows, before the chart is laid out
    // anew for its size.
    view->resize(view->size() + QSize(80, 40));
    sim->setAngle(200);
    view->PollOnce();

    // The window as the screen has it, against the same window drawn afresh:
    // alike but for the last bit of smoothing where the line crosses itself
    // (drawn in pieces, each a little differently rounded); a piece left
    // undrawn or a stale needle differs by far more.
    QTest::qWait(50);
    const QImage shown = view->windowHandle()
                             ->screen()
                             ->grabWindow(view->winId())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const QImage fresh = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), fresh.size());
    for (QWidget *w : {static_cast<QWidget *>(dial), viewport}) {
        const QRect area(w->mapTo(view, QPoint(0, 0)), w->size());
        int stale = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb a = shown.pixel(x, y), b = fresh.pixel(x, y);
                stale += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                   std::abs(qBlue(a) - qBlue(b))}) > 8;
            }
        EXPECT_EQ(stale, 0) << "stale pixels on the " << w->metaObject()->className();
    }
}

} // namespace
