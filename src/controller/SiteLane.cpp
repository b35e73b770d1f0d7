#include "controller/SiteLane.h"

#include "controller/ParameterRows.h"
#include "controller/Verdict.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <utility>

namespace
{

using Values = std::array<std::optional<std::uint8_t>, kRowCount>;

// `values` without the rows the turnstile does not take part in.
Values onlyRows(const Values &values, const std::vector<int> &rows)
{
    Values kept{};
    for (int row : rows)
        kept[std::size_t(row)] = values[std::size_t(row)];
    return kept;
}

} // namespace

SiteLane::SiteLane(SiteTurnstileResult head, SiteTurnstile turnstile, const SiteJob &job,
                   QString siteName, QString program, std::function<bool()> stopping, LaneNews news)
    : turnstile_(std::move(turnstile)), job_(job), siteName_(std::move(siteName)),
      program_(std::move(program)), stopping_(std::move(stopping)), news_(std::move(news)),
      result_(std::move(head))
{
    result_.command = job_.command;
    result_.dryRun = job_.dryRun;
    result_.templated = turnstile_.templateSet.has_value();
    result_.gate = turnstile_.gate;
}

SiteLane::~SiteLane() = default;

LaneStep SiteLane::set(LaneStep step)
{
    step_ = step;
    return step_;
}

void SiteLane::enter(SitePhase phase)
{
    phase_ = phase;
    if (news_.phase)
        news_.phase(phase);
}

ParameterSet SiteLane::described(ParameterOperation operation) const
{
    ParameterSet set;
    set.time = QDateTime::currentDateTimeUtc();
    set.site = siteName_;
    set.turnstile = turnstile_.name;
    set.port = turnstile_.port;
    set.device = result_.device;
    set.operation = operation;
    set.program = program_;
    return set;
}

LaneStep SiteLane::Begin(Time)
{
    begun_ = true;
    // A stop before the run began: nothing is opened.
    if (stopping()) {
        result_.stoppedIn = SitePhase::Open;
        result_.interrupted = true;
        return finish();
    }
    enter(SitePhase::Open);
    return set({LaneStep::Kind::Open});
}

LaneStep SiteLane::Opened(std::optional<SitePortFailure> failure, Time now)
{
    if (failure) {
        result_.openFailure = std::move(failure);
        result_.stoppedIn = SitePhase::Open;
        return finish();
    }
    result_.opened = true;
    // A stop that came while its port was being opened: nothing is sent on it.
    if (stopping())
        return stopped(SitePhase::Open, -1, {}, true);
    return beginJob(now);
}

LaneStep SiteLane::beginJob(Time now)
{
    const std::vector<int> rows = turnstile_.rows();
    switch (job_.command) {
    case SiteCommand::Read:
    case SiteCommand::Check:
    case SiteCommand::Apply:
        return beginBatch(SitePhase::Read, ReadSteps(rows), now);
    case SiteCommand::Verify:
        return beginBatch(SitePhase::Read, VerifySteps(onlyRows(job_.values.values, rows)), now);
    case SiteCommand::Write:
        return beginWrites(WriteSteps(onlyRows(job_.values.values, rows)), now);
    case SiteCommand::SaveEeprom:
        return send(SitePhase::Save);
    case SiteCommand::LoadEeprom:
        return send(SitePhase::Load);
    case SiteCommand::Angle:
        enter(SitePhase::Angle);
        angles_.Start(now, std::chrono::milliseconds(std::max(job_.watchMs, 1)));
        return next(now);
    }
    return finish();
}

LaneStep SiteLane::beginBatch(SitePhase phase, std::vector<BatchStep> steps, Time now,
                              bool stoppable, bool told)
{
    enter(phase);
    batch_ = std::make_unique<ParameterBatch>(
        std::move(steps),
        [this, told](const BatchStep &step, const TransactionResult &r) {
            if (told && news_.row)
                news_.row(phase_, step, r);
        },
        [this, stoppable] { return stoppable && stopping(); });
    return next(now);
}

LaneStep SiteLane::beginWrites(std::vector<BatchStep> writes, Time now)
{
    for (const BatchStep &step : writes)
        intended_[std::size_t(step.row)] = step.value;
    if (!news_.intend)
        return beginBatch(SitePhase::Write, std::move(writes), now);
    // A run killed in the middle of its writes leaves this entry, marked
    // unfinished, naming every row it was about to write.
    ParameterSet intent = described(ParameterOperation::Write);
    intent.unfinished = true;
    intent.values = intended_;
    enter(SitePhase::Write);
    pendingWrites_ = std::move(writes);
    intentKept_ = true;
    news_.intend(intent);
    return set({LaneStep::Kind::Hold});
}

LaneStep SiteLane::Released(Time now)
{
    if (step_.kind != LaneStep::Kind::Hold)
        return step_;
    if (stopping())
        return stopped(SitePhase::Write, pendingWrites_.front().row, {}, true);
    return beginBatch(SitePhase::Write, std::move(pendingWrites_), now);
}

LaneStep SiteLane::next(Time now)
{
    if (phase_ == SitePhase::Angle) {
        if (stopping()) {
            // A watch ends by being stopped; that is how it is meant to end.
            if (job_.watchMs > 0)
                return finish();
            return stopped(SitePhase::Angle, -1, {}, true);
        }
        if (!angles_.IsDue(now))
            return set({LaneStep::Kind::Wait, -1, 0, angles_.Due()});
        return set({LaneStep::Kind::Angle});
    }
    const BatchStep *step = batch_ ? batch_->Begin() : nullptr;
    if (!step)
        return batchEnded(now);
    return set({step->kind == BatchStep::Kind::Write ? LaneStep::Kind::Write : LaneStep::Kind::Read,
                step->row, step->value});
}

LaneStep SiteLane::Answered(const TransactionResult &r, Time now)
{
    if (step_.kind == LaneStep::Kind::Read || step_.kind == LaneStep::Kind::Write) {
        batch_->Complete(r);
        return next(now);
    }
    if (step_.kind != LaneStep::Kind::Angle)
        return step_;
    if (news_.angle)
        news_.angle(r.ok() ? std::optional<std::uint8_t>(r.value) : std::nullopt);
    if (job_.watchMs <= 0) {
        if (!r.ok())
            return stopped(SitePhase::Angle, -1, r, false);
        result_.angle = r.value;
        return finish();
    }
    if (!r.ok()) {
        ++result_.readingsMissed;
        // A failed line (unplugged, hung up) will not answer again.
        if (r.outcome == TransactionOutcome::LineFailed)
            return stopped(SitePhase::Angle, -1, r, false);
    }
    angles_.Taken(now);
    return next(now);
}

LaneStep SiteLane::Woken(Time now)
{
    if (step_.kind != LaneStep::Kind::Wait)
        return step_;
    if (eeprom_ == EepromCheck::Pause) {
        eeprom_ = EepromCheck::Load;
        return set({LaneStep::Kind::Load});
    }
    return next(now);
}

LaneStep SiteLane::Abandoned()
{
    if (step_.kind == LaneStep::Kind::Done)
        return step_;
    return stopped(phase_, -1, {TransactionOutcome::LineFailed, 0}, false);
}

LaneStep SiteLane::send(SitePhase phase)
{
    enter(phase);
    if (stopping())
        return stopped(phase, -1, {}, true);
    return set({phase == SitePhase::Save ? LaneStep::Kind::Save : LaneStep::Kind::Load});
}

LaneStep SiteLane::Sent(bool sent, Time now)
{
    if (step_.kind != LaneStep::Kind::Save && step_.kind != LaneStep::Kind::Load)
        return step_;
    if (!sent)
        return stopped(phase_, -1, {TransactionOutcome::LineFailed, 0}, false);
    if (eeprom_ == EepromCheck::Load) {
        eeprom_ = EepromCheck::Read;
        std::vector<int> rows;
        for (int row = 0; row < kRowCount; ++row)
            if (eepromExpected_[std::size_t(row)])
                rows.push_back(row);
        return beginBatch(SitePhase::Save, ReadSteps(rows), now, false, false);
    }
    if (phase_ == SitePhase::Load) {
        result_.loaded = true;
        return finish();
    }
    // "M" has no reply: a line that hung up on it took it as well as one that
    // saved. Only an answer after it proves the line carried it.
    result_.saved = true;
    result_.saveProof = SaveProof::NotConfirmed;
    return beginBatch(SitePhase::Save, ReadSteps({0}), now, false, false);
}

LaneStep SiteLane::batchEnded(Time now)
{
    const BatchResult result = batch_->Result();
    const std::vector<BatchStep> steps = batch_->Steps();
    batch_.reset();
    SiteTurnstileResult &r = result_;
    const SitePhase phase = phase_;

    if (phase == SitePhase::Read) {
        r.values = described(ParameterOperation::Read);
        r.values.values = result.values;
        r.differing = result.differing;
        if (!result.ok())
            return stopped(phase, result.stoppedAt, result.failure, result.interrupted);
        r.readComplete = true;
        if (job_.command == SiteCommand::Verify)
            return finish();
        if (news_.keep)
            news_.keep(r.values);
        const bool compares = job_.command != SiteCommand::Read || turnstile_.templateSet;
        if (turnstile_.templateSet && compares)
            r.differences = templateDifferences(turnstile_, *turnstile_.templateSet, r.values);
        if (job_.command != SiteCommand::Apply || !turnstile_.templateSet)
            return finish();
        if (r.differences.empty()) {
            r.verified = true;
            // Values written here earlier and never seen saved are in its RAM only.
            if (job_.save && !job_.dryRun && (r.before.unsaved || r.before.unfinished))
                return send(SitePhase::Save);
            return finish();
        }
        if (job_.dryRun)
            return finish();
        std::vector<BatchStep> writes;
        for (const TemplateDifference &d : r.differences)
            writes.push_back({BatchStep::Kind::Write, d.row, d.templateValue});
        return beginWrites(std::move(writes), now);
    }

    if (phase == SitePhase::Save) {
        if (eeprom_ != EepromCheck::None)
            return eepromChecked(result, now);
        if (!result.ok())
            return stopped(phase, -1, result.failure, result.interrupted);
        r.saveProof = SaveProof::Saved;
        if (job_.verifyEeprom) {
            eepromExpected_ = r.written.count() > 0 ? r.written.values : r.values.values;
            if (std::any_of(eepromExpected_.begin(), eepromExpected_.end(),
                            [](const auto &v) { return v.has_value(); })) {
                // An EEPROM takes a while to write its cells; "L" before that
                // would read back what it held before.
                eeprom_ = EepromCheck::Pause;
                return set({LaneStep::Kind::Wait, -1, 0,
                            now + std::chrono::milliseconds(job_.eepromPauseMs)});
            }
        }
        return finish();
    }

    if (cutRow_ >= 0) {
        // What the controller holds of the row whose write exchange failed: a
        // reply cut short may follow a value taken.
        const int row = cutRow_;
        cutRow_ = -1;
        if (!result.ok())
            r.unknown.push_back(row);
        else if (result.values[std::size_t(row)] == cutValue_)
            r.written.values[std::size_t(row)] = cutValue_;
        return stopped(SitePhase::Write, row, cutFailure_, false);
    }

    if (phase == SitePhase::Write) {
        r.written = described(ParameterOperation::Write);
        for (std::size_t n = 0; n < result.completed; ++n)
            r.written.values[std::size_t(steps[n].row)] = steps[n].value;
        if (!result.ok()) {
            const TransactionOutcome how = result.failure.outcome;
            if (!result.interrupted && result.completed < steps.size()) {
                const BatchStep &cut = steps[result.completed];
                // A refusal is the controller's own answer; a reply that stopped
                // coming may follow a value taken.
                if (how == TransactionOutcome::NoAnswer) {
                    cutRow_ = cut.row;
                    cutValue_ = cut.value;
                    cutFailure_ = result.failure;
                    return beginBatch(SitePhase::Write, ReadSteps({cut.row}), now, false, false);
                }
                // The line went away: whether the command reached it is not known.
                if (how == TransactionOutcome::LineFailed)
                    r.unknown.push_back(cut.row);
            }
            return stopped(phase, result.stoppedAt, result.failure, result.interrupted);
        }
        if (job_.command == SiteCommand::Apply || job_.verifyAfter)
            return beginBatch(SitePhase::Verify, VerifySteps(r.written.values), now);
        if (job_.save)
            return send(SitePhase::Save);
        return finish();
    }

    // Verify: what was written, read back.
    r.readBack = described(ParameterOperation::Read);
    r.readBack.values = result.values;
    r.differing = result.differing;
    if (!result.ok())
        return stopped(phase, result.stoppedAt, result.failure, result.interrupted);
    if (!r.differing.empty()) {
        // Not saved: what the controller holds is not what was meant.
        r.stoppedIn = SitePhase::Verify;
        r.stoppedAt = r.differing.front();
        return finish();
    }
    r.verified = true;
    if (job_.save)
        return send(SitePhase::Save);
    return finish();
}

LaneStep SiteLane::eepromChecked(const BatchResult &result, Time now)
{
    SiteTurnstileResult &r = result_;
    if (eeprom_ == EepromCheck::Rewrite) {
        eeprom_ = EepromCheck::None;
        if (!result.ok())
            return stopped(SitePhase::Save, result.stoppedAt, result.failure, false);
        return stopped(SitePhase::Save, -1, {}, false);
    }
    // Read: what "L" brought back from the EEPROM.
    bool holds = result.ok();
    for (int row = 0; holds && row < kRowCount; ++row)
        if (eepromExpected_[std::size_t(row)] &&
            result.values[std::size_t(row)] != eepromExpected_[std::size_t(row)])
            holds = false;
    if (holds) {
        eeprom_ = EepromCheck::None;
        r.saveProof = SaveProof::EepromVerified;
        return finish();
    }
    // A line gone after "L" takes no more writes: it is said as a failed check.
    if (!result.ok() && result.failure.outcome == TransactionOutcome::LineFailed) {
        eeprom_ = EepromCheck::None;
        return stopped(SitePhase::Save, result.stoppedAt, result.failure, false);
    }
    // A row that did not read is no proof either way, but "L" may have put an
    // old value in the RAM all the same.
    if (result.ok())
        r.saveProof = SaveProof::EepromRefused;
    eeprom_ = EepromCheck::Rewrite;
    return beginBatch(SitePhase::Save, WriteSteps(eepromExpected_), now, false, false);
}

LaneStep SiteLane::stopped(SitePhase phase, int row, const TransactionResult &failure,
                           bool interrupted)
{
    result_.stoppedIn = phase;
    result_.stoppedAt = row;
    result_.failure = failure;
    result_.interrupted = interrupted;
    // Whoever else has the device open may be taking the replies or sending
    // bytes of its own: looked for only now, as the failure is told.
    if (!interrupted && !result_.hungUp &&
        (failure.outcome == TransactionOutcome::NoAnswer ||
         failure.outcome == TransactionOutcome::Garbage))
        result_.lineSharers = OtherOpenersOf(result_.port);
    return finish();
}

LaneStep SiteLane::finish()
{
    batch_.reset();
    SiteTurnstileResult &r = result_;
    const bool confirmed =
        r.saveProof == SaveProof::Saved || r.saveProof == SaveProof::EepromVerified;
    if (intentKept_) {
        // Its write entry as it ended, over the intent: finished, with what was
        // written and what became of the save. A row that may have been taken is
        // kept as written: its RAM may hold it.
        ParameterSet entry =
            r.written.count() > 0 ? r.written : described(ParameterOperation::Write);
        for (int row : r.unknown)
            entry.values[std::size_t(row)] = intended_[std::size_t(row)];
        entry.save = r.saved ? r.saveProof : SaveProof::None;
        if (news_.written)
            news_.written(entry);
        if (entry.count() > 0) {
            r.after.unfinished.reset();
            r.after.unsaved = !confirmed;
        }
    } else if (r.saved) {
        ParameterSet entry = described(ParameterOperation::Save);
        entry.save = r.saveProof;
        if (news_.keep)
            news_.keep(entry);
        if (confirmed)
            r.after = {};
    }
    result_.status = Classify(result_).status;
    phase_ = SitePhase::Done;
    if (news_.phase)
        news_.phase(SitePhase::Done);
    return set({LaneStep::Kind::Done});
}
