#pragma once
// The pass test of the lane behind the main window's port, in a window of its
// own beside the designed (and disabled) cycle controls: a warning that the bar
// will move by itself, the technician's confirmation that the lane is clear,
// the period and the number of passes, the tolerances of the verdict, the live
// angle while the test runs, and every pass measured. The test's commands go
// through the main window's protocol with the line held, one at each deadline.

#include "controller/Commissioning.h"
#include "controller/PassTest.h"

#include <QMainWindow>
#include <QTimer>

#include <memory>

class AngleDial;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;
class TForm1;

class PassTestWindow : public QMainWindow
{
    Q_OBJECT
  public:
    static constexpr int kDefaultPasses = 4;
    static constexpr int kDefaultPeriodSeconds = 10;

    PassTestWindow(TForm1 &form, QWidget *parent = nullptr);
    ~PassTestWindow() override;

    // Starts only with the lane confirmed clear and nothing left to put back.
    void Start();
    // No further permission; the restore follows.
    void Stop();
    bool Running() const;
    // The test under way or the last one; nullptr before the first.
    const PassTest *Test() const { return test_.get(); }
    QString Status() const;
    QString Verdict() const;

    QCheckBox *LaneClearBox() const { return clearBox_; }
    QSpinBox *PeriodBox() const { return periodBox_; }
    QSpinBox *PassesBox() const { return passesBox_; }
    QPushButton *StartButton() const { return startButton_; }
    QPushButton *StopButton() const { return stopButton_; }
    QTableWidget *PassTable() const { return table_; }
    AngleDial *Dial() const { return dial_; }

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    void schedule();
    void onDue();
    void onEvent(const PassTestEvent &e);
    void showPass(int index);
    void finish();
    void updateControls();
    PassTolerances tolerances() const;

    TForm1 &form_;
    std::unique_ptr<PassTest> test_;
    PassTestSettings settings_;
    QTimer timer_;
    bool closeWhenDone_ = false;
    bool recorded_ = false;

    QLabel *warning_ = nullptr;
    QCheckBox *clearBox_ = nullptr;
    QSpinBox *periodBox_ = nullptr;
    QSpinBox *passesBox_ = nullptr;
    QSpinBox *bandBox_ = nullptr;
    QSpinBox *swingBox_ = nullptr;
    QSpinBox *driftBox_ = nullptr;
    QSpinBox *maxBox_ = nullptr;
    QPushButton *startButton_ = nullptr;
    QPushButton *stopButton_ = nullptr;
    AngleDial *dial_ = nullptr;
    QTableWidget *table_ = nullptr;
    QLabel *statusLabel_ = nullptr;
    QLabel *verdictLabel_ = nullptr;
};

// The lane the main window's port leads to, as its history records name it.
TurnstileIdentity MainWindowTurnstile();

// What a pass test left on the main window's port: asks to put rows 03 and 04
// back and does. True when nothing is left (any more).
bool OfferPassTestRestore(TForm1 &form);
