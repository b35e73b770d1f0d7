#include "ui/LiveAngle.h"

#include "controller/ParameterRows.h"
#include "platform/Conversions.h"
#include "report/Csv.h"
#include "texts/FileTexts.h"
#include "ui/FileDialogs.h"
#include "ui/Handlers.h"
#include "ui/Messages.h"

#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{

// The time between polls at `perSecond` polls a second.
ReadingSchedule::Time period(int perSecond)
{
    return std::chrono::nanoseconds(1'000'000'000LL / perSecond);
}

constexpr int kMaxAngle = 255;
// The dial sweeps 270 degrees, 0 at the lower left, 255 at the lower right.
constexpr double kDialStartDeg = 225.0;
constexpr double kDialSweepDeg = 270.0;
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
    static const QColor blue(0x00, 0x72, 0xB2), vermillion(0xD5, 0x5E, 0x00),
        green(0x00, 0x9E, 0x73), purple(0xCC, 0x79, 0xA7), orange(0xE6, 0x9F, 0x00);
    static const std::array<QColor, kMarkedRowCount> colours = {
        blue,       // 00 rest
        vermillion, // 01 end position
        vermillion, // 02 end position
        green,      // 03 motor
        green,      // 04 motor
        purple,     // 05 clutch
        purple,     // 06 clutch
        orange,     // 07 speed change
        orange,     // 08 speed change
    };
    return colours[static_cast<std::size_t>(row)];
}

QColor AngleColour()
{
    return Qt::black;
}

namespace
{

// The rows' strokes run from here to kMarkOuter (parts of the rim's radius); the
// scale's numbers stay inside kMarkInner, the row numbers outside kMarkOuter.
constexpr double kMarkInner = 0.82;
constexpr double kMarkOuter = 1.04;
constexpr double kGap = 3;

// Standard radians of the direction from the centre at `position` degrees along
// the sweep (0 at the start, kDialSweepDeg at 255; outside that range too).
double sweepRadians(double position)
{
    return (kDialStartDeg - position) * M_PI / 180.0;
}

// Where the centre of a w x h box goes, in direction `radians`, so that its
// farthest corner is `reach` from the dial's centre; -1 when it cannot.
double innerDistance(double radians, double w, double h, double reach)
{
    const double b = w * std::abs(std::cos(radians)) + h * std::abs(std::sin(radians));
    const double c = (w * w + h * h) / 4 - reach * reach;
    const double disc = b * b - 4 * c;
    if (disc < 0)
        return -1;
    return (-b + std::sqrt(disc)) / 2;
}

double farthestCorner(const QRectF &box, QPointF centre)
{
    double far = 0;
    for (QPointF corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
        far = std::max(far, std::hypot(corner.x() - centre.x(), corner.y() - centre.y()));
    return far;
}

bool anyOverlap(const std::vector<QRectF> &boxes)
{
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
            if (boxes[i].intersects(boxes[j]))
                return true;
    return false;
}

// Positions along the rim (degrees of the sweep) for labels that ideally sit at
// `ideal` (sorted), at least `spacing` apart and within [low, high]: labels that
// would come too close are spread as a group around their ideal positions.
std::vector<double> spreadAlong(const std::vector<double> &ideal, double spacing, double low,
                                double high)
{
    struct Group {
        std::size_t first, count;
        double sum; // of each member's ideal less its offset in the group
        double start;
    };
    const auto place = [&](Group &g) {
        const double highest = std::max(low, high - (g.count - 1) * spacing);
        g.start = std::clamp(g.sum / g.count, low, highest);
    };
    std::vector<Group> groups;
    for (std::size_t i = 0; i < ideal.size(); ++i) {
        groups.push_back({i, 1, ideal[i], 0});
        place(groups.back());
        while (groups.size() > 1) {
            Group &before = groups[groups.size() - 2];
            const Group &last = groups.back();
            if (before.start + before.count * spacing <= last.start + 1e-9)
                break;
            before.sum += last.sum - last.count * before.count * spacing;
            before.count += last.count;
            groups.pop_back();
            place(groups.back());
        }
    }
    std::vector<double> at(ideal.size());
    for (const Group &g : groups)
        for (std::size_t k = 0; k < g.count; ++k)
            at[g.first + k] = g.start + k * spacing;
    return at;
}

} // namespace

DialLayout LayOutDial(const QSizeF &size, const QFont &font, const std::vector<AngleMark> &marks)
{
    DialLayout l;
    const QFontMetricsF fm(font);
    // The row numbers' boxes: any two whose centres are `diagonal` apart cannot
    // overlap, whatever the direction between them.
    const double labelW = fm.horizontalAdvance(QStringLiteral("00")) + 6;
    const double labelH = fm.height();
    const double diagonal = std::hypot(labelW, labelH) + 1;
    const double half = std::min(size.width(), size.height()) / 2.0;
    l.centre = QPointF(size.width() / 2.0, size.height() / 2.0);
    l.radius = std::max(10.0, (half - diagonal - kGap - 1) / kMarkOuter);
    l.labelRadius = l.radius * kMarkOuter + kGap + diagonal / 2;

    // The scale: every 32, or every 64 or 128 where their numbers would touch
    // each other, or leave no room for the angle read, on a small dial; 255
    // closes it. The angle read goes under the centre, as large as fits between
    // the numbers (from 1.6 times the text down to the text's size), and no
    // lower than the rim.
    const double reach = l.radius * kMarkInner - 1;
    for (int step : {32, 64, 128}) {
        std::vector<std::pair<int, QRectF>> scale;
        std::vector<QRectF> boxes;
        bool fits = true;
        std::vector<int> numbered;
        for (int a = 0; a <= 224; a += step)
            numbered.push_back(a);
        numbered.push_back(kMaxAngle);
        for (int a : numbered) {
            const QString text = QString::number(a);
            const double w = fm.horizontalAdvance(text) + 2;
            const double h = fm.height();
            const double r = dialRadians(a);
            const double d = innerDistance(r, w, h, reach);
            if (d < 0) {
                fits = false;
                break;
            }
            const QPointF at = onCircle(l.centre, d, r);
            const QRectF box(at.x() - w / 2, at.y() - h / 2, w, h);
            scale.emplace_back(a, box);
            boxes.push_back(box);
        }
        if (!fits || anyOverlap(boxes))
            continue;
        std::optional<QRectF> readout;
        for (double factor : {1.6, 1.4, 1.2, 1.0}) {
            QFont bigFont = font;
            bigFont.setPointSizeF(font.pointSizeF() * factor);
            const QFontMetricsF big(bigFont);
            const double w = big.horizontalAdvance(QStringLiteral("255")) + 4;
            const double h = big.height();
            for (double top = 0.15; top < 1.0 && !readout; top += 0.05) {
                const QRectF box(l.centre.x() - w / 2, l.centre.y() + l.radius * top, w, h);
                const bool inside = farthestCorner(box, l.centre) < l.radius * 0.97;
                const bool clear = std::none_of(boxes.begin(), boxes.end(),
                                                [&](const QRectF &b) { return b.intersects(box); });
                if (!inside)
                    break;
                if (clear)
                    readout = box;
            }
            if (readout) {
                l.readoutPointSize = bigFont.pointSizeF();
                break;
            }
        }
        if (readout) {
            l.scale = std::move(scale);
            l.readout = *readout;
            break;
        }
    }

    // The row numbers, in order along the rim; they may run on past the ends of
    // the scale into the gap at the bottom, leaving room between the two ends.
    const double spacingDeg =
        2 * std::asin(std::min(1.0, diagonal / (2 * l.labelRadius))) * 180.0 / M_PI;
    const double beyond = std::max(0.0, (360.0 - kDialSweepDeg - spacingDeg) / 2);
    std::vector<std::size_t> order(marks.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return marks[a].value < marks[b].value; });
    std::vector<double> ideal;
    for (std::size_t i : order)
        ideal.push_back(kDialSweepDeg * marks[i].value / kMaxAngle);
    const std::vector<double> at = spreadAlong(ideal, spacingDeg, -beyond, kDialSweepDeg + beyond);
    l.markLabels.resize(marks.size());
    l.markLabelAngles.resize(marks.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        const QPointF p = onCircle(l.centre, l.labelRadius, sweepRadians(at[k]));
        l.markLabels[order[k]] = QRectF(p.x() - labelW / 2, p.y() - labelH / 2, labelW, labelH);
        l.markLabelAngles[order[k]] = at[k] * kMaxAngle / kDialSweepDeg;
    }
    return l;
}

AngleDial::AngleDial(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AngleDial"));
}

QSize AngleDial::minimumSizeHint() const
{
    const int side = std::max(200, fontMetrics().height() * 12);
    return {side, side};
}

void AngleDial::SetAngle(std::optional<int> angle)
{
    if (angle == angle_)
        return;
    const DialLayout &l = cachedLayout();
    QRegion changed = readingRegion(l, angle_) | readingRegion(l, angle);
    angle_ = angle;
    update(changed);
}

void AngleDial::SetMarks(const std::vector<AngleMark> &marks)
{
    marks_ = marks;
    invalidate();
    update();
}

void AngleDial::invalidate()
{
    layout_.reset();
    face_ = QPixmap();
}

void AngleDial::resizeEvent(QResizeEvent *event)
{
    invalidate();
    QWidget::resizeEvent(event);
}

void AngleDial::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        invalidate();
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

const DialLayout &AngleDial::cachedLayout() const
{
    if (!layout_)
        layout_ = Layout();
    return *layout_;
}

QRegion AngleDial::readingRegion(const DialLayout &l, std::optional<int> angle) const
{
    // The antialiased edges and the round caps reach a few pixels beyond the
    // geometry.
    constexpr int kMargin = 4;
    QRegion region(l.readout.toAlignedRect().adjusted(-kMargin, -kMargin, kMargin, kMargin));
    if (angle) {
        const QPointF tip = onCircle(l.centre, l.radius * 0.86, dialRadians(*angle));
        const QRectF needle = QRectF(l.centre, tip).normalized();
        region |= needle.toAlignedRect().adjusted(-kMargin, -kMargin, kMargin, kMargin);
        // The needle's hub.
        region |= QRectF(l.centre - QPointF(5, 5), QSizeF(10, 10))
                      .toAlignedRect()
                      .adjusted(-kMargin, -kMargin, kMargin, kMargin);
    }
    return region;
}

void AngleDial::drawFace(QPainter &p, const DialLayout &l) const
{
    const QPointF centre = l.centre;
    const double radius = l.radius;

    p.setPen(QPen(palette().color(QPalette::WindowText), 2));
    p.setBrush(palette().color(QPalette::Base));
    p.drawEllipse(centre, radius, radius);

    // Scale: a tick every 16 units, longer at the numbered ones.
    p.setPen(QPen(palette().color(QPalette::WindowText), 1));
    for (int a = 0; a <= kMaxAngle; a += 16) {
        const double r = dialRadians(a);
        const bool major = a % 32 == 0;
        p.drawLine(onCircle(centre, radius, r),
                   onCircle(centre, radius * (major ? 0.88 : 0.93), r));
    }
    for (const auto &[a, box] : l.scale)
        p.drawText(box, Qt::AlignCenter, QString::number(a));

    // Marks: a coloured stroke across the rim, its row number outside, joined to
    // the stroke by a thin line where it had to move aside for a neighbour.
    for (std::size_t i = 0; i < marks_.size(); ++i) {
        const AngleMark &m = marks_[i];
        const double r = dialRadians(m.value);
        p.setPen(QPen(m.colour, 3));
        p.drawLine(onCircle(centre, radius * kMarkInner, r),
                   onCircle(centre, radius * kMarkOuter, r));
        const QRectF &box = l.markLabels[i];
        const double labelAt = l.markLabelAngles[i];
        if (std::abs(labelAt - m.value) > 0.5) {
            p.setPen(QPen(m.colour, 1));
            const double inner = l.labelRadius - std::hypot(box.width(), box.height()) / 2;
            p.drawLine(onCircle(centre, radius * kMarkOuter, r),
                       onCircle(centre, inner, dialRadians(labelAt)));
        }
        p.setPen(m.colour.darker(130));
        p.drawText(box, Qt::AlignCenter, RowNumberText(m.row));
    }
}

void AngleDial::paintEvent(QPaintEvent *)
{
    const DialLayout &l = cachedLayout();
    const qreal ratio = devicePixelRatioF();
    if (face_.isNull()) {
        face_ = QPixmap((QSizeF(size()) * ratio).toSize());
        face_.setDevicePixelRatio(ratio);
        // On the window's own background, so that text is smoothed as it would
        // be drawn straight onto the window.
        face_.fill(palette().color(backgroundRole()));
        QPainter f(&face_);
        f.setRenderHint(QPainter::Antialiasing);
        f.setFont(font());
        drawFace(f, l);
    }
    QPainter p(this);
    p.drawPixmap(0, 0, face_);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = l.centre;
    const double radius = l.radius;
    p.setPen(palette().color(QPalette::WindowText));
    if (angle_) {
        p.setPen(QPen(AngleColour(), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(centre, onCircle(centre, radius * 0.86, dialRadians(*angle_)));
        p.setBrush(AngleColour());
        p.drawEllipse(centre, 4, 4);
        p.setPen(palette().color(QPalette::WindowText));
        QFont big = font();
        big.setPointSizeF(l.readoutPointSize);
        p.setFont(big);
        p.drawText(l.readout, Qt::AlignCenter, QString::number(*angle_));
    } else {
        p.drawText(l.readout, Qt::AlignCenter, QStringLiteral("-"));
    }
}

namespace
{

// Holds a label whose text changes at every reading. A label given a new text
// asks the window's whole layout again (twenty times a second here, for the
// same size every time); held in a box without a layout of its own, it asks
// only the box, and the box asks the window only when the label's size did
// change.
class LabelBox : public QWidget
{
  public:
    LabelBox(QLabel *label, QWidget *parent) : QWidget(parent), label_(label)
    {
        label->setParent(this);
        setSizePolicy(label->sizePolicy());
    }
    QSize sizeHint() const override { return label_->sizeHint(); }
    QSize minimumSizeHint() const override { return label_->minimumSizeHint(); }
    void SetText(const QString &text)
    {
        if (label_->text() == text)
            return;
        const QSize before = label_->sizeHint();
        label_->setText(text);
        if (label_->sizeHint() != before)
            updateGeometry();
    }

  protected:
    void resizeEvent(QResizeEvent *) override { label_->setGeometry(rect()); }

  private:
    QLabel *label_;
};

} // namespace

LiveAngleWindow::LiveAngleWindow(AnglePoller poller,
                                 const std::array<QLineEdit *, kMarkedRowCount> &rowEdits,
                                 QWidget *parent)
    : QMainWindow(parent), poller_(std::move(poller)), rowEdits_(rowEdits)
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
    statusLabel_->setTextFormat(Qt::PlainText);
    statusLabel_->setObjectName(QStringLiteral("StatusLabel"));
    countsLabel_ = new QLabel(this);
    countsLabel_->setTextFormat(Qt::PlainText);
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
    // The two rows of a kind share a colour and differ in their dashes: the
    // legend shows each row's line as drawn, not a square of its colour.
    chart_->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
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
        // The two rows of a kind share a colour: the first is dashed, the second dotted.
        const bool second = row > 0 && row % 2 == 0;
        QPen pen(MarkColour(row), 1.5, second ? Qt::DotLine : Qt::DashLine);
        line->setPen(pen);
        chart_->addSeries(line);
        line->attachAxis(timeAxis_);
        line->attachAxis(angleAxis);
        markLines_[row] = line;
    }
    angleSeries_ = new QLineSeries(chart_);
    angleSeries_->setName(tr("Angle"));
    angleSeries_->setPen(QPen(AngleColour(), 2));
    chart_->addSeries(angleSeries_);
    angleSeries_->attachAxis(timeAxis_);
    angleSeries_->attachAxis(angleAxis);

    chartView_ = new QChartView(chart_, this);
    chartView_->setObjectName(QStringLiteral("AngleChart"));
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMinimumSize(420, 280);
    // A reading changes the newest piece of the line alone, but the view would
    // draw the series' whole bounding box again: every mark line dash by dash,
    // the grid and the whole line, twenty times a second. It is told instead
    // what to draw: that piece after a reading, everything the scene reports
    // after anything else (the axis moving on, the marks, a resize).
    chartView_->setViewportUpdateMode(QGraphicsView::NoViewportUpdate);
    connect(chartView_->scene(), &QGraphicsScene::changed, this,
            [this](const QList<QRectF> &rects) { redrawChart(rects); });
    // A plot laid out anew (the window resized, the legend grown) has moved
    // everything in it.
    connect(chart_, &QChart::plotAreaChanged, this, [this] { chartMoved_ = true; });

    countsLabel_->setAlignment(Qt::AlignHCenter);
    countsBox_ = new LabelBox(countsLabel_, this);
    auto *dialColumn = new QVBoxLayout;
    dialColumn->addWidget(dial_, 1);
    dialColumn->addWidget(countsBox_);

    // Beside the dial's marks: the angle where the bar stands, taken as a row's value.
    auto *teachColumn = new QVBoxLayout;
    //: Above the Take buttons
    auto *teachTitle = new QLabel(tr("Teach-in"), this);
    teachColumn->addWidget(teachTitle);
    for (std::size_t i = 0; i < kTeachRows.size(); ++i) {
        const int row = kTeachRows[i];
        //: Takes the bar's angle as the value of row %1
        auto *take = new QPushButton(tr("Take %1").arg(RowNumberText(row)), this);
        take->setObjectName(QStringLiteral("Take%1").arg(RowNumberText(row)));
        // What the bar must be put to: the row's own hint, else its caption.
        const char *hint = kParameterRows[row].hint;
        take->setToolTip(
            PlainTipText(QString::fromUtf8(hint ? hint : kParameterRows[row].caption)));
        connect(take, &QPushButton::clicked, this, Guarded([this, row] {
                    if (OnTake)
                        OnTake(row);
                }));
        takeButtons_[i] = take;
        teachColumn->addWidget(take);
    }
    //: Puts back the value the last teach-in replaced
    undoButton_ = new QPushButton(tr("&Undo"), this);
    undoButton_->setObjectName(QStringLiteral("UndoButton"));
    undoButton_->setEnabled(false);
    connect(undoButton_, &QPushButton::clicked, this, Guarded([this] {
                if (OnUndo)
                    OnUndo();
            }));
    teachColumn->addWidget(undoButton_);
    teachLabel_ = new QLabel(this);
    teachLabel_->setObjectName(QStringLiteral("TeachLabel"));
    teachLabel_->setTextFormat(Qt::PlainText);
    teachLabel_->setWordWrap(true);
    teachLabel_->setMaximumWidth(160);
    teachColumn->addWidget(teachLabel_);
    teachColumn->addStretch(1);

    auto *views = new QHBoxLayout;
    views->addLayout(dialColumn);
    views->addLayout(teachColumn);
    views->addWidget(chartView_, 1);

    // A main window of its own, so that a screen reader announces it as a window
    // named by its title.
    auto *central = new QWidget(this);
    setCentralWidget(central);
    auto *layout = new QVBoxLayout(central);
    layout->addLayout(controls);
    layout->addLayout(views, 1);
    resize(1000, 460);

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
    placeMarkLines(); // also when no row holds a mark yet
    updateButtons();
}

LiveAngleWindow::~LiveAngleWindow() = default;

void LiveAngleWindow::SetTeachStatus(const QString &text, bool canUndo)
{
    teachLabel_->setText(text);
    undoButton_->setEnabled(canUndo);
}

QString LiveAngleWindow::TeachStatus() const
{
    return teachLabel_->text();
}

QPushButton *LiveAngleWindow::TakeButton(int row) const
{
    for (std::size_t i = 0; i < kTeachRows.size(); ++i)
        if (kTeachRows[i] == row)
            return takeButtons_[i];
    return nullptr;
}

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
    static_cast<LabelBox *>(countsBox_)->SetText(counts);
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
        schedule_.SetPeriod(now(), period(rate_));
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
    schedule_.Start(now(), period(rate_));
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
    const qint64 waitNs = schedule_.Until(now()).count();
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
    if (!schedule_.IsDue(now())) {
        scheduleNext();
        return;
    }
    PollOnce();
    if (!polling_)
        return;
    // A poll that waited out its answer ran past deadlines: those are passed
    // over rather than made up in a burst.
    missed_ += schedule_.Taken(now());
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
    const int count = angleSeries_->count();
    angleSeries_->append(t, r.angle);
    if (t <= timeAxis_->max()) {
        // What the new point changes: the piece of line from the point before it
        // (whose end becomes a join), with room for the pen and its smoothing.
        const QPointF to = chart_->mapToPosition(QPointF(t, r.angle), angleSeries_);
        const QPointF from =
            count > 0 ? chart_->mapToPosition(angleSeries_->at(count - 1), angleSeries_) : to;
        constexpr double kMargin = 4;
        const QRectF piece =
            QRectF(from, to).normalized().adjusted(-kMargin, -kMargin, kMargin, kMargin);
        newestPiece_ |= chartView_->mapFromScene(chart_->mapToScene(piece))
                            .boundingRect()
                            .adjusted(-1, -1, 1, 1);
        return;
    }
    const double end = std::ceil(t / kChartStepS) * kChartStepS;
    const double start = std::max(0.0, end - kChartSeconds);
    int old = 0;
    const int total = angleSeries_->count();
    while (old < total && angleSeries_->at(old).x() < start - 1)
        ++old;
    if (old > 0)
        angleSeries_->removePoints(0, old);
    timeAxis_->setRange(start, std::max<double>(kChartSeconds, end));
    placeMarkLines();
}

void LiveAngleWindow::redrawChart(const QList<QRectF> &rects)
{
    // Inside the plot only the line changes while the chart has not moved: what
    // the scene reports there is the line's whole box, and the pieces the
    // readings added stand for it. The line reaches a second of readings to the
    // left of the plot, and its pen a little beyond every edge. Whatever else
    // changed (the legend, the labels, a report of the whole scene) is drawn as
    // reported.
    constexpr double kLeftOfPlot = 24, kAroundPlot = 8;
    const QRectF plot = chart_->mapRectToScene(chart_->plotArea())
                            .adjusted(-kLeftOfPlot, -kAroundPlot, kAroundPlot, kAroundPlot);
    const bool onlyTheLine = !chartMoved_ && !newestPiece_.isEmpty();
    QRegion changed = onlyTheLine ? newestPiece_ : QRegion();
    for (const QRectF &r : rects) {
        if (onlyTheLine && plot.contains(r))
            continue;
        changed |= chartView_->mapFromScene(r).boundingRect().adjusted(-2, -2, 2, 2);
    }
    chartView_->viewport()->update(changed);
    newestPiece_ = QRegion();
    chartMoved_ = false;
}

void LiveAngleWindow::showInLegend(QLineSeries *series, bool shown)
{
    for (QLegendMarker *marker : chart_->legend()->markers(series))
        marker->setVisible(shown);
}

void LiveAngleWindow::updateMarks()
{
    std::vector<AngleMark> marks;
    for (int row = 0; row < kMarkedRowCount; ++row) {
        const int value = StrToIntDef(rowEdits_[row]->text(), -1);
        if (value >= 0 && value <= kMaxAngle)
            marks.push_back({row, value, MarkColour(row)});
    }
    // Every edit of the main window's rows comes here (sixteen at a read all):
    // the dial is laid out and drawn again only when a mark did change.
    const auto same = [](const AngleMark &a, const AngleMark &b) {
        return a.row == b.row && a.value == b.value;
    };
    if (std::equal(marks.begin(), marks.end(), marks_.begin(), marks_.end(), same))
        return;
    marks_ = std::move(marks);
    placeMarkLines();
    dial_->SetMarks(marks_);
}

void LiveAngleWindow::placeMarkLines()
{
    // Across the time axis as it stands, and no farther: a dashed line is drawn
    // dash by dash over its whole length, however little of it the plot shows,
    // so a line far beyond the plot would cost at every reading.
    chartMoved_ = true;
    const double from = timeAxis_->min(), to = timeAxis_->max();
    std::size_t next = 0;
    for (int row = 0; row < kMarkedRowCount; ++row) {
        QLineSeries *line = markLines_[row];
        if (next < marks_.size() && marks_[next].row == row) {
            const double value = marks_[next++].value;
            line->replace(QList<QPointF>{{from, value}, {to, value}});
            showInLegend(line, true);
        } else {
            line->clear();
            showInLegend(line, false);
        }
    }
}

AtomicWriteResult LiveAngleWindow::ExportCsv(const QString &path) const
{
    // Through the one cell rule of every CSV the program writes, though only
    // numbers go in today.
    QString text = QStringLiteral("time_ms,angle\n");
    for (const Reading &r : readings_)
        text += CsvCell(QString::number(std::llround(r.timeMs))) + u',' +
                CsvCell(QString::number(r.angle)) + u'\n';
    return WriteFileAtomically(path, text.toUtf8());
}

void LiveAngleWindow::exportClicked()
{
    const QString path = ChooseFile(this, FileKind::AngleReadings, FileChoice::Save,
                                    tr("Export CSV"), PortName ? PortName() : QString());
    if (path.isEmpty())
        return;
    if (const AtomicWriteResult saved = ExportCsv(path); !saved)
        ShowMessage(SaveFailedText(path, saved));
}

void LiveAngleWindow::closeEvent(QCloseEvent *event)
{
    Stop();
    QMainWindow::closeEvent(event);
}
