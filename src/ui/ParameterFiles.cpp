#include "ui/ParameterFiles.h"

#include "controller/History.h"
#include "controller/SiteFile.h"
#include "platform/PortDevice.h"
#include "texts/FileTexts.h"
#include "texts/Texts.h"
#include "ui/Handlers.h"
#include "ui/HistoryDialog.h"
#include "ui/Messages.h"
#include "ui/ReviewDialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

#ifndef MORVALIN_VERSION
#define MORVALIN_VERSION "?"
#endif

namespace
{

// The context of the file dialogs' words.
struct FileDialogs {
    Q_DECLARE_TR_FUNCTIONS(FileDialogs)
};

QString saveWithDialog(QWidget *parent, const QString &title, const QStringList &filters,
                       const QStringList &suffixes)
{
    QFileDialog dialog(parent, title, QString(), filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffixes.value(0));
    // A name typed without a suffix takes the one of the filter chosen.
    if (suffixes.size() > 1)
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, filters, suffixes](const QString &filter) {
                             dialog.setDefaultSuffix(suffixes.value(filters.indexOf(filter)));
                         });
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().constFirst()
               : QString();
}

QString chooseWithDialog(QWidget *parent, FileChoice choice)
{
    //: The file dialog's filters; %1 is the suffix of a parameter set file (mvp)
    const QString filter = ParameterFiles::tr("Morvalin parameters (*.%1);;All files (*)")
                               .arg(QLatin1String(kParameterSetSuffix));
    switch (choice) {
    case FileChoice::Open:
        return QFileDialog::getOpenFileName(parent, ParameterFiles::tr("Open Parameters"),
                                            QString(), filter);
    case FileChoice::Save:
        return saveWithDialog(parent, ParameterFiles::tr("Save Parameters As"), {filter},
                              {QLatin1String(kParameterSetSuffix)});
    case FileChoice::OpenSite:
        return QFileDialog::getOpenFileName(parent, FileDialogs::tr("Open Site"), QString(),
                                            //: %1: the site file suffix, mvsite
                                            FileDialogs::tr("Morvalin sites (*.%1);;All files (*)")
                                                .arg(QLatin1String(kSiteFileSuffix)));
    case FileChoice::OpenTemplate:
        return QFileDialog::getOpenFileName(parent, FileDialogs::tr("Choose Template"), QString(),
                                            filter);
    case FileChoice::SaveReport:
        return saveWithDialog(
            parent, FileDialogs::tr("Save Report"),
            {FileDialogs::tr("PDF document (*.pdf)"), FileDialogs::tr("Web page (*.html *.htm)"),
             FileDialogs::tr("Spreadsheet, CSV (*.csv)")},
            {QStringLiteral("pdf"), QStringLiteral("html"), QStringLiteral("csv")});
    }
    return QString();
}

FileNameChooser &chooser()
{
    static FileNameChooser c;
    return c;
}

DialogRunner &runner()
{
    static DialogRunner r;
    return r;
}

} // namespace

QString ChooseFileName(QWidget *parent, FileChoice choice)
{
    return chooser() ? chooser()(parent, choice) : chooseWithDialog(parent, choice);
}

int RunDialog(QDialog &dialog)
{
    return runner() ? runner()(dialog) : dialog.exec();
}

FileNameChooser SetFileNameChooser(FileNameChooser c)
{
    FileNameChooser old = std::move(chooser());
    chooser() = std::move(c);
    return old;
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
}

void ParameterFiles::describe(ParameterSet &set, ParameterOperation operation) const
{
    set.time = QDateTime::currentDateTimeUtc();
    set.operation = operation;
    set.program = QStringLiteral("Morvalin ") + QLatin1String(MORVALIN_VERSION);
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
    for (int n = 0; n < kRowCount; ++n) {
        if (chosen[n])
            rows_.setText(n, *chosen[n]);
    }
}

void ParameterFiles::openFile(const QString &title)
{
    const QString path = ChooseFileName(rows_.window, FileChoice::Open);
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
    QString path = ChooseFileName(rows_.window, FileChoice::Save);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + QLatin1String(kParameterSetSuffix);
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
    batchSucceeded(result, ParameterOperation::Read);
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
    ParameterSet set;
    set.values = result.values;
    describe(set, operation);
    QMetaObject::invokeMethod(
        this, [this, set] { record(set); }, Qt::QueuedConnection);
}

void ParameterFiles::record(const ParameterSet &set)
{
    History history(DefaultHistoryFolder());
    if (const std::optional<HistoryFailure> failure = history.record(set))
        historyProblem_ = HistoryFailureText(*failure);
}
