#include "ui/HistoryDialog.h"

#include "texts/FileTexts.h"
#include "ui/Handlers.h"
#include "ui/Messages.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

QString valueText(const std::optional<std::uint8_t> &value)
{
    //: A row without a value in one of two history entries.
    return value ? QString::number(*value) : HistoryDialog::tr("none");
}

} // namespace

QString HistoryDialog::TimeText(const QDateTime &time)
{
    // The zone's name beside the local time: the files hold UTC, and an entry
    // made before a change of summer time must not read an hour off.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss t"));
}

QString HistoryDialog::ChangesText(const std::optional<std::vector<RowChange>> &changes, bool full)
{
    if (!changes)
        return full ? tr("The first entry on this port: nothing to compare with.") : QString();
    if (changes->empty())
        return full ? tr("No change from the entry before on this port.") : tr("no change");
    QStringList parts;
    for (const RowChange &c : *changes) {
        //: A row's change between two history entries: row number, old value, new value.
        QString part = tr("%1: %2 → %3")
                           .arg(c.row, 2, 10, QLatin1Char('0'))
                           .arg(valueText(c.before), valueText(c.after));
        if (full)
            part += QStringLiteral("  ") + QString::fromUtf8(kParameterRows[c.row].caption)
                                               .section(QLatin1Char(' '), 1)
                                               .trimmed();
        parts << part;
    }
    if (!full)
        return parts.join(QStringLiteral(", "));
    return tr("Changed from the entry before on this port:") + QLatin1Char('\n') +
           parts.join(QLatin1Char('\n'));
}

namespace
{

QString operationText(ParameterOperation operation)
{
    switch (operation) {
    case ParameterOperation::Read:
        //: What an entry of the history did: read every row from the controller
        return HistoryDialog::tr("Read all");
    case ParameterOperation::Write:
        //: What an entry of the history did: wrote every row into the controller
        return HistoryDialog::tr("Write all");
    case ParameterOperation::Compare:
        return HistoryDialog::tr("Compare with controller");
    case ParameterOperation::Save:
        //: What an entry of the history did: "M", the controller's RAM into its EEPROM
        return HistoryDialog::tr("Save to EEPROM");
    case ParameterOperation::Teach:
        //: What an entry of the history did: took the bar's angle as a row's value
        return HistoryDialog::tr("Teach-in");
    case ParameterOperation::TeachUndo:
        //: What an entry of the history did: put a taught row's old value back
        return HistoryDialog::tr("Teach-in undone");
    case ParameterOperation::PassTestStart:
        //: What an entry of the history did: began a pass test (rows 03 and 04 as found)
        return HistoryDialog::tr("Pass test begun");
    case ParameterOperation::PassTestEnd:
        //: What an entry of the history did: ended a pass test
        return HistoryDialog::tr("Pass test ended");
    case ParameterOperation::None:
        break;
    }
    return QStringLiteral("?");
}

// The filters' first item, which lets everything through, carries no name.
constexpr int kNameRole = Qt::UserRole;

} // namespace

HistoryDialog::HistoryDialog(History history, const QString &problem, QWidget *parent)
    : QDialog(parent), history_(std::move(history))
{
    setObjectName(QStringLiteral("HistoryDialog"));
    setWindowTitle(tr("History"));

    //: %1 is the folder the history's files are kept in
    folder_ = new QLabel(tr("Folder: %1").arg(history_.folder()), this);
    folder_->setTextFormat(Qt::PlainText);
    folder_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    list_ = new QTreeWidget(this);
    list_->setColumnCount(ColumnCount);
    list_->setHeaderLabels({tr("Time"), tr("Site"), tr("Turnstile"), tr("Port"), tr("Operation"),
                            //: Column: how many rows the entry holds
                            tr("Rows"), tr("Changes")});
    list_->setRootIsDecorated(false);
    list_->setAllColumnsShowFocus(true);
    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);
    status_->setObjectName(QStringLiteral("Status"));
    status_->setWordWrap(true);
    open_ = new QPushButton(tr("&Open..."), this);
    open_->setToolTip(tr("Review the entry against the window's values"));
    open_->setEnabled(false);
    auto *close = new QPushButton(tr("Close"), this);

    siteFilter_ = new QComboBox(this);
    siteFilter_->setObjectName(QStringLiteral("SiteFilter"));
    turnstileFilter_ = new QComboBox(this);
    turnstileFilter_->setObjectName(QStringLiteral("TurnstileFilter"));
    auto *siteLabel = new QLabel(tr("S&ite:"), this);
    siteLabel->setBuddy(siteFilter_);
    auto *turnstileLabel = new QLabel(tr("T&urnstile:"), this);
    turnstileLabel->setBuddy(turnstileFilter_);
    auto *filters = new QHBoxLayout;
    filters->addWidget(siteLabel);
    filters->addWidget(siteFilter_, 1);
    filters->addWidget(turnstileLabel);
    filters->addWidget(turnstileFilter_, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(status_, 1);
    buttons->addWidget(open_);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(folder_);
    layout->addLayout(filters);
    layout->addWidget(list_, 2);
    layout->addWidget(text_, 3);
    layout->addLayout(buttons);

    entries_ = history_.list();
    changes_ = ChangesFromEntryBefore(entries_);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const HistoryEntry &e = entries_[i];
        auto *item = new QTreeWidgetItem(list_);
        item->setText(ColumnTime, TimeText(e.time));
        item->setText(ColumnSite, e.site);
        item->setText(ColumnTurnstile, e.turnstile);
        item->setText(ColumnPort, e.port);
        item->setText(ColumnOperation, !e.problem ? operationText(e.operation) : QString());
        item->setText(ColumnRows, !e.problem ? QString::number(e.rowCount) : QString());
        item->setText(ColumnChanges, ChangesText(changes_[i], false));
        item->setToolTip(ColumnChanges, PlainTipText(item->text(ColumnChanges)));
    }
    for (int c = 0; c < ColumnCount; ++c)
        list_->resizeColumnToContents(c);

    siteFilter_->addItem(tr("All entries"));
    QStringList sites;
    for (const HistoryEntry &e : entries_) {
        if (!e.site.isEmpty() && !sites.contains(e.site))
            sites << e.site;
    }
    sites.sort(Qt::CaseInsensitive);
    for (const QString &site : sites) {
        siteFilter_->addItem(site);
        siteFilter_->setItemData(siteFilter_->count() - 1, site, kNameRole);
    }
    siteFilter_->setEnabled(!sites.isEmpty());
    fillTurnstileFilter();

    // A recording problem is the news; otherwise how much the history holds.
    //: %n entries are kept now; %1 is the most the history keeps
    status_->setText(problem.isEmpty() ? tr("%n of at most %1 entries", nullptr,
                                            static_cast<int>(entries_.size()))
                                             .arg(history_.limit())
                                       : problem);

    connect(siteFilter_, &QComboBox::currentIndexChanged, this, Guarded([this] {
                fillTurnstileFilter();
                applyFilter();
            }));
    connect(turnstileFilter_, &QComboBox::currentIndexChanged, this,
            Guarded([this] { applyFilter(); }));
    connect(list_, &QTreeWidget::currentItemChanged, this,
            Guarded([this] { showEntry(list_->indexOfTopLevelItem(list_->currentItem())); }));
    connect(list_, &QTreeWidget::itemActivated, this, Guarded([this] { openCurrent(); }));
    connect(open_, &QPushButton::clicked, this, Guarded([this] { openCurrent(); }));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    if (!entries_.empty())
        showEntry(0);
    resize(760, 520);
}

void HistoryDialog::fillTurnstileFilter()
{
    const QString site = siteFilter_->currentData(kNameRole).toString();
    const QSignalBlocker block(turnstileFilter_);
    turnstileFilter_->clear();
    turnstileFilter_->addItem(tr("All turnstiles"));
    QStringList names;
    for (const HistoryEntry &e : entries_) {
        if (!site.isEmpty() && e.site == site && !e.turnstile.isEmpty() &&
            !names.contains(e.turnstile))
            names << e.turnstile;
    }
    names.sort(Qt::CaseInsensitive);
    for (const QString &name : names) {
        turnstileFilter_->addItem(name);
        turnstileFilter_->setItemData(turnstileFilter_->count() - 1, name, kNameRole);
    }
    turnstileFilter_->setEnabled(!names.isEmpty());
}

void HistoryDialog::setFilter(const QString &site, const QString &turnstile)
{
    siteFilter_->setCurrentIndex(std::max(0, siteFilter_->findData(site, kNameRole)));
    turnstileFilter_->setCurrentIndex(
        std::max(0, turnstileFilter_->findData(turnstile, kNameRole)));
    applyFilter();
}

void HistoryDialog::applyFilter()
{
    const QString site = siteFilter_->currentData(kNameRole).toString();
    const QString turnstile = turnstileFilter_->currentData(kNameRole).toString();
    for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
        const HistoryEntry &e = entries_[i];
        const bool shown =
            (site.isEmpty() || e.site == site) && (turnstile.isEmpty() || e.turnstile == turnstile);
        list_->topLevelItem(i)->setHidden(!shown);
    }
    QTreeWidgetItem *current = list_->currentItem();
    if (!current || current->isHidden()) {
        const std::vector<int> shown = shownEntries();
        if (shown.empty()) {
            list_->setCurrentItem(nullptr);
            showEntry(-1);
        } else {
            showEntry(shown.front());
        }
    }
}

std::vector<int> HistoryDialog::shownEntries() const
{
    std::vector<int> out;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        if (!list_->topLevelItem(i)->isHidden())
            out.push_back(i);
    }
    return out;
}

void HistoryDialog::showEntry(int index)
{
    if (index < 0 || index >= static_cast<int>(entries_.size())) {
        text_->clear();
        open_->setEnabled(false);
        return;
    }
    if (list_->currentItem() != list_->topLevelItem(index))
        list_->setCurrentItem(list_->topLevelItem(index));
    // The time in local time and what changed above the file, which keeps UTC.
    // The file is read as a set file is, so that a FIFO planted among the entries
    // is named, not waited on. Entries are small; a larger file is not shown whole.
    //: %1 is the entry's local time with its zone.
    const QString head = tr("Time: %1").arg(TimeText(entries_[index].time)) + QLatin1Char('\n') +
                         ChangesText(changes_[static_cast<std::size_t>(index)], true) +
                         QStringLiteral("\n\n");
    const ParameterSetBytes read = readParameterSetFile(entries_[index].path);
    text_->setPlainText(head + (read.bytes
                                    ? QString::fromUtf8(read.bytes->left(kParameterSetMaxBytes))
                                    : ParameterSetErrorText(read.error)));
    open_->setEnabled(true);
}

void HistoryDialog::openCurrent()
{
    const int index = list_->indexOfTopLevelItem(list_->currentItem());
    if (index < 0)
        return;
    // Parses the file again through the history and does not use the preview text, which may have
    // been cut at the size limit.
    const ParameterSetResult loaded = history_.load(entries_[index]);
    if (!loaded.ok()) {
        status_->setText(ParameterSetErrorText(loaded.error));
        return;
    }
    chosen_ = loaded.set;
    chosenName_ = QFileInfo(entries_[index].path).fileName();
    accept();
}
