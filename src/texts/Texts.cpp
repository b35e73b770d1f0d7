#include "texts/Texts.h"

namespace
{

QString failureText(const TransactionResult &result, const QString &caption, const QString &refusal)
{
    switch (result.outcome) {
    case TransactionOutcome::Ok:
        return {};
    case TransactionOutcome::NoAnswer:
    case TransactionOutcome::LineFailed:
        return Msg::NoAnswer;
    case TransactionOutcome::Refused:
    case TransactionOutcome::Garbage:
        return refusal + caption;
    case TransactionOutcome::InvalidValue:
        return Msg::InvalidValue(caption);
    }
    return {};
}

} // namespace

QString ReadFailureText(const TransactionResult &result, const QString &caption)
{
    return failureText(result, caption, Msg::ReadError);
}

QString WriteFailureText(const TransactionResult &result, const QString &caption)
{
    return failureText(result, caption, Msg::WriteError);
}
