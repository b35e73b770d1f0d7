/*
 * Ranks statuses by severity, not by numeric value: Differs (4) ranks 1, so PortClosed (3), ranked
 * 3, beats it.
 */
#include "controller/ExitStatus.h"

namespace
{

int rank(int status)
{
    switch (status) {
    case Exit::Done:
        return 0;
    case Exit::Differs:
        return 1;
    case Exit::Controller:
        return 2;
    case Exit::PortClosed:
        return 3;
    default:
        return 4;
    }
}

} // namespace

int WorseStatus(int a, int b)
{
    return rank(a) >= rank(b) ? a : b;
}
