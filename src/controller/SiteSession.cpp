#include "controller/SiteSession.h"

#include <algorithm>
#include <utility>

namespace
{

bool inRange(int index, int size)
{
    return index >= 0 && index < size;
}

// An apply that wrote: what it holds now is the read with the rows read back
// over it.
bool wrote(const SiteTurnstileResult &r)
{
    return r.command == SiteCommand::Apply && !r.dryRun;
}

} // namespace

SiteSession::SiteSession(Site site) : site_(std::move(site)), states_(site_.turnstiles.size()) {}

void SiteSession::Begin(const std::vector<int> &turnstiles, SiteCommand command)
{
    runTurnstiles_.clear();
    runCommand_ = command;
    for (int i : turnstiles) {
        if (!inRange(i, size()))
            continue;
        runTurnstiles_.push_back(i);
        SiteTurnstileState &s = states_[std::size_t(i)];
        s.activity = SiteTurnstileState::Activity::Waiting;
        s.rowsDone = s.rowsTotal = 0;
    }
}

void SiteSession::Opened(const SiteTurnstileResult &r)
{
    if (!inRange(r.turnstile, size()) || !r.opened)
        return;
    states_[std::size_t(r.turnstile)].link = SiteTurnstileState::Link::Open;
}

void SiteSession::Phase(int turnstile, SitePhase phase)
{
    if (!inRange(turnstile, size()) || phase == SitePhase::Done)
        return;
    SiteTurnstileState &s = states_[std::size_t(turnstile)];
    s.activity = SiteTurnstileState::Activity::Running;
    s.phase = phase;
    s.rowsDone = 0;
    s.rowsTotal =
        phase == SitePhase::Read ? int(site_.turnstiles[std::size_t(turnstile)].rows().size()) : 0;
}

void SiteSession::Row(int turnstile, SitePhase phase)
{
    if (!inRange(turnstile, size()))
        return;
    SiteTurnstileState &s = states_[std::size_t(turnstile)];
    // News of a row may come before that of its phase began.
    if (s.activity != SiteTurnstileState::Activity::Running || s.phase != phase)
        Phase(turnstile, phase);
    ++s.rowsDone;
}

void SiteSession::Finished(const SiteTurnstileResult &r)
{
    take(r);
}

void SiteSession::End(const std::vector<SiteTurnstileResult> &results)
{
    for (const SiteTurnstileResult &r : results)
        take(r);
    for (int i : runTurnstiles_)
        states_[std::size_t(i)].activity = SiteTurnstileState::Activity::Idle;
    lastRunApplied_ = runCommand_ == SiteCommand::Apply;
}

void SiteSession::take(const SiteTurnstileResult &r)
{
    if (!inRange(r.turnstile, size()))
        return;
    SiteTurnstileState &s = states_[std::size_t(r.turnstile)];
    s.activity = SiteTurnstileState::Activity::Idle;
    s.result = r;
    s.verdict = Classify(r);
    if (r.opened)
        // The run lets every port go as soon as its turnstile is done.
        s.link = SiteTurnstileState::Link::Released;
    else if (r.openFailure)
        s.link = SiteTurnstileState::Link::NotOpen;
    if (!r.readComplete)
        return;
    s.lastRead = r.values.time.isValid() ? r.values.time : QDateTime::currentDateTimeUtc();
    // What it holds now, as the reports say it too.
    s.values = wrote(r) ? ValuesAfter(r) : r.values;
    compare(r.turnstile);
}

void SiteSession::compare(int index)
{
    SiteTurnstileState &s = states_[std::size_t(index)];
    const SiteTurnstile &t = site_.turnstiles[std::size_t(index)];
    // Always against the whole template: an apply may have written some rows only.
    s.differences = t.templateSet && s.values ? templateDifferences(t, *t.templateSet, *s.values)
                                              : std::vector<TemplateDifference>();
}

SiteRunCounts SiteSession::Counts() const
{
    SiteRunCounts counts;
    for (int i : runTurnstiles_) {
        const SiteTurnstileState &s = states_[std::size_t(i)];
        if (!s.verdict || s.activity != SiteTurnstileState::Activity::Idle) {
            ++counts.stopped;
            continue;
        }
        const Verdict &v = *s.verdict;
        switch (v.outcome) {
        case Outcome::Applied:
        case Outcome::AppliedSaved:
        case Outcome::Written:
            ++counts.applied;
            break;
        case Outcome::Matches:
        case Outcome::NoTemplate:
            ++counts.asExpected;
            break;
        case Outcome::Differs:
            ++counts.differ;
            break;
        case Outcome::NotRead:
        case Outcome::NoAnswer:
        case Outcome::WriteFailed:
        case Outcome::VerifyFailed:
            if (v.interrupted)
                ++counts.stopped;
            else
                ++counts.failed;
            break;
        default:
            ++counts.failed;
            break;
        }
    }
    return counts;
}

std::vector<HistoryFailure> SiteSession::HistoryFailures() const
{
    for (int i : runTurnstiles_) {
        const SiteTurnstileState &s = states_[std::size_t(i)];
        if (s.result && !s.result->historyFailures.empty())
            return s.result->historyFailures;
    }
    return {};
}

std::vector<SiteTurnstileResult> SiteSession::Results() const
{
    std::vector<SiteTurnstileResult> results;
    for (const SiteTurnstileState &s : states_)
        if (s.result)
            results.push_back(*s.result);
    return results;
}

QDateTime SiteSession::LatestRead() const
{
    QDateTime latest;
    for (const SiteTurnstileState &s : states_)
        if (s.lastRead.isValid() && (!latest.isValid() || s.lastRead > latest))
            latest = s.lastRead;
    return latest;
}

void SiteSession::Replace(Site site)
{
    std::vector<SiteTurnstileState> states(site.turnstiles.size());
    for (std::size_t i = 0; i < states.size(); ++i) {
        const SiteTurnstile &now = site.turnstiles[i];
        for (std::size_t j = 0; j < site_.turnstiles.size(); ++j) {
            const SiteTurnstile &was = site_.turnstiles[j];
            if (was.name != now.name || was.port != now.port || was.baud != now.baud ||
                was.gate != now.gate)
                continue;
            states[i] = states_[j];
            if (states[i].result)
                states[i].result->turnstile = int(i);
        }
    }
    site_ = std::move(site);
    states_ = std::move(states);
    runTurnstiles_.clear();
    for (std::size_t i = 0; i < states_.size(); ++i) {
        compare(int(i));
        SiteTurnstileState &s = states_[i];
        // A read or check is judged again against the template it has now; an
        // apply stays what it did.
        if (s.result && s.result->readComplete && !wrote(*s.result) &&
            s.result->command != SiteCommand::Verify) {
            s.result->templated = site_.turnstiles[i].templateSet.has_value();
            s.result->differences = s.differences;
            s.verdict = Classify(*s.result);
        }
    }
}
