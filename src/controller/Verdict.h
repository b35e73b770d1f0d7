#pragma once
// One verdict per turnstile: how its part of a run ended, made once here from the
// run's result, so that the Site window's row, the window's report, the shell
// tool's text and JSON and the visit report can never tell the same run apart.

#include "controller/SiteRun.h"

enum class Outcome {
    NotRead,      // left out of the run, or stopped before its read was complete
    PortNotOpen,  // its port did not open: nothing was sent
    NoAnswer,     // a transaction did not go through (no answer, refused, line failed)
    Matches,      // read; every row it takes part in is as the template has it
    Differs,      // read; rows differ from the template (verify: from the values given)
    NoTemplate,   // read; there is no template to compare with
    Applied,      // the differing rows were written and all read back as written
    AppliedSaved, // ... and "M" went out
    WriteFailed,  // a write failed or was stopped; the rows before it were written
    VerifyFailed, // a written row read back otherwise, or its read-back failed; not saved
    SaveFailed,   // written (and read back where asked), but "M" did not go out
    Written,      // write: every row written (and read back as written where asked)
    Saved,        // "M" went out
    Loaded,       // "L" went out
    AngleRead,    // the angle was read (a watch: it ran until stopped)
};

struct Verdict {
    Outcome outcome = Outcome::NotRead;
    // Its exit status (Exit::...).
    int status = 0;
    // The row it failed or stopped at, or that first read back otherwise; -1: none.
    int row = -1;
    // A stop ended it (nothing was sent for `row`).
    bool interrupted = false;
    // The controller refused (a wrong echo or a non-zero status), rather than
    // staying silent.
    bool refused = false;
    // What came back was no reply at all (a wrong echo), or nothing while other
    // processes had the line open: another program may be using the line.
    bool garbage = false;
};

Verdict Classify(const SiteTurnstileResult &result);

// What an apply's turnstile holds after the run, as far as the run knows: a row
// read back as it read back; a row written and acknowledged (or read back after
// a cut reply) as written; a row whose write could not be told (`unknown`)
// without a value; every other row as it was read before. Its time is now.
ParameterSet ValuesAfter(const SiteTurnstileResult &result);
