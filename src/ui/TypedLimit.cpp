#include "ui/TypedLimit.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

namespace
{

// Refuses typed or pasted text that would make the edit longer than the limit.
// Qt stops consulting a validator while the current text is itself invalid, which
// a longer value set by the program is; the key filter covers that case.
class TypedLengthValidator : public QValidator
{
  public:
    TypedLengthValidator(int maxChars, QObject *parent) : QValidator(parent), max_(maxChars) {}
    State validate(QString &input, int &) const override
    {
        return input.size() <= max_ ? Acceptable : Invalid;
    }

  private:
    int max_;
};

class TypedLengthFilter : public QObject
{
  public:
    TypedLengthFilter(int maxChars, QLineEdit *edit) : QObject(edit), max_(maxChars), edit_(edit) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != edit_ || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString typed = key->text();
        if (typed.isEmpty() || !typed.at(0).isPrint())
            return false;
        const qsizetype after = edit_->text().size() - edit_->selectedText().size() + typed.size();
        // Text already longer than the limit may still be shortened, never lengthened.
        return after > max_ && after > edit_->text().size();
    }

  private:
    int max_;
    QLineEdit *edit_;
};

} // namespace

void LimitTyping(QLineEdit *edit, int maxChars)
{
    edit->setValidator(new TypedLengthValidator(maxChars, edit));
    edit->installEventFilter(new TypedLengthFilter(maxChars, edit));
}
