#pragma once
// TForm1, the main window: the nineteen parameter rows, the commands that read,
// write and copy them on the controller, and the controls of the pass test cycle.

#include "controller/ParameterBatch.h"
#include "controller/ParameterRows.h"
#include "controller/Protocol.h"
#include "controller/Serialport.h"
#include "controller/TestCycle.h"
#include "texts/Texts.h"
#include "ui/LineRoute.h"
#include "ui/LiveAngle.h"

#include <QColor>
#include <QMainWindow>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace Ui
{
class TForm1;
}
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class PortStatus;
class ParameterFiles;
class SiteWindow;
class TTimer;
class TraceWindow;
class PassTestWindow;
class TeachIn;

class TForm1 : public QMainWindow
{
    Q_OBJECT
  public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The window's creation handler; start-up runs it once the constructor is done.
    void FormCreate();

    // Read all, write all, standard values, clear, gate rows on/off.
    void Button1Click();
    void Button2Click();
    void Button8Click();
    void Button6Click();
    void CheckBox1Click();
    // "! Сохр." (RAM to EEPROM), "RAM" (EEPROM to RAM), current angle.
    void Button3Click();
    void Button5Click();
    void Button4Click();
    // The views: line trace and live angle, non-modal windows that stay until closed.
    void LineTrace1Click();
    void LiveAngle1Click();
    // "Open Site...": a site's turnstiles in a window of their own beside this one.
    void OpenSite1Click();
    // As "Open Site..." with the file chosen (named on the command line); a site
    // already open is raised instead. Nothing opens when the file does not read:
    // a message says why.
    SiteWindow *OpenSiteFile(const QString &path);
    // Port selection dialog, About box, exit.
    void Button7Click();
    void ConnectToPort1Click();
    void About1Click();
    void Exit1Click();
    // Test cycle: entry and exit permission, start, stop, tick.
    void Button9Click();
    void Button10Click();
    void Button11Click();
    void Button12Click();
    void Timer1Timer();

    // One poll of the bar's angle for the live view. Busy, without sending, while
    // a command or a tick of this window is running, also while a box it opened is
    // up: a poll never comes between the exchanges of one command.
    AnglePoll PollAngle(std::uint8_t &angle);
    // True while a command or tick of this window runs (its boxes included).
    bool LineBusy() const { return exchangeDepth_ > 0; }
    // Runs `f` with the line marked busy, as the window's own commands run, so
    // that no poll of the live angle comes between its exchanges; false, and
    // nothing run, while the line is busy already.
    bool Exchange(const std::function<void()> &f);

    // A Site window's run takes this window's line for a while: one program
    // never waits for itself, so the port is closed for the run to open, and
    // TakeLineBack opens it again with the settings held. Meanwhile polls of
    // the live angle skip. False, touching nothing, while a command or box of
    // this window or its test cycle (or its restore) uses the line.
    bool CanLendLine() const;
    bool LendLine();
    void TakeLineBack();
    bool LineLent() const { return lent_; }

    // The pass test and teach-in of the lane behind the port ("View" menu and
    // the live angle's Take buttons).
    void PassTest1Click();
    // A pass test that left rows 03 and 04 at its values on this port: asks to
    // put them back and does, once the port is open again.
    void OfferPendingRestore();

    // Designed controls, reachable by their designed names.
    QPushButton *Button(int n) const;
    QLineEdit *Edit(int n) const;
    QLabel *Label(int n) const;
    QCheckBox *CheckBox1() const;
    TTimer *Timer1 = nullptr;
    // The views, made when first opened.
    LiveAngleWindow *LiveAngle = nullptr;
    TraceWindow *LineTrace = nullptr;
    PassTestWindow *PassTestView = nullptr;

    TSerialPort Port;

    // The pass test cycle that Button11Click, Button12Click and Timer1Timer drive.
    TestCycle &Cycle() const { return *cycle_; }
    // The status bar's account of the line.
    PortStatus *LinkStatus() const { return linkStatus_; }

    // The protocol every command of the window talks through.
    ControllerProtocol &Protocol() { return protocol_; }
    // Parameter set files, comparisons and the history ("&File" menu).
    ParameterFiles &Files() const { return *files_; }

  private:
    // Runs a command or tick of this window with the line marked busy.
    template <class F> auto exchange(F &&handler);
    void connectHandlers();
    void applyDesignedLooks();
    // The gate rows enabled and in the window colour, or disabled in the menu
    // colour; their text stays.
    void setGateRowsOn(bool on);
    // Marks a row a review filled and the controller does not hold yet.
    void markRowApplied(int row, bool applied);
    // Values a batch completed into their rows' edits, then its failure, if any,
    // in its message.
    void applyBatch(const BatchResult &result, bool write);
    QLineEdit *rowEdit(int n) const { return rowEdits_[n]; }
    QLabel *rowCaption(int n) const { return rowCaptions_[n]; }
    std::array<QString, kRowCount> rowTexts() const;
    // The read-all of "Читать", which "Compare With Controller" runs too.
    BatchResult readAll();

    std::unique_ptr<Ui::TForm1> ui;
    // Row n's edit and caption (Edit<n+1>, Label<n+1>), looked up once.
    std::array<QLineEdit *, kRowCount> rowEdits_{};
    std::array<QLabel *, kRowCount> rowCaptions_{};
    int exchangeDepth_ = 0;
    bool lent_ = false;
    QString lentName_; // the port held when the line was lent
    // The protocol speaks through this, so that a trace can be put in the way
    // while it is open and nothing stands between them otherwise.
    LineRoute route_{Port};
    ControllerProtocol protocol_{route_};
    std::unique_ptr<TestCycle> cycle_;
    PortStatus *linkStatus_ = nullptr;
    ParameterFiles *files_ = nullptr; // a child of the window
    TeachIn *teachIn_ = nullptr;      // made with the live angle's window
};

extern TForm1 *Form1;

// The colours the gate rows switch between (the designed clWindow and clMenu).
QColor GateRowOnColour();
QColor GateRowOffColour();
