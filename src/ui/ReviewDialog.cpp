#include "ui/ReviewDialog.h"

#include "ui/Handlers.h"
#include "ui/Messages.h"

#include <QBrush>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{

// Leaves out the editable and checkable flags; fill() adds the checkable one to the caption of a
// differing row. The table takes ownership when the item is set into it.
QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

// Differences stand out in the mark column; values outside their range in the note.
QString ReviewDiffersMark()
{
    return QStringLiteral("\u2260");
}

QColor ReviewWarningColour()
{
    return QColor(0xFF, 0xE0, 0x80);
}

QString ReviewRangeNote(int row, bool unticked)
{
    const QString range = QString::fromUtf8(kParameterRows[row].rangeLabel);
    //: %1 is the row's range, "[ 3...12 ]".
    return unticked ? ReviewDialog::tr("Outside %1: not ticked, so not applied").arg(range)
                    //: %1 is the row's range, "[ 3...12 ]".
                    : ReviewDialog::tr("Outside %1").arg(range);
}

ReviewDialog::ReviewDialog(const std::array<QString, kRowCount> &current, const ParameterSet &other,
                           const QString &source, QWidget *parent)
    : QDialog(parent), current_(current), other_(other), source_(source)
{
    setObjectName(QStringLiteral("ReviewDialog"));
    setWindowTitle(tr("Review Parameters"));

    sourceLabel_ = new QLabel(this);
    sourceLabel_->setTextFormat(Qt::PlainText);
    summary_ = new QLabel(this);
    summary_->setTextFormat(Qt::PlainText);
    summary_->setObjectName(QStringLiteral("Summary"));

    table_ = new QTableWidget(kRowCount, ColumnCount, this);
    table_->setHorizontalHeaderLabels({tr("Parameter"),
                                       //: Column: the value in the main window's edit
                                       tr("Window"),
                                       //: Column: the value compared with (replaced by the
                                       //: first word of where it comes from)
                                       tr("Other"), QString(),
                                       //: Column: why a value needs a look
                                       tr("Note")});
    table_->verticalHeader()->hide();
    // All nineteen rows fit without scrolling at any scale.
    table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setSectionResizeMode(ColumnRow, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(ColumnNote, QHeaderView::Stretch);

    differencesOnly_ = new QCheckBox(tr("&Differences only"), this);
    standard_ = new QPushButton(tr("&Standard Values"), this);
    standard_->setToolTip(tr("Compare the window with the standard values"));
    //: Puts the ticked values into the main window's edits
    apply_ = new QPushButton(tr("&Apply"), this);
    apply_->setDefault(true);
    cancel_ = new QPushButton(tr("Cancel"), this);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(differencesOnly_);
    buttons->addStretch();
    buttons->addWidget(standard_);
    buttons->addWidget(apply_);
    buttons->addWidget(cancel_);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(sourceLabel_);
    layout->addWidget(table_, 1);
    layout->addWidget(summary_);
    layout->addLayout(buttons);

    connect(differencesOnly_, &QCheckBox::toggled, this, Guarded([this] { applyFilter(); }));
    connect(standard_, &QPushButton::clicked, this,
            Guarded([this] { compareWithStandardValues(); }));
    connect(apply_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(table_, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem *item) { Guarded([this, item] { rowTicked(item); })(); });

    fill();
    // Room for every row and the longest caption with its note.
    const int rowHeight = table_->verticalHeader()->defaultSectionSize();
    resize(fontMetrics().averageCharWidth() * 135, rowHeight * (kRowCount + 1) + 5 * rowHeight);
}

void ReviewDialog::compareWithStandardValues()
{
    other_ = standardParameterSet();
    //: Where the compared values come from; its first word heads their column
    source_ = tr("Standard values");
    fill();
}

QString ReviewDialog::sourceText() const
{
    //: %1 is where the other values come from: a file, the controller, ...
    return tr("Window compared with: %1").arg(source_);
}

QString ReviewDialog::summaryText() const
{
    //: %1 rows differ of the %2 rows that both sides have
    QString text =
        tr("Rows that differ: %1 of %2").arg(comparison_.differing).arg(comparison_.compared);
    int ticked = 0;
    for (int row = 0; row < kRowCount; ++row)
        ticked += isTicked(row) ? 1 : 0;
    if (comparison_.differing > 0)
        //: Follows the rows that differ: how many of them Apply takes
        text += tr(", ticked to apply: %1").arg(ticked);
    if (comparison_.warnings > 0)
        //: Follows the summary: how many of the other values lie outside their row's range
        text += tr("; values outside the range: %1").arg(comparison_.warnings);
    return text;
}

void ReviewDialog::fill()
{
    comparison_ = compareParameterTexts(current_, other_);
    const QSignalBlocker block(table_);
    for (int row = 0; row < kRowCount; ++row) {
        const RowComparison &c = comparison_.rows[row];
        auto *caption = readOnlyItem(QString::fromUtf8(kParameterRows[row].caption));
        // Only a differing row can be chosen, and it starts chosen unless its
        // value lies outside the row's range: such a value is applied only when
        // the technician ticks it.
        if (c.differs) {
            caption->setFlags(caption->flags() | Qt::ItemIsUserCheckable);
            caption->setCheckState(c.outOfRange ? Qt::Unchecked : Qt::Checked);
        }
        table_->setItem(row, ColumnRow, caption);
        table_->setItem(row, ColumnWindow, readOnlyItem(c.current));
        table_->setItem(row, ColumnOther,
                        readOnlyItem(c.other ? QString::number(*c.other) : QString()));
        table_->setItem(row, ColumnMark, readOnlyItem(c.differs ? ReviewDiffersMark() : QString()));
        auto *noteItem = readOnlyItem(c.outOfRange ? ReviewRangeNote(row, c.differs) : QString());
        if (c.outOfRange) {
            table_->item(row, ColumnOther)->setBackground(ReviewWarningColour());
            noteItem->setBackground(ReviewWarningColour());
        }
        table_->setItem(row, ColumnNote, noteItem);
    }
    // "Controller", "File", "Standard", "History": the source's first word.
    table_->horizontalHeaderItem(ColumnOther)
        ->setText(source_.section(QRegularExpression(QStringLiteral("[: ]")), 0, 0));
    table_->resizeColumnToContents(ColumnWindow);
    table_->resizeColumnToContents(ColumnOther);
    table_->resizeColumnToContents(ColumnMark);
    sourceLabel_->setText(sourceText());
    summary_->setText(summaryText());
    applyFilter();
}

void ReviewDialog::rowTicked(QTableWidgetItem *item)
{
    if (item->column() != ColumnRow)
        return;
    const int row = item->row();
    const RowComparison &c = comparison_.rows[row];
    if (c.differs && c.outOfRange && item->checkState() == Qt::Checked && !outOfRangeAllowed_) {
        //: %1 row number, %2 its value, %3 its range "[ 3...12 ]", %4 the write button.
        const QString question =
            tr("The value %2 of row %1 lies outside its range %3.\n\n"
               "Apply values outside their ranges to the window? They reach the controller "
               "only when you click %4.")
                .arg(row, 2, 10, QLatin1Char('0'))
                .arg(c.other ? QString::number(*c.other) : QString())
                .arg(QString::fromUtf8(kParameterRows[row].rangeLabel))
                .arg(QStringLiteral("\"Записать\""));
        if (AskYesNo(question)) {
            outOfRangeAllowed_ = true;
        } else {
            const QSignalBlocker block(table_);
            item->setCheckState(Qt::Unchecked);
        }
    }
    summary_->setText(summaryText());
}

// Hides only rows without a difference. Those cannot be ticked, so a hidden row never adds to what
// is applied, and filtering leaves the ticks alone.
void ReviewDialog::applyFilter()
{
    const bool only = differencesOnly_->isChecked();
    for (int row = 0; row < kRowCount; ++row)
        table_->setRowHidden(row, only && !comparison_.rows[row].differs);
}

// `row` must lie in 0..kRowCount-1. The test for a difference comes first, so a row that matches
// is never ticked, whatever its item holds.
bool ReviewDialog::isTicked(int row) const
{
    const QTableWidgetItem *item = table_->item(row, ColumnRow);
    return comparison_.rows[row].differs && item && item->checkState() == Qt::Checked;
}

// Rows that match are ignored, since setting a check state would give them a check box. A real
// change emits itemChanged, which updates the summary.
void ReviewDialog::setTicked(int row, bool ticked)
{
    if (comparison_.rows[row].differs)
        table_->item(row, ColumnRow)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

// Goes through the check box, whose toggled signal applies the filter; setting the state it
// already has does nothing.
void ReviewDialog::setDifferencesOnly(bool on)
{
    differencesOnly_->setChecked(on);
}

// An empty optional means "leave this edit alone", which differs from an empty text. The value is
// formatted as fill() formats the "Other" cell, so the edit receives the text that was shown.
std::array<std::optional<QString>, kRowCount> ReviewDialog::chosenTexts() const
{
    std::array<std::optional<QString>, kRowCount> texts{};
    for (int row = 0; row < kRowCount; ++row) {
        if (isTicked(row) && comparison_.rows[row].other)
            texts[row] = QString::number(*comparison_.rows[row].other);
    }
    return texts;
}
