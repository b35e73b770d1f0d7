// The line trace window on the main window's real exchanges with the controller
// simulator: the bytes and decoded exchanges it lists, pause, clear, save, the
// bound on what it keeps, and a list of 100 000 entries.
#include "WindowFixture.h"

#include "texts/FileTexts.h"
#include "ui/LineRoute.h"
#include "ui/TraceWindow.h"

#include <QAction>
#include <QFile>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

QString cell(TraceModel *m, int row, int column)
{
    return m->data(m->index(row, column)).toString();
}

// "TX 52 R" for a row: direction, hex, character.
QString bytesOf(TraceModel *m, int row)
{
    return cell(m, row, TraceModel::Direction) + ' ' + cell(m, row, TraceModel::Hex) + ' ' +
           cell(m, row, TraceModel::Char);
}

QStringList exchangesOf(TraceModel *m)
{
    QStringList x;
    for (int r = 0; r < m->rowCount(); ++r)
        if (!m->ExchangeAt(r).isEmpty())
            x << m->ExchangeAt(r);
    return x;
}

class TraceWindowTest : public WindowTest
{
  protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        startConnected();
        Form2->PortName = QStringLiteral("COM1");
        Form1->findChild<QAction *>("LineTrace1")->trigger();
        trace = Form1->LineTrace;
        ASSERT_NE(trace, nullptr);
        model = trace->Model();
    }

    TraceWindow *trace = nullptr;
    TraceModel *model = nullptr;
};

TEST_F(TraceWindowTest, ListsTheBytesAndDecodedExchangesOfAReadAll)
{
    EXPECT_TRUE(trace->isVisible());
    EXPECT_FALSE(trace->isModal());
    EXPECT_EQ(trace->windowTitle(), "Line Trace");
    for (int n = 0; n < 16; ++n)
        sim->setRam(n, static_cast<std::uint8_t>(100 + n));
    click(button(1));
    trace->Refresh();

    ASSERT_EQ(model->rowCount(), 16 * 5);
    double last = -1;
    for (int n = 0; n < 16; ++n) {
        SCOPED_TRACE("row " + std::to_string(n));
        const int r = 5 * n;
        const QString index = QStringLiteral("%1").arg(n, 2, 16, QLatin1Char('0')).toUpper();
        const QString value = QStringLiteral("%1").arg(100 + n, 2, 16, QLatin1Char('0')).toUpper();
        EXPECT_EQ(bytesOf(model, r), "TX 52 R");
        EXPECT_EQ(bytesOf(model, r + 1), "TX " + index + " .");
        EXPECT_EQ(bytesOf(model, r + 2), "RX 52 R");
        EXPECT_EQ(bytesOf(model, r + 3), "RX 00 .");
        EXPECT_EQ(cell(model, r + 4, TraceModel::Direction), "RX");
        EXPECT_EQ(cell(model, r + 4, TraceModel::Hex), value);
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE(model->ExchangeAt(r + k).isEmpty());
        EXPECT_EQ(model->ExchangeAt(r + 4),
                  QStringLiteral("R %1 → R 00 %2: read row %3 = %4")
                      .arg(index, value, QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')))
                      .arg(100 + n));
        // Milliseconds since the window opened, with the microseconds kept.
        const QString time = cell(model, r, TraceModel::Time);
        EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d{3}$").match(time).hasMatch())
            << time.toStdString();
        EXPECT_GE(time.toDouble(), last);
        last = time.toDouble();
    }
    EXPECT_EQ(trace->Status(), "80 entries");
}

TEST_F(TraceWindowTest, ShowsARefusedWriteASilentLineAndAStaleByte)
{
    click(button(8)); // standard values
    sim->setWriteFault(3, {.status = 2});
    click(button(2));
    trace->Refresh();
    QStringList x = exchangesOf(model);
    ASSERT_EQ(x.size(), 4);
    EXPECT_EQ(x[2], "S 02 F0 → S 00: write row 02 = 240");
    EXPECT_EQ(x[3], "S 03 75 → S 02: write row 03 refused, status 2");

    trace->Clear();
    sim->clearFaults();
    sim->setFault({.silent = true});
    click(button(4)); // "Тек. угол"
    trace->Refresh();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(bytesOf(model, 0), "TX 41 A");
    EXPECT_EQ(bytesOf(model, 1), "-- -- -");
    EXPECT_EQ(model->ExchangeAt(1), "A: angle: no answer after 100 ms");

    // An answer that comes after its wait is dropped before the next command, and
    // the trace shows it go. The simulator serves one command after another, so
    // once it has taken the "C1" sent after the late "A", that answer is out.
    sim->setFault({.lateMs = 150});
    sim->setAngle(0x42);
    sim->clearReceived();
    trace->Clear();
    click(button(4));
    sim->clearFaults();
    Form1->Button9Click(); // its button is designed disabled
    ASSERT_TRUE(sim->waitForCommands(2, std::chrono::seconds(5)));
    click(button(4));
    trace->Refresh();
    x = exchangesOf(model);
    ASSERT_EQ(x.size(), 4);
    EXPECT_EQ(x[0], "A: angle: no answer after 100 ms");
    EXPECT_EQ(x[1], "C1: entry permission");
    EXPECT_EQ(x[2], "stale byte discarded");
    EXPECT_EQ(x[3], "A → 42: angle 66");
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->ExchangeAt(r) == "stale byte discarded") {
            EXPECT_EQ(bytesOf(model, r), "RX 42 B");
        }
    }
}

TEST_F(TraceWindowTest, PauseHoldsTheListClearEmptiesItAndClosingEndsTheTrace)
{
    trace->SetPaused(true);
    EXPECT_TRUE(trace->findChild<QPushButton *>("PauseButton")->isChecked());
    click(button(4));
    trace->Refresh();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(trace->Status(), "0 entries, paused");
    // Resumed, it takes in what came meanwhile.
    trace->findChild<QPushButton *>("PauseButton")->click();
    EXPECT_FALSE(trace->Paused());
    EXPECT_EQ(model->rowCount(), 2);

    click(trace->findChild<QPushButton *>("ClearButton"));
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(trace->Status(), "0 entries");

    // Closed, the tap is out of the way and nothing more is listed; opened again,
    // a new trace starts.
    click(button(4));
    trace->close();
    EXPECT_FALSE(trace->Tracing());
    EXPECT_EQ(model->rowCount(), 2);
    click(button(4));
    trace->Refresh();
    EXPECT_EQ(model->rowCount(), 2);
    Form1->findChild<QAction *>("LineTrace1")->trigger();
    EXPECT_EQ(Form1->LineTrace, trace);
    EXPECT_TRUE(trace->Tracing());
    EXPECT_EQ(model->rowCount(), 0);
    click(button(4));
    trace->Refresh();
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(sim->commands(), std::vector<std::string>(4, "A"));
}

TEST_F(TraceWindowTest, SavesTheListInTheTraceTextFormat)
{
    sim->setRam(5, 123);
    click(button(1));
    trace->Refresh();
    QTemporaryDir dir;
    const QString path = dir.filePath("trace.txt");
    const AtomicWriteResult saved = trace->SaveAs(path);
    ASSERT_TRUE(saved) << WriteFailureReason(saved).toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    // A heading, a line per entry, and the end of the last line.
    ASSERT_EQ(lines.size(), 1 + model->rowCount() + 1);
    EXPECT_TRUE(lines[0].startsWith('#'));
    const QRegularExpression entry("^ *(\\d+)  (TX|RX|--)  COM1  ([0-9A-F]{2}|--)  (\\S)(  .*)?$");
    for (int r = 0; r < model->rowCount(); ++r) {
        const auto m = entry.match(lines[r + 1]);
        ASSERT_TRUE(m.hasMatch()) << lines[r + 1].toStdString();
        EXPECT_EQ(m.captured(2), cell(model, r, TraceModel::Direction));
        EXPECT_EQ(m.captured(3), cell(model, r, TraceModel::Hex));
        EXPECT_EQ(m.captured(4), cell(model, r, TraceModel::Char));
        EXPECT_EQ(m.captured(5).mid(2), model->ExchangeAt(r));
        // The same time, in microseconds.
        EXPECT_NEAR(m.captured(1).toLongLong() / 1000.0,
                    cell(model, r, TraceModel::Time).toDouble(), 0.0011);
    }
    EXPECT_TRUE(lines.join('\n').contains("R 05 → R 00 7B: read row 05 = 123"));
    EXPECT_TRUE(lines.last().isEmpty());

    const AtomicWriteResult failed = trace->SaveAs(dir.filePath("no/such/trace.txt"));
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.error, ENOENT);
    EXPECT_FALSE(WriteFailureReason(failed).isEmpty());
}

TEST_F(TraceWindowTest, KeepsABoundedNumberOfEntriesAndSaysHowManyWentBefore)
{
    // A window of its own with room for 50 entries, on a route of its own.
    LineRoute route(Form1->Port);
    TraceWindow small(
        Form1->Port, [&](Line *tap) { route.Through(tap); }, [] { return QStringLiteral("COM1"); },
        50);
    small.show();
    ControllerProtocol protocol(route);
    for (int n = 0; n < 20; ++n) // 100 entries
        ASSERT_TRUE(protocol.ReadParameter(0).ok());
    small.Refresh();
    EXPECT_EQ(small.Model()->rowCount(), 50);
    EXPECT_EQ(small.Status(), "50 entries, 50 older entries dropped (the last 50 are kept)");
    // The newest are the ones kept: the last row completes the last read.
    const QString hex = QStringLiteral("%1").arg(sim->ram(0), 2, 16, QLatin1Char('0')).toUpper();
    EXPECT_EQ(small.Model()->ExchangeAt(49),
              QStringLiteral("R 00 → R 00 %1: read row 00 = %2").arg(hex).arg(sim->ram(0)));

    // More at once than the list holds: the list itself lets the oldest go.
    small.Model()->Append(std::vector<TraceEvent>(70, TraceEvent{}));
    EXPECT_EQ(small.Model()->rowCount(), 50);
    EXPECT_EQ(small.Model()->Dropped(), 70u);
    small.Clear();

    // While paused the tap's own buffer keeps the bound; what it lost is counted too.
    small.SetPaused(true);
    for (int n = 0; n < 20; ++n)
        ASSERT_TRUE(protocol.ReadParameter(0).ok());
    small.SetPaused(false);
    EXPECT_EQ(small.Model()->rowCount(), 50);
    EXPECT_EQ(small.Status(), "50 entries, 50 older entries dropped (the last 50 are kept)");

    QTemporaryDir dir;
    ASSERT_TRUE(small.SaveAs(dir.filePath("t.txt")));
    QFile f(dir.filePath("t.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("# 50 earlier events were dropped"));
    small.close();
    EXPECT_TRUE(route.Direct());
}

TEST_F(TraceWindowTest, AListOfAHundredThousandEntriesScrollsAndDraws)
{
    std::vector<TraceEvent> events;
    const std::int64_t origin = model->Origin();
    for (int n = 0; n < 20000; ++n) {
        const std::int64_t t = origin + n * 5000;
        events.push_back({t, TraceEvent::Kind::Sent, 'R', 0, 0});
        events.push_back({t + 1000, TraceEvent::Kind::Sent, 5, 0, 0});
        events.push_back({t + 2000, TraceEvent::Kind::Received, 'R', 0, 0});
        events.push_back({t + 3000, TraceEvent::Kind::Received, 0, 0, 0});
        events.push_back({t + 4000, TraceEvent::Kind::Received, 123, 0, 0});
    }
    // In the slices a refresh would take them.
    for (std::size_t i = 0; i < events.size(); i += 1000)
        model->Append({events.begin() + static_cast<std::ptrdiff_t>(i),
                       events.begin() + static_cast<std::ptrdiff_t>(i + 1000)});
    ASSERT_EQ(model->rowCount(), 100000);
    EXPECT_EQ(model->ExchangeAt(99999), "R 05 → R 00 7B: read row 05 = 123");

    QTableView *view = trace->View();
    view->scrollToBottom();
    view->viewport()->grab();
    EXPECT_EQ(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
    const int lastShown = view->rowAt(view->viewport()->height() - 2);
    EXPECT_GE(lastShown, 99990);
    view->scrollToTop();
    EXPECT_EQ(view->rowAt(1), 0);
    EXPECT_EQ(cell(model, 99999, TraceModel::Time), "99999.000");
}

} // namespace
