#pragma once
// The live angle view: polls the bar's angle at a chosen rate and shows it on a
// dial and a strip chart of the last 30 s, against marks at the angles the
// technician has in rows 00..08 (initial angle, end positions, motor and clutch
// angles, speed change). Polls go through the main window's protocol on the GUI
// thread, so they take their turn between the buttons' exchanges.

#include "controller/ReadingSchedule.h"
#include "platform/AtomicFile.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QMainWindow>
#include <QPixmap>
#include <QRectF>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class QPushButton;
class QValueAxis;

// What became of one poll of the angle.
enum class AnglePoll {
    Received, // the angle arrived
    NoAnswer, // nothing in time, or the line failed (no port, hung up)
    Busy,     // another exchange holds the line; nothing was sent
};
using AnglePoller = std::function<AnglePoll(std::uint8_t &angle)>;

// The rows whose values are marked: 00..08.
inline constexpr int kMarkedRowCount = 9;
// The rows a reading can be taught to: every angle row (00..08, 12, 14, 15).
inline constexpr std::array<int, 12> kTeachRows = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 14, 15};

struct AngleMark {
    int row;   // 0..8
    int value; // 0..255
    QColor colour;
};

// Where the dial draws each of its texts, in its own coordinates. Laid out anew
// for every size and font, so that no two texts overlap and none leaves the
// dial: the scale's numbers inside the marks' strokes (fewer of them where the
// dial is small), the marks' row numbers outside the rim, spread along it where
// marks lie close together (a leader line then joins each to its stroke).
struct DialLayout {
    QPointF centre;
    double radius = 0;                         // the rim
    double labelRadius = 0;                    // where the row numbers' boxes are centred
    std::vector<std::pair<int, QRectF>> scale; // a numbered angle and its text's box
    std::vector<QRectF> markLabels;            // one for each mark, in the marks' order
    std::vector<double> markLabelAngles;       // on the dial's scale of 0..255
    QRectF readout;                            // the angle read, under the centre
    double readoutPointSize = 0;               // and the size of its text
};
DialLayout LayOutDial(const QSizeF &size, const QFont &font, const std::vector<AngleMark> &marks);

// The bar's angle on a dial of the controller's unit, 0..255, with the marks.
class AngleDial : public QWidget
{
    Q_OBJECT
  public:
    explicit AngleDial(QWidget *parent = nullptr);
    void SetAngle(std::optional<int> angle);
    void SetMarks(const std::vector<AngleMark> &marks);
    std::optional<int> Angle() const { return angle_; }
    DialLayout Layout() const { return LayOutDial(size(), font(), marks_); }
    QSize sizeHint() const override { return {280, 280}; }
    // Room for the scale, the row numbers around the rim and the angle read,
    // in proportion to the text (a larger text scale needs a larger dial).
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

  private:
    // What a reading changes: the needle at `angle` (none: no needle) and the
    // angle read under the centre.
    QRegion readingRegion(const DialLayout &l, std::optional<int> angle) const;
    const DialLayout &cachedLayout() const;
    void drawFace(QPainter &p, const DialLayout &l) const;
    void invalidate();

    std::optional<int> angle_;
    std::vector<AngleMark> marks_;
    // Laid out and drawn once for each size, font, palette and set of marks: a
    // reading draws only the needle and the angle read over the face.
    mutable std::optional<DialLayout> layout_;
    mutable QPixmap face_;
};

class LiveAngleWindow : public QMainWindow
{
    Q_OBJECT
  public:
    static constexpr std::array<int, 4> kRates = {2, 5, 10, 20};
    static constexpr int kChartSeconds = 30;
    static constexpr int kNoAnswerLimit = 3;

    struct Reading {
        double timeMs; // since the first start of polling in this window
        int angle;
    };

    // `rowEdits` are the edits of rows 00..08, whose values become the marks.
    LiveAngleWindow(AnglePoller poller, const std::array<QLineEdit *, kMarkedRowCount> &rowEdits,
                    QWidget *parent = nullptr);
    ~LiveAngleWindow() override;

    // The port the readings come from, for the name an export suggests.
    std::function<QString()> PortName;

    // Teach-in: a Take button per angle row beside the dial, and Undo. Their
    // clicks go here; without a handler the buttons stay disabled.
    std::function<void(int row)> OnTake;
    std::function<void()> OnUndo;
    // What the last teach-in did, and whether it can be undone.
    void SetTeachStatus(const QString &text, bool canUndo);
    QString TeachStatus() const;
    QPushButton *TakeButton(int row) const;
    QPushButton *UndoButton() const { return undoButton_; }

    // Polling at the chosen rate, against deadlines `1/rate` apart from the start,
    // so that the rate holds on average whatever each poll costs.
    void Start();
    void Stop();
    bool Polling() const { return polling_; }
    // One of kRates; takes effect at once while polling.
    void SetRate(int perSecond);
    int Rate() const { return rate_; }

    // One poll, as each deadline runs it.
    void PollOnce();

    const std::vector<Reading> &Readings() const { return readings_; }
    int NoAnswers() const { return noAnswers_; }
    // Polls not made because another exchange held the line.
    int Skipped() const { return skipped_; }
    // Deadlines passed over because a poll ran past them.
    int Missed() const { return missed_; }
    // The marks as they stand, in row order: only rows whose edit holds 0..255.
    const std::vector<AngleMark> &Marks() const { return marks_; }
    QString Status() const;

    // Writes the readings ("time_ms,angle" and a line for each) to `path`,
    // replacing it atomically; the result says why it could not.
    AtomicWriteResult ExportCsv(const QString &path) const;

    AngleDial *Dial() const { return dial_; }
    // The chart's angle series and mark lines, for tests and screenshots.
    QLineSeries *AngleSeries() const { return angleSeries_; }
    QLineSeries *MarkLine(int row) const { return markLines_[row]; }

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    void onDeadline();
    void scheduleNext();
    void stopWith(const QString &reason);
    void updateMarks();
    void placeMarkLines();
    void showInLegend(QLineSeries *series, bool shown);
    void updateButtons();
    void addToChart(const Reading &r);
    void redrawChart(const QList<QRectF> &rects);
    void exportClicked();

    AnglePoller poller_;
    std::array<QLineEdit *, kMarkedRowCount> rowEdits_;

    QComboBox *rateBox_ = nullptr;
    QPushButton *startButton_ = nullptr;
    QPushButton *stopButton_ = nullptr;
    QPushButton *exportButton_ = nullptr;
    std::array<QPushButton *, kTeachRows.size()> takeButtons_{};
    QPushButton *undoButton_ = nullptr;
    QLabel *teachLabel_ = nullptr;
    QLabel *statusLabel_ = nullptr;
    QLabel *countsLabel_ = nullptr;
    QWidget *countsBox_ = nullptr; // holds countsLabel_
    AngleDial *dial_ = nullptr;
    QChart *chart_ = nullptr;
    QChartView *chartView_ = nullptr;
    QValueAxis *timeAxis_ = nullptr;
    QLineSeries *angleSeries_ = nullptr;
    std::array<QLineSeries *, kMarkedRowCount> markLines_{};
    // What the chart's view is to draw at the scene's next report: the pieces
    // of line the readings since added, unless the chart moved otherwise.
    QRegion newestPiece_;
    bool chartMoved_ = false;

    QTimer timer_;
    QElapsedTimer clock_; // the readings' time base, started at the first Start
    ReadingSchedule::Time now() const { return ReadingSchedule::Time(clock_.nsecsElapsed()); }
    ReadingSchedule schedule_;
    int rate_ = 5;
    bool polling_ = false;
    bool inPoll_ = false;

    std::vector<Reading> readings_;
    std::vector<AngleMark> marks_;
    int noAnswers_ = 0;
    int noAnswersInARow_ = 0;
    int skipped_ = 0;
    int missed_ = 0;
    QString status_;
};

// The colour each marked row wears on the dial and the chart: one of the
// Okabe–Ito colours, which people with any common colour vision deficiency tell
// apart, one for each kind of angle (the two rows of a kind differ in their
// chart line's dashes); the bar's angle itself is black.
QColor MarkColour(int row);
QColor AngleColour();
