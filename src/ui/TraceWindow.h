#pragma once
// The line trace view: every byte handed to the line and returned by it while the
// window is open, with the exchange each completes decoded. The bytes are taken at
// the line seam by a tap that the main window puts in front of its port only
// while this window is open; the list is a model over a bounded ring, so that
// hours of polling neither slow the list nor fill the memory.

#include "controller/Trace.h"
#include "platform/AtomicFile.h"

#include <QAbstractTableModel>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QTableView;

// The trace's entries as a table: time, direction, hex, character, exchange.
class TraceModel : public QAbstractTableModel
{
    Q_OBJECT
  public:
    enum Column { Time, Direction, Hex, Char, Exchange, ColumnCount };

    explicit TraceModel(std::size_t capacity, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Appends the events in order, decoding as they come; the oldest rows go
    // once more than the capacity are held.
    void Append(const std::vector<TraceEvent> &events);
    void Clear();
    // The time origin of the Time column (µs of TraceNowUs).
    void SetOrigin(std::int64_t originUs) { originUs_ = originUs; }
    std::int64_t Origin() const { return originUs_; }
    // Rows dropped from the front since the last Clear.
    std::uint64_t Dropped() const { return dropped_; }
    std::size_t Capacity() const { return capacity_; }

    std::vector<TraceEvent> Events() const;
    // The decoded exchange of `row` in the trace format's words (as a saved
    // trace holds it), empty where none completes.
    QString ExchangeAt(int row) const { return rows_[static_cast<std::size_t>(row)].exchange; }
    // The same in the user's language, as the list shows it.
    QString ShownExchangeAt(int row) const { return rows_[static_cast<std::size_t>(row)].shown; }
    const TraceEvent &EventAt(int row) const { return rows_[static_cast<std::size_t>(row)].event; }

  private:
    struct Row {
        TraceEvent event;
        QString exchange;
        QString shown; // shares `exchange` where the words are the same
    };
    std::size_t capacity_;
    std::deque<Row> rows_;
    // One decoder for the file, one for the list, which speaks the user's language.
    TraceDecoder decoder_;
    TraceWords shownWords_;
    TraceDecoder shownDecoder_{shownWords_};
    std::int64_t originUs_ = 0;
    std::uint64_t dropped_ = 0;
};

class TraceWindow : public QMainWindow
{
    Q_OBJECT
  public:
    // `attach` puts a line in front of the port (nullptr takes it away again);
    // the window calls it when it is shown and closed. `portName` gives the name
    // the events carry, asked each time the trace starts.
    using Attach = std::function<void(Line *tap)>;
    using PortName = std::function<QString()>;
    TraceWindow(Line &port, Attach attach, PortName portName,
                std::size_t capacity = TraceBuffer::kDefaultCapacity, QWidget *parent = nullptr);
    ~TraceWindow() override;

    // Takes what the tap recorded into the list (the window does this on its own
    // a few times a second while it is not paused).
    void Refresh();
    void SetPaused(bool paused);
    bool Paused() const { return paused_; }
    void Clear();
    // Writes the listed entries in the trace text format, replacing `path`
    // atomically; the result says why it could not.
    AtomicWriteResult SaveAs(const QString &path) const;
    // Whether the tap is in front of the port now.
    bool Tracing() const { return tracing_; }

    TraceModel *Model() const { return model_; }
    QTableView *View() const { return view_; }
    QString Status() const;

  protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

  private:
    void start();
    void stop();
    void updateStatus();
    void saveClicked();

    Line &port_;
    Attach attach_;
    PortName portName_;
    TraceBuffer buffer_;
    std::optional<TracingLine> tap_;
    TraceModel *model_ = nullptr;
    QTableView *view_ = nullptr;
    QPushButton *pauseButton_ = nullptr;
    QPushButton *clearButton_ = nullptr;
    QPushButton *saveButton_ = nullptr;
    QLabel *statusLabel_ = nullptr;
    QTimer refresh_;
    bool paused_ = false;
    bool tracing_ = false;
    // Events the buffer had taken in (dropped included) when the list last took
    // from it, so that a refresh takes exactly the new ones.
    std::uint64_t taken_ = 0;
    // Events that left the buffer before the list took them (while paused).
    std::uint64_t missed_ = 0;
};
