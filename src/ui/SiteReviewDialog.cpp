/*
 * Builds the tree in which a technician ticks the rows to be written, and turns the ticks back
 * into template differences. The constructor adds one top item per turnstile, in the order given,
 * so an index into the list is also an index into the tree; row items carry their row number as
 * data. The check boxes are the only record of what is picked: the queries read them afresh, and
 * every item change renews the summary and the Write button. The caller reads the choices from the
 * dialog after it is accepted.
 */
#include "ui/SiteReviewDialog.h"

#include "controller/ParameterRows.h"
#include "controller/ParameterSet.h"
#include "ui/ReviewDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace
{

// The row number a row item stands for.
constexpr int kRowRole = Qt::UserRole;

// A row for which no range is known never counts as out of range. Both the starting tick and the
// warning count in the summary rest on this test, so they agree.
bool outOfRange(const TemplateDifference &d)
{
    const std::optional<RowRange> range = rowRange(d.row);
    return range && !range->contains(d.templateValue);
}

} // namespace

// The list is moved into the member here, so the body must read turnstiles_; the parameter no
// longer holds it.
SiteReviewDialog::SiteReviewDialog(const QString &site, std::vector<SiteReviewTurnstile> turnstiles,
                                   QWidget *parent)
    : QDialog(parent), turnstiles_(std::move(turnstiles))
{
    setObjectName(QStringLiteral("SiteReviewDialog"));
    //: %1: the site's name
    setWindowTitle(tr("Apply Template: %1").arg(site));

    auto *intro = new QLabel(tr("Nothing has been written yet. The ticked rows are written to "
                                "their turnstiles and read back."),
                             this);
    intro->setWordWrap(true);

    tree_ = new QTreeWidget(this);
    tree_->setColumnCount(ColumnCount);
    tree_->setHeaderLabels(
        {tr("Turnstile / parameter"), tr("Read"), tr("Template"), QString(), tr("Note")});
    tree_->setAllColumnsShowFocus(true);
    tree_->header()->setSectionResizeMode(ColumnNote, QHeaderView::Stretch);

    // Exactly one top item is made per entry, also for one with nothing to write. Skipping an
    // entry would shift the later indices and pair ticks with the wrong turnstile.
    for (const SiteReviewTurnstile &t : turnstiles_) {
        auto *top = new QTreeWidgetItem(tree_);
        if (!t.reason.isEmpty()) {
            // In the run, but nothing to write there: the technician sees why.
            //: a turnstile in the review with nothing to write: %1 its name, %2 its port,
            //: %3 why (e.g. "no answer", "matches")
            top->setText(ColumnRow, tr("%1 (%2): %3").arg(t.name, t.port, t.reason));
            top->setText(ColumnTemplate, t.templateFile);
            // Neither checkable nor given a check state, so it has no box, reads as unticked, and
            // setTurnstileTicked leaves it alone.
            top->setFlags(Qt::ItemIsEnabled);
            top->setForeground(ColumnRow, palette().brush(QPalette::Disabled, QPalette::Text));
            continue;
        }
        //: a turnstile in the review: %1 its name, %2 its port, %n how many rows differ
        top->setText(ColumnRow, tr("%1 (%2): %n row(s) differ", nullptr,
                                   static_cast<int>(t.differences.size()))
                                    .arg(t.name, t.port));
        // Auto-tristate ties the parent's box to its rows: it shows partly ticked when only some
        // are, and setting it sets every row beneath.
        top->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        top->setText(ColumnTemplate, t.templateFile);
        QFont bold = top->font(ColumnRow);
        bold.setBold(true);
        top->setFont(ColumnRow, bold);
        for (const TemplateDifference &d : t.differences) {
            auto *item = new QTreeWidgetItem(top);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            // rowItem finds the item by this number, not by its place under the parent or its
            // caption.
            item->setData(ColumnRow, kRowRole, d.row);
            // The caption begins with the row's number.
            item->setText(ColumnRow, QString::fromUtf8(kParameterRows[d.row].caption));
            // A value that was not read leaves the cell empty, so it can't be taken for a 0 that
            // was read.
            item->setText(ColumnRead, d.value ? QString::number(*d.value) : QString());
            item->setText(ColumnTemplate, QString::number(d.templateValue));
            item->setText(ColumnMark, ReviewDiffersMark());
            const bool warn = outOfRange(d);
            if (warn) {
                item->setText(ColumnNote, ReviewRangeNote(d.row, true));
                item->setBackground(ColumnTemplate, ReviewWarningColour());
                item->setBackground(ColumnNote, ReviewWarningColour());
            }
            // Setting a state is also what makes the box appear. With a range of 0 to 50, a
            // template value of 60 starts unticked and one of 40 ticked.
            item->setCheckState(ColumnRow, warn ? Qt::Unchecked : Qt::Checked);
        }
        // With no child ticked the tri-state parent reads as unticked by itself.
        if (top->childCount() == 0)
            top->setCheckState(ColumnRow, Qt::Unchecked);
    }
    tree_->expandAll();
    for (int c = ColumnRow; c < ColumnCount; ++c)
        tree_->resizeColumnToContents(c);
    // Frame and a little slack first, then the column widths: the width at which no column needs
    // scrolling.
    int wanted = 2 * tree_->frameWidth() + fontMetrics().averageCharWidth() * 4;
    for (int c = ColumnRow; c < ColumnCount; ++c)
        wanted += tree_->columnWidth(c);

    summary_ = new QLabel(this);
    summary_->setTextFormat(Qt::PlainText);
    summary_->setObjectName(QStringLiteral("Summary"));
    save_ =
        new QCheckBox(tr("&Save to EEPROM (\"M\") where every written row reads back right"), this);
    verify_ = new QCheckBox(tr("&Verify the EEPROM after saving"), this);
    // Matches the save box, which starts unticked; the connection below only acts on a change.
    verify_->setEnabled(false);
    // Without a save there is nothing in the EEPROM to check.
    connect(save_, &QCheckBox::toggled, verify_, &QWidget::setEnabled);
    write_ = new QPushButton(tr("&Write"), this);
    write_->setDefault(true);
    cancel_ = new QPushButton(tr("Cancel"), this);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(save_);
    buttons->addWidget(verify_);
    buttons->addStretch();
    buttons->addWidget(write_);
    buttons->addWidget(cancel_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(tree_, 1);
    layout->addWidget(summary_);
    layout->addLayout(buttons);

    connect(write_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Write is there while something is ticked to write.
    const auto ticksChanged = [this] {
        summary_->setText(summaryText());
        bool any = false;
        for (int i = 0; i < turnstileCount(); ++i)
            any = any || isTurnstileTicked(i);
        write_->setEnabled(any);
    };
    // Connected after the tree is filled and the label and button exist, as the slot uses both.
    // The direct call that follows sets their first state.
    connect(tree_, &QTreeWidget::itemChanged, this, ticksChanged);
    ticksChanged();
    // Every column in sight, the notes included.
    const QMargins margins = layout->contentsMargins();
    resize(
        std::max(fontMetrics().averageCharWidth() * 100, wanted + margins.left() + margins.right()),
        fontMetrics().height() * 30);
}

QTreeWidgetItem *SiteReviewDialog::turnstileItem(int index) const
{
    return tree_->topLevelItem(index);
}

// Gives null for an unknown index or a row not listed there, which the callers take as unticked or
// as nothing to set.
QTreeWidgetItem *SiteReviewDialog::rowItem(int index, int row) const
{
    QTreeWidgetItem *top = turnstileItem(index);
    for (int c = 0; top && c < top->childCount(); ++c) {
        if (top->child(c)->data(ColumnRow, kRowRole).toInt() == row)
            return top->child(c);
    }
    return nullptr;
}

bool SiteReviewDialog::isTurnstileTicked(int index) const
{
    const QTreeWidgetItem *top = turnstileItem(index);
    // A partly ticked parent counts too, so one ticked row is enough.
    return top && top->checkState(ColumnRow) != Qt::Unchecked;
}

// Ticking a turnstile ticks all its rows, those outside their range included; the summary follows
// through itemChanged.
void SiteReviewDialog::setTurnstileTicked(int index, bool ticked)
{
    if (QTreeWidgetItem *top = turnstileItem(index);
        top && (top->flags() & Qt::ItemIsUserCheckable))
        top->setCheckState(ColumnRow, ticked ? Qt::Checked : Qt::Unchecked);
}

bool SiteReviewDialog::isRowTicked(int index, int row) const
{
    const QTreeWidgetItem *item = rowItem(index, row);
    return item && item->checkState(ColumnRow) == Qt::Checked;
}

void SiteReviewDialog::setRowTicked(int index, int row, bool ticked)
{
    if (QTreeWidgetItem *item = rowItem(index, row))
        item->setCheckState(ColumnRow, ticked ? Qt::Checked : Qt::Unchecked);
}

bool SiteReviewDialog::saveToEeprom() const
{
    return save_->isChecked();
}

bool SiteReviewDialog::verifyEeprom() const
{
    // Both are tested because unticking the save box only disables the verify box, which keeps its
    // tick.
    return save_->isChecked() && verify_->isChecked();
}

std::vector<std::vector<TemplateDifference>> SiteReviewDialog::chosen() const
{
    // One entry per turnstile, left empty where nothing is ticked, so the caller can match entries
    // to its own list by index.
    std::vector<std::vector<TemplateDifference>> out(turnstiles_.size());
    for (std::size_t i = 0; i < turnstiles_.size(); ++i) {
        for (const TemplateDifference &d : turnstiles_[i].differences) {
            if (isRowTicked(static_cast<int>(i), d.row))
                out[i].push_back(d);
        }
    }
    return out;
}

QString SiteReviewDialog::summaryText() const
{
    int turnstiles = 0, rows = 0, warnings = 0;
    const auto picked = chosen();
    for (std::size_t i = 0; i < picked.size(); ++i) {
        // With 2, 0 and 1 rows ticked on three turnstiles, this gives 3 rows on 2 turnstiles.
        turnstiles += picked[i].empty() ? 0 : 1;
        rows += static_cast<int>(picked[i].size());
        // Counts over all the differences, not just the picked ones, so the number stays the same
        // as ticks change.
        for (const TemplateDifference &d : turnstiles_[i].differences)
            warnings += outOfRange(d) ? 1 : 0;
    }
    //: %1: "N rows" (its own plural), %2: "N turnstiles"
    QString text =
        tr("%1 ticked to write on %2.")
            .arg(tr("%n row(s)", nullptr, rows), tr("%n turnstile(s)", nullptr, turnstiles));
    if (warnings > 0)
        text += QLatin1Char(' ') + tr("%n template value(s) outside the row's range, left unticked "
                                      "unless you tick them.",
                                      nullptr, warnings);
    return text;
}
