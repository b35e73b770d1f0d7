#pragma once
// morvalin-cli --site FILE: a command on every turnstile of a site at once.

#include "CliOptions.h"

#include <optional>

class TraceSink;

// Reads the site file, checks everything that can be checked before a byte is
// sent (exit status 2 and nothing sent when any of it fails), runs the command
// on the turnstiles chosen and prints what each one did; the exit status, the
// worst of the turnstiles'.
// The run sets a PDF, which needs Qt's fonts and so a QGuiApplication (the
// "offscreen" platform serves without a display) where all else needs Qt Core.
bool SiteCommandWritesPdf(const CliOptions &options);

int RunSiteCommand(const CliOptions &options, TraceSink *trace);

// For a command on one turnstile of a site (--site FILE --only NAME): puts the
// turnstile's port and rate into `options` and the site's and turnstile's names
// for its records. nullopt when done, else the exit status (2, said why).
std::optional<int> ChooseSiteTurnstile(CliOptions &options);
