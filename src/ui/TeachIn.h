#pragma once
// Teach-in from the live angle's window: the bar's angle where it stands taken
// as an angle row's value. Old and new are shown and only an accept writes
// ("S", then "R" to read it back); the last teach-in can be undone, which puts
// the old value back the same way. A value outside the row's range is written
// only when the technician says so in the dialog.

#include <QDialog>
#include <QObject>

#include <cstdint>
#include <optional>

class LiveAngleWindow;
class QCheckBox;
class QPushButton;
class TForm1;

// Old → new for one row, Accept or Cancel; outside the row's range Accept waits
// for the box that says to write it all the same.
class TeachDialog : public QDialog
{
    Q_OBJECT
  public:
    TeachDialog(int row, int before, int after, bool inRange, QWidget *parent = nullptr);
    QPushButton *AcceptButton() const { return accept_; }
    QCheckBox *ForceBox() const { return force_; }

  private:
    QPushButton *accept_ = nullptr;
    QCheckBox *force_ = nullptr;
};

class TeachIn : public QObject
{
    Q_OBJECT
  public:
    TeachIn(TForm1 &form, LiveAngleWindow &view);

    // Reads the angle and the row, asks, writes and reads back.
    void Take(int row);
    // Puts back the value the last teach-in replaced.
    void Undo();
    bool CanUndo() const { return last_.has_value(); }

  private:
    struct Taught {
        int row;
        std::uint8_t before, after;
    };
    // Writes `value` to `row` and reads it back; false (said why) when either failed.
    bool write(int row, std::uint8_t value);
    void tell(const QString &text);

    TForm1 &form_;
    LiveAngleWindow &view_;
    std::optional<Taught> last_;
};
