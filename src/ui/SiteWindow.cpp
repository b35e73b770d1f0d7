#include "ui/SiteWindow.h"

#include "controller/ProgramIdentity.h"
#include "controller/Verdict.h"
#include "platform/BaudRates.h"
#include "platform/FileSystem.h"
#include "platform/NetPort.h"
#include "platform/PortDevice.h"
#include "report/SiteReport.h"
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

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <utility>

namespace
{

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

// Two port names lead to one line: the same device (by its numbers, whatever
// links lead there), or the same device server's address.
bool sameLine(const QString &a, const QString &b)
{
    const bool networkA = NetPortOf(a).has_value(), networkB = NetPortOf(b).has_value();
    if (networkA || networkB)
        return networkA && networkB && PortTargetOf(a) == PortTargetOf(b);
    const std::optional<QString> pathA = ResolvePortName(a), pathB = ResolvePortName(b);
    if (!pathA || !pathB)
        return false;
    const std::optional<FileNode> nodeA = FileNodeAt(*pathA), nodeB = FileNodeAt(*pathB);
    if (nodeA && nodeB)
        return *nodeA == *nodeB;
    return PortTargetOf(a) == PortTargetOf(b);
}

// A burst of changes in the watched folders (a pseudo-terminal made, a link
// replaced by a rename) is looked at once, this long after it began.
constexpr int kLeadSettleMs = 50;

} // namespace

SiteWindow::SiteWindow(Site site, QWidget *parent) : QMainWindow(parent), session_(std::move(site))
{
    setObjectName(QStringLiteral("SiteWindow"));
    // A window of its own, not a panel of the main window; it goes with it.
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);

    auto *central = new QWidget(this);
    header_ = new QLabel(central);
    header_->setTextFormat(Qt::PlainText);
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
    status_->setTextFormat(Qt::PlainText);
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

    leadTimer_ = new QTimer(this);
    leadTimer_->setSingleShot(true);
    leadTimer_->setInterval(kLeadSettleMs);
    connect(leadTimer_, &QTimer::timeout, this, [this] { refreshAllLeads(); });
    connect(&leadWatch_, &QFileSystemWatcher::directoryChanged, leadTimer_,
            [this] { leadTimer_->start(); });

    setTitle();
    fillTable();
    showStatus(tr("Nothing read yet."));
    updateButtons();

    const int rows = std::clamp(static_cast<int>(session_.site().turnstiles.size()), 4, 20);
    resize(fontMetrics().averageCharWidth() * 120,
           table_->verticalHeader()->defaultSectionSize() * (rows + 1) +
               fontMetrics().height() * 9);
    fitColumns();
    keepOnScreen();
}

void SiteWindow::keepOnScreen()
{
    const QScreen *shown = screen();
    if (!shown)
        return;
    const QRect area = shown->availableGeometry();
    // Until the window is framed, its frame is taken to be the window itself.
    const QRect frame = frameGeometry();
    const QMargins margins(geometry().left() - frame.left(), geometry().top() - frame.top(),
                           frame.right() - geometry().right(),
                           frame.bottom() - geometry().bottom());
    const QSize room = area.size().shrunkBy(margins);
    if (width() > room.width() || height() > room.height())
        resize(std::min(width(), room.width()), std::min(height(), room.height()));
    const QRect now = frameGeometry();
    QPoint at = now.topLeft();
    if (now.right() > area.right())
        at.rx() -= now.right() - area.right();
    if (now.bottom() > area.bottom())
        at.ry() -= now.bottom() - area.bottom();
    at.rx() = std::max(at.x(), area.left());
    at.ry() = std::max(at.y(), area.top());
    if (at != now.topLeft())
        move(at);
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
    keepOnScreen();
}

// What the window and the thread making a report share: the stop request and
// how far it is, asked by the window's timer rather than sent to it, so that the
// thread never touches the window.
namespace
{

// QThread::create is not used: it keeps its function in a std::future, whose
// shared state asks the C library whether the program has threads.
class ReportThread : public QThread
{
  public:
    explicit ReportThread(std::function<void()> work) : work_(std::move(work)) {}

  protected:
    void run() override { work_(); }

  private:
    std::function<void()> work_;
};

} // namespace

struct SiteWindow::ReportJob {
    QString path;
    std::atomic<bool> stop{false};
    std::atomic<int> done{0};
    std::atomic<int> total{0};
    QString why; // the thread's result, read once it has finished
    QThread *thread = nullptr;
    QTimer *progress = nullptr;
};

SiteWindow::~SiteWindow()
{
    stopReport();
    // The table's columns go with the widgets, after this window's own part.
    disconnect(rowHeights_);
    // Each line finishes the transaction it is in, and its port is let go.
    // A line borrowed from the main window is not given back here: the window
    // goes mid-run only with the main window, whose port is no more by now.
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
        window->keepOnScreen();
    }
    window->show();
    // A window manager may only now have put its frame around it.
    window->keepOnScreen();
    window->raise();
    window->activateWindow();
    return window;
}

void SiteWindow::setTitle()
{
    //: the Site window's caption after "Morvalin: "; %1: the site's name
    setWindowTitle(Msg::CaptionPrefix + tr("site %1").arg(site().name));
    setAccessibleName(windowTitle());
    //: %1: the site file's path
    QString head = tr("Site file: %1").arg(QDir::toNativeSeparators(site().path));
    head += QStringLiteral("\n");
    head += site().templateFile.isEmpty()
                ? tr("No site template")
                //: %1: the site's template file, as the site file names it
                : tr("Template: %1").arg(QDir::toNativeSeparators(site().templateFile));
    head += QStringLiteral(" · ");
    head += tr("%n turnstile(s)", nullptr, static_cast<int>(site().turnstiles.size()));
    header_->setText(head);
}

void SiteWindow::fillTable()
{
    table_->setRowCount(static_cast<int>(site().turnstiles.size()));
    leads_.resize(site().turnstiles.size());
    for (int i = 0; i < table_->rowCount(); ++i)
        leads_[std::size_t(i)] = leadOf(i);
    foundLeads_ = leads_;
    watchLeads();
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
    const SiteTurnstile &t = site().turnstiles[index];
    const SiteTurnstileState &s = session_.state(index);
    switch (column) {
    case ColumnName:
        return t.name;
    case ColumnPort: {
        QString text = t.port;
        const QString target = leads_[std::size_t(index)].target;
        if (!target.isEmpty() && target != t.port)
            text += QStringLiteral(" → ") + target;
        if (!IsStandardBaudRate(t.baud))
            //: the line settings of a site's turnstile whose rate is none of the
            //: standard ones (most likely a slip, 960 for 9600): %1 its rate
            return text + QStringLiteral(" · ") + tr("%1 8N1 (not a standard rate)").arg(t.baud);
        //: the line settings of a site's turnstile: %1 its rate; always 8N1
        return text + QStringLiteral(" · ") + tr("%1 8N1").arg(t.baud);
    }
    case ColumnLink:
        return PortStateWords(linkFacts(index));
    case ColumnLastRead:
        return s.lastRead.isValid() ? s.lastRead.toLocalTime().toString(QStringLiteral("HH:mm:ss"))
                                    : QString();
    case ColumnAgainst: {
        // What this computer wrote to it and did not see saved outlasts the run.
        const QString text = againstText(index);
        const Shown now = shown(index);
        // (Where its words say "not saved" already, they say it.)
        if (s.result && s.result->after.unsaved && now != Shown::Running && now != Shown::Waiting &&
            now != Shown::SaveFailed && now != Shown::VerifyFailed)
            //: a turnstile's state, then that its RAM holds values never seen saved
            return tr("%1; unsaved").arg(text);
        return text;
    }
    case ColumnNote:
        return t.note;
    case ColumnCount:
        break;
    }
    return QString();
}

QString SiteWindow::againstText(int index) const
{
    const SiteTurnstileState &s = session_.state(index);
    const int failedRow = s.verdict ? s.verdict->row : -1;
    {
        switch (shown(index)) {
        case Shown::NotRead:
            return tr("not read yet");
        case Shown::Waiting:
            return tr("waiting for its line…");
        case Shown::Running:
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
        case Shown::Matches:
            return tr("matches");
        case Shown::Differs:
            return tr("%n row(s) differ", nullptr, static_cast<int>(s.differences.size()));
        case Shown::NoTemplate:
            return tr("read; no template");
        case Shown::PortNotOpen:
            return tr("port not open");
        case Shown::NoAnswer:
            return tr("no answer");
        case Shown::HungUp:
            if (failedRow < 0)
                return tr("the line hung up");
            //: %1: the row number, e.g. 05
            return tr("the line hung up at row %1").arg(RowNumberText(failedRow));
        case Shown::Refused:
            //: %1: the row number, e.g. 05
            return tr("refused at row %1").arg(RowNumberText(failedRow));
        case Shown::Garbage:
            return GarbageAtRowText(RowNumberText(failedRow),
                                    s.result ? s.result->lineSharers : std::vector<LineSharer>{});
        case Shown::Stopped:
            return tr("stopped");
        case Shown::Applied:
            return tr("applied");
        case Shown::AppliedSaved:
            if (s.result && s.result->saveProof == SaveProof::EepromVerified)
                return tr("applied and saved, EEPROM verified");
            return tr("applied and saved");
        case Shown::WriteFailed:
            //: %1: the row number, e.g. 05
            return tr("write failed at row %1").arg(RowNumberText(failedRow));
        case Shown::VerifyFailed:
            //: %1: the row number, e.g. 05
            return tr("read back wrong at row %1; not saved").arg(RowNumberText(failedRow));
        case Shown::SaveFailed:
            if (s.result && s.result->saveProof == SaveProof::EepromRefused)
                return tr("written and read back; the EEPROM did not take it: not saved, the RAM "
                          "written again");
            if (s.result && s.result->saveProof == SaveProof::Saved)
                return tr("written, read back and saved; the EEPROM check did not go through");
            if (s.result && s.result->saved)
                return tr("written and read back; the save is not confirmed");
            return tr("written and read back; not saved");
        }
    }
    return QString();
}

void SiteWindow::showRow(int index, bool whole)
{
    const SiteTurnstileState &s = session_.state(index);
    const Shown result = shown(index);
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
    if (result == Shown::Differs) {
        QStringList rows;
        for (const TemplateDifference &d : s.differences)
            //: a row that differs: %1 its number, %2 the value read, %3 the template's
            rows << tr("%1: %2, template %3")
                        .arg(RowNumberText(d.row), d.value ? QString::number(*d.value) : QString(),
                             QString::number(d.templateValue));
        why = rows.join(QLatin1Char('\n'));
    } else if (result == Shown::PortNotOpen) {
        why = linkFacts(index).reason;
    } else if (s.verdict && s.verdict->row >= 0) {
        why = rowCaption(s.verdict->row); // it begins with the row's number
    }
    if (s.result && s.result->before.unfinished) {
        const UnfinishedWrite &u = *s.result->before.unfinished;
        QStringList rows;
        for (int row : u.rows)
            rows << RowNumberText(row);
        //: %1: when the apply began (local time); %2: its rows, e.g. "04, 09"
        why += (why.isEmpty() ? QString() : QStringLiteral("\n")) +
               tr("An apply from %1 did not finish; rows %2 may have been written, none saved.")
                   .arg(QLocale().toString(u.time.toLocalTime(), QLocale::ShortFormat),
                        rows.join(QStringLiteral(", ")));
    } else if (s.result && s.result->after.unsaved) {
        why += (why.isEmpty() ? QString() : QStringLiteral("\n")) +
               tr("Values written from this computer are not saved to EEPROM.");
    }
    table_->item(index, ColumnAgainst)->setToolTip(PlainTipText(why));
    QString linkTip = PortStateWords(linkFacts(index));
    if (s.link == SiteTurnstileState::Link::Released)
        linkTip += QLatin1Char('\n') +
                   tr("Let go once its turnstile was done: the Site window holds no port "
                      "between runs.");
    table_->item(index, ColumnLink)->setToolTip(PlainTipText(linkTip));

    QColor colour;
    switch (result) {
    case Shown::Matches:
    case Shown::Applied:
    case Shown::AppliedSaved:
        colour = kGood;
        break;
    case Shown::Differs:
        colour = kWarn;
        break;
    case Shown::PortNotOpen:
    case Shown::NoAnswer:
    case Shown::HungUp:
    case Shown::Refused:
    case Shown::Garbage:
    case Shown::WriteFailed:
    case Shown::VerifyFailed:
    case Shown::SaveFailed:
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
    for (std::size_t i = 0; i < site().turnstiles.size(); ++i) {
        if (site().turnstiles[i].templateSet)
            out.push_back(static_cast<int>(i));
    }
    return out;
}

void SiteWindow::updateButtons()
{
    if (report_job_) {
        for (QPushButton *b : {readAll_, check_, apply_, report_, edit_, use_})
            b->setEnabled(false);
        stop_->setEnabled(!report_job_->stop);
        return;
    }
    const bool idle = !run_;
    const bool any = !site().turnstiles.empty();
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
    std::vector<int> all(site().turnstiles.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<int>(i);
    startRun(RunKind::Read, site(), std::move(all), SiteJob{SiteCommand::Read});
}

void SiteWindow::CheckClick()
{
    startRun(RunKind::Check, site(), withTemplate(), SiteJob{SiteCommand::Check});
}

void SiteWindow::ApplyTemplateClick()
{
    // The turnstiles are read afresh first: the review shows what they hold now.
    startRun(RunKind::ApplyCheck, site(), withTemplate(), SiteJob{SiteCommand::Check});
}

void SiteWindow::StopClick()
{
    if (report_job_) {
        report_job_->stop = true;
        showStatus(tr("Stopping the report…"));
        updateButtons();
        return;
    }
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
    // The run finds where each port leads as it opens it: so does the row.
    refreshLeads(turnstiles);
    if (!borrowMainWindowLine(turnstiles))
        return;
    if (turnstiles.empty()) {
        showStatus(leftOutText());
        return;
    }
    runKind_ = kind;
    runFinished_ = 0;
    const unsigned serial = ++runSerial_;
    session_.Begin(turnstiles, job.command);
    for (int i : turnstiles) {
        foundLeads_[std::size_t(i)] = leads_[std::size_t(i)];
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
    options.program = ProgramIdentity(ProgramKind::Window);
    options.recordHistory = true;

    run_ = std::make_unique<SiteRun>(runSite, std::move(turnstiles), std::move(job),
                                     std::move(callbacks), std::move(options));
    run_->Start();
    const int n = static_cast<int>(session_.RunTurnstiles().size());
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

// A run's news is an old run's when `serial` is not the run's own.
void SiteWindow::onOpened(unsigned serial, const SiteTurnstileResult &r)
{
    if (!run_ || serial != runSerial_ || r.turnstile < 0 || r.turnstile >= session_.size())
        return;
    session_.Opened(r);
    showRow(r.turnstile);
}

void SiteWindow::onPhase(unsigned serial, int turnstile, SitePhase phase)
{
    if (!run_ || serial != runSerial_ || turnstile < 0 || turnstile >= session_.size())
        return;
    session_.Phase(turnstile, phase);
    showRow(turnstile);
}

void SiteWindow::onRow(unsigned serial, int turnstile, SitePhase phase)
{
    if (!run_ || serial != runSerial_ || turnstile < 0 || turnstile >= session_.size())
        return;
    session_.Row(turnstile, phase);
    showRow(turnstile);
}

void SiteWindow::onFinished(unsigned serial, const SiteTurnstileResult &r)
{
    if (!run_ || serial != runSerial_ || r.turnstile < 0 || r.turnstile >= session_.size())
        return;
    session_.Finished(r);
    showRow(r.turnstile);
    // The run may still be keeping its history: it ends when it says so
    // (callbacks.ended), and this window never waits for it.
    if (++runFinished_ >= static_cast<int>(session_.RunTurnstiles().size()) && run_->Finished())
        endRun();
}

SiteWindow::Shown SiteWindow::shown(int index) const
{
    const SiteTurnstileState &s = session_.state(index);
    switch (s.activity) {
    case SiteTurnstileState::Activity::Waiting:
        return Shown::Waiting;
    case SiteTurnstileState::Activity::Running:
        return Shown::Running;
    case SiteTurnstileState::Activity::Idle:
        break;
    }
    if (!s.verdict)
        return Shown::NotRead;
    const Verdict &v = *s.verdict;
    switch (v.outcome) {
    case Outcome::Matches:
        return Shown::Matches;
    case Outcome::Differs:
        return Shown::Differs;
    case Outcome::NoTemplate:
        return Shown::NoTemplate;
    case Outcome::Applied:
    case Outcome::Written:
        return Shown::Applied;
    case Outcome::AppliedSaved:
        return Shown::AppliedSaved;
    case Outcome::SaveFailed:
        return Shown::SaveFailed;
    case Outcome::WriteFailed:
        return v.interrupted ? Shown::Stopped : Shown::WriteFailed;
    case Outcome::VerifyFailed:
        return v.interrupted ? Shown::Stopped : Shown::VerifyFailed;
    case Outcome::PortNotOpen:
        return Shown::PortNotOpen;
    default:
        if (v.interrupted)
            return Shown::Stopped;
        if (v.garbage)
            return Shown::Garbage;
        if (v.refused)
            return Shown::Refused;
        return s.result && s.result->hungUp ? Shown::HungUp : Shown::NoAnswer;
    }
}

PortStatusFacts SiteWindow::linkFacts(int index) const
{
    const SiteTurnstileState &s = session_.state(index);
    const Lead &lead = leads_[std::size_t(index)];
    PortStatusFacts facts;
    // Between runs the window holds no port: what a run found stands only while
    // the port leads where it led then; else the row says what is there now.
    const bool idle = s.activity == SiteTurnstileState::Activity::Idle;
    if (idle &&
        (s.link == SiteTurnstileState::Link::Closed || lead != foundLeads_[std::size_t(index)])) {
        facts.state = PortStatusFacts::State::Closed;
        if (!lead.there) {
            PortDeviceInfo missing;
            missing.name = site().turnstiles[std::size_t(index)].port;
            missing.devicePath = lead.target;
            missing.state = PortState::Missing;
            missing.failure = PortFailure::OfSystem(ENOENT);
            facts.state = PortStatusFacts::State::NotOpen;
            facts.reason = PortStateText(missing);
        }
        return facts;
    }
    switch (s.link) {
    case SiteTurnstileState::Link::Closed:
    case SiteTurnstileState::Link::Released:
        // Let go as soon as its turnstile was done (the tooltip says so).
        facts.state = PortStatusFacts::State::Closed;
        break;
    case SiteTurnstileState::Link::Open:
        facts.state = s.verdict && s.verdict->garbage ? PortStatusFacts::State::Shared
                                                      : PortStatusFacts::State::Open;
        if (facts.state == PortStatusFacts::State::Shared && s.result)
            facts.reason = LineSharedText(s.result->lineSharers);
        break;
    case SiteTurnstileState::Link::NotOpen:
        facts.state = PortStatusFacts::State::NotOpen;
        if (s.result && s.result->openFailure) {
            const SitePortFailure &f = *s.result->openFailure;
            // Refused by our own lock: another window of this program has it.
            if (f.probe.openHere)
                facts.reason = tr("held by another window of this program");
            else
                facts.reason = PortNotOpenText(f.network, f.reason, f.probe);
        }
        break;
    }
    return facts;
}

SiteWindow::Lead SiteWindow::leadOf(int index) const
{
    const QString &port = site().turnstiles[std::size_t(index)].port;
    return Lead{PortTargetOf(port), PortDeviceThere(port)};
}

void SiteWindow::refreshLeads(const std::vector<int> &rows)
{
    for (int i : rows) {
        if (i < 0 || std::size_t(i) >= leads_.size())
            continue;
        const Lead now = leadOf(i);
        if (now == leads_[std::size_t(i)])
            continue;
        leads_[std::size_t(i)] = now;
        showRow(i, true);
    }
}

void SiteWindow::refreshAllLeads()
{
    std::vector<int> all(leads_.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    refreshLeads(all);
    // Folders on the way may have come or gone.
    watchLeads();
}

void SiteWindow::watchLeads()
{
    QStringList folders;
    for (const SiteTurnstile &t : site().turnstiles)
        for (const QString &folder : PortWatchFolders(t.port))
            if (!folders.contains(folder))
                folders << folder;
    const QStringList old = leadWatch_.directories();
    for (const QString &folder : old)
        if (!folders.contains(folder))
            leadWatch_.removePath(folder);
    for (const QString &folder : folders)
        if (!old.contains(folder))
            leadWatch_.addPath(folder);
}

void SiteWindow::endRun()
{
    if (!run_)
        return;
    // At once: the run has finished (or the window is closing and must wait).
    run_->Wait();
    const bool stopped = run_->StopRequested();
    // Whatever news was still on its way, the results are the last word.
    session_.End(run_->Results());
    for (int i : session_.RunTurnstiles())
        showRow(i);
    run_.reset();
    giveLineBack();
    // A line that hung up in the run may have taken its device with it.
    refreshAllLeads();
    const RunKind kind = runKind_;
    fitColumns();
    showStatus(summaryOfRun());
    updateButtons();

    if (closeWhenDone_) {
        close();
        // The close may have come from the program's quit, which this window's
        // wait turned down, or after every other window went: nothing runs
        // without a window, so the program ends now that no port is held.
        const QWidgetList windows = QApplication::topLevelWidgets();
        if (std::none_of(windows.begin(), windows.end(),
                         [this](const QWidget *w) { return w != this && w->isVisible(); }))
            QCoreApplication::quit();
        return;
    }
    if (kind == RunKind::ApplyCheck && !stopped)
        reviewAndApply();
    emit runEnded();
}

QString SiteWindow::summaryOfRun() const
{
    const SiteRunCounts counts = session_.Counts();
    const int matches = counts.asExpected, differ = counts.differ, failed = counts.failed,
              applied = counts.applied, stopped = counts.stopped;
    QStringList parts;
    // After an apply: what was written, what failed, and what could not even be
    // read, which the apply's own run never went near.
    const bool apply = runKind_ == RunKind::Apply;
    if (applied > 0)
        parts << (apply ? tr("%n written", nullptr, applied) : tr("%n applied", nullptr, applied));
    if (matches > 0)
        parts << tr("%n as expected", nullptr, matches);
    if (differ > 0)
        parts << tr("%n differ", nullptr, differ);
    if (failed > 0)
        parts << tr("%n failed", nullptr, failed);
    if (apply && applyNotRead_ > 0)
        parts << tr("%n not read", nullptr, applyNotRead_);
    if (stopped > 0)
        parts << tr("%n stopped", nullptr, stopped);
    //: %1: the time, %2: counts such as "14 as expected, 2 differ"
    QString text = tr("Done at %1: %2.")
                       .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")),
                            parts.join(QStringLiteral(", ")));
    if (!leftOut_.isEmpty())
        text += QLatin1Char(' ') + leftOutText();
    const QString problem = historyProblem();
    if (!problem.isEmpty())
        text += QLatin1Char(' ') + problem;
    return text;
}

QString SiteWindow::leftOutText() const
{
    //: %1: the turnstiles' names, e.g. "Lane 4, Lane 5"
    return tr("Not read, as the main window keeps its line: %1.")
        .arg(leftOut_.join(QStringLiteral(", ")));
}

QString SiteWindow::historyProblem() const
{
    QStringList problems;
    for (const HistoryFailure &failure : session_.HistoryFailures())
        problems << HistoryFailureText(failure);
    return problems.join(QStringLiteral("; "));
}

void SiteWindow::reviewAndApply()
{
    std::vector<SiteReviewTurnstile> differing;
    std::vector<int> indices;
    bool offered = false;
    applyNotRead_ = 0;
    for (int i : session_.RunTurnstiles()) {
        const SiteTurnstileState &s = session_.state(i);
        const SiteTurnstile &t = site().turnstiles[i];
        SiteReviewTurnstile listed{t.name, t.port, QFileInfo(t.templatePath).fileName(), {}, {}};
        const Shown state = shown(i);
        if (state == Shown::Differs) {
            listed.differences = s.differences;
            offered = true;
        } else {
            listed.reason = rowText(i, ColumnAgainst);
            if (state != Shown::Matches && state != Shown::NoTemplate)
                ++applyNotRead_;
        }
        differing.push_back(std::move(listed));
        indices.push_back(i);
    }
    if (!offered) {
        showStatus(status_->text() + QLatin1Char(' ') +
                   tr("No turnstile that was read differs from its template: nothing to write."));
        return;
    }
    SiteReviewDialog review(site().name, std::move(differing), this);
    if (RunDialog(review) != QDialog::Accepted) {
        showStatus(status_->text() + QLatin1Char(' ') + tr("Nothing was written."));
        return;
    }
    // Each chosen turnstile is applied against its template cut down to the rows
    // ticked: the run reads it again, and writes only those of them that still
    // differ, so nothing unticked is ever written.
    const auto chosen = review.chosen();
    Site runSite = site();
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
    job.verifyEeprom = review.verifyEeprom();
    startRun(RunKind::Apply, runSite, std::move(turnstiles), std::move(job));
}

void SiteWindow::closeEvent(QCloseEvent *event)
{
    // A report stops within a page; nothing of it is written.
    stopReport();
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
    SiteEditDialog dialog(site(), this);
    if (RunDialog(dialog) != QDialog::Accepted || !dialog.savedSite())
        return;
    const int selected = selectedTurnstile();
    session_.Replace(*dialog.savedSite());
    table_->clearContents();
    table_->setRowCount(0);
    setTitle();
    fillTable();
    if (selected >= 0 && selected < table_->rowCount())
        table_->selectRow(selected);
    //: %1: the site file's path
    showStatus(tr("Saved %1.").arg(QDir::toNativeSeparators(site().path)));
    updateButtons();
}

std::vector<int> SiteWindow::heldByMainWindow(const std::vector<int> &turnstiles) const
{
    std::vector<int> held;
    // A line that hung up holds no device to lend: the main window waits for
    // it to come back, and the run finds what is there by itself.
    if (!Form1 || !Form1->Port.IsOpen() || Form1->Port.IsHungUp())
        return held;
    const QString mainPort = Form1->Port.HeldName();
    for (int i : turnstiles)
        if (sameLine(site().turnstiles[std::size_t(i)].port, mainPort))
            held.push_back(i);
    return held;
}

bool SiteWindow::borrowMainWindowLine(std::vector<int> &turnstiles)
{
    leftOut_.clear();
    const std::vector<int> held = heldByMainWindow(turnstiles);
    if (held.empty())
        return true;
    QStringList names;
    for (int i : held)
        names << site().turnstiles[std::size_t(i)].name;
    const QString listed = names.join(QStringLiteral(", "));
    if (!Form1->CanLendLine()) {
        //: %1: the turnstile's name
        ShowMessage(tr("The main window is using the line of %1 just now (a command, a message "
                       "or its pass test cycle). Try again once it has finished.")
                        .arg(listed));
        return false;
    }
    // Asked once: a yes holds for every run of this window.
    if (!lendAgreed_)
        //: %1: the main window's port, %2: the turnstile's name
        lendAgreed_ = AskYesNo(tr("The main window is connected to %1, the line of %2. Let the "
                                  "Site window's runs use it? The main window is connected to "
                                  "it again after each run.")
                                   .arg(Form1->Port.HeldName(), listed));
    if (lendAgreed_ && Form1->LendLine()) {
        borrowed_ = true;
        return true;
    }
    leftOut_ = names;
    std::erase_if(turnstiles,
                  [&held](int i) { return std::find(held.begin(), held.end(), i) != held.end(); });
    return true;
}

void SiteWindow::giveLineBack()
{
    if (!std::exchange(borrowed_, false) || !Form1)
        return;
    Form1->TakeLineBack();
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
    const SiteTurnstile &t = site().turnstiles[index];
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
    // The shell tool's report of the same results, with the window's words for
    // why a turnstile failed.
    const auto detail = [this](const SiteTurnstileResult &r) {
        const int i = r.turnstile;
        switch (shown(i)) {
        case Shown::PortNotOpen:
            return linkFacts(i).reason;
        case Shown::NoAnswer:
        case Shown::HungUp:
        case Shown::Refused:
        case Shown::Garbage:
        case Shown::WriteFailed:
        case Shown::VerifyFailed:
        case Shown::SaveFailed: {
            QString text = rowText(i, ColumnAgainst);
            if (const Verdict &v = *session_.state(i).verdict; v.row >= 0)
                text += QStringLiteral(" (") + DocumentText::RowCaption(v.row) + QLatin1Char(')');
            return text;
        }
        default:
            return QString();
        }
    };
    const QDateTime latest = session_.LatestRead();
    VisitReportData data =
        SiteVisitReport(site(), session_.Results(), session_.LastRunApplied(),
                        latest.isValid() ? latest : QDateTime::currentDateTimeUtc(),
                        ProgramIdentity(ProgramKind::Window), detail);
    AddCommissioning(data, History().list(), VisitDayStart(data.time));
    return data;
}

void SiteWindow::SaveReportClick()
{
    const QString path = ChooseSiteReportFile(this, tr("Save Report"), site().name, site().path);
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
    if (*format != VisitReportFormat::Pdf) {
        // HTML and CSV are text, made at once however big the site.
        const QString why = writeVisitReport(path, *format, reportData());
        if (!why.isEmpty()) {
            //: %1: the report's path, %2: why it could not be written
            ShowMessage(
                tr("The report was not saved to %1: %2").arg(QDir::toNativeSeparators(path), why));
            return;
        }
        //: %1: the report's path
        showStatus(tr("Report saved to %1.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    // A PDF is set on a thread of its own: a big site's takes seconds, and the
    // window goes on answering, shows how far it is, and Stop ends it.
    // Qt's shared pointer: the standard one asks the C library whether the
    // program has threads.
    auto job = QSharedPointer<ReportJob>::create();
    job->path = path;
    VisitReportData data = reportData();
    const VisitReportFormat chosen = *format;
    job->thread = new ReportThread([job, data = std::move(data), chosen] {
        VisitReportProgress progress;
        progress.step = [&](int done, int total) {
            job->total = total;
            job->done = done;
        };
        progress.stopRequested = [&] { return job->stop.load(); };
        job->why = writeVisitReport(job->path, chosen, data, progress);
    });
    job->progress = new QTimer(this);
    job->progress->setInterval(100);
    connect(job->progress, &QTimer::timeout, this, [this, job] {
        // A tick already on its way when the report was done says nothing more.
        if (report_job_ != job || job->stop || job->total <= 0)
            return;
        //: %1: how much of the report is made, in per cent
        showStatus(tr("Making the report: %1 %…").arg(100 * job->done / job->total));
    });
    // Not through Guarded: its handler would bind the signal's private argument.
    connect(job->thread, &QThread::finished, this, [this] { reportMade(); });
    report_job_ = job;
    showStatus(tr("Making the report…"));
    updateButtons();
    job->progress->start();
    job->thread->start();
}

void SiteWindow::reportMade()
{
    if (!report_job_)
        return;
    const QSharedPointer<ReportJob> job = std::exchange(report_job_, nullptr);
    job->progress->deleteLater();
    job->thread->deleteLater();
    updateButtons();
    if (job->stop) {
        showStatus(tr("The report was stopped; nothing was saved."));
        return;
    }
    if (!job->why.isEmpty()) {
        //: %1: the report's path, %2: why it could not be written
        ShowMessage(tr("The report was not saved to %1: %2")
                        .arg(QDir::toNativeSeparators(job->path), job->why));
        showStatus(QString());
        return;
    }
    //: %1: the report's path
    showStatus(tr("Report saved to %1.").arg(QDir::toNativeSeparators(job->path)));
}

void SiteWindow::stopReport()
{
    if (!report_job_)
        return;
    report_job_->stop = true;
    report_job_->thread->wait();
    reportMade();
}
