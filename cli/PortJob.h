#pragma once
// One port's run of a command: its own TSerialPort and protocol, on a thread of
// its own when several ports run at once.

#include "CliOptions.h"
#include "Console.h"
#include "JobReport.h"
#include "SetFile.h"
#include "platform/Dcb.h"

#include <QString>
#include <optional>

class TraceSink;

// The line configuration every port opens with.
struct LineSetup {
    DCB dcb{};               // BaudRate 0: none stored, the default definition applies
    std::optional<int> baud; // --baud
};

// The record a port opens with: the stored one, else the default definition's;
// --baud sets its rate either way.
DCB LineDcbOf(const LineSetup &setup);

// Runs the command on `port`. Lines of a single port (and the readings of a
// watch) go out as they come; several ports' text output is collected in the
// result and printed in the order of the ports.
JobResult RunPortJob(const CliOptions &options, const RowSet &set, const LineSetup &setup,
                     const QString &port, TraceSink *trace, Console &console);
