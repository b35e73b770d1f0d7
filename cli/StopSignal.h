#pragma once
// The tool's stop: SIGINT or SIGTERM asks every port's job to finish the
// transaction it is in and end there.

#include <QtGlobal>

class WakeEvent;

// Installs the SIGINT/SIGTERM handlers that request the stop.
void InstallStopHandlers();
// Set by a stop signal, for a wait set to wake for.
const WakeEvent &StopEvent();
// Set once a stop signal arrived.
bool StopRequested();
// Milliseconds of the monotonic clock.
qint64 MonotonicMs();
// Waits until `deadlineMs` of the monotonic clock or a stop signal; false on a stop.
bool WaitUnlessStopped(qint64 deadlineMs);
