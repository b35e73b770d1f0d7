#pragma once
// The exit status of a job on one line or many, as morvalin-cli ends with it;
// every turnstile's result carries one, and over several the worst wins.

namespace Exit
{
constexpr int Done = 0;
constexpr int Controller = 1; // no answer, refused, wrong echo, interrupted
constexpr int Usage = 2;      // usage, file or value error: nothing sent
constexpr int PortClosed = 3; // the port could not be opened
constexpr int Differs = 4;    // differences: check, verify, a dry run, a read-back
} // namespace Exit

// The worse of two statuses, in the order 2 > 3 > 1 > 4 > 0: a usage error stops
// everything before it starts, an unopened port is worse than a controller that
// failed, and a difference is the mildest fault.
int WorseStatus(int a, int b);
