#pragma once
// One turnstile's part of a site run, as a state machine: events in (its port
// opened, an exchange ended, a command went out, a time came), the next step
// out (open, send this, wait until then, done). It holds no port, descriptor,
// thread, timer or widget: the run's loop does what each step says on the real
// line and tells the lane how it went, and a test drives it as a table.

#include "controller/ParameterBatch.h"
#include "controller/ReadingSchedule.h"
#include "controller/SiteRun.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

struct LaneStep {
    enum class Kind {
        Open,  // open its port, then Opened
        Read,  // "R" of `row`, then Answered
        Write, // "S" of `row` with `value`, then Answered
        Angle, // "A", then Answered
        Save,  // "M", then Sent
        Load,  // "L", then Sent
        Wait,  // nothing to send before `at` (an angle watch): then Woken, also on a stop
        // Its writes' intent is going into the history (news.intend): nothing to
        // send until it lasts a power cut; then Released, also on a stop.
        Hold,
        Done, // finished: close its port; the result is final
    };
    Kind kind = Kind::Done;
    int row = -1;
    std::uint8_t value = 0;
    ReadingSchedule::Time at{};
};

// What a lane tells as it goes, each at once.
struct LaneNews {
    std::function<void(SitePhase)> phase;
    std::function<void(SitePhase, const BatchStep &, const TransactionResult &)> row;
    // An angle reading; nullopt: no answer.
    std::function<void(std::optional<std::uint8_t>)> angle;
    // An entry for the history: a complete read, or a save alone.
    std::function<void(const ParameterSet &)> keep;
    // The rows about to be written, before the first goes out (marked
    // unfinished); the lane holds until the history has it durable.
    std::function<void(const ParameterSet &)> intend;
    // The write's entry as it ended, in place of its intent: the rows written
    // (or not known), what became of the save; no rows when none was written.
    std::function<void(const ParameterSet &)> written;
};

class SiteLane
{
  public:
    using Time = ReadingSchedule::Time;

    // `head`: the result's fields that name the turnstile (index, name, port,
    // device, gate); the lane fills in the rest. `stopping` is asked before every
    // transaction: true ends the lane there, as a stop does.
    SiteLane(SiteTurnstileResult head, SiteTurnstile turnstile, const SiteJob &job,
             QString siteName, QString program, std::function<bool()> stopping, LaneNews news = {});
    ~SiteLane();
    SiteLane(const SiteLane &) = delete;
    SiteLane &operator=(const SiteLane &) = delete;

    LaneStep Begin(Time now);
    // Its port opened (nullopt), or did not, and why.
    LaneStep Opened(std::optional<SitePortFailure> failure, Time now);
    // The exchange of the last Read, Write or Angle step ended so.
    LaneStep Answered(const TransactionResult &result, Time now);
    // The command of the last Save or Load step went out (true) or did not.
    LaneStep Sent(bool sent, Time now);
    // The time of the last Wait step came, or a stop was asked for.
    LaneStep Woken(Time now);
    // The intent of the last Hold step lasts (or could not be kept, which is told
    // as the history's failure): the writes go out, unless a stop came.
    LaneStep Released(Time now);
    // The loop can serve its line no more (the wait itself failed): it ends as
    // though the line had failed in the step under way.
    LaneStep Abandoned();

    const LaneStep &Step() const { return step_; }
    SitePhase Phase() const { return phase_; }
    bool Done() const { return step_.kind == LaneStep::Kind::Done && begun_; }
    const SiteTurnstileResult &Result() const { return result_; }
    SiteTurnstileResult &Result() { return result_; }

  private:
    LaneStep set(LaneStep step);
    LaneStep beginJob(Time now);
    // `stoppable`: a stop ends it before its next step. The exchange that proves
    // a save, and the read-back of a row whose write reply was cut, are neither
    // stoppable nor `told` as rows: they are no rows of the job's.
    LaneStep beginBatch(SitePhase phase, std::vector<BatchStep> steps, Time now,
                        bool stoppable = true, bool told = true);
    LaneStep beginWrites(std::vector<BatchStep> writes, Time now);
    LaneStep next(Time now);
    LaneStep batchEnded(Time now);
    LaneStep send(SitePhase phase);
    LaneStep stopped(SitePhase phase, int row, const TransactionResult &failure, bool interrupted);
    LaneStep finish();
    void enter(SitePhase phase);
    ParameterSet described(ParameterOperation operation) const;
    bool stopping() const { return stopping_ && stopping_(); }

    SiteTurnstile turnstile_;
    SiteJob job_;
    QString siteName_, program_;
    std::function<bool()> stopping_;
    LaneNews news_;
    SiteTurnstileResult result_;
    SitePhase phase_ = SitePhase::Open;
    std::unique_ptr<ParameterBatch> batch_;
    ReadingSchedule angles_;
    LaneStep step_;
    bool begun_ = false;
    // The writes held for their intent, and every row and value they were to write.
    std::vector<BatchStep> pendingWrites_;
    std::array<std::optional<std::uint8_t>, kRowCount> intended_{};
    bool intentKept_ = false;
    // A write exchange failed at `cutRow_` and the row is being read back.
    int cutRow_ = -1;
    std::uint8_t cutValue_ = 0;
    TransactionResult cutFailure_{};
};
