#pragma once
// The pass test of a lane: the designed cycle (rows 03 and 04 saved and set to
// their test values, entry and exit permission by turns, one per period, then
// the readiness poll every 500 ms until the controller is ready and the saved
// values written back), with the bar's angle read between the cycle's own
// commands so that every permission gets a measured pass and a verdict.
//
// Driven by deadlines, not by a timer of its own: nextDue() says when the next
// command is due and step() sends it, so the shell tool waits in between and the
// window schedules a single-shot timer. Each step is one transaction (a poll at
// most about 200 ms); the time comes from the clock it is given.

#include "controller/Protocol.h"
#include "controller/ReadingSchedule.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

enum class PassDirection { Entry, Exit };

// What a pass must show to pass; every figure is the technician's to set.
struct PassTolerances {
    // An angle this far from rest or farther: the bar has left its rest position;
    // back within it: it has come back.
    int leaveBand = 5;
    // The farthest angle from rest must be at least this far: three quarters of
    // the 120 of a working stroke (row 12).
    int minSwing = 90;
    // The rest angle after the pass may lie this far from the one before it.
    int restDrift = 3;
    // From the permission to back at rest, at most this long.
    int maxPassMs = 8000;

    bool operator==(const PassTolerances &) const = default;
};

struct PassTestSettings {
    int passes = 2;          // permission commands, 1 or more
    int periodSeconds = 10;  // between them, 1 or more
    int anglePeriodMs = 100; // the live angle between the cycle's commands; 0: none
    PassTolerances tolerances;
};

enum class PassVerdict {
    Passed,
    NotMeasured, // no angle was read during the pass (or none before it)
    NotMoved,    // the bar never left its rest position
    NotBack,     // it left and did not come back in time
    ShortSwing,  // it came back without having gone far enough
    RestMoved,   // it came back to another rest angle than before
};

struct PassMeasurement {
    PassDirection direction = PassDirection::Entry;
    qint64 sentMs = 0;             // the permission, since the first one
    std::optional<int> restBefore; // the last angle read before it
    std::optional<qint64> leftMs;  // since the permission
    std::optional<qint64> backMs;  // since the permission
    std::optional<int> farthest;   // the angle farthest from restBefore
    std::optional<int> restAfter;  // the last angle read in the pass
    int readings = 0;
    PassVerdict verdict = PassVerdict::NotMeasured;

    // How far `farthest` lies from `restBefore`; 0 when either is unknown.
    int swing() const;
    bool operator==(const PassMeasurement &) const = default;
};

// The verdict's code in records, documents and CSV: "passed", "not-measured",
// "not-moved", "not-back", "short-swing", "rest-moved".
QString PassVerdictCode(PassVerdict verdict);

// Judges one pass against the tolerances.
PassVerdict JudgePass(const PassMeasurement &pass, const PassTolerances &tolerances);

enum class PassTestState {
    Idle,        // not started
    Cycling,     // permissions go out
    Restoring,   // polls until ready, then rows 03 and 04 are written back
    Restored,    // rows 03 and 04 hold what the start found again
    GivenUp,     // the designed 50 polls went unanswered: the test values stay
    StartFailed, // the start stopped before any value was changed
};

struct PassTestResult {
    PassTestState state = PassTestState::Idle;
    std::optional<std::uint8_t> saved03, saved04; // what the start read
    // The start's failed transaction, when it failed: its row and whether a write.
    int failedRow = -1;
    bool failedWrite = false;
    TransactionResult failure;
    bool notRecorded = false; // the start refused: the values to put back could not be kept
    bool interrupted = false; // stopped before every permission went out
    int permissions = 0;
    std::vector<PassMeasurement> passes;
    int polls = 0, timedOutPolls = 0;
    int restoreWriteFailures = 0;

    bool restored() const { return state == PassTestState::Restored; }
    // Every permission went out and its pass passed, and the values are back.
    bool passed() const;
    int passed(PassDirection d) const;
    int count(PassDirection d) const;
};

// What the test tells its watcher as it goes.
struct PassTestEvent {
    enum class Kind {
        Angle,      // `angle` read (or not: nullopt) at `ms`
        Permission, // pass `pass` began: its permission went out
        PassJudged, // pass `pass` is over and has its verdict
        Stopped,    // no further permission; the restore polls begin
        Poll,       // a readiness poll: `answer` (nullopt: timed out or failed)
        Ended,      // Restored, GivenUp or StartFailed: see the result
    };
    Kind kind = Kind::Angle;
    qint64 ms = 0; // since the first permission (negative before it)
    std::optional<std::uint8_t> angle;
    std::optional<std::uint8_t> answer;
    int pass = -1;
};

class PassTest
{
  public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::uint8_t kTestValue03 = 123;
    static constexpr std::uint8_t kTestValue04 = 117;
    static constexpr int kPollIntervalMs = 500;
    static constexpr int kPollLimit = 50;

    PassTest(ControllerProtocol &protocol, PassTestSettings settings,
             std::function<Clock::time_point()> now = Clock::now);

    // Called with the values of rows 03 and 04 before either is changed; false
    // refuses the test (nothing is changed then), so that no test runs whose
    // values could be forgotten.
    std::function<bool(std::uint8_t saved03, std::uint8_t saved04)> keepSaved;
    std::function<void(const PassTestEvent &)> onEvent;

    // Reads the rest angle, rows 03 and 04, writes the test values and grants
    // entry at once. A failed read ends the test (StartFailed); a failed write
    // goes straight to the restore, since the controller may hold a test value.
    void start();
    // No further permission; the restore begins 500 ms from now. Nothing while
    // not cycling.
    void stop();
    // When the next command is due; nullopt once the test has ended.
    std::optional<Clock::time_point> nextDue() const;
    // Sends whatever is due by now: one command at most.
    void step();

    const PassTestResult &result() const { return result_; }
    const PassTestSettings &settings() const { return settings_; }
    PassTestState state() const { return result_.state; }
    bool ended() const;

  private:
    qint64 msSince(Clock::time_point t) const;
    Clock::time_point cycleDue() const;
    std::optional<Clock::time_point> angleDue() const;
    void readAngle();
    void permission();
    void poll();
    void judgeLast();
    void end(PassTestState state);
    void tell(PassTestEvent::Kind kind, int pass = -1);
    bool write(int row, std::uint8_t value);

    ControllerProtocol &protocol_;
    PassTestSettings settings_;
    std::function<Clock::time_point()> now_;
    PassTestResult result_;
    std::optional<int> restReference_;
    Clock::time_point first_{}, stoppedAt_{};
    // The live angle's deadlines, one every anglePeriodMs from the first reading.
    ReadingSchedule angles_;
    bool anglesStarted_ = false;
};

// One line for the history and the report: the settings, how it ended and every
// pass, in tokens "key=value" ("-" for a figure not measured).
QString EncodePassTest(const PassTestSettings &settings, const PassTestResult &result);

// What EncodePassTest wrote, read back; nullopt for a line that is not one.
struct PassTestSummary {
    int periodSeconds = 0;
    bool restored = false;
    bool interrupted = false;
    PassTolerances tolerances;
    std::vector<PassMeasurement> passes;

    int passed(PassDirection d) const;
    int count(PassDirection d) const;
    // Every pass passed and the values are back.
    bool passed() const;
};
std::optional<PassTestSummary> DecodePassTest(const QString &line);
