#pragma once
// The ways the system asks a program in a terminal to stop (SIGINT and SIGTERM
// on Linux; Ctrl+C, Ctrl+Break and closing the console on Windows), turned into
// an event a wait set wakes for.

class WakeEvent;

// From now on each such request sets `stop`, which must live as long as the
// program. Waits that a request interrupts go on to their own deadlines: only
// the event ends them, so that an exchange under way is never cut short.
void InstallStopSignals(WakeEvent &stop);

// A write to a pipe whose reader went away fails (EPIPE) instead of ending the
// program (SIGPIPE on Linux; Windows has no such signal).
void KeepWritingWhenReaderLeaves();
