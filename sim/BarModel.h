#pragma once
// A turnstile bar that moves, so that the angle a program polls changes the way a
// real one does. Deliberately simple: the bar rests at parameter 00's angle; a
// passage sends it toward the end position of its direction (parameter 01 for
// entry, 02 for exit) at the high speed, it changes to the low speed at the
// slow/fast angle of that direction (07, 08), and on the way back it runs at the
// low speed until that angle and at the high speed from there to rest.
//
// Speeds: a speed parameter v (09 low, 10 high) moves the bar v/2 angle units a
// second, at least 0.5: the standard 240 and 175 give 120 and 87.5 units a second,
// so an entry stroke of 116 units takes about 1.2 s each way.
//
// Time is whatever the caller says it is: every call takes the time point it
// stands at, and nothing here reads a clock, so tests step it exactly.

#include <chrono>
#include <cstdint>
#include <optional>

namespace sim
{

struct BarParameters {
    int rest = 116;                      // 00
    int endEntry = 0, endExit = 240;     // 01, 02
    int slowEntry = 65, slowExit = 175;  // 07, 08
    int lowSpeed = 175, highSpeed = 240; // 09, 10
};

enum class Direction { Entry = 0, Exit = 1 };

class BarModel
{
  public:
    using Clock = std::chrono::steady_clock;
    using Time = Clock::time_point;
    using Seconds = std::chrono::duration<double>;

    // Held at `angle`, not moving, until start().
    explicit BarModel(std::uint8_t angle = 0) : heldAngle_(angle) {}

    // From `now` on the bar moves: at rest, a passage `passageAfter` after each
    // permission (none when unset), and with `walkEvery` set a passage of its own,
    // alternating entry and exit, each time the bar has rested that long.
    void start(Time now, std::optional<Seconds> passageAfter, std::optional<Seconds> walkEvery);
    // Stops the bar at `angle` and keeps it there; permissions are then ignored.
    void hold(std::uint8_t angle);
    bool moving() const { return running_; }

    void setParameters(const BarParameters &p) { params_ = p; }

    // A permission granted at `at` that lapses at `until`: with passages on, a
    // passage follows it once `passageAfter` has gone by, unless it lapsed first.
    // A newer permission of the same direction replaces the older one.
    void permit(Direction d, Time at, Time until);
    // A passage now (as soon as the bar is at rest, when it is moving).
    void passage(Direction d, Time at);

    // Moves the model on to `t` (never backwards) and gives the angle there.
    std::uint8_t angleAt(Time t);
    // Moves the model on to `t`: true when the bar is not in a passage there.
    bool atRest(Time t);
    // Passages begun so far in direction `d`.
    int passages(Direction d) const { return passages_[static_cast<int>(d)]; }

  private:
    enum class Phase { Rest, Out, Back };
    void advanceTo(Time t);
    // Starts the earliest passage due by `t`; false when none is.
    bool startDuePassage(Time t);
    int endOf(Direction d) const;
    int slowOf(Direction d) const;

    BarParameters params_;
    bool running_ = false;
    std::uint8_t heldAngle_ = 0;
    Time now_{};
    Phase phase_ = Phase::Rest;
    Direction dir_ = Direction::Entry;
    double x_ = 0; // distance from rest along the stroke of `dir_`, in angle units
    std::optional<Seconds> passageAfter_, walkEvery_;
    std::optional<Time> due_[2];   // passages waiting, by direction
    std::optional<Time> lapse_[2]; // when the permission behind each lapses
    Time restSince_{};
    Direction nextWalk_ = Direction::Entry;
    int passages_[2] = {0, 0};
};

} // namespace sim
