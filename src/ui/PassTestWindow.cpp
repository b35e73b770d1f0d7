/*
 * Runs a pass test from a window: it takes the lane confirmation, cycle and tolerances, drives a
 * PassTest step by step and shows what it measures. Start builds the test and schedule arms one
 * timer for its next deadline; onDue runs one step inside the main form's Exchange and schedules
 * again, until no deadline is left and finish reports. Events raised by the test come back through
 * onEvent, which refreshes dial, table and buttons. The test borrows rows 03 and 04 of the
 * controller, so values left by an earlier test are offered back before a new one begins, and
 * closing waits for the restore.
 */
#include "ui/PassTestWindow.h"

#include "controller/History.h"
#include "controller/ProgramIdentity.h"
#include "platform/NetPort.h"
#include "texts/CommissionTexts.h"
#include "texts/FileTexts.h"
#include "texts/Texts.h"
#include "ui/Handlers.h"
#include "ui/LiveAngle.h"
#include "ui/Messages.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{

// The order here must match both the header labels and the cells array in showPass, which are
// filled by position. ColumnCount stays last so that it equals the number of columns.
enum Column { Number, Direction, Sent, Left, Back, Farthest, RestAfter, Verdict, ColumnCount };

// A figure not measured shows as a dash, so it can't be mistaken for a measured 0.
template <typename T> QString figure(const std::optional<T> &v)
{
    return v ? QString::number(*v) : QStringLiteral("–");
}

// The range is set before the value because a new QSpinBox allows only 0 to 99: a value of 500 set
// first would be clamped to 99 and stay there.
QSpinBox *spinBox(QWidget *parent, const char *name, int low, int high, int value,
                  const QString &suffix = {})
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(low, high);
    box->setValue(value);
    box->setSuffix(suffix);
    return box;
}

} // namespace

// Without Form2 the port name is empty, and the device is then looked up for that empty name.
TurnstileIdentity MainWindowTurnstile()
{
    TurnstileIdentity who;
    who.port = Form2 ? Form2->PortName : QString();
    who.device = PortTargetOf(who.port);
    who.program = ProgramIdentity(ProgramKind::Window);
    return who;
}

// The return value means "a test may begin": true when the port is closed, nothing is pending or
// both rows were written back; false when the user declines, the line is busy or a write or its
// read-back fails. A closed port is not looked into at all.
bool OfferPassTestRestore(TForm1 &form)
{
    if (!form.Port.IsOpen())
        return true;
    const TurnstileIdentity who = MainWindowTurnstile();
    History history;
    const std::optional<PendingRestore> pending = FindPendingRestore(history, who);
    if (!pending)
        return true;
    //: %1 says what a pass test left and what to put back
    if (!AskYesNo(PassTestWindow::tr("%1.\nPut them back now?")
                      .arg(CommissionText::PendingRestore(*pending))))
        return false;
    // Filled only if Exchange runs the lambda. The early return on a busy line is what makes the
    // later out-> accesses valid.
    std::optional<RestoreOutcome> out;
    if (!form.Exchange([&] { out = RestorePending(form.Protocol(), history, who, *pending); })) {
        //: The line was busy with another command
        ShowMessage(PassTestWindow::tr("The line is busy; try again when the command is done."));
        return false;
    }
    if (!out->ok()) {
        // Row 03 is reported first: if it failed, it is the one named, whatever became of row 04.
        // If row 03 is ok while the whole is not, the failure must be row 04's.
        const TeachWrite &bad = out->row03.ok() ? out->row04 : out->row03;
        const int row = out->row03.ok() ? 4 : 3;
        const QString caption = QString::fromUtf8(kParameterRows[row].caption);
        // A failed write is told as such; if the write itself went through, the fault lies in the
        // read-back, so that result supplies the text.
        ShowMessage(!bad.write.ok() ? WriteFailureText(bad.write, caption)
                                    : ReadFailureText(bad.readBack, caption));
        return false;
    }
    // Here `recorded` holds a history failure. It is shown but doesn't change the result, since
    // the controller already has its values back.
    if (out->recorded)
        ShowMessage(HistoryFailureText(*out->recorded));
    // Edits are numbered one above their rows: Edit(4) shows row 03 and Edit(5) row 04.
    form.Edit(4)->setText(QString::number(pending->value03));
    form.Edit(5)->setText(QString::number(pending->value04));
    return true;
}

PassTestWindow::PassTestWindow(TForm1 &form, QWidget *parent) : QMainWindow(parent), form_(form)
{
    setObjectName(QStringLiteral("PassTestWindow"));
    setWindowTitle(tr("Pass Test"));

    warning_ = new QLabel(tr("During the test the bar turns by itself, in both directions, "
                             "again and again. Nobody may stand in the lane or pass through it "
                             "until the test has ended."),
                          this);
    warning_->setObjectName(QStringLiteral("Warning"));
    warning_->setWordWrap(true);
    warning_->setTextFormat(Qt::PlainText);
    QFont bold = warning_->font();
    bold.setBold(true);
    warning_->setFont(bold);
    clearBox_ = new QCheckBox(tr("The lane is &clear, and stays clear during the test"), this);
    clearBox_->setObjectName(QStringLiteral("LaneClear"));

    //: Seconds, after a number
    const QString seconds = tr(" s");
    periodBox_ = spinBox(this, "PeriodBox", 1, 99, kDefaultPeriodSeconds, seconds);
    passesBox_ = spinBox(this, "PassesBox", 1, 1000, kDefaultPasses);
    // A default-constructed PassTolerances supplies the starting values, so the boxes follow its
    // defaults without a second copy here.
    const PassTolerances d;
    bandBox_ = spinBox(this, "LeaveBandBox", 1, 60, d.leaveBand);
    swingBox_ = spinBox(this, "SwingBox", 1, 255, d.minSwing);
    driftBox_ = spinBox(this, "DriftBox", 0, 60, d.restDrift);
    //: Milliseconds, after a number
    maxBox_ = spinBox(this, "MaxPassBox", 500, 60000, d.maxPassMs, tr(" ms"));
    maxBox_->setSingleStep(500);

    auto *cycle = new QGroupBox(tr("Cycle"), this);
    auto *cycleForm = new QFormLayout(cycle);
    //: The time between two permissions
    cycleForm->addRow(tr("&Period:"), periodBox_);
    //: How many permissions the test gives, entry and exit by turns
    cycleForm->addRow(tr("P&asses:"), passesBox_);

    auto *judge = new QGroupBox(tr("Verdict"), this);
    auto *judgeForm = new QFormLayout(judge);
    judgeForm->addRow(tr("Left rest beyond:"), bandBox_);
    judgeForm->addRow(tr("Swing at least:"), swingBox_);
    judgeForm->addRow(tr("Rest again within:"), driftBox_);
    judgeForm->addRow(tr("Back within:"), maxBox_);
    auto *defaults = new QLabel(CommissionText::ToleranceDefaults(), this);
    defaults->setObjectName(QStringLiteral("Defaults"));
    defaults->setWordWrap(true);
    defaults->setTextFormat(Qt::PlainText);

    //: Starts the pass test
    startButton_ = new QPushButton(tr("&Start"), this);
    startButton_->setObjectName(QStringLiteral("StartButton"));
    stopButton_ = new QPushButton(tr("S&top"), this);
    stopButton_->setObjectName(QStringLiteral("StopButton"));

    dial_ = new AngleDial(this);
    dial_->setObjectName(QStringLiteral("PassTestDial"));
    dial_->setMinimumSize(200, 200);

    table_ = new QTableWidget(0, ColumnCount, this);
    table_->setObjectName(QStringLiteral("Passes"));
    table_->setHorizontalHeaderLabels({
        //: The columns of the pass table: the pass's number
        tr("#"),
        tr("Direction"),
        //: When its permission went, in seconds since the first
        tr("Sent, s"),
        //: When the bar left its rest position, ms after the permission
        tr("Left, ms"),
        //: When it was back at rest, ms after the permission
        tr("Back, ms"),
        //: The angle farthest from rest
        tr("Farthest"),
        //: The rest angle after the pass
        tr("Rest after"),
        tr("Verdict"),
    });
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);

    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName(QStringLiteral("StatusLabel"));
    // Plain text keeps Qt from guessing at markup when a message happens to contain characters
    // such as "<".
    statusLabel_->setTextFormat(Qt::PlainText);
    statusLabel_->setWordWrap(true);
    verdictLabel_ = new QLabel(this);
    verdictLabel_->setObjectName(QStringLiteral("VerdictLabel"));
    verdictLabel_->setTextFormat(Qt::PlainText);
    verdictLabel_->setWordWrap(true);
    verdictLabel_->setFont(bold);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(startButton_);
    buttons->addWidget(stopButton_);
    buttons->addStretch(1);
    auto *left = new QVBoxLayout;
    left->addWidget(cycle);
    left->addWidget(judge);
    left->addWidget(defaults);
    left->addLayout(buttons);
    left->addWidget(dial_, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(table_, 1);
    right->addWidget(statusLabel_);
    right->addWidget(verdictLabel_);
    auto *columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right, 1);

    auto *central = new QWidget(this);
    setCentralWidget(central);
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(warning_);
    layout->addWidget(clearBox_);
    layout->addLayout(columns, 1);
    resize(960, 600);

    // Single shot, because each deadline is computed anew after the step before it. Qt's default
    // coarse timer may be off by about 5 percent, half a second on a 10 second wait, hence the
    // precise type.
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, Guarded([this] { onDue(); }));
    connect(startButton_, &QPushButton::clicked, this, Guarded([this] { Start(); }));
    connect(stopButton_, &QPushButton::clicked, this, Guarded([this] { Stop(); }));
    connect(clearBox_, &QCheckBox::toggled, this, [this] { updateControls(); });
    statusLabel_->setText(tr("Not started"));
    updateControls();
}

PassTestWindow::~PassTestWindow() = default;

// Still true after Stop while the rows are being put back, so the inputs stay locked and closing
// is held off until the test has really ended.
bool PassTestWindow::Running() const
{
    return test_ && !test_->ended() && test_->state() != PassTestState::Idle;
}

QString PassTestWindow::Status() const
{
    return statusLabel_->text();
}

QString PassTestWindow::Verdict() const
{
    return verdictLabel_->text();
}

PassTolerances PassTestWindow::tolerances() const
{
    PassTolerances t;
    t.leaveBand = bandBox_->value();
    t.minSwing = swingBox_->value();
    t.restDrift = driftBox_->value();
    t.maxPassMs = maxBox_->value();
    return t;
}

void PassTestWindow::updateControls()
{
    const bool running = Running();
    startButton_->setEnabled(!running && clearBox_->isChecked());
    // `running` is tested first because test_ is null before the first start. During the restore
    // both buttons are off: the test still runs but is no longer Cycling.
    stopButton_->setEnabled(running && test_->state() == PassTestState::Cycling);
    for (QWidget *w : std::initializer_list<QWidget *>{periodBox_, passesBox_, bandBox_, swingBox_,
                                                       driftBox_, maxBox_, clearBox_})
        w->setEnabled(!running);
}

// The checks repeat what the button's enabled state implies, since Start is public and can be
// called without the button.
void PassTestWindow::Start()
{
    if (Running() || !clearBox_->isChecked())
        return;
    if (!form_.Port.IsOpen()) {
        ShowMessage(Msg::NoAnswer);
        return;
    }
    // A start over values a test left would keep the test's values as the ones
    // to put back.
    if (!OfferPassTestRestore(form_)) {
        statusLabel_->setText(tr("No pass test begins before rows 03 and 04 are put back."));
        return;
    }
    // The boxes are read once, here. finish records these same settings_ with the result, so they
    // must not change during the test.
    settings_ = PassTestSettings{};
    settings_.passes = passesBox_->value();
    settings_.periodSeconds = periodBox_->value();
    settings_.tolerances = tolerances();
    test_ = std::make_unique<PassTest>(form_.Protocol(), settings_);
    // Arms finish for this test; left true from the previous one, finish would return at once and
    // report nothing.
    recorded_ = false;
    const TurnstileIdentity who = MainWindowTurnstile();
    std::optional<HistoryFailure> notKept;
    // Called with the two saved values so that they reach the history, where FindPendingRestore
    // can find them if the test never puts them back. Returning false tells the test that they
    // were not kept.
    test_->keepSaved = [this, who, &notKept](std::uint8_t a, std::uint8_t b) {
        History history;
        notKept = RecordPassTestStart(history, who, a, b);
        return !notKept;
    };
    test_->onEvent = [this](const PassTestEvent &e) { onEvent(e); };
    table_->setRowCount(0);
    verdictLabel_->clear();
    // On a busy line start() has not run. The test is dropped so that Running() and Stop() don't
    // act on one that never began.
    if (!form_.Exchange([&] { test_->start(); })) {
        ShowMessage(tr("The line is busy; try again when the command is done."));
        test_.reset();
        return;
    }
    // The callback refers to the local notKept, which is gone when Start returns, so it must not
    // outlive this call.
    test_->keepSaved = nullptr;
    if (test_->state() == PassTestState::StartFailed && notKept) {
        const QString why = CommissionText::NotRecorded(HistoryFailureText(*notKept));
        statusLabel_->setText(why);
        ShowMessage(why);
    }
    updateControls();
    // Also needed after a failed start: with no deadline left, schedule goes straight to finish,
    // which reports the failure.
    schedule();
}

void PassTestWindow::Stop()
{
    if (!test_ || test_->state() != PassTestState::Cycling)
        return;
    test_->stop();
    updateControls();
    // Stopping can change the next deadline; starting the timer again replaces the wait already
    // pending.
    schedule();
}

void PassTestWindow::schedule()
{
    if (!test_)
        return;
    const auto due = test_->nextDue();
    if (!due) {
        finish();
        return;
    }
    // Rounded up so the timer doesn't fire before the deadline: 0.4 ms left becomes 1 ms, where
    // truncation would give 0. A deadline already past, say by 3.5 ms, gives -3, which is raised
    // to 0 and fires as soon as the event loop is free.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - PassTest::Clock::now());
    timer_.start(int(std::max<qint64>(0, wait.count())));
}

void PassTestWindow::onDue()
{
    if (!test_)
        return;
    // Another command holds the line: its turn first, then the test's.
    if (!form_.Exchange([this] { test_->step(); })) {
        // The step has not run, so the test's deadline is unchanged; it is tried again in 10 ms
        // instead of being skipped.
        timer_.start(10);
        return;
    }
    schedule();
}

// Called from inside the test's own start, step or stop, so test_ must not be replaced or reset
// here.
void PassTestWindow::onEvent(const PassTestEvent &e)
{
    using K = PassTestEvent::Kind;
    const PassTestResult &r = test_->result();
    switch (e.kind) {
    case K::Angle:
        dial_->SetAngle(e.angle ? std::optional<int>(*e.angle) : std::nullopt);
        break;
    case K::Permission:
        showPass(e.pass);
        //: %1 of %2 permissions sent; %3 the direction
        statusLabel_->setText(
            tr("Permission %1 of %2: %3")
                .arg(r.permissions)
                .arg(settings_.passes)
                .arg(CommissionText::Direction(r.passes[std::size_t(e.pass)].direction)));
        break;
    case K::PassJudged:
        showPass(e.pass);
        break;
    case K::Stopped:
        statusLabel_->setText(tr("Stopped: waiting for the controller to be ready, then rows 03 "
                                 "and 04 are put back"));
        break;
    case K::Poll:
    case K::Ended:
        break;
    }
    // Each angle reading may add figures to the latest pass, so its row is refreshed: with three
    // passes that is index 2. Before the first permission there is no row to refresh.
    if (e.kind == K::Angle && !r.passes.empty())
        showPass(int(r.passes.size()) - 1);
    updateControls();
}

// `index` must be a valid position in the result's passes; it is not checked. The table grows on
// demand, so a repeated call updates the same row.
void PassTestWindow::showPass(int index)
{
    const PassMeasurement &p = test_->result().passes[std::size_t(index)];
    if (table_->rowCount() <= index)
        table_->setRowCount(index + 1);
    // The verdict is withheld while a pass may still change: with three passes, index 1 is judged
    // (2 < 3), but index 2 stays blank until the test has ended.
    const bool judged = index + 1 < int(test_->result().passes.size()) || test_->ended();
    const QString cells[ColumnCount] = {
        QString::number(index + 1),
        CommissionText::Direction(p.direction),
        QString::number(p.sentMs / 1000.0, 'f', 1),
        figure(p.leftMs),
        figure(p.backMs),
        figure(p.farthest),
        figure(p.restAfter),
        judged ? CommissionText::Verdict(p.verdict) : QString(),
    };
    for (int c = 0; c < ColumnCount; ++c) {
        QTableWidgetItem *item = table_->item(index, c);
        if (!item) {
            item = new QTableWidgetItem;
            table_->setItem(index, c, item);
        }
        // Unchanged cells are left alone, as every setText makes the table update and the columns
        // are sized to their contents.
        if (item->text() != cells[c])
            item->setText(cells[c]);
    }
}

// Reached from schedule when the test has no further deadline; recorded_ lets it do its work once
// per test, and is set before any message is shown.
void PassTestWindow::finish()
{
    timer_.stop();
    if (!test_ || recorded_)
        return;
    recorded_ = true;
    const PassTestResult &r = test_->result();
    // Every row is written again because the end of the test completes the last verdict, which
    // showPass had left blank.
    for (int i = 0; i < int(r.passes.size()); ++i)
        showPass(i);
    updateControls();
    if (r.state == PassTestState::StartFailed) {
        // Start has already told the user when the saved values could not be recorded, so only a
        // failed read or write of a row is reported here.
        if (!r.notRecorded) {
            const QString caption = QString::fromUtf8(kParameterRows[r.failedRow].caption);
            ShowMessage(r.failedWrite ? WriteFailureText(r.failure, caption)
                                      : ReadFailureText(r.failure, caption));
            statusLabel_->setText(tr("Not started"));
        }
        return;
    }
    History history;
    // A history failure is shown, but the verdict and the state of the rows still follow.
    if (const auto failure = RecordPassTestEnd(history, MainWindowTurnstile(), settings_, r))
        ShowMessage(HistoryFailureText(*failure));
    const PassDirection E = PassDirection::Entry, X = PassDirection::Exit;
    verdictLabel_->setText(
        CommissionText::Summary(r.passed(E), r.count(E), r.passed(X), r.count(X), r.passed()));
    if (r.restored()) {
        form_.Edit(4)->setText(QString::number(*r.saved03));
        form_.Edit(5)->setText(QString::number(*r.saved04));
        //: %1 and %2 the values written back
        statusLabel_->setText(
            tr("Ended: rows 03 and 04 put back (03=%1, 04=%2)").arg(*r.saved03).arg(*r.saved04));
    } else {
        // The saved values are spelled out in the status line because the controller may not hold
        // them, and they must then be entered by hand.
        statusLabel_->setText(Msg::RestoreGivenUp + u'\n' +
                              CommissionText::PutBackByHand(*r.saved03, *r.saved04));
        ShowMessage(Msg::RestoreGivenUp);
    }
    if (closeWhenDone_) {
        // Cleared before close(), which calls closeEvent again; that call accepts once Running()
        // is false.
        closeWhenDone_ = false;
        close();
    }
}

void PassTestWindow::closeEvent(QCloseEvent *event)
{
    if (!Running()) {
        event->accept();
        return;
    }
    // The values go back before the window goes: it closes once they are.
    Stop();
    closeWhenDone_ = true;
    statusLabel_->setText(tr("Putting back rows 03 and 04; the window closes when they are"));
    // Ignoring the event keeps the window, and with it the timer and the test, alive until finish
    // closes it.
    event->ignore();
}
