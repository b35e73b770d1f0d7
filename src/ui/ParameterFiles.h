#pragma once
// The main window's parameter set commands: open, save, compare with a file,
// with the controller or with the standard values, and the history of every
// read-all and write-all. TForm1 owns one and adds its menu items; it sees the
// window only through ParameterRowsAccess.

#include "controller/ParameterBatch.h"
#include "controller/ParameterSet.h"
#include "ui/FileDialogs.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>

class QAction;
class QDialog;
class QLabel;
class QMenu;
class QWidget;

// Runs a dialog modally and returns its result (QDialog::Accepted or Rejected).
// Tests replace it to work the dialog and answer it.
using DialogRunner = std::function<int(QDialog &dialog)>;
DialogRunner SetDialogRunner(DialogRunner runner);
// Runs `dialog` through the installed runner, else exec().
int RunDialog(QDialog &dialog);

// What the commands need of the window they serve: its rows' texts both ways and
// the read-all of its "Read" button, never its widgets.
struct ParameterRowsAccess {
    // The parent of the commands' dialogs and menu items.
    QWidget *window = nullptr;
    // The nineteen rows' edit texts, gate rows included, in row order.
    std::function<std::array<QString, kRowCount>()> texts;
    std::function<void(int row, const QString &text)> setText;
    // The caption a failure message names the row by.
    std::function<QString(int row)> caption;
    // The window's read-all: rows 00..15, and the gate rows while they are on.
    std::function<BatchResult()> readAll;
    // The name of the port the window speaks through; empty while none is open.
    std::function<QString()> openPortName;
    // Marks row `row` as filled by a review and not yet written (true), or
    // gives it back its usual look (false).
    std::function<void(int row, bool applied)> markApplied;
    // The caption of the window's write button, which the applied rows wait for.
    std::function<QString()> writeCaption;
    // Puts `note` into the window's status bar, which then owns it.
    std::function<void(QWidget *note)> addStatusNote;
};

class ParameterFiles : public QObject
{
    Q_OBJECT
  public:
    // Puts the menu items into `menu` (the window's "&File") before `before`.
    ParameterFiles(ParameterRowsAccess rows, QMenu *menu, QAction *before);

    void OpenParameters1Click();
    void SaveParametersAs1Click();
    void CompareWithFile1Click();
    void CompareWithController1Click();
    void History1Click();

    // As "Open Parameters" with the file already chosen: a set named on the
    // command line (a file manager opening an .mvp file with the program).
    void OpenParametersFile(const QString &path);

    // A read-all or write-all that finished successfully: its values go into the
    // history once the window is idle again, so recording never holds up or
    // fails the batch.
    void batchSucceeded(const BatchResult &result, ParameterOperation operation);

    // Why the last entry could not be recorded; shown once, in the history dialog.
    const QString &historyProblem() const { return historyProblem_; }

    // Rows whose edits a review filled since the last successful read or write
    // of all rows: the controller does not hold them yet. They are marked in the
    // window, and the status bar says so.
    const std::array<bool, kRowCount> &appliedRows() const { return applied_; }
    QLabel *appliedLabel() const { return appliedLabel_; }

  private:
    // The port, its device, the time and the program, for a set leaving the window.
    void describe(ParameterSet &set, ParameterOperation operation) const;
    // Shows the review dialog against `other`; on Apply the ticked values go
    // into the edits. Nothing else changes.
    void review(const ParameterSet &other, const QString &source, const QString &title);
    void openFile(const QString &title);
    void openPath(const QString &path, const QString &title);
    void record(const ParameterSet &set);
    void markApplied(const std::array<bool, kRowCount> &rows);
    void showApplied();

    ParameterRowsAccess rows_;
    QString historyProblem_;
    std::array<bool, kRowCount> applied_{};
    QLabel *appliedLabel_ = nullptr;
};
