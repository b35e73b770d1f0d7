/*
 * Collects what one port's job has to say and turns it into a JobResult. Messages for the reader
 * go through the shared Console during the run, while rows, extra fields and the first error wait
 * until Finish puts them into the JSON. The status only moves towards the worse one, so the order
 * in which failures arrive does not matter for it.
 */
#include "JobReport.h"

#include "controller/ParameterRows.h"

#include "platform/ErrnoName.h"
#include "platform/NetPort.h"
#include "texts/Language.h"
#include <QJsonObject>

QString FailureKind(TransactionOutcome outcome)
{
    switch (outcome) {
    case TransactionOutcome::Ok:
        // Ok is no failure and leaves the switch, ending in the empty string below.
        break;
    case TransactionOutcome::NoAnswer:
        return QStringLiteral("no-answer");
    case TransactionOutcome::Refused:
        return QStringLiteral("refused");
    case TransactionOutcome::Garbage:
        return QStringLiteral("garbage");
    case TransactionOutcome::InvalidValue:
        return QStringLiteral("invalid-value");
    case TransactionOutcome::LineFailed:
        return QStringLiteral("line-failed");
    }
    return {};
}

QJsonArray SharersDocument(const std::vector<LineSharer> &sharers)
{
    QJsonArray list;
    for (const LineSharer &s : sharers) {
        QJsonObject item;
        item.insert(QStringLiteral("pid"), s.pid);
        item.insert(QStringLiteral("name"), s.name);
        list.append(item);
    }
    return list;
}

JobReport::JobReport(const CliOptions &options, Console &console, const QString &port,
                     const QString &device)
    : options_(options), console_(console), port_(port), device_(device)
{
    json_.Set(QStringLiteral("port"), port);
    json_.Set(QStringLiteral("device"),
              device_.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(device_));
    // In the documented place, known only at the end.
    json_.Set(QStringLiteral("ok"), false);
}

void JobReport::Out(const QString &line)
{
    if (options_.json)
        return;
    // With several ports the lines are gathered in text_ and handed over by Finish, so that one
    // port's output stays together. When streaming they go out at once, each with its port in
    // front.
    if (console_.Several() && !streaming_)
        text_ += line.toUtf8() + '\n';
    else
        console_.Out((console_.Several() ? port_ + QStringLiteral(": ") : QString()).toUtf8() +
                     line.toUtf8() + '\n');
}

void JobReport::Error(const QString &message)
{
    console_.Error(port_, message);
}

void JobReport::Fail(int status, const QString &message)
{
    Error(message);
    status_ = WorseStatus(status_, status);
    // The first message stays, as later failures often follow from it, while the status may still
    // get worse.
    if (error_.isEmpty())
        error_ = message;
}

void JobReport::Fail(int status, const std::function<QString()> &say)
{
    Error(say());
    status_ = WorseStatus(status_, status);
    if (error_.isEmpty()) {
        // The text is made a second time while this scope is alive, so the JSON's error does not
        // depend on the user's language.
        const UntranslatedScope english;
        error_ = say();
    }
}

void JobReport::Status(int status)
{
    status_ = WorseStatus(status_, status);
}

OrderedJson &JobReport::AddRow(int row, int value)
{
    OrderedJson doc;
    doc.Set(QStringLiteral("row"), row)
        .Set(QStringLiteral("index"), kParameterRows[row].deviceIndex)
        .Set(QStringLiteral("value"), value);
    rows_.push_back(doc);
    return rows_.back();
}

void JobReport::Document(const OrderedJson &doc)
{
    console_.Out(doc.Text() + '\n');
}

void JobReport::Extra(const QString &key, const QJsonValue &value)
{
    extras_.emplace_back(key, value);
}

void JobReport::Errno(int error)
{
    // Zero means that no system error is known, so the field is then left out.
    if (error != 0)
        Extra(QStringLiteral("errno"), ErrnoNameOrNumber(error));
}

JobResult JobReport::Finish(bool withRows)
{
    json_.Set(QStringLiteral("ok"), status_ == Exit::Done);
    if (withRows)
        json_.Set(QStringLiteral("rows"), rows_);
    if (!error_.isEmpty())
        json_.Set(QStringLiteral("error"), error_);
    for (const auto &[key, value] : extras_)
        json_.Set(key, value);
    return {status_, text_, json_.Text(), device_};
}
