#include "ui/ParameterFiles.h"

#include "controller/History.h"
#include "controller/ProgramIdentity.h"
#include "controller/SiteFile.h"
#include "platform/PortDevice.h"
#include "texts/FileTexts.h"
#include "texts/Texts.h"
#include "ui/Handlers.h"
#include "ui/HistoryDialog.h"
#include "ui/Messages.h"
#include "ui/ReviewDialog.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>

#include <algorithm>

namespace
{

DialogRunner &runner()
{
    static DialogRunner r;
    return r;
}

} // namespace

int RunDialog(QDialog &dialog)
{
    return runner() ? runner()(dialog) : dialog.exec();
}

DialogRunner SetDialogRunner(DialogRunner r)
{
    DialogRunner old = std::move(runner());
    runner() = std::move(r);
    return old;
}

ParameterFiles::ParameterFiles(ParameterRowsAccess rows, QMenu *menu, QAction *before)
    : QObject(rows.window), rows_(std::move(rows))
{
    const auto add = [&](const char *name, const QString &text, void (ParameterFiles::*handler)()) {
        auto *action = new QAction(text, rows_.window);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this,
                Guarded([this, handler] { (this->*handler)(); }));
        menu->insertAction(before, action);
    };
    add("OpenParameters1", tr("&Open Parameters..."), &ParameterFiles::OpenParameters1Click);
    add("SaveParametersAs1", tr("&Save Parameters As..."), &ParameterFiles::SaveParametersAs1Click);
    add("CompareWithFile1", tr("Compare With &File..."), &ParameterFiles::CompareWithFile1Click);
    add("CompareWithController1", tr("Compare With &Controller..."),
        &ParameterFiles::CompareWithController1Click);
    add("History1", tr("&History..."), &ParameterFiles::History1Click);

    appliedLabel_ = new QLabel(rows_.window);
    appliedLabel_->setTextFormat(Qt::PlainText);
    appliedLabel_->setObjectName(QStringLiteral("AppliedLabel"));
    appliedLabel_->hide();
    rows_.addStatusNote(appliedLabel_);
}

void ParameterFiles::describe(ParameterSet &set, ParameterOperation operation) const
{
    set.time = QDateTime::currentDateTimeUtc();
    set.operation = operation;
    set.program = ProgramIdentity(ProgramKind::Window);
    set.port = rows_.openPortName();
    if (!set.port.isEmpty()) {
        // The device itself, not the link a COMn name goes through.
        const QString path = ResolvePortName(set.port).value_or(QString());
        const QString device = QFileInfo(path).canonicalFilePath();
        set.device = device.isEmpty() ? path : device;
    }
}

void ParameterFiles::review(const ParameterSet &other, const QString &source, const QString &title)
{
    ReviewDialog dialog(rows_.texts(), other, source, rows_.window);
    dialog.setWindowTitle(title);
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    const auto chosen = dialog.chosenTexts();
    std::array<bool, kRowCount> filled{};
    for (int n = 0; n < kRowCount; ++n) {
        if (chosen[n]) {
            rows_.setText(n, *chosen[n]);
            filled[n] = true;
        }
    }
    markApplied(filled);
}

void ParameterFiles::markApplied(const std::array<bool, kRowCount> &rows)
{
    for (int n = 0; n < kRowCount; ++n)
        applied_[n] = applied_[n] || rows[n];
    showApplied();
}

void ParameterFiles::showApplied()
{
    int count = 0;
    for (int n = 0; n < kRowCount; ++n) {
        rows_.markApplied(n, applied_[n]);
        count += applied_[n] ? 1 : 0;
    }
    if (count == 0) {
        appliedLabel_->hide();
        appliedLabel_->clear();
        return;
    }
    const QString write = rows_.writeCaption();
    //: %n is how many rows a review filled in, %1 the write button's caption.
    appliedLabel_->setText(
        tr("%n row(s) applied in the window only: the controller is unchanged until %1", nullptr,
           count)
            .arg(write));
    appliedLabel_->setToolTip(PlainTipText(appliedLabel_->text()));
    appliedLabel_->show();
}

void ParameterFiles::openFile(const QString &title)
{
    const QString path = ChooseFile(rows_.window, FileKind::Parameters, FileChoice::Open, title);
    if (!path.isEmpty())
        openPath(path, title);
}

void ParameterFiles::OpenParametersFile(const QString &path)
{
    openPath(path, tr("Open Parameters"));
}

void ParameterFiles::openPath(const QString &path, const QString &title)
{
    const QString name = QFileInfo(path).fileName();
    const ParameterSetResult loaded = loadParameterSetFile(path, name);
    if (!loaded.ok()) {
        ShowMessage(ParameterSetErrorText(loaded.error));
        return;
    }
    //: Where the compared values come from; %1 is the file's name. The first
    //: word heads the review's column.
    review(*loaded.set, tr("File: %1").arg(name), title);
}

void ParameterFiles::OpenParameters1Click()
{
    openFile(tr("Open Parameters"));
}

void ParameterFiles::CompareWithFile1Click()
{
    openFile(tr("Compare With File"));
}

void ParameterFiles::SaveParametersAs1Click()
{
    // The edits are checked before a name is asked for: a set that cannot be
    // saved is refused at once, and nothing is written.
    ParameterSetResult made = parameterSetFromTexts(rows_.texts());
    if (!made.ok()) {
        ShowMessage(ParameterSetErrorText(made.error));
        return;
    }
    const QString path = ChooseFile(rows_.window, FileKind::Parameters, FileChoice::Save,
                                    tr("Save Parameters As"), rows_.openPortName());
    if (path.isEmpty())
        return;
    describe(*made.set, ParameterOperation::None);
    if (const auto error = saveParameterSetFile(path, *made.set))
        ShowMessage(ParameterSetErrorText(*error));
}

void ParameterFiles::CompareWithController1Click()
{
    // The normal read transaction, rows 00..15 and the gate rows while they are
    // on; the edits stay as they are whatever the outcome.
    const BatchResult result = rows_.readAll();
    if (!result.ok()) {
        ShowMessage(ReadFailureText(result.failure, rows_.caption(result.stoppedAt)));
        return;
    }
    // Recorded as what it was: a comparison read the controller, nothing more.
    batchSucceeded(result, ParameterOperation::Compare);
    ParameterSet controller;
    controller.values = result.values;
    //: Where the compared values come from; %1 is the port, e.g. COM1. The first
    //: word heads the review's column.
    review(controller, tr("Controller on %1").arg(rows_.openPortName()),
           tr("Compare With Controller"));
}

void ParameterFiles::History1Click()
{
    HistoryDialog dialog(History(DefaultHistoryFolder()), historyProblem_, rows_.window);
    // Reported once: the next look at the history starts with a clean status.
    historyProblem_.clear();
    if (RunDialog(dialog) != QDialog::Accepted || !dialog.chosenSet())
        return;
    //: Where the compared values come from; %1 is the history entry's file name.
    //: The first word heads the review's column.
    review(*dialog.chosenSet(), tr("History: %1").arg(dialog.chosenName()),
           tr("Open From History"));
}

void ParameterFiles::batchSucceeded(const BatchResult &result, ParameterOperation operation)
{
    // A write sent the marked rows; a read replaced them with the controller's.
    // A comparison leaves the edits, and so the marks, as they are.
    if (operation != ParameterOperation::Compare &&
        std::find(applied_.begin(), applied_.end(), true) != applied_.end()) {
        applied_ = {};
        showApplied();
    }
    ParameterSet set;
    set.values = result.values;
    describe(set, operation);
    QMetaObject::invokeMethod(
        this, [this, set] { record(set); }, Qt::QueuedConnection);
}

void ParameterFiles::record(const ParameterSet &set)
{
    History history(DefaultHistoryFolder());
    // No box is raised here. A later success does not clear an earlier problem, which stays until
    // the history dialog is opened; a later failure replaces it.
    if (const std::optional<HistoryFailure> failure = history.record(set))
        historyProblem_ = HistoryFailureText(*failure);
}
