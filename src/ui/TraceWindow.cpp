#include "ui/TraceWindow.h"

#include "texts/FileTexts.h"
#include "ui/FileDialogs.h"
#include "ui/Handlers.h"
#include "ui/Messages.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace
{

// How often the list takes in what the tap recorded: often enough to feel live,
// seldom enough that a busy line costs the window little.
constexpr int kRefreshMs = 100;

bool hasByte(TraceEvent::Kind kind)
{
    return kind == TraceEvent::Kind::Sent || kind == TraceEvent::Kind::Received ||
           kind == TraceEvent::Kind::Stale;
}

} // namespace

TraceModel::TraceModel(std::size_t capacity, QObject *parent)
    : QAbstractTableModel(parent), capacity_(capacity)
{
}

int TraceModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TraceModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TraceModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= rows_.size())
        return {};
    const Row &row = rows_[static_cast<std::size_t>(index.row())];
    const TraceEvent &e = row.event;
    if (role == Qt::TextAlignmentRole)
        return index.column() == Time ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Time:
        // Milliseconds, keeping the microseconds the events were stamped with.
        return QString::number((e.timeUs - originUs_) / 1000.0, 'f', 3);
    case Direction:
        switch (e.kind) {
        case TraceEvent::Kind::Sent:
            return QStringLiteral("TX");
        case TraceEvent::Kind::Received:
        case TraceEvent::Kind::Stale:
            return QStringLiteral("RX");
        default:
            return QStringLiteral("--");
        }
    case Hex:
        return hasByte(e.kind) ? QStringLiteral("%1").arg(e.byte, 2, 16, QLatin1Char('0')).toUpper()
                               : QStringLiteral("--");
    case Char:
        if (!hasByte(e.kind))
            return QStringLiteral("-");
        // As the trace text writes it: visible ASCII, else a dot.
        return e.byte >= 0x21 && e.byte <= 0x7e ? QString(QChar(e.byte)) : QStringLiteral(".");
    case Exchange:
        return row.exchange;
    }
    return {};
}

QVariant TraceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Time:
        return QStringLiteral("Time, ms");
    case Direction:
        return QStringLiteral("Dir");
    case Hex:
        return QStringLiteral("Hex");
    case Char:
        return QStringLiteral("Char");
    case Exchange:
        return QStringLiteral("Exchange");
    }
    return {};
}

void TraceModel::Append(const std::vector<TraceEvent> &events)
{
    if (events.empty())
        return;
    // Only the newest `capacity_` of these can stay; the decoder still sees them
    // all so that the exchanges stay whole.
    const std::size_t keepFrom = events.size() > capacity_ ? events.size() - capacity_ : 0;
    for (std::size_t i = 0; i < keepFrom; ++i)
        decoder_.Feed(events[i]);
    dropped_ += keepFrom;

    const std::size_t adding = events.size() - keepFrom;
    const std::size_t over =
        rows_.size() + adding > capacity_ ? rows_.size() + adding - capacity_ : 0;
    if (over > 0) {
        beginRemoveRows({}, 0, static_cast<int>(over) - 1);
        rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(over));
        dropped_ += over;
        endRemoveRows();
    }
    const int first = static_cast<int>(rows_.size());
    beginInsertRows({}, first, first + static_cast<int>(adding) - 1);
    for (std::size_t i = keepFrom; i < events.size(); ++i)
        rows_.push_back({events[i], decoder_.Feed(events[i])});
    endInsertRows();
}

void TraceModel::Clear()
{
    beginResetModel();
    rows_.clear();
    decoder_.Reset();
    dropped_ = 0;
    endResetModel();
}

std::vector<TraceEvent> TraceModel::Events() const
{
    std::vector<TraceEvent> events;
    events.reserve(rows_.size());
    for (const Row &r : rows_)
        events.push_back(r.event);
    return events;
}

TraceWindow::TraceWindow(Line &port, Attach attach, PortName portName, std::size_t capacity,
                         QWidget *parent)
    : QMainWindow(parent), port_(port), attach_(std::move(attach)), portName_(std::move(portName)),
      buffer_(capacity)
{
    setObjectName(QStringLiteral("TraceWindow"));
    setWindowTitle(QStringLiteral("Line Trace"));

    model_ = new TraceModel(capacity, this);
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("TraceList"));
    view_->setModel(model_);
    // Fixed row heights and no per-row sizing: the view then lays out only the
    // rows it shows, however many the model holds.
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 4);
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setWordWrap(false);
    view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QFontMetrics fm(view_->font());
    view_->setColumnWidth(TraceModel::Time,
                          fm.horizontalAdvance(QStringLiteral("0000000.000")) + 12);
    view_->setColumnWidth(TraceModel::Direction, fm.horizontalAdvance(QStringLiteral("Dir")) + 16);
    view_->setColumnWidth(TraceModel::Hex, fm.horizontalAdvance(QStringLiteral("Hex")) + 16);
    view_->setColumnWidth(TraceModel::Char, fm.horizontalAdvance(QStringLiteral("Char")) + 16);

    pauseButton_ = new QPushButton(QStringLiteral("&Pause"), this);
    pauseButton_->setObjectName(QStringLiteral("PauseButton"));
    pauseButton_->setCheckable(true);
    clearButton_ = new QPushButton(QStringLiteral("&Clear"), this);
    clearButton_->setObjectName(QStringLiteral("ClearButton"));
    saveButton_ = new QPushButton(QStringLiteral("Save &As..."), this);
    saveButton_->setObjectName(QStringLiteral("SaveButton"));
    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName(QStringLiteral("StatusLabel"));

    auto *controls = new QHBoxLayout;
    controls->addWidget(pauseButton_);
    controls->addWidget(clearButton_);
    controls->addWidget(saveButton_);
    controls->addSpacing(12);
    controls->addWidget(statusLabel_, 1);
    // A main window of its own, so that a screen reader announces it as a window
    // named by its title.
    auto *central = new QWidget(this);
    setCentralWidget(central);
    auto *layout = new QVBoxLayout(central);
    layout->addLayout(controls);
    layout->addWidget(view_, 1);
    resize(760, 480);

    refresh_.setInterval(kRefreshMs);
    connect(&refresh_, &QTimer::timeout, this, Guarded([this] { Refresh(); }));
    connect(pauseButton_, &QPushButton::toggled, this,
            Guarded([this] { SetPaused(pauseButton_->isChecked()); }));
    connect(clearButton_, &QPushButton::clicked, this, Guarded([this] { Clear(); }));
    connect(saveButton_, &QPushButton::clicked, this, Guarded([this] { saveClicked(); }));
    updateStatus();
}

TraceWindow::~TraceWindow()
{
    // The tap must be out of the port's way before it goes.
    stop();
}

void TraceWindow::showEvent(QShowEvent *event)
{
    start();
    QMainWindow::showEvent(event);
}

void TraceWindow::closeEvent(QCloseEvent *event)
{
    stop();
    QMainWindow::closeEvent(event);
}

void TraceWindow::start()
{
    if (tracing_)
        return;
    // Each opening is a trace of its own, timed from that moment.
    buffer_.Clear();
    missed_ = 0;
    model_->Clear();
    model_->SetOrigin(TraceNowUs());
    // The port may have been chosen anew since the last opening.
    tap_.emplace(port_, buffer_, portName_());
    attach_(&*tap_);
    tracing_ = true;
    if (!paused_)
        refresh_.start();
    updateStatus();
}

void TraceWindow::stop()
{
    if (!tracing_)
        return;
    attach_(nullptr);
    tracing_ = false;
    refresh_.stop();
    if (!paused_)
        Refresh();
    updateStatus();
}

void TraceWindow::Refresh()
{
    if (paused_)
        return;
    std::vector<TraceEvent> events = buffer_.Events();
    missed_ += buffer_.Dropped();
    buffer_.Clear();
    if (events.empty())
        return;
    QScrollBar *bar = view_->verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    model_->Append(events);
    // Follow the newest entry unless the technician has scrolled back to read.
    if (atEnd)
        view_->scrollToBottom();
    updateStatus();
}

void TraceWindow::SetPaused(bool paused)
{
    if (paused == paused_)
        return;
    // The tap goes on recording into its bounded buffer; the list stands still
    // until resumed, then takes in what came meanwhile.
    paused_ = paused;
    pauseButton_->setChecked(paused);
    if (paused) {
        refresh_.stop();
    } else {
        if (tracing_)
            refresh_.start();
        Refresh();
    }
    updateStatus();
}

void TraceWindow::Clear()
{
    buffer_.Clear();
    missed_ = 0;
    model_->Clear();
    updateStatus();
}

QString TraceWindow::Status() const
{
    QString s = QStringLiteral("%1 entries").arg(model_->rowCount());
    const std::uint64_t dropped = model_->Dropped() + missed_;
    if (dropped > 0)
        s += QStringLiteral(", %1 older entries dropped (the last %2 are kept)")
                 .arg(dropped)
                 .arg(model_->Capacity());
    if (paused_)
        s += QStringLiteral(", paused");
    else if (!tracing_)
        s += QStringLiteral(", stopped");
    return s;
}

void TraceWindow::updateStatus()
{
    statusLabel_->setText(Status());
}

AtomicWriteResult TraceWindow::SaveAs(const QString &path) const
{
    QByteArray text;
    QBuffer buffer(&text);
    buffer.open(QIODevice::WriteOnly);
    // A buffer in memory takes every line.
    WriteTraceText(buffer, model_->Events(), model_->Dropped() + missed_, model_->Origin());
    return WriteFileAtomically(path, text);
}

void TraceWindow::saveClicked()
{
    const QString path = ChooseFile(this, FileKind::Trace, FileChoice::Save,
                                    QStringLiteral("Save Trace As"), portName_());
    if (path.isEmpty())
        return;
    if (const AtomicWriteResult saved = SaveAs(path); !saved)
        ShowMessage(SaveFailedText(path, saved));
}
