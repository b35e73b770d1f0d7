#include "ui/SiteWindow.h"

#include "controller/Verdict.h"
#include "platform/NetPort.h"
#include "texts/FileTexts.h"
#include "texts/PortTexts.h"
#include "texts/SiteTexts.h"
#include "texts/Texts.h"
#include "ui/Handlers.h"
#include "ui/LineChoices.h"
#include "ui/Messages.h"
#include "ui/ParameterFiles.h"
#include "ui/SiteEditDialog.h"
#include "ui/SiteReviewDialog.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#ifndef MORVALIN_VERSION
#define MORVALIN_VERSION "?"
#endif

namespace
{

using Result = SiteWindow::TurnstileState::Result;

// The rows' colours, as the visit report marks the same outcomes.
const QColor kGood(0xD8, 0xF0, 0xD8);
const QColor kWarn(0xFB, 0xEA, 0xC0);
const QColor kBad(0xF5, 0xC6, 0xC6);

// The most of the port and link columns' widths, in average characters: a
// longer text wraps within its row, so that every column stays in sight.
constexpr int kPortColumnChars = 36;
constexpr int kLinkColumnChars = 36;

QString rowCaption(int row)
{
    return row >= 0 && row < kRowCount ? QString::fromUtf8(kParameterRows[row].caption) : QString();
}

// The values read, with what was read back after the writes over them.
VisitOutcome outcomeOf(Result result)
{
    switch (result) {
    case Result::NotRead:
    case Result::Waiting:
    case Result::Running:
    case Result::Stopped:
        return VisitOutcome::NotRead;
    case Result::PortNotOpen:
        return VisitOutcome::PortNotOpen;
    case Result::NoAnswer:
    case Result::Refused:
        return VisitOutcome::NoAnswer;
    case Result::Matches:
        return VisitOutcome::Matches;
    case Result::Differs:
        return VisitOutcome::Differs;
    case Result::NoTemplate:
        return VisitOutcome::NoTemplate;
    case Result::Applied:
        return VisitOutcome::Applied;
    case Result::AppliedSaved:
        return VisitOutcome::AppliedSaved;
    case Result::WriteFailed:
        return VisitOutcome::WriteFailed;
    case Result::VerifyFailed:
        return VisitOutcome::VerifyFailed;
    case Result::SaveFailed:
        return VisitOutcome::SaveFailed;
    }
    return VisitOutcome::NotRead;
}

} // namespace

SiteWindow::SiteWindow(Site site, QWidget *parent) : QMainWindow(parent), site_(std::move(site))
{
    setObjectName(QStringLiteral("SiteWindow"));
    // A window of its own, not a panel of the main window; it goes with it.
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);

    auto *central = new QWidget(this);
    header_ = new QLabel(central);
    header_->setObjectName(QStringLiteral("SiteHeader"));
    header_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    header_->setWordWrap(true);

    table_ = new QTableWidget(0, ColumnCount, central);
    table_->setObjectName(QStringLiteral("Turnstiles"));
    table_->setHorizontalHeaderLabels({tr("Turnstile"), tr("Port"), tr("Link"), tr("Last read"),
                                       tr("Against the template"), tr("Note")});
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A long device path, link reason or note wraps and its row grows: nothing
    // the technician needs is cut off.
    // A row is measured again only when one of those texts or a column's width
    // changes, not at every row a run reports: measuring wrapped text is what
    // would keep the window's thread busy while the lines are read.
    table_->setWordWrap(true);
    table_->setTextElideMode(Qt::ElideNone);
    table_->horizontalHeader()->setSectionResizeMode(ColumnNote, QHeaderView::Stretch);
    rowHeights_ = connect(table_->horizontalHeader(), &QHeaderView::sectionResized, table_,
                          [this] { table_->resizeRowsToContents(); });

    status_ = new QLabel(central);
    status_->setObjectName(QStringLiteral("SiteStatus"));
    status_->setWordWrap(true);

    readAll_ = new QPushButton(tr("&Read All"), central);
    readAll_->setToolTip(tr("Read every turnstile's parameters, all lines at once"));
    check_ = new QPushButton(tr("&Check"), central);
    check_->setToolTip(tr("Read every turnstile that has a template and compare it with it"));
    apply_ = new QPushButton(tr("&Apply Template..."), central);
    apply_->setToolTip(tr("Read, review the differences, then write the ticked rows"));
    report_ = new QPushButton(tr("Save Re&port..."), central);
    report_->setToolTip(tr("Save the visit report as PDF, HTML or CSV"));
    edit_ = new QPushButton(tr("&Edit Site..."), central);
    use_ = new QPushButton(tr("&Use in Main Window"), central);
    use_->setToolTip(tr("Make the chosen turnstile's line the main window's connection"));
    stop_ = new QPushButton(tr("&Stop"), central);
    stop_->setToolTip(tr("End the run once each line has finished its exchange"));

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {readAll_, check_, apply_, report_, edit_, use_})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(stop_);

    auto *layout = new QVBoxLayout(central);
    layout->addWidget(header_);
    layout->addWidget(table_, 1);
    layout->addWidget(status_);
    layout->addLayout(buttons);
    setCentralWidget(central);

    connect(readAll_, &QPushButton::clicked, this, Guarded([this] { ReadAllClick(); }));
    connect(check_, &QPushButton::clicked, this, Guarded([this] { CheckClick(); }));
    connect(apply_, &QPushButton::clicked, this, Guarded([this] { ApplyTemplateClick(); }));
    connect(report_, &QPushButton::clicked, this, Guarded([this] { SaveReportClick(); }));
    connect(edit_, &QPushButton::clicked, this, Guarded([this] { EditSiteClick(); }));
    connect(use_, &QPushButton::clicked, this, Guarded([this] { UseInMainWindowClick(); }));
    connect(stop_, &QPushButton::clicked, this, Guarded([this] { StopClick(); }));
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] { updateButtons(); });

    states_.resize(site_.turnstiles.size());
    for (TurnstileState &s : states_)
        s.link.state = PortStatusFacts::State::Closed;
    setTitle();
    fillTable();
    showStatus(tr("Nothing read yet."));
    updateButtons();

    const int rows = std::clamp(static_cast<int>(site_.turnstiles.size()), 4, 20);
    resize(fontMetrics().averageCharWidth() * 120,
           table_->verticalHeader()->defaultSectionSize() * (rows + 1) +
               fontMetrics().height() * 9);
    fitColumns();
}

void SiteWindow::fitColumns()
{
    QHeaderView *header = table_->horizontalHeader();
    header->setSectionResizeMode(ColumnNote, QHeaderView::Interactive);
    table_->resizeColumnsToContents();
    // A long path or reason ("Busy: in use by ...") wraps in its row.
    for (const auto &[column, chars] :
         {std::pair{ColumnPort, kPortColumnChars}, std::pair{ColumnLink, kLinkColumnChars}}) {
        const int most = fontMetrics().averageCharWidth() * chars;
        if (table_->columnWidth(column) > most)
            table_->setColumnWidth(column, most);
    }
    int wanted = 0;
    for (int c = 0; c < ColumnCount; ++c)
        wanted += table_->columnWidth(c);
    header->setSectionResizeMode(ColumnNote, QHeaderView::Stretch);

    // The window grows to show every column, as far as the screen allows; it
    // never shrinks under the technician's hands.
    const QMargins margins = centralWidget()->layout()->contentsMargins();
    wanted += 2 * table_->frameWidth() + table_->verticalScrollBar()->sizeHint().width() +
              margins.left() + margins.right();
    const QScreen *shown = screen();
    const QRect area = shown ? shown->availableGeometry() : QRect();
    const int room = shown ? std::min(wanted, area.width() - 16) : wanted;
    if (room <= width())
        return;
    resize(room, height());
    // Kept on the screen: it grows to the left where the right edge is near.
    if (shown && frameGeometry().right() > area.right())
        move(std::max(area.left(), x() - (frameGeometry().right() - area.right())), y());
}

SiteWindow::~SiteWindow()
{
    // The table's columns go with the widgets, after this window's own part.
    disconnect(rowHeights_);
    // Each line finishes the transaction it is in, and its port is let go.
    if (run_)
        run_->Stop();
    run_.reset();
}

SiteWindow *SiteWindow::Open(const QString &path, QWidget *parent)
{
    const SiteFileResult loaded = loadSiteFile(path, QFileInfo(path).fileName());
    if (!loaded.ok()) {
        ShowMessage(SiteFileErrorText(loaded.error));
        return nullptr;
    }
    auto *window = new SiteWindow(*loaded.site, parent);
    // Beside the main window, where both can be seen at once.
    if (parent) {
        QPoint at(parent->frameGeometry().right() + 8, parent->frameGeometry().top());
        if (const QScreen *screen = parent->screen()) {
            const QRect area = screen->availableGeometry();
            if (at.x() + window->width() > area.right())
                at.setX(std::max(area.left(), area.right() - window->width()));
        }
        window->move(at);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void SiteWindow::setTitle()
{
    //: the Site window's caption after "Morvalin: "; %1: the site's name
    setWindowTitle(Msg::CaptionPrefix + tr("site %1").arg(site_.name));
    setAccessibleName(windowTitle());
    //: %1: the site file's path
    QString head = tr("Site file: %1").arg(QDir::toNativeSeparators(site_.path));
    head += QStringLiteral("\n");
    head += site_.templateFile.isEmpty()
                ? tr("No site template")
                //: %1: the site's template file, as the site file names it
                : tr("Template: %1").arg(QDir::toNativeSeparators(site_.templateFile));
    head += QStringLiteral(" · ");
    head += tr("%n turnstile(s)", nullptr, static_cast<int>(site_.turnstiles.size()));
    header_->setText(head);
}

void SiteWindow::fillTable()
{
    table_->setRowCount(static_cast<int>(site_.turnstiles.size()));
    for (int i = 0; i < table_->rowCount(); ++i) {
        for (int c = 0; c < ColumnCount; ++c) {
            if (!table_->item(i, c))
                table_->setItem(i, c, new QTableWidgetItem);
        }
        showRow(i, true);
    }
    fitColumns();
    if (table_->rowCount() > 0 && table_->selectedItems().isEmpty())
        table_->selectRow(0);
}

QString SiteWindow::rowText(int index, Column column) const
{
    const SiteTurnstile &t = site_.turnstiles[index];
    const TurnstileState &s = states_[index];
    switch (column) {
    case ColumnName:
        return t.name;
    case ColumnPort: {
        QString text = t.port;
        const QString target = PortTargetOf(t.port);
        if (!target.isEmpty() && target != t.port)
            text += QStringLiteral(" → ") + target;
        //: the line settings of a site's turnstile: %1 its rate; always 8N1
        return text + QStringLiteral(" · ") + tr("%1 8N1").arg(t.baud);
    }
    case ColumnLink:
        return PortStateWords(s.link);
    case ColumnLastRead:
        return s.lastRead.isValid() ? s.lastRead.toLocalTime().toString(QStringLiteral("HH:mm:ss"))
                                    : QString();
    case ColumnAgainst:
        switch (s.result) {
        case Result::NotRead:
            return tr("not read yet");
        case Result::Waiting:
            return tr("waiting for its line…");
        case Result::Running:
            switch (s.phase) {
            case SitePhase::Open:
                return tr("opening the port…");
            case SitePhase::Read:
                //: %1 rows read so far of %2
                return tr("reading… %1 of %2").arg(s.rowsDone).arg(s.rowsTotal);
            case SitePhase::Write:
                return tr("writing… %n row(s) written", nullptr, s.rowsDone);
            case SitePhase::Verify:
                return tr("reading back… %n row(s)", nullptr, s.rowsDone);
            case SitePhase::Save:
                return tr("saving to EEPROM…");
            default:
                return tr("working…");
            }
        case Result::Matches:
            return tr("matches");
        case Result::Differs:
            return tr("%n row(s) differ", nullptr, static_cast<int>(s.differences.size()));
        case Result::NoTemplate:
            return tr("read; no template");
        case Result::PortNotOpen:
            return tr("port not open");
        case Result::NoAnswer:
            return tr("no answer");
        case Result::Refused:
            //: %1: the row number, e.g. 05
            return tr("refused at row %1").arg(RowNumberText(s.failedRow));
        case Result::Stopped:
            return tr("stopped");
        case Result::Applied:
            return tr("applied");
        case Result::AppliedSaved:
            return tr("applied and saved");
        case Result::WriteFailed:
            //: %1: the row number, e.g. 05
            return tr("write failed at row %1").arg(RowNumberText(s.failedRow));
        case Result::VerifyFailed:
            //: %1: the row number, e.g. 05
            return tr("read back wrong at row %1; not saved").arg(RowNumberText(s.failedRow));
        case Result::SaveFailed:
            return tr("written and read back; not saved");
        }
        return QString();
    case ColumnNote:
        return t.note;
    case ColumnCount:
        break;
    }
    return QString();
}

void SiteWindow::showRow(int index, bool whole)
{
    const TurnstileState &s = states_[index];
    // A run changes the state columns only; the others are the site's.
    bool wraps = false;
    const auto show = [&](Column c) {
        QTableWidgetItem *item = table_->item(index, c);
        const QString text = rowText(index, c);
        if (item->text() == text)
            return;
        item->setText(text);
        wraps = wraps || c == ColumnPort || c == ColumnLink || c == ColumnNote;
    };
    for (Column c : {ColumnLink, ColumnLastRead, ColumnAgainst})
        show(c);
    if (whole) {
        for (Column c : {ColumnName, ColumnPort, ColumnNote})
            show(c);
    }
    if (wraps)
        table_->resizeRowToContents(index);

    // The differing rows, or why, where the column has no room for them.
    QString why;
    if (s.result == Result::Differs) {
        QStringList rows;
        for (const TemplateDifference &d : s.differences)
            //: a row that differs: %1 its number, %2 the value read, %3 the template's
            rows << tr("%1: %2, template %3")
                        .arg(RowNumberText(d.row), d.value ? QString::number(*d.value) : QString(),
                             QString::number(d.templateValue));
        why = rows.join(QLatin1Char('\n'));
    } else if (s.result == Result::PortNotOpen) {
        why = s.link.reason;
    } else if (s.failedRow >= 0) {
        why = rowCaption(s.failedRow); // it begins with the row's number
    }
    table_->item(index, ColumnAgainst)->setToolTip(why);
    QString linkTip = PortStateWords(s.link);
    if (s.released)
        linkTip += QLatin1Char('\n') +
                   tr("Let go once its turnstile was done: the Site window holds no port "
                      "between runs.");
    table_->item(index, ColumnLink)->setToolTip(linkTip);

    QColor colour;
    switch (s.result) {
    case Result::Matches:
    case Result::Applied:
    case Result::AppliedSaved:
        colour = kGood;
        break;
    case Result::Differs:
        colour = kWarn;
        break;
    case Result::PortNotOpen:
    case Result::NoAnswer:
    case Result::Refused:
    case Result::WriteFailed:
    case Result::VerifyFailed:
    case Result::SaveFailed:
        colour = kBad;
        break;
    default:
        break;
    }
    QTableWidgetItem *against = table_->item(index, ColumnAgainst);
    against->setBackground(colour.isValid() ? QBrush(colour) : QBrush());
}

void SiteWindow::showStatus(const QString &text)
{
    status_->setText(text);
}

int SiteWindow::selectedTurnstile() const
{
    const QList<QTableWidgetItem *> items = table_->selectedItems();
    return items.isEmpty() ? -1 : items.constFirst()->row();
}

std::vector<int> SiteWindow::withTemplate() const
{
    std::vector<int> out;
    for (std::size_t i = 0; i < site_.turnstiles.size(); ++i) {
        if (site_.turnstiles[i].templateSet)
            out.push_back(static_cast<int>(i));
    }
    return out;
}

void SiteWindow::updateButtons()
{
    const bool idle = !run_;
    const bool any = !site_.turnstiles.empty();
    const bool templates = !withTemplate().empty();
    readAll_->setEnabled(idle && any);
    check_->setEnabled(idle && templates);
    apply_->setEnabled(idle && templates);
    report_->setEnabled(idle);
    edit_->setEnabled(idle);
    use_->setEnabled(idle && selectedTurnstile() >= 0);
    stop_->setEnabled(!idle && !run_->StopRequested());
}

// --- runs ---

void SiteWindow::ReadAllClick()
{
    std::vector<int> all(site_.turnstiles.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<int>(i);
    startRun(RunKind::Read, site_, std::move(all), SiteJob{SiteCommand::Read});
}

void SiteWindow::CheckClick()
{
    startRun(RunKind::Check, site_, withTemplate(), SiteJob{SiteCommand::Check});
}

void SiteWindow::ApplyTemplateClick()
{
    // The turnstiles are read afresh first: the review shows what they hold now.
    startRun(RunKind::ApplyCheck, site_, withTemplate(), SiteJob{SiteCommand::Check});
}

void SiteWindow::StopClick()
{
    if (!run_)
        return;
    run_->Stop();
    showStatus(tr("Stopping: each line finishes the exchange it is in…"));
    updateButtons();
}

void SiteWindow::startRun(RunKind kind, const Site &runSite, std::vector<int> turnstiles,
                          SiteJob job)
{
    if (run_ || turnstiles.empty())
        return;
    runKind_ = kind;
    runTurnstiles_ = turnstiles;
    runFinished_ = 0;
    saveAsked_ = job.save;
    const unsigned serial = ++runSerial_;
    for (int i : turnstiles) {
        TurnstileState &s = states_[i];
        s.result = Result::Waiting;
        s.rowsDone = s.rowsTotal = 0;
        s.failedRow = -1;
        showRow(i);
    }

    // Every callback comes on the run's thread: each is handed on to this
    // window's, and the run never waits for it.
    SiteRunCallbacks callbacks;
    callbacks.opened = [this, serial](const SiteTurnstileResult &r) {
        QMetaObject::invokeMethod(
            this, [this, serial, r] { onOpened(serial, r); }, Qt::QueuedConnection);
    };
    callbacks.phase = [this, serial](int turnstile, SitePhase phase) {
        QMetaObject::invokeMethod(
            this, [this, serial, turnstile, phase] { onPhase(serial, turnstile, phase); },
            Qt::QueuedConnection);
    };
    callbacks.row = [this, serial](int turnstile, SitePhase phase, const BatchStep &,
                                   const TransactionResult &) {
        QMetaObject::invokeMethod(
            this, [this, serial, turnstile, phase] { onRow(serial, turnstile, phase); },
            Qt::QueuedConnection);
    };
    callbacks.finished = [this, serial](const SiteTurnstileResult &r) {
        QMetaObject::invokeMethod(
            this, [this, serial, r] { onFinished(serial, r); }, Qt::QueuedConnection);
    };
    // The run's own last word, once its history is kept: the window ends the run
    // then, without looking for it.
    callbacks.ended = [this, serial] {
        QMetaObject::invokeMethod(this, Guarded([this, serial] {
                                      if (run_ && serial == runSerial_ && run_->Finished())
                                          endRun();
                                  }),
                                  Qt::QueuedConnection);
    };
    SiteRunOptions options;
    options.program = QStringLiteral("Morvalin ") + QLatin1String(MORVALIN_VERSION);
    options.recordHistory = true;

    run_ = std::make_unique<SiteRun>(runSite, std::move(turnstiles), std::move(job),
                                     std::move(callbacks), std::move(options));
    run_->Start();
    const int n = static_cast<int>(runTurnstiles_.size());
    switch (kind) {
    case RunKind::Read:
        showStatus(tr("Reading %n turnstile(s)…", nullptr, n));
        break;
    case RunKind::Check:
    case RunKind::ApplyCheck:
        showStatus(tr("Reading %n turnstile(s) to compare them with their templates…", nullptr, n));
        break;
    case RunKind::Apply:
        showStatus(tr("Writing to %n turnstile(s)…", nullptr, n));
        break;
    }
    updateButtons();
}

void SiteWindow::onOpened(unsigned serial, const SiteTurnstileResult &r)
{
    if (!run_ || serial != runSerial_ || r.turnstile < 0 ||
        r.turnstile >= static_cast<int>(states_.size()))
        return;
    TurnstileState &s = states_[r.turnstile];
    if (r.opened) {
        s.link.state = PortStatusFacts::State::Open;
        s.link.reason.clear();
        s.released = false;
    }
    showRow(r.turnstile);
}

void SiteWindow::onPhase(unsigned serial, int turnstile, SitePhase phase)
{
    if (!run_ || serial != runSerial_ || turnstile < 0 ||
        turnstile >= static_cast<int>(states_.size()) || phase == SitePhase::Done)
        return;
    TurnstileState &s = states_[turnstile];
    s.result = Result::Running;
    s.phase = phase;
    s.rowsDone = 0;
    s.rowsTotal =
        phase == SitePhase::Read ? static_cast<int>(site_.turnstiles[turnstile].rows().size()) : 0;
    showRow(turnstile);
}

void SiteWindow::onRow(unsigned serial, int turnstile, SitePhase phase)
{
    if (!run_ || serial != runSerial_ || turnstile < 0 ||
        turnstile >= static_cast<int>(states_.size()))
        return;
    TurnstileState &s = states_[turnstile];
    if (s.result != Result::Running || s.phase != phase)
        onPhase(serial, turnstile, phase);
    ++s.rowsDone;
    showRow(turnstile);
}

void SiteWindow::onFinished(unsigned serial, const SiteTurnstileResult &r)
{
    if (!run_ || serial != runSerial_ || r.turnstile < 0 ||
        r.turnstile >= static_cast<int>(states_.size()))
        return;
    takeResult(r);
    showRow(r.turnstile);
    // The run may still be keeping its history: it ends when it says so
    // (callbacks.ended), and this window never waits for it.
    if (++runFinished_ >= static_cast<int>(runTurnstiles_.size()) && run_->Finished())
        endRun();
}

void SiteWindow::takeResult(const SiteTurnstileResult &r)
{
    TurnstileState &s = states_[r.turnstile];
    const SiteTurnstile &t = site_.turnstiles[r.turnstile];
    s.failedRow = -1;
    QStringList historyProblems;
    for (const HistoryFailure &failure : r.historyFailures)
        historyProblems << HistoryFailureText(failure);
    s.historyProblem = historyProblems.join(QStringLiteral("; "));

    if (!r.opened) {
        s.link.state = PortStatusFacts::State::NotOpen;
        s.link.reason.clear();
        if (r.openFailure) {
            const SitePortFailure &f = *r.openFailure;
            s.link.reason = f.network || f.probe.state == PortState::Available
                                ? PortFailureText(f.reason)
                                : PortStateText(f.probe);
        }
        s.result = Result::PortNotOpen;
        return;
    }
    // The run lets every port go as soon as its turnstile is done; the row goes
    // on saying how its line was in the run (the tooltip says it was let go).
    s.link.state = PortStatusFacts::State::Open;
    s.link.reason.clear();
    s.released = true;

    const bool apply = runKind_ == RunKind::Apply;
    if (r.readComplete) {
        s.lastRead = r.values.time.isValid() ? r.values.time : QDateTime::currentDateTimeUtc();
        s.values = r.values;
        if (apply) {
            s.applied = true;
            s.before = r.values;
            s.written = r.written;
            s.saved = r.saved;
            s.after = ValuesAfter(r);
            // What the turnstile holds now, as far as the reads show.
            s.values = s.after;
        } else {
            s.applied = false;
            s.before.reset();
            s.after.reset();
            s.written = ParameterSet();
            s.saved = false;
        }
        // Always against the whole template: an apply may have written some rows only.
        s.differences = t.templateSet ? templateDifferences(t, *t.templateSet, *s.values)
                                      : std::vector<TemplateDifference>();
    }

    const Verdict v = Classify(r);
    s.failedRow = v.row;
    switch (v.outcome) {
    case Outcome::Matches:
        s.result = Result::Matches;
        break;
    case Outcome::Differs:
        s.result = Result::Differs;
        break;
    case Outcome::NoTemplate:
        s.result = Result::NoTemplate;
        break;
    case Outcome::Applied:
    case Outcome::Written:
        s.result = Result::Applied;
        break;
    case Outcome::AppliedSaved:
        s.result = Result::AppliedSaved;
        break;
    case Outcome::SaveFailed:
        s.result = Result::SaveFailed;
        break;
    case Outcome::WriteFailed:
        s.result = v.interrupted ? Result::Stopped : Result::WriteFailed;
        break;
    case Outcome::VerifyFailed:
        s.result = v.interrupted ? Result::Stopped : Result::VerifyFailed;
        break;
    case Outcome::PortNotOpen:
        s.result = Result::PortNotOpen;
        break;
    default:
        s.result = v.interrupted ? Result::Stopped : v.refused ? Result::Refused : Result::NoAnswer;
        break;
    }
}

void SiteWindow::endRun()
{
    if (!run_)
        return;
    // At once: the run has finished (or the window is closing and must wait).
    run_->Wait();
    const bool stopped = run_->StopRequested();
    // Whatever news was still on its way, the results are the last word.
    for (const SiteTurnstileResult &r : run_->Results()) {
        if (r.turnstile >= 0 && r.turnstile < static_cast<int>(states_.size())) {
            takeResult(r);
            showRow(r.turnstile);
        }
    }
    run_.reset();
    const RunKind kind = runKind_;
    lastRunApplied_ = kind == RunKind::Apply;
    fitColumns();
    showStatus(summaryOfRun());
    updateButtons();

    if (closeWhenDone_) {
        close();
        return;
    }
    if (kind == RunKind::ApplyCheck && !stopped)
        reviewAndApply();
    emit runEnded();
}

QString SiteWindow::summaryOfRun() const
{
    int matches = 0, differ = 0, failed = 0, applied = 0, stopped = 0;
    for (int i : runTurnstiles_) {
        switch (states_[i].result) {
        case Result::Matches:
        case Result::NoTemplate:
            ++matches;
            break;
        case Result::Differs:
            ++differ;
            break;
        case Result::Applied:
        case Result::AppliedSaved:
            ++applied;
            break;
        case Result::Stopped:
        case Result::Waiting:
        case Result::Running:
            ++stopped;
            break;
        default:
            ++failed;
            break;
        }
    }
    QStringList parts;
    if (applied > 0)
        parts << tr("%n applied", nullptr, applied);
    if (matches > 0)
        parts << tr("%n as expected", nullptr, matches);
    if (differ > 0)
        parts << tr("%n differ", nullptr, differ);
    if (failed > 0)
        parts << tr("%n failed", nullptr, failed);
    if (stopped > 0)
        parts << tr("%n stopped", nullptr, stopped);
    //: %1: the time, %2: counts such as "14 as expected, 2 differ"
    QString text = tr("Done at %1: %2.")
                       .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")),
                            parts.join(QStringLiteral(", ")));
    const QString problem = historyProblem();
    if (!problem.isEmpty())
        text += QLatin1Char(' ') + problem;
    return text;
}

QString SiteWindow::historyProblem() const
{
    for (int i : runTurnstiles_) {
        if (!states_[i].historyProblem.isEmpty())
            return states_[i].historyProblem;
    }
    return QString();
}

void SiteWindow::reviewAndApply()
{
    std::vector<SiteReviewTurnstile> differing;
    std::vector<int> indices;
    for (int i : runTurnstiles_) {
        const TurnstileState &s = states_[i];
        if (s.result != Result::Differs)
            continue;
        const SiteTurnstile &t = site_.turnstiles[i];
        differing.push_back({t.name, t.port, QFileInfo(t.templatePath).fileName(), s.differences});
        indices.push_back(i);
    }
    if (differing.empty()) {
        showStatus(status_->text() + QLatin1Char(' ') +
                   tr("No turnstile that was read differs from its template: nothing to write."));
        return;
    }
    SiteReviewDialog review(site_.name, std::move(differing), this);
    if (RunDialog(review) != QDialog::Accepted) {
        showStatus(status_->text() + QLatin1Char(' ') + tr("Nothing was written."));
        return;
    }
    // Each chosen turnstile is applied against its template cut down to the rows
    // ticked: the run reads it again, and writes only those of them that still
    // differ, so nothing unticked is ever written.
    const auto chosen = review.chosen();
    Site runSite = site_;
    std::vector<int> turnstiles;
    for (std::size_t k = 0; k < indices.size(); ++k) {
        if (chosen[k].empty())
            continue;
        SiteTurnstile &t = runSite.turnstiles[indices[k]];
        ParameterSet ticked;
        for (const TemplateDifference &d : chosen[k])
            ticked.values[d.row] = d.templateValue;
        t.templateSet = ticked;
        turnstiles.push_back(indices[k]);
    }
    if (turnstiles.empty()) {
        showStatus(status_->text() + QLatin1Char(' ') + tr("Nothing was ticked: nothing written."));
        return;
    }
    SiteJob job{SiteCommand::Apply};
    job.save = review.saveToEeprom();
    startRun(RunKind::Apply, runSite, std::move(turnstiles), std::move(job));
}

void SiteWindow::closeEvent(QCloseEvent *event)
{
    if (run_) {
        // Every line finishes the exchange it is in; the window closes once all
        // have, with no port held.
        closeWhenDone_ = true;
        run_->Stop();
        showStatus(tr("Closing once each line has finished its exchange…"));
        updateButtons();
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

// --- the site itself ---

void SiteWindow::EditSiteClick()
{
    if (run_)
        return;
    SiteEditDialog dialog(site_, this);
    if (RunDialog(dialog) != QDialog::Accepted || !dialog.savedSite())
        return;
    // What is known of a turnstile stays with its name, while its line is the same.
    std::vector<TurnstileState> states(dialog.savedSite()->turnstiles.size());
    for (std::size_t i = 0; i < states.size(); ++i) {
        const SiteTurnstile &now = dialog.savedSite()->turnstiles[i];
        states[i].link.state = PortStatusFacts::State::Closed;
        for (std::size_t j = 0; j < site_.turnstiles.size(); ++j) {
            const SiteTurnstile &was = site_.turnstiles[j];
            if (was.name == now.name && was.port == now.port && was.baud == now.baud &&
                was.gate == now.gate) {
                states[i] = states_[j];
                // Compared afresh: the template may be another now.
                if (states[i].values && now.templateSet)
                    states[i].differences =
                        templateDifferences(now, *now.templateSet, *states[i].values);
                if (states[i].result == Result::Matches || states[i].result == Result::Differs ||
                    states[i].result == Result::NoTemplate)
                    states[i].result = !now.templateSet                ? Result::NoTemplate
                                       : states[i].differences.empty() ? Result::Matches
                                                                       : Result::Differs;
            }
        }
    }
    const int selected = selectedTurnstile();
    site_ = *dialog.savedSite();
    states_ = std::move(states);
    runTurnstiles_.clear();
    table_->clearContents();
    table_->setRowCount(0);
    setTitle();
    fillTable();
    if (selected >= 0 && selected < table_->rowCount())
        table_->selectRow(selected);
    //: %1: the site file's path
    showStatus(tr("Saved %1.").arg(QDir::toNativeSeparators(site_.path)));
    updateButtons();
}

void SiteWindow::UseInMainWindowClick()
{
    const int index = selectedTurnstile();
    if (index < 0 || run_ || !Form1 || !Form2)
        return;
    if (Form1->LineBusy()) {
        ShowMessage(tr("The main window is in the middle of an exchange on its line. Try again "
                       "once it has finished."));
        return;
    }
    const SiteTurnstile &t = site_.turnstiles[index];
    // The site's lines are 8N1 without flow control, at the turnstile's rate.
    LineChoices choices;
    choices.baudRate = static_cast<DWORD>(t.baud);
    choices.byteSize = 8;
    choices.parity = NOPARITY;
    choices.stopBits = ONESTOPBIT;
    choices.flow = FlowControl::None;
    Form2->UsePort(t.port, choices);
    Form1->raise();
    Form1->activateWindow();
}

// --- the visit report ---

VisitReportData SiteWindow::reportData() const
{
    VisitReportData data;
    data.site = site_.name;
    data.technician = currentTechnician();
    data.program = QStringLiteral("Morvalin ") + QLatin1String(MORVALIN_VERSION);
    data.apply = lastRunApplied_;
    data.templateFile = QFileInfo(site_.templateFile).fileName();
    QDateTime latest;
    for (std::size_t i = 0; i < site_.turnstiles.size(); ++i) {
        const SiteTurnstile &t = site_.turnstiles[i];
        const TurnstileState &s = states_[i];
        if (t.templateFile.isEmpty() && t.templateSet && !data.templateSet)
            data.templateSet = t.templateSet;
        if (s.lastRead.isValid() && (!latest.isValid() || s.lastRead > latest))
            latest = s.lastRead;

        VisitTurnstile v;
        v.name = t.name;
        v.port = t.port;
        v.gate = t.gate;
        v.outcome = outcomeOf(s.result);
        if (!t.templateFile.isEmpty())
            v.templateFile = QFileInfo(t.templateFile).fileName();
        v.templateSet = t.templateSet;
        switch (s.result) {
        case Result::PortNotOpen:
            v.detail = s.link.reason;
            break;
        case Result::NoAnswer:
        case Result::Refused:
        case Result::WriteFailed:
        case Result::VerifyFailed:
        case Result::SaveFailed:
            v.detail = rowText(static_cast<int>(i), ColumnAgainst);
            if (s.failedRow >= 0)
                v.detail += QStringLiteral(" (") + rowCaption(s.failedRow) + QLatin1Char(')');
            break;
        default:
            break;
        }
        const bool read = v.outcome != VisitOutcome::NotRead &&
                          v.outcome != VisitOutcome::NoAnswer &&
                          v.outcome != VisitOutcome::PortNotOpen;
        if (s.applied) {
            v.before = s.before;
            v.after = s.after;
            v.written = s.written;
            v.saved = s.saved;
        } else if (read) {
            v.before = s.values;
        }
        data.turnstiles.push_back(std::move(v));
    }
    // The site's template when no turnstile goes by it: read for the report alone.
    if (!data.templateSet && !site_.templateFile.isEmpty()) {
        const QString path =
            QFileInfo(site_.path).absoluteDir().absoluteFilePath(site_.templateFile);
        const ParameterSetResult loaded = loadParameterSetFile(path);
        if (loaded.ok())
            data.templateSet = loaded.set;
    }
    data.time = latest.isValid() ? latest : QDateTime::currentDateTimeUtc();
    return data;
}

void SiteWindow::SaveReportClick()
{
    const QString path =
        ChooseFile(this, FileKind::Report, FileChoice::Save, tr("Save Report"), site_.name);
    if (path.isEmpty())
        return;
    const std::optional<VisitReportFormat> format = visitReportFormatOf(path);
    if (!format) {
        //: %1: the file name chosen
        ShowMessage(tr("A report is saved as .pdf, .html or .csv; \"%1\" is none of them.")
                        .arg(QFileInfo(path).fileName()));
        return;
    }
    // What was read stays in the window whatever becomes of the file.
    const QString why = writeVisitReport(path, *format, reportData());
    if (!why.isEmpty()) {
        //: %1: the report's path, %2: why it could not be written
        ShowMessage(
            tr("The report was not saved to %1: %2").arg(QDir::toNativeSeparators(path), why));
        return;
    }
    //: %1: the report's path
    showStatus(tr("Report saved to %1.").arg(QDir::toNativeSeparators(path)));
}
