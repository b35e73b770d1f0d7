// The simulator's moving bar on a stepped clock: the model by itself, and the
// controller answering "A" over its line while a test moves its time on.

#include "BarModel.h"
#include "PtyLine.h"
#include "TestEnv.h"
#include "TurnstileSim.h"

#include <atomic>
#include <cmath>
#include <ostream>

using namespace std::chrono_literals;
using sim::BarModel;
using sim::Direction;
using sim::TurnstileSim;

namespace
{

using Time = BarModel::Time;
const Time kT0 = Time{} + 1000h; // any instant will do; the model reads no clock

Time at(double seconds)
{
    return kT0 + std::chrono::duration_cast<BarModel::Clock::duration>(BarModel::Seconds(seconds));
}

struct Sample {
    double t; // seconds since the permission
    int angle;
};

struct Stroke {
    const char *name;
    Direction direction;
    std::vector<Sample> samples;
};

// Shown by its name in test listings, not as bytes.
void PrintTo(const Stroke &c, std::ostream *os)
{
    *os << c.name;
}

class BarStroke : public ::testing::TestWithParam<Stroke>
{
};

// With the standard values the bar rests at 116; an entry goes to 0 and changes
// speed at 65, an exit goes to 240 and changes at 175; the high speed (240) is
// 120 units a second, the low one (175) 87.5.
TEST_P(BarStroke, APassageAfterAPermissionGoesThroughTheExpectedAnglesInOrder)
{
    BarModel bar;
    bar.start(kT0, BarModel::Seconds(2), std::nullopt);
    bar.permit(GetParam().direction, kT0, at(10));
    for (const Sample &s : GetParam().samples)
        EXPECT_EQ(bar.angleAt(at(s.t)), s.angle) << "at " << s.t << " s";
    EXPECT_EQ(bar.passages(GetParam().direction), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Standard, BarStroke,
    ::testing::Values(Stroke{"Entry",
                             Direction::Entry,
                             {{1.0, 116},  // waiting for the passage
                              {2.0, 116},  // it begins
                              {2.2, 92},   // high speed: 24 units in 0.2 s
                              {2.425, 65}, // the slow/fast angle of the entry
                              {2.825, 30}, // low speed: 35 units in 0.4 s
                              {3.2, 3},    // at 0 after 3.168 s, on its way back at the low speed
                              {3.9, 64},   // nearly at 65 again
                              {4.1, 88},   // high speed from 65 to rest
                              {4.4, 116},  // at rest again (from 4.336 s)
                              {9.0, 116}}},
                      Stroke{"Exit",
                             Direction::Exit,
                             {{1.9, 116},
                              {2.25, 146}, // high speed: 30 units in 0.25 s
                              {2.8, 202},  // past 175 (from 2.492 s) at the low speed
                              {3.3, 234},  // at 240 at 3.235 s, back at the low speed
                              {4.2, 148},  // past 175 again (3.977 s), at the high speed
                              {4.5, 116}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BarModel, ThePathDoesNotDependOnHowOftenItIsLookedAt)
{
    for (Direction d : {Direction::Entry, Direction::Exit}) {
        BarModel often, seldom;
        for (BarModel *bar : {&often, &seldom}) {
            bar->start(kT0, std::nullopt, std::nullopt);
            bar->passage(d, at(0.5));
        }
        int lowest = 255, highest = 0;
        for (int ms = 0; ms <= 5000; ++ms) {
            const int a = often.angleAt(at(ms / 1000.0));
            lowest = std::min(lowest, a);
            highest = std::max(highest, a);
            if (ms % 250 == 0) {
                EXPECT_NEAR(seldom.angleAt(at(ms / 1000.0)), a, 1) << ms << " ms";
            }
        }
        // The whole stroke and no further.
        EXPECT_EQ(d == Direction::Entry ? lowest : highest, d == Direction::Entry ? 0 : 240);
        EXPECT_EQ(d == Direction::Entry ? highest : lowest, 116);
    }
}

TEST(BarModel, APermissionThatLapsesBeforeThePassageMovesNothing)
{
    BarModel bar;
    bar.start(kT0, BarModel::Seconds(3), std::nullopt);
    bar.permit(Direction::Entry, kT0, at(2)); // lapses after 2 s; the passage would be at 3 s
    for (double t : {0.0, 2.5, 3.0, 3.5, 10.0})
        EXPECT_EQ(bar.angleAt(at(t)), 116) << t;
    EXPECT_EQ(bar.passages(Direction::Entry), 0);
}

TEST(BarModel, APassageDueWhileTheBarMovesWaitsForItToRest)
{
    BarModel bar;
    bar.start(kT0, std::nullopt, std::nullopt);
    bar.passage(Direction::Entry, kT0);
    bar.passage(Direction::Exit, at(1.0)); // the entry stroke takes 2.336 s
    EXPECT_LT(bar.angleAt(at(2.0)), 116);
    EXPECT_EQ(bar.passages(Direction::Exit), 0);
    EXPECT_GT(bar.angleAt(at(2.6)), 116) << "the exit began at 2.336 s";
    EXPECT_EQ(bar.passages(Direction::Exit), 1);
}

TEST(BarModel, WalksByItselfInTurns)
{
    BarModel bar;
    bar.start(kT0, std::nullopt, BarModel::Seconds(4));
    EXPECT_EQ(bar.angleAt(at(3.9)), 116);
    EXPECT_LT(bar.angleAt(at(4.5)), 116) << "an entry after 4 s at rest";
    EXPECT_EQ(bar.angleAt(at(6.4)), 116);
    EXPECT_EQ(bar.angleAt(at(10.3)), 116) << "rested from 6.336 s";
    EXPECT_GT(bar.angleAt(at(10.5)), 116) << "then an exit";
    EXPECT_EQ(bar.passages(Direction::Entry), 1);
    EXPECT_EQ(bar.passages(Direction::Exit), 1);
}

TEST(BarModel, AHeldBarIgnoresPermissionsAndPassages)
{
    BarModel bar(7);
    bar.permit(Direction::Entry, kT0, at(10));
    bar.passage(Direction::Exit, kT0);
    EXPECT_EQ(bar.angleAt(at(1)), 7);
    bar.start(kT0, std::nullopt, std::nullopt);
    bar.hold(200);
    EXPECT_EQ(bar.angleAt(at(5)), 200);
}

TEST(BarModel, FollowsChangedParameters)
{
    BarModel bar;
    sim::BarParameters p;
    p.rest = 100;
    p.highSpeed = p.lowSpeed = 200; // 100 units a second both ways
    bar.setParameters(p);
    bar.start(kT0, std::nullopt, std::nullopt);
    EXPECT_EQ(bar.angleAt(kT0), 100);
    bar.passage(Direction::Exit, kT0);
    EXPECT_EQ(bar.angleAt(at(0.5)), 150);
    EXPECT_EQ(bar.angleAt(at(1.4)), 240);
    EXPECT_EQ(bar.angleAt(at(2.0)), 180);
    EXPECT_EQ(bar.angleAt(at(3.0)), 100);
}

// --- the controller over its line, on a clock the test moves ---

class SteppedSim : public MorvalinTest
{
  protected:
    SteppedSim()
    {
        sim.setClock([this] { return kT0 + std::chrono::nanoseconds(offsetNs.load()); });
    }
    void moveTo(double seconds) { offsetNs = std::llround(seconds * 1e9); }
    int angle()
    {
        line.send({'A'});
        const Bytes b = line.receive(1, 2s);
        return b.size() == 1 ? b[0] : -1;
    }

    std::atomic<long long> offsetNs{0};
    TurnstileSim sim;
    PtyLine line{sim.slavePath()};
};

TEST_F(SteppedSim, AnEntryPermissionIsFollowedByAPassageThroughTheExpectedAngles)
{
    sim.setBarMotion({.passageAfter = BarModel::Seconds(1), .walkEvery = std::nullopt});
    EXPECT_EQ(angle(), 116) << "at rest at parameter 00";
    line.send({'C', '1'});
    ASSERT_TRUE(sim.waitForCommands(2, 2s));
    EXPECT_TRUE(sim.entryPermitted());

    std::vector<int> seen;
    for (int step = 0; step <= 40; ++step) {
        moveTo(step * 0.1);
        seen.push_back(angle());
    }
    // Rest until the passage at 1 s, down to 0, back to rest; never a step back.
    EXPECT_EQ(seen[5], 116);
    EXPECT_EQ(seen[12], 92);
    const auto bottom = std::min_element(seen.begin(), seen.end());
    EXPECT_LE(*bottom, 6) << "the end position 0 (at 2.168 s) falls between two samples";
    EXPECT_TRUE(std::is_sorted(seen.begin(), bottom + 1, std::greater<int>()));
    EXPECT_TRUE(std::is_sorted(bottom, seen.end()));
    EXPECT_EQ(seen.back(), 116);
    EXPECT_EQ(sim.passages(Direction::Entry), 1);
    EXPECT_FALSE(sim.entryPermitted()) << "the passage used the permission";
    EXPECT_EQ(sim.passages(Direction::Exit), 0);
}

TEST_F(SteppedSim, APermissionLapsesOnTheControllersClock)
{
    sim.setRam(11, 2);
    sim.setBarMotion({.passageAfter = BarModel::Seconds(3), .walkEvery = std::nullopt});
    line.send({'C', '2'});
    ASSERT_TRUE(sim.waitForCommands(1, 2s));
    moveTo(1.9);
    EXPECT_TRUE(sim.exitPermitted());
    moveTo(2.1);
    EXPECT_FALSE(sim.exitPermitted());
    moveTo(5);
    EXPECT_EQ(angle(), 116);
    EXPECT_EQ(sim.passages(Direction::Exit), 0);
}

TEST_F(SteppedSim, TheBarUsesTheParametersWrittenToIt)
{
    sim.setBarMotion({});
    line.send({'S', 0, 100});
    ASSERT_EQ(line.receive(2, 2s), (Bytes{'S', 0}));
    EXPECT_EQ(angle(), 100);
    sim.walkThrough(Direction::Exit);
    moveTo(0.25); // 30 units at 120 a second
    EXPECT_EQ(angle(), 130);
}

TEST_F(SteppedSim, AHeldAngleStaysWhateverHappens)
{
    sim.setAngle(42);
    line.send({'C', '1'});
    moveTo(30);
    EXPECT_EQ(angle(), 42);
}

} // namespace
