#include "platform/TypedLimit.h"

#include <QLineEdit>
#include <QValidator>

namespace {

class TypedLengthValidator : public QValidator {
public:
    TypedLengthValidator(int maxChars, QObject *parent) : QValidator(parent), max_(maxChars) {}
    State validate(QString &input, int &) const override
    {
        // Text already longer than the limit may still be shortened, never lengthened.
        return input.size() <= max_ ? Acceptable : Invalid;
    }

private:
    int max_;
};

} // namespace

void LimitTyping(QLineEdit *edit, int maxChars)
{
    edit->setValidator(new TypedLengthValidator(maxChars, edit));
}
