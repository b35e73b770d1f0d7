#pragma once
// What one port's run says: its lines of text output, its messages, its JSON
// document and its exit status, each to the right stream at the right time.

#include "CliOptions.h"
#include "Console.h"
#include "OrderedJson.h"

#include "controller/ExitStatus.h"
#include "controller/Protocol.h"
#include "platform/PortDevice.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

// A failed transaction's kind for the JSON documents ("no-answer", "refused",
// "garbage": what came back was no reply, "line-failed", "invalid-value"),
// the same in every language; empty for Ok.
QString FailureKind(TransactionOutcome outcome);

// The other processes that had a failed line open, as the documents list them:
// [{"pid": 4242, "name": "cat"}, ...].
QJsonArray SharersDocument(const std::vector<LineSharer> &sharers);

struct JobResult {
    int status = Exit::Done;
    QByteArray text; // standard output of a port among several, printed as a block
    QByteArray json; // the port's document, on one line
    QString device;  // where the port name leads; empty for no port name
};

class JobReport
{
  public:
    // `device`: where the port name leads (PortTargetOf), resolved once by the caller.
    JobReport(const CliOptions &options, Console &console, const QString &port,
              const QString &device);

    // A line of standard output in text form: at once for a single port (and
    // while streaming), else collected for the port's block.
    void Out(const QString &line);
    // A line of standard error, at once.
    void Error(const QString &message);
    // An error that sets the status; the first one is the document's "error".
    // A designed text, the same in every language:
    void Fail(int status, const QString &message);
    // A text of the tool's own, made by `say`: shown in the user's language,
    // and in the document in English, which never changes with the language.
    void Fail(int status, const std::function<QString()> &say);
    void Status(int status);
    // A member of the document's "rows", for further members.
    OrderedJson &AddRow(int row, int value);
    OrderedJson &Json() { return json_; }
    const QString &Device() const { return device_; }
    // Watch readings go out as they come, also with several ports.
    void SetStreaming() { streaming_ = true; }
    void Document(const OrderedJson &doc);
    // Members after the documented ones.
    void Extra(const QString &key, const QJsonValue &value);
    // The system's error behind the failure, by its name ("errno": "ENOENT"),
    // which reads the same in every language and on every system; none for 0.
    void Errno(int error);

    JobResult Finish(bool withRows);

  private:
    const CliOptions &options_;
    Console &console_;
    QString port_;
    QByteArray text_;
    OrderedJson json_;
    std::vector<OrderedJson> rows_;
    QString device_, error_;
    std::vector<std::pair<QString, QJsonValue>> extras_;
    int status_ = Exit::Done;
    bool streaming_ = false;
};
