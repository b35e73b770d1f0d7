/*
 * Takes the bar's current angle as the value of a parameter row, after the technician has agreed,
 * and can put the previous value back. The live angle view calls in through two callbacks; each
 * controller exchange goes through the main window, which may turn it down while the line is busy.
 * Taking and undoing share one write path that counts as done only when the row reads back as
 * written. Only then do the undo state and the history change, and the view's status line follows
 * last.
 */
#include "ui/TeachIn.h"

#include "controller/Commissioning.h"
#include "controller/History.h"
#include "controller/ParameterRows.h"
#include "texts/CliTexts.h"
#include "texts/CommissionTexts.h"
#include "texts/FileTexts.h"
#include "texts/Texts.h"
#include "ui/LiveAngle.h"
#include "ui/Messages.h"
#include "ui/PassTestWindow.h"
#include "ui/Unit1.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

// `row` indexes the table unchecked, so it must already be a valid row.
QString caption(int row)
{
    return QString::fromUtf8(kParameterRows[row].caption);
}

} // namespace

// The caller learns the decision from exec() alone. `force_` stays null when the value is in
// range, so ForceBox() may return null.
TeachDialog::TeachDialog(int row, int before, int after, bool inRange, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TeachDialog"));
    //: The teach-in dialog's title
    setWindowTitle(tr("Teach-in"));
    auto *layout = new QVBoxLayout(this);
    auto *what = new QLabel(caption(row), this);
    what->setTextFormat(Qt::PlainText);
    layout->addWidget(what);
    if (const char *hint = kParameterRows[row].hint) {
        auto *hintLabel = new QLabel(QString::fromUtf8(hint), this);
        hintLabel->setTextFormat(Qt::PlainText);
        hintLabel->setWordWrap(true);
        layout->addWidget(hintLabel);
    }
    auto *change = new QLabel(QStringLiteral("%1 → %2").arg(before).arg(after), this);
    change->setObjectName(QStringLiteral("Change"));
    QFont large = change->font();
    large.setPointSizeF(large.pointSizeF() * 1.6);
    large.setBold(true);
    change->setFont(large);
    change->setAlignment(Qt::AlignCenter);
    layout->addWidget(change);
    auto *buttons = new QDialogButtonBox(this);
    //: Writes the taught value
    accept_ = buttons->addButton(tr("&Accept"), QDialogButtonBox::AcceptRole);
    accept_->setObjectName(QStringLiteral("AcceptButton"));
    buttons->addButton(QDialogButtonBox::Cancel);
    if (!inRange) {
        auto *outside = new QLabel(CommissionText::OutsideRange(row, after), this);
        outside->setTextFormat(Qt::PlainText);
        outside->setWordWrap(true);
        layout->addWidget(outside);
        force_ = new QCheckBox(tr("&Write it all the same"), this);
        force_->setObjectName(QStringLiteral("ForceBox"));
        layout->addWidget(force_);
        accept_->setEnabled(false);
        // Unticking the box disables Accept again.
        connect(force_, &QCheckBox::toggled, accept_, &QPushButton::setEnabled);
    }
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The view is the parent, so this object goes with it; the callbacks set here hold `this`.
TeachIn::TeachIn(TForm1 &form, LiveAngleWindow &view) : QObject(&view), form_(form), view_(view)
{
    view.OnTake = [this](int row) { Take(row); };
    view.OnUndo = [this] { Undo(); };
}

// Passes on whether an undo is possible, so `last_` must be up to date before this is called.
void TeachIn::tell(const QString &text)
{
    view_.SetTeachStatus(text, CanUndo());
}

bool TeachIn::write(int row, std::uint8_t value)
{
    TeachWrite w;
    // When the exchange is refused `w` holds no result, so it must not be looked at.
    if (!form_.Exchange([&] { w = WriteTaught(form_.Protocol(), row, value); })) {
        tell(tr("The line is busy; try again when the command is done."));
        return false;
    }
    if (!w.write.ok()) {
        ShowMessage(WriteFailureText(w.write, caption(row)));
        return false;
    }
    if (!w.readBack.ok()) {
        ShowMessage(ReadFailureText(w.readBack, caption(row)));
        return false;
    }
    if (w.readBack.value != value) {
        ShowMessage(CliText::ReadBackOtherwise(RowNumberText(row), value, w.readBack.value));
        return false;
    }
    // The main window's fields count from 1: row 5 is shown in Edit(6). The field changes only
    // once the read-back agrees.
    form_.Edit(row + 1)->setText(QString::number(value));
    return true;
}

void TeachIn::Take(int row)
{
    if (!IsTeachableRow(row))
        return;
    TeachReading reading;
    if (!form_.Exchange([&] { reading = ReadForTeach(form_.Protocol(), row); })) {
        tell(tr("The line is busy; try again when the command is done."));
        return;
    }
    if (reading.angleReply != ControllerProtocol::Reply::Received) {
        ShowMessage(Msg::NoAnswer);
        return;
    }
    if (!reading.old.ok()) {
        ShowMessage(ReadFailureText(reading.old, caption(row)));
        return;
    }
    // The dialog shows this one reading and Accept writes the same number, even if the bar has
    // moved meanwhile.
    TeachDialog dialog(row, reading.old.value, reading.angle, reading.inRange, &view_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!write(row, reading.angle))
        return;
    // One step is kept: after 40 → 52 and then 52 → 60, an undo restores 52 and no further. A
    // failed write leaves the earlier step in place.
    last_ = Taught{row, reading.old.value, reading.angle};
    History history;
    // A history failure is only reported; the value stays written and can still be undone.
    if (const auto failure = RecordTeach(history, MainWindowTurnstile(), row, reading.old.value,
                                         reading.angle, false))
        ShowMessage(HistoryFailureText(*failure));
    //: %1 the row, its old and its new value
    tell(tr("Taught: %1").arg(CommissionText::TeachChange(row, reading.old.value, reading.angle)));
}

void TeachIn::Undo()
{
    if (!last_)
        return;
    // A copy, since `last_` is emptied before the values are used for the history and the status.
    const Taught t = *last_;
    // On failure `last_` is kept, so the undo can be tried again.
    if (!write(t.row, t.before))
        return;
    last_.reset();
    History history;
    if (const auto failure =
            RecordTeach(history, MainWindowTurnstile(), t.row, t.after, t.before, true))
        ShowMessage(HistoryFailureText(*failure));
    //: %1 the row, the taught value and the old one put back
    tell(tr("Undone: %1").arg(CommissionText::TeachChange(t.row, t.after, t.before)));
}
