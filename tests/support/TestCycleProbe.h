#pragma once
// Tests read and set the test cycle's private state through this, by its
// designed names.

#include "controller/TestCycle.h"

#include <cstdint>

class TestCycleProbe
{
  public:
    explicit TestCycleProbe(TestCycle &cycle)
        : RestorePending(cycle.RestorePending), CycleRunning(cycle.CycleRunning),
          CyclePhase(cycle.CyclePhase), Saved03(cycle.Saved03), Saved04(cycle.Saved04),
          RestoreTimeouts(cycle.RestoreTimeouts)
    {
    }

    std::uint8_t &RestorePending;
    std::uint8_t &CycleRunning;
    std::uint8_t &CyclePhase;
    std::uint8_t &Saved03;
    std::uint8_t &Saved04;
    std::uint8_t &RestoreTimeouts;
};
