#include "ui/TraceWindow.h"

#include "texts/FileTexts.h"
#include "ui/FileDialogs.h"
#include "ui/Handlers.h"
#include "ui/Messages.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace
{

// How often the list takes in what the tap recorded: often enough to feel live,
// seldom enough that a busy line costs the window little.
constexpr int kRefreshMs = 100;

// Tells whether `byte` means anything for this kind; for the others the list shows dashes in place
// of a value.
bool hasByte(TraceEvent::Kind kind)
{
    return kind == TraceEvent::Kind::Sent || kind == TraceEvent::Kind::Received ||
           kind == TraceEvent::Kind::Stale;
}

// The decoded exchanges' words in the user's language; a saved trace keeps the
// format's own.
TraceWords shownTraceWords()
{
    const auto in = [](const char *text) {
        return QCoreApplication::translate("TraceWords", text);
    };
    return {
        //: %1 is a row number, 00 to 18
        in(QT_TRANSLATE_NOOP("TraceWords", "row %1")),
        //: %1 is the controller's index of a value that is no row
        in(QT_TRANSLATE_NOOP("TraceWords", "index %1")),
        //: Reading a row from the controller; %1 is "row 05"
        in(QT_TRANSLATE_NOOP("TraceWords", "read %1")),
        //: Writing a row into the controller; %1 is "row 05"
        in(QT_TRANSLATE_NOOP("TraceWords", "write %1")),
        //: The command that asks for the bar's angle
        in(QT_TRANSLATE_NOOP("TraceWords", "angle")),
        //: The command that asks whether the controller is ready
        in(QT_TRANSLATE_NOOP("TraceWords", "readiness")),
        //: The command that copies RAM into EEPROM
        in(QT_TRANSLATE_NOOP("TraceWords", "save to EEPROM")),
        //: The command that copies EEPROM into RAM
        in(QT_TRANSLATE_NOOP("TraceWords", "load from EEPROM")),
        //: The command that lets one person in
        in(QT_TRANSLATE_NOOP("TraceWords", "entry permission")),
        //: The command that lets one person out
        in(QT_TRANSLATE_NOOP("TraceWords", "exit permission")),
        //: A permission command with another letter
        in(QT_TRANSLATE_NOOP("TraceWords", "unknown permission")),
        //: A byte that begins no command
        in(QT_TRANSLATE_NOOP("TraceWords", "not a command")),
        //: %1 is the read or write, e.g. "read row 05"; %2 the value
        in(QT_TRANSLATE_NOOP("TraceWords", "%1 = %2")),
        //: The angle received; %1 is its value
        in(QT_TRANSLATE_NOOP("TraceWords", "angle %1")),
        //: The controller's answer to the readiness poll
        in(QT_TRANSLATE_NOOP("TraceWords", "ready")),
        //: The controller's answer to the readiness poll
        in(QT_TRANSLATE_NOOP("TraceWords", "not ready")),
        //: %1 is the read or write, e.g. "read row 05"
        in(QT_TRANSLATE_NOOP("TraceWords", "%1: wrong echo")),
        //: %1 is the read or write, e.g. "read row 05"; %2 the status byte
        in(QT_TRANSLATE_NOOP("TraceWords", "%1 refused, status %2")),
        //: %1 is the command, %2 what became of its reply
        in(QT_TRANSLATE_NOOP("TraceWords", "%1: %2")),
        //: %1 is how long the reply was waited for
        in(QT_TRANSLATE_NOOP("TraceWords", "no answer after %1 ms")),
        //: The port failed while a reply was awaited
        in(QT_TRANSLATE_NOOP("TraceWords", "line failed")),
        //: A byte arrived when no reply was awaited
        in(QT_TRANSLATE_NOOP("TraceWords", "unexpected byte")),
        //: A late byte thrown away before the next command
        in(QT_TRANSLATE_NOOP("TraceWords", "stale byte discarded")),
    };
}

} // namespace

TraceModel::TraceModel(std::size_t capacity, QObject *parent)
    : QAbstractTableModel(parent), capacity_(capacity), shownWords_(shownTraceWords())
{
}

// The table is flat: a valid parent is a cell, and cells have no children.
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
        return row.shown;
    }
    return {};
}

QVariant TraceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Time:
        //: Column: milliseconds since the trace began
        return tr("Time, ms");
    case Direction:
        //: Column, narrow: TX (sent) or RX (received)
        return tr("Dir");
    case Hex:
        //: Column, narrow: the byte in hexadecimal
        return tr("Hex");
    case Char:
        //: Column, narrow: the byte as a character
        return tr("Char");
    case Exchange:
        //: Column: the command and reply a byte completes, decoded
        return tr("Exchange");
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
    for (std::size_t i = 0; i < keepFrom; ++i) {
        decoder_.Feed(events[i]);
        shownDecoder_.Feed(events[i]);
    }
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
    for (std::size_t i = keepFrom; i < events.size(); ++i) {
        const QString exchange = decoder_.Feed(events[i]);
        const QString shown = shownDecoder_.Feed(events[i]);
        rows_.push_back({events[i], exchange, shown == exchange ? exchange : shown});
    }
    endInsertRows();
}

void TraceModel::Clear()
{
    beginResetModel();
    rows_.clear();
    decoder_.Reset();
    shownDecoder_.Reset();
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
    setWindowTitle(tr("Line Trace"));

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
    // The narrow columns as wide as their headings, in whatever language.
    for (const int column : {TraceModel::Direction, TraceModel::Hex, TraceModel::Char})
        view_->setColumnWidth(column, view_->horizontalHeader()->fontMetrics().horizontalAdvance(
                                          model_->headerData(column, Qt::Horizontal).toString()) +
                                          16);

    pauseButton_ = new QPushButton(tr("&Pause"), this);
    pauseButton_->setObjectName(QStringLiteral("PauseButton"));
    pauseButton_->setCheckable(true);
    clearButton_ = new QPushButton(tr("&Clear"), this);
    clearButton_->setObjectName(QStringLiteral("ClearButton"));
    saveButton_ = new QPushButton(tr("Save &As..."), this);
    saveButton_->setObjectName(QStringLiteral("SaveButton"));
    statusLabel_ = new QLabel(this);
    statusLabel_->setTextFormat(Qt::PlainText);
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

// A pause outlives closing the window: opened again while paused, it records into the buffer but
// leaves the timer off until resumed.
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
    // The tap is built before it is handed over, and stop() has already detached the previous one,
    // which emplace() destroys.
    attach_(&*tap_);
    tracing_ = true;
    if (!paused_)
        refresh_.start();
    updateStatus();
}

// May be called repeatedly, as when the window is closed and then destroyed. The tap is detached
// first, so the last Refresh() takes in whatever was recorded since the previous tick. While
// paused, those events stay in the buffer, and resuming still brings them into the list.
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
    // Losses are added up before the buffer is emptied, so they still count in later status texts.
    missed_ += buffer_.Dropped();
    buffer_.Clear();
    if (events.empty())
        return;
    QScrollBar *bar = view_->verticalScrollBar();
    // Must be read before Append(), which changes the scroll range and would make a view at the
    // end look scrolled back.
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
    // When the call did not come from the button, this emits toggled and enters SetPaused() again;
    // paused_ is already set, so the inner call returns at once.
    pauseButton_->setChecked(paused);
    if (paused) {
        refresh_.stop();
    } else {
        if (tracing_)
            refresh_.start();
        // Needs paused_ to be false already, or Refresh() would return without doing anything. It
        // also runs when tracing has stopped, to fetch what a paused stop() left behind.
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
    //: How many bytes and events the list holds
    QStringList parts{tr("%n entries", nullptr, model_->rowCount())};
    const std::uint64_t dropped = model_->Dropped() + missed_;
    if (dropped > 0)
        //: %n entries went to make room; %1 is how many the list keeps
        parts << tr("%n older entries dropped (the last %1 are kept)", nullptr,
                    static_cast<int>(std::min<std::uint64_t>(dropped, INT_MAX)))
                     .arg(model_->Capacity());
    if (paused_)
        //: The trace is paused
        parts << tr("paused");
    else if (!tracing_)
        //: The trace is not taking bytes
        parts << tr("stopped");
    return parts.join(QStringLiteral(", "));
}

void TraceWindow::updateStatus()
{
    statusLabel_->setText(Status());
}

// Saves what the list holds, so events recorded during a pause and not yet taken in are missing.
// The text is completed in memory before the file is written.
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
    const QString path =
        ChooseFile(this, FileKind::Trace, FileChoice::Save, tr("Save Trace As"), portName_());
    if (path.isEmpty())
        return;
    if (const AtomicWriteResult saved = SaveAs(path); !saved)
        ShowMessage(SaveFailedText(path, saved));
}
