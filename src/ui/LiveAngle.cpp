#include "ui/LiveAngle.h"

#include "controller/ParameterRows.h"
#include "platform/Conversions.h"
#include "texts/FileTexts.h"
#include "ui/Handlers.h"
#include "ui/Messages.h"

#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace
{

constexpr int kMaxAngle = 255;
// The dial sweeps 270 degrees, 0 at the lower left, 255 at the lower right.
constexpr double kDialStartDeg = 225.0;
constexpr double kDialSweepDeg = 270.0;
// Mark lines reach this far ahead of the newest reading, so that they cross the
// whole plot as the time axis moves on and are redrawn only once in a while (the
// chart draws nothing of a line whose ends lie too far outside the plot).
constexpr double kMarkLineAheadS = 600;
// The time axis moves on in steps of its tick interval.
constexpr double kChartStepS = 5;

double dialRadians(double angle)
{
    const double deg = kDialStartDeg - kDialSweepDeg * angle / kMaxAngle;
    return deg * M_PI / 180.0;
}

QPointF onCircle(QPointF centre, double radius, double radians)
{
    return {centre.x() + radius * std::cos(radians), centre.y() - radius * std::sin(radians)};
}

QString pollingText(int rate)
{
    //: The status while the angle is asked for %n times a second
    return LiveAngleWindow::tr("Polling %n per second", nullptr, rate);
}

} // namespace

QColor MarkColour(int row)
{
    static const std::array<QColor, kMarkedRowCount> colours = {
        QColor(0x00, 0x00, 0x00), // 00 rest
        QColor(0x1f, 0x77, 0xb4), // 01 end position
        QColor(0xd6, 0x27, 0x28), // 02 end position
        QColor(0x2c, 0xa0, 0x2c), // 03 motor
        QColor(0x98, 0xdf, 0x8a), // 04 motor
        QColor(0x94, 0x67, 0xbd), // 05 clutch
        QColor(0xc5, 0xb0, 0xd5), // 06 clutch
        QColor(0xff, 0x7f, 0x0e), // 07 speed change
        QColor(0x8c, 0x56, 0x4b), // 08 speed change
    };
    return colours[static_cast<std::size_t>(row)];
}

AngleDial::AngleDial(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AngleDial"));
}

void AngleDial::SetAngle(std::optional<int> angle)
{
    if (angle == angle_)
        return;
    angle_ = angle;
    update();
}

void AngleDial::SetMarks(const std::vector<AngleMark> &marks)
{
    marks_ = marks;
    update();
}

void AngleDial::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm = fontMetrics();
    const double labelW = fm.horizontalAdvance(QStringLiteral("00")) + 8;
    const double labelH = fm.height();
    // Room outside the scale for the marks' row numbers, in up to three rings so
    // that marks close together (rows 00, 03 and 04 often are) keep readable labels.
    constexpr int kLabelRings = 3;
    const double margin = labelW + 4 + (kLabelRings - 1) * labelH * 0.9;
    const double radius = std::max(10.0, std::min(width(), height()) / 2.0 - margin);
    const QPointF centre(width() / 2.0, height() / 2.0);

    p.setPen(QPen(palette().color(QPalette::WindowText), 2));
    p.setBrush(palette().color(QPalette::Base));
    p.drawEllipse(centre, radius, radius);

    // Scale: a tick every 16 units, numbered every 32 and at 255.
    p.setPen(QPen(palette().color(QPalette::WindowText), 1));
    for (int a = 0; a <= kMaxAngle; a += 16) {
        const double r = dialRadians(a);
        const bool major = a % 32 == 0;
        p.drawLine(onCircle(centre, radius, r),
                   onCircle(centre, radius * (major ? 0.88 : 0.93), r));
    }
    for (int a : {0, 32, 64, 96, 128, 160, 192, 224, 255}) {
        const QString text = QString::number(a);
        const QPointF at = onCircle(centre, radius * 0.76, dialRadians(a));
        const QRectF box(at.x() - 20, at.y() - fm.height() / 2.0, 40, fm.height());
        p.drawText(box, Qt::AlignCenter, text);
    }

    // Marks: a coloured stroke across the rim, labelled outside with the row number,
    // on the innermost ring where the label does not cover another one.
    std::vector<QRectF> placed;
    for (const AngleMark &m : marks_) {
        const double r = dialRadians(m.value);
        p.setPen(QPen(m.colour, 3));
        p.drawLine(onCircle(centre, radius * 0.82, r), onCircle(centre, radius * 1.04, r));
        QRectF box;
        for (int ring = 0; ring < kLabelRings; ++ring) {
            const QPointF at = onCircle(centre, radius + labelW / 2.0 + 4 + ring * labelH * 0.9, r);
            box = QRectF(at.x() - labelW / 2.0, at.y() - labelH / 2.0, labelW, labelH);
            const bool free = std::none_of(placed.begin(), placed.end(), [&](const QRectF &other) {
                return other.intersects(box);
            });
            if (free)
                break;
        }
        placed.push_back(box);
        p.drawText(box, Qt::AlignCenter, RowNumberText(m.row));
    }

    const QRectF readout(centre.x() - radius * 0.6, centre.y() + radius * 0.25, radius * 1.2,
                         fm.height() * 1.6);
    p.setPen(palette().color(QPalette::WindowText));
    if (angle_) {
        p.setPen(QPen(Qt::darkRed, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(centre, onCircle(centre, radius * 0.86, dialRadians(*angle_)));
        p.setBrush(Qt::darkRed);
        p.drawEllipse(centre, 4, 4);
        p.setPen(palette().color(QPalette::WindowText));
        QFont big = font();
        big.setPointSizeF(big.pointSizeF() * 1.6);
        p.setFont(big);
        p.drawText(readout, Qt::AlignCenter, QString::number(*angle_));
    } else {
        p.drawText(readout, Qt::AlignCenter, QStringLiteral("-"));
    }
}

LiveAngleWindow::LiveAngleWindow(AnglePoller poller,
                                 const std::array<QLineEdit *, kMarkedRowCount> &rowEdits,
                                 QWidget *parent)
    : QWidget(parent, Qt::Window), poller_(std::move(poller)), rowEdits_(rowEdits)
{
    setObjectName(QStringLiteral("LiveAngleWindow"));
    setWindowTitle(tr("Live Angle"));

    rateBox_ = new QComboBox(this);
    rateBox_->setObjectName(QStringLiteral("RateBox"));
    for (int rate : kRates)
        //: How often the angle is asked for
        rateBox_->addItem(tr("%n per second", nullptr, rate), rate);
    rateBox_->setCurrentIndex(rateBox_->findData(rate_));
    //: Starts asking for the angle
    startButton_ = new QPushButton(tr("&Start"), this);
    startButton_->setObjectName(QStringLiteral("StartButton"));
    stopButton_ = new QPushButton(tr("S&top"), this);
    stopButton_->setObjectName(QStringLiteral("StopButton"));
    exportButton_ = new QPushButton(tr("&Export CSV..."), this);
    exportButton_->setObjectName(QStringLiteral("ExportButton"));
    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName(QStringLiteral("StatusLabel"));
    countsLabel_ = new QLabel(this);
    countsLabel_->setObjectName(QStringLiteral("CountsLabel"));

    auto *rateLabel = new QLabel(tr("&Rate:"), this);
    rateLabel->setBuddy(rateBox_);
    auto *controls = new QHBoxLayout;
    controls->addWidget(rateLabel);
    controls->addWidget(rateBox_);
    controls->addWidget(startButton_);
    controls->addWidget(stopButton_);
    controls->addSpacing(12);
    controls->addWidget(statusLabel_, 1);
    controls->addWidget(exportButton_);

    dial_ = new AngleDial(this);

    chart_ = new QChart;
    //: The chart's title; %1 is a number of seconds
    chart_->setTitle(tr("Last %1 s").arg(kChartSeconds));
    chart_->legend()->setAlignment(Qt::AlignBottom);
    // No animation: every poll would start one, and the chart must cost little.
    chart_->setAnimationOptions(QChart::NoAnimation);
    timeAxis_ = new QValueAxis(chart_);
    //: The time axis, in seconds
    timeAxis_->setTitleText(tr("Time, s"));
    timeAxis_->setRange(0, kChartSeconds);
    timeAxis_->setLabelFormat(QStringLiteral("%.0f"));
    // Ticks on whole 5 s however the axis scrolls.
    timeAxis_->setTickType(QValueAxis::TicksDynamic);
    timeAxis_->setTickAnchor(0);
    timeAxis_->setTickInterval(5);
    auto *angleAxis = new QValueAxis(chart_);
    //: The bar's angle, in the controller's unit
    angleAxis->setTitleText(tr("Angle"));
    angleAxis->setRange(0, kMaxAngle);
    // The dial's numbered steps of 32.
    angleAxis->setTickType(QValueAxis::TicksDynamic);
    angleAxis->setTickAnchor(0);
    angleAxis->setTickInterval(32);
    angleAxis->setLabelFormat(QStringLiteral("%.0f"));
    chart_->addAxis(timeAxis_, Qt::AlignBottom);
    chart_->addAxis(angleAxis, Qt::AlignLeft);

    for (int row = 0; row < kMarkedRowCount; ++row) {
        auto *line = new QLineSeries(chart_);
        line->setName(RowNumberText(row));
        QPen pen(MarkColour(row), 1, Qt::DashLine);
        line->setPen(pen);
        chart_->addSeries(line);
        line->attachAxis(timeAxis_);
        line->attachAxis(angleAxis);
        markLines_[row] = line;
    }
    angleSeries_ = new QLineSeries(chart_);
    angleSeries_->setName(tr("Angle"));
    angleSeries_->setPen(QPen(Qt::darkRed, 2));
    chart_->addSeries(angleSeries_);
    angleSeries_->attachAxis(timeAxis_);
    angleSeries_->attachAxis(angleAxis);

    chartView_ = new QChartView(chart_, this);
    chartView_->setObjectName(QStringLiteral("AngleChart"));
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMinimumSize(420, 280);

    countsLabel_->setAlignment(Qt::AlignHCenter);
    auto *dialColumn = new QVBoxLayout;
    dialColumn->addWidget(dial_, 1);
    dialColumn->addWidget(countsLabel_);
    auto *views = new QHBoxLayout;
    views->addLayout(dialColumn);
    views->addWidget(chartView_, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addLayout(views, 1);
    resize(900, 420);

    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, Guarded([this] { onDeadline(); }));
    connect(startButton_, &QPushButton::clicked, this, Guarded([this] { Start(); }));
    connect(stopButton_, &QPushButton::clicked, this, Guarded([this] { Stop(); }));
    connect(exportButton_, &QPushButton::clicked, this, Guarded([this] { exportClicked(); }));
    connect(rateBox_, &QComboBox::currentIndexChanged, this,
            Guarded([this] { SetRate(rateBox_->currentData().toInt()); }));
    for (QLineEdit *edit : rowEdits_)
        connect(edit, &QLineEdit::textChanged, this, Guarded([this] { updateMarks(); }));

    status_ = tr("Stopped");
    updateMarks();
    updateButtons();
}

LiveAngleWindow::~LiveAngleWindow() = default;

QString LiveAngleWindow::Status() const
{
    return status_;
}

void LiveAngleWindow::updateButtons()
{
    startButton_->setEnabled(!polling_);
    stopButton_->setEnabled(polling_);
    // Called at every poll: a label is given its text only when that changed, so
    // that only what changed is drawn again.
    if (statusLabel_->text() != status_)
        statusLabel_->setText(status_);
    //: %1 angles received, %2 polls without an answer
    const QString counts = tr("Readings: %1   No answer: %2").arg(readings_.size()).arg(noAnswers_);
    if (countsLabel_->text() != counts)
        countsLabel_->setText(counts);
}

void LiveAngleWindow::SetRate(int perSecond)
{
    // The same rate again (also the rate box following this very call) changes
    // nothing, so the deadlines run on undisturbed.
    if (perSecond == rate_ || std::find(kRates.begin(), kRates.end(), perSecond) == kRates.end())
        return;
    rate_ = perSecond;
    rateBox_->setCurrentIndex(rateBox_->findData(rate_));
    if (polling_) {
        // A new rate counts its deadlines from now.
        periodNs_ = 1'000'000'000LL / rate_;
        nextDeadlineNs_ = clock_.nsecsElapsed() + periodNs_;
        scheduleNext();
        status_ = pollingText(rate_);
        updateButtons();
    }
}

void LiveAngleWindow::Start()
{
    if (polling_)
        return;
    if (!clock_.isValid())
        clock_.start();
    polling_ = true;
    noAnswersInARow_ = 0;
    periodNs_ = 1'000'000'000LL / rate_;
    nextDeadlineNs_ = clock_.nsecsElapsed();
    status_ = pollingText(rate_);
    updateButtons();
    scheduleNext();
}

void LiveAngleWindow::Stop()
{
    stopWith(tr("Stopped"));
}

void LiveAngleWindow::stopWith(const QString &reason)
{
    timer_.stop();
    polling_ = false;
    status_ = reason;
    updateButtons();
}

void LiveAngleWindow::scheduleNext()
{
    const qint64 waitNs = nextDeadlineNs_ - clock_.nsecsElapsed();
    // Rounded up: a tick never comes before its deadline, so each one is late by
    // less than a millisecond and the average rate is exact.
    timer_.start(waitNs <= 0 ? 0 : static_cast<int>((waitNs + 999'999) / 1'000'000));
}

void LiveAngleWindow::onDeadline()
{
    if (!polling_)
        return;
    // The timer may wake a little early within its millisecond; wait for the
    // deadline itself so that no two polls come closer than a period.
    if (clock_.nsecsElapsed() < nextDeadlineNs_) {
        scheduleNext();
        return;
    }
    PollOnce();
    if (!polling_)
        return;
    nextDeadlineNs_ += periodNs_;
    const qint64 now = clock_.nsecsElapsed();
    if (nextDeadlineNs_ <= now) {
        // A poll that waited out its answer ran past deadlines: those are passed
        // over rather than made up in a burst.
        const qint64 behind = (now - nextDeadlineNs_) / periodNs_ + 1;
        missed_ += static_cast<int>(behind);
        nextDeadlineNs_ += behind * periodNs_;
    }
    scheduleNext();
}

void LiveAngleWindow::PollOnce()
{
    // A poll never starts inside another: a nested event loop (a box opened
    // somewhere) could otherwise bring the next deadline in while this one waits.
    if (inPoll_)
        return;
    inPoll_ = true;
    if (!clock_.isValid())
        clock_.start();
    const double timeMs = clock_.nsecsElapsed() / 1.0e6;
    std::uint8_t angle = 0;
    const AnglePoll result = poller_(angle);
    inPoll_ = false;

    switch (result) {
    case AnglePoll::Busy:
        ++skipped_;
        return;
    case AnglePoll::NoAnswer:
        ++noAnswers_;
        ++noAnswersInARow_;
        dial_->SetAngle(std::nullopt);
        if (noAnswersInARow_ >= kNoAnswerLimit && polling_) {
            stopWith(tr("Stopped: no answer %n times in a row", nullptr, kNoAnswerLimit));
            return;
        }
        //: The last poll of the angle got no answer
        status_ = tr("no answer");
        updateButtons();
        return;
    case AnglePoll::Received:
        break;
    }
    noAnswersInARow_ = 0;
    readings_.push_back({timeMs, angle});
    dial_->SetAngle(angle);
    addToChart(readings_.back());
    if (polling_)
        status_ = pollingText(rate_);
    updateButtons();
}

void LiveAngleWindow::addToChart(const Reading &r)
{
    const double t = r.timeMs / 1000.0;
    // Each poll only appends its point. The axis moves on by whole ticks, so that
    // its labels and the chart's layout change once every few seconds rather than
    // at every poll, and the points that have left it go then, together.
    angleSeries_->append(t, r.angle);
    if (t <= timeAxis_->max())
        return;
    const double end = std::ceil(t / kChartStepS) * kChartStepS;
    const double start = std::max(0.0, end - kChartSeconds);
    int old = 0;
    const int count = angleSeries_->count();
    while (old < count && angleSeries_->at(old).x() < start - 1)
        ++old;
    if (old > 0)
        angleSeries_->removePoints(0, old);
    timeAxis_->setRange(start, std::max<double>(kChartSeconds, end));
    if (t > markEnd_ - kChartSeconds) {
        markEnd_ = t + kMarkLineAheadS;
        updateMarks();
    }
}

void LiveAngleWindow::showInLegend(QLineSeries *series, bool shown)
{
    for (QLegendMarker *marker : chart_->legend()->markers(series))
        marker->setVisible(shown);
}

void LiveAngleWindow::updateMarks()
{
    marks_.clear();
    for (int row = 0; row < kMarkedRowCount; ++row) {
        const int value = StrToIntDef(rowEdits_[row]->text(), -1);
        QLineSeries *line = markLines_[row];
        if (value < 0 || value > kMaxAngle) {
            line->clear();
            showInLegend(line, false);
            continue;
        }
        marks_.push_back({row, value, MarkColour(row)});
        line->replace(QList<QPointF>{{0, double(value)}, {markEnd_, double(value)}});
        showInLegend(line, true);
    }
    dial_->SetMarks(marks_);
}

AtomicWriteResult LiveAngleWindow::ExportCsv(const QString &path) const
{
    QByteArray text = "time_ms,angle\n";
    for (const Reading &r : readings_)
        text +=
            QByteArray::number(std::llround(r.timeMs)) + ',' + QByteArray::number(r.angle) + '\n';
    return WriteFileAtomically(path, text);
}

void LiveAngleWindow::exportClicked()
{
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Export CSV"), QString(), tr("CSV files (*.csv)"));
    if (path.isEmpty())
        return;
    if (const AtomicWriteResult saved = ExportCsv(path); !saved)
        ShowMessage(SaveFailedText(path, saved));
}

void LiveAngleWindow::closeEvent(QCloseEvent *event)
{
    Stop();
    QWidget::closeEvent(event);
}
