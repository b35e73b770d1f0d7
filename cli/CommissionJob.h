#pragma once
// Commissioning one turnstile from the shell: teach-in of an angle row, the pass
// test, and putting back what a pass test left.

#include "CliOptions.h"
#include "JobReport.h"

#include "controller/Commissioning.h"
#include "controller/Protocol.h"

// Where the records of a port's run belong.
TurnstileIdentity IdentityOf(const CliOptions &options, const QString &port, const QString &device);

// Says so when a pass test left rows 03 and 04 at its values; true when one did.
bool TellPendingRestore(const CliOptions &options, const TurnstileIdentity &who, JobReport &report);
// The same from the history's entries as listed once for several ports.
bool TellPendingRestore(const CliOptions &options, const TurnstileIdentity &who, JobReport &report,
                        const std::vector<HistoryEntry> &entries);

void RunTeach(ControllerProtocol &protocol, const CliOptions &options, const TurnstileIdentity &who,
              JobReport &report);
void RunTestCycle(ControllerProtocol &protocol, const CliOptions &options,
                  const TurnstileIdentity &who, JobReport &report);
// The visit report of this one turnstile (report -o FILE on one --port): its rows
// as read now, and what was taught and tested on it the same day.
void RunVisitReport(ControllerProtocol &protocol, const CliOptions &options, const QString &port,
                    JobReport &report);
void RunRestore(ControllerProtocol &protocol, const CliOptions &options,
                const TurnstileIdentity &who, JobReport &report);
