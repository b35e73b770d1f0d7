#pragma once
// The tool's stop: SIGINT or SIGTERM asks the run to finish the transaction
// each line is in and end there.

class WakeEvent;

// Installs the SIGINT/SIGTERM handlers that request the stop.
void InstallStopHandlers();
// Set by a stop signal, for the run's wait set to wake for.
const WakeEvent &StopEvent();
