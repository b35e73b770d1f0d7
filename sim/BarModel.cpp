/*
 * Moves a simulated turnstile bar from one time point to the next, jumping between speed changes
 * instead of ticking in fixed steps. Permissions and direct passages only record due times;
 * advanceTo turns these into motion, running through rest, out and back until it reaches the
 * requested time. Requests and queries advance the model first, so they act on the state at their
 * own time. A time earlier than the model's clock leaves that clock where it is. While the bar is
 * held, requests are dropped and queries answer from the held state.
 */
#include "BarModel.h"

#include <algorithm>
#include <cmath>

namespace sim
{

namespace
{

double unitsPerSecond(int speed)
{
    // The floor of 1 keeps the speed above zero, since advanceTo divides by it.
    return std::max(speed, 1) / 2.0;
}

} // namespace

void BarModel::start(Time now, std::optional<Seconds> passageAfter,
                     std::optional<Seconds> walkEvery)
{
    // Pending passages and the walk order are reset, but parameters and passage counts carry over
    // a restart.
    running_ = true;
    now_ = restSince_ = now;
    phase_ = Phase::Rest;
    x_ = 0;
    passageAfter_ = passageAfter;
    walkEvery_ = walkEvery;
    due_[0] = due_[1] = std::nullopt;
    lapse_[0] = lapse_[1] = std::nullopt;
    nextWalk_ = Direction::Entry;
}

void BarModel::hold(std::uint8_t angle)
{
    running_ = false;
    heldAngle_ = angle;
}

void BarModel::permit(Direction d, Time at, Time until)
{
    if (!running_)
        return;
    // Must come before the slot is cleared: a passage already due under the older permission still
    // begins.
    advanceTo(at);
    const int i = static_cast<int>(d);
    due_[i] = lapse_[i] = std::nullopt;
    if (!passageAfter_)
        return;
    const Time due = at + std::chrono::duration_cast<Clock::duration>(*passageAfter_);
    // Nobody comes before the permission lapses: it lapses unused.
    if (due > until)
        return;
    due_[i] = due;
    lapse_[i] = until;
}

void BarModel::passage(Direction d, Time at)
{
    if (!running_)
        return;
    advanceTo(at);
    const int i = static_cast<int>(d);
    due_[i] = at;
    // With no lapse time, the request waits out a stroke in progress however long it takes.
    lapse_[i] = std::nullopt;
}

int BarModel::endOf(Direction d) const
{
    return d == Direction::Entry ? params_.endEntry : params_.endExit;
}

int BarModel::slowOf(Direction d) const
{
    return d == Direction::Entry ? params_.slowEntry : params_.slowExit;
}

bool BarModel::startDuePassage(Time t)
{
    std::optional<Time> best;
    int which = -1; // 0, 1: a permitted passage; 2: a walk
    for (int i = 0; i < 2; ++i) {
        if (!due_[i])
            continue;
        // A due time that went by during a stroke counts as now, so the passage starts late rather
        // than in the past.
        const Time at = std::max(*due_[i], now_);
        // The bar was busy until after the permission lapsed.
        if (lapse_[i] && at > *lapse_[i]) {
            due_[i] = lapse_[i] = std::nullopt;
            continue;
        }
        // The strict comparison settles ties: entry goes before exit, and both go before a walk.
        if (!best || at < *best) {
            best = at;
            which = i;
        }
    }
    if (walkEvery_) {
        const Time at =
            std::max(restSince_ + std::chrono::duration_cast<Clock::duration>(*walkEvery_), now_);
        if (!best || at < *best) {
            best = at;
            which = 2;
        }
    }
    if (!best || *best > t)
        return false;
    now_ = *best;
    if (which == 2) {
        dir_ = nextWalk_;
        nextWalk_ = nextWalk_ == Direction::Entry ? Direction::Exit : Direction::Entry;
    } else {
        dir_ = static_cast<Direction>(which);
        due_[which] = lapse_[which] = std::nullopt;
    }
    ++passages_[static_cast<int>(dir_)];
    phase_ = Phase::Out;
    x_ = 0;
    return true;
}

void BarModel::advanceTo(Time t)
{
    if (!running_ || t <= now_) {
        // Even at the same instant a passage that is due begins.
        if (running_ && phase_ == Phase::Rest)
            startDuePassage(now_);
        return;
    }
    for (;;) {
        if (phase_ == Phase::Rest) {
            if (!startDuePassage(t)) {
                now_ = t;
                return;
            }
            continue;
        }
        // Distances along the stroke: 0 at rest, `xe` at the end position, `xs`
        // where the speed changes.
        const int rest = params_.rest;
        const int end = endOf(dir_);
        const double sign = end >= rest ? 1.0 : -1.0;
        const double xe = std::abs(end - rest);
        // With the default entry values, rest 116, end 0 and slow angle 65 give xe = 116 and xs =
        // 51. A slow angle on the other side of rest makes xs negative, and the whole stroke then
        // runs at low speed.
        const double xs = (slowOf(dir_) - rest) * sign;
        double boundary = 0, speed = 0;
        if (phase_ == Phase::Out) {
            if (x_ >= xe) {
                x_ = xe;
                phase_ = Phase::Back;
                continue;
            }
            // Exactly at xs the way out is already slow, and the way back already fast, so the
            // boundary chosen always lies ahead and each round makes progress.
            const bool fast = x_ < xs;
            boundary = fast ? std::min(xs, xe) : xe;
            speed = unitsPerSecond(fast ? params_.highSpeed : params_.lowSpeed);
        } else {
            if (x_ <= 0) {
                x_ = 0;
                phase_ = Phase::Rest;
                restSince_ = now_;
                continue;
            }
            const bool slow = x_ > xs;
            boundary = slow ? std::max(xs, 0.0) : 0.0;
            speed = unitsPerSecond(slow ? params_.lowSpeed : params_.highSpeed);
        }
        const double left = std::chrono::duration_cast<Seconds>(t - now_).count();
        const double needed = std::abs(boundary - x_) / speed;
        // The requested time falls inside this zone, so the bar covers only part of it, or just
        // reaches its boundary.
        if (needed >= left) {
            x_ += (phase_ == Phase::Out ? 1 : -1) * speed * left;
            now_ = t;
            if (needed > left)
                return;
            x_ = boundary; // exactly there: the next round changes zone or phase
            continue;
        }
        x_ = boundary;
        now_ += std::chrono::duration_cast<Clock::duration>(Seconds(needed));
    }
}

bool BarModel::atRest(Time t)
{
    if (!running_)
        return true;
    advanceTo(t);
    return phase_ == Phase::Rest;
}

std::uint8_t BarModel::angleAt(Time t)
{
    if (!running_)
        return heldAngle_;
    advanceTo(t);
    const int rest = params_.rest;
    const double sign = endOf(dir_) >= rest ? 1.0 : -1.0;
    // On an entry stroke with the default values, x_ = 51 gives 116 - 51 = 65.
    const double angle = phase_ == Phase::Rest ? rest : rest + sign * x_;
    // Parameters are plain ints, so the angle is clamped before the cast, which would otherwise
    // wrap it.
    return static_cast<std::uint8_t>(std::clamp(std::lround(angle), 0L, 255L));
}

} // namespace sim
