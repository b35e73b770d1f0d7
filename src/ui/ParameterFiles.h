#pragma once
// The main window's parameter set commands: open, save, compare with a file,
// with the controller or with the standard values, and the history of every
// read-all and write-all. TForm1 owns one and adds its menu items.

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
class TForm1;

// Runs a dialog modally and returns its result (QDialog::Accepted or Rejected).
// Tests replace it to work the dialog and answer it.
using DialogRunner = std::function<int(QDialog &dialog)>;
DialogRunner SetDialogRunner(DialogRunner runner);

class ParameterFiles : public QObject
{
    Q_OBJECT
  public:
    // Puts the menu items into `menu` (the window's "&File") before `before`.
    ParameterFiles(TForm1 &form, QMenu *menu, QAction *before);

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
    std::array<QString, kRowCount> windowTexts() const;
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

    TForm1 &form_;
    QString historyProblem_;
    std::array<bool, kRowCount> applied_{};
    QLabel *appliedLabel_ = nullptr;
};
