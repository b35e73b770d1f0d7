#pragma once
// One port's run of a command: its own TSerialPort and protocol, on a thread of
// its own when several ports run at once.

#include "CliOptions.h"
#include "OrderedJson.h"
#include "SetFile.h"
#include "platform/Dcb.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <mutex>

class TraceSink;

// Exit statuses of the tool.
namespace Exit
{
constexpr int Done = 0;
constexpr int Controller = 1; // no answer, refused, wrong echo, interrupted
constexpr int Usage = 2;      // usage, file or value error: nothing sent
constexpr int PortClosed = 3; // the port could not be opened
constexpr int Differs = 4;    // verify found differences
} // namespace Exit

// The worse of two statuses: an unopened port over a controller failure over a
// difference; a usage error is worst, as it stops everything before it starts.
int WorseStatus(int a, int b);

// Standard output and standard error, shared by the ports' threads: every line
// is written whole. With several ports each message carries the port's name.
class Console
{
  public:
    explicit Console(bool severalPorts) : several_(severalPorts) {}
    void Out(const QByteArray &text);
    void Error(const QString &port, const QString &message);
    bool Several() const { return several_; }

  private:
    std::mutex mutex_;
    bool several_;
};

// Set once a stop signal arrived; jobs finish the transaction they are in.
bool StopRequested();
// Waits until `deadlineMs` of the monotonic clock or a stop signal; false on a stop.
bool WaitUnlessStopped(qint64 deadlineMs);
// Installs the SIGINT/SIGTERM handlers that request the stop.
void InstallStopHandlers();

// The line configuration every port opens with.
struct LineSetup {
    DCB dcb{};               // BaudRate 0: none stored, the default definition applies
    std::optional<int> baud; // --baud
};

struct JobResult {
    int status = Exit::Done;
    QByteArray text; // standard output of a port among several, printed as a block
    QByteArray json; // the port's document, on one line
    QString device;  // where the port name leads; empty for no port name
};

// Runs the command on `port`. Lines of a single port (and the readings of a
// watch) go out as they come; several ports' text output is collected in the
// result and printed in the order of the ports.
JobResult RunPortJob(const CliOptions &options, const RowSet &set, const LineSetup &setup,
                     const QString &port, TraceSink *trace, Console &console);
