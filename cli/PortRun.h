#pragma once
// A command on the lines named with --port: run as a site of its own, one
// turnstile per port, through the one engine every site run uses, and told port
// by port as the tool has always told it (text, JSON, exit status).

#include "CliOptions.h"
#include "Console.h"
#include "JobReport.h"
#include "SetFile.h"
#include "platform/Dcb.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class TraceSink;

// The line configuration every port opens with.
struct LineSetup {
    DCB dcb{};               // BaudRate 0: none stored, the default definition applies
    std::optional<int> baud; // --baud
};

// The record a port opens with: the stored one, else the default definition's;
// --baud sets its rate either way.
DCB LineDcbOf(const LineSetup &setup);

// Runs the command on every port of `options.ports` at once (`outFiles`: read
// -o's file for each, empty for none). Lines of a single port (and the readings
// of a watch) go out as they come; several ports' text output is collected in
// the results, in the order of the ports.
class PortRun
{
  public:
    // Resolves every port (where its name leads); nothing is opened before Run.
    PortRun(const CliOptions &options, const QStringList &outFiles, const RowSet &set,
            const LineSetup &setup, Console &console);
    ~PortRun();
    PortRun(const PortRun &) = delete;
    PortRun &operator=(const PortRun &) = delete;

    // The first two ports that name one line, by name or by where they lead;
    // nullopt when every port is a line of its own. Linear in the number of ports.
    std::optional<std::pair<int, int>> SamePortTwice() const;

    // Every port's trace goes to `trace` (nullptr: none).
    std::vector<JobResult> Run(TraceSink *trace);

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};
