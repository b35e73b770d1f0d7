#pragma once
// What the Site window knows of its site's turnstiles, from the runs so far:
// fed by a run's news (on whichever thread the window hears them), read by the
// window's view to draw its rows, and handed whole to the visit report. No
// widget and no word in it, so that it is tested without a window, and the
// report of a window's run is made from the same results as the shell tool's.

#include "controller/SiteFile.h"
#include "controller/SiteRun.h"
#include "controller/Verdict.h"

#include <QDateTime>

#include <optional>
#include <vector>

struct SiteTurnstileState {
    enum class Activity {
        Idle,    // in no run
        Waiting, // in the run, nothing heard of it yet
        Running, // in the run: `phase` says what it is doing
    };
    Activity activity = Activity::Idle;
    SitePhase phase = SitePhase::Open;
    int rowsDone = 0;  // of the phase under way
    int rowsTotal = 0; // of the phase under way (a read's rows; 0 where unknown)

    // Its line: never opened since the site was opened, open in the run under
    // way, or let go at the end of the last run it took part in.
    enum class Link { Closed, Open, Released, NotOpen };
    Link link = Link::Closed;

    // The last run's result for it, and the verdict on it; nullopt: in no run yet.
    std::optional<SiteTurnstileResult> result;
    std::optional<Verdict> verdict;

    // The last complete read, as far as the reads show what it holds now (an
    // apply's rows as they read back), when it was made, and how it compares with
    // the turnstile's whole template.
    std::optional<ParameterSet> values;
    QDateTime lastRead;
    std::vector<TemplateDifference> differences;
};

// How the turnstiles of the last run came out, counted for its summary.
struct SiteRunCounts {
    int applied = 0;
    int asExpected = 0; // matches, or read with no template
    int differ = 0;
    int failed = 0;
    int stopped = 0;
};

class SiteSession
{
  public:
    explicit SiteSession(Site site);

    const Site &site() const { return site_; }
    int size() const { return int(states_.size()); }
    const SiteTurnstileState &state(int index) const { return states_[std::size_t(index)]; }

    // A run over `turnstiles` (indices) begins.
    void Begin(const std::vector<int> &turnstiles, SiteCommand command);
    // The run's news, as SiteRunCallbacks gives it.
    void Opened(const SiteTurnstileResult &result);
    void Phase(int turnstile, SitePhase phase);
    void Row(int turnstile, SitePhase phase);
    void Finished(const SiteTurnstileResult &result);
    // The run is over: its results, the last word on each of its turnstiles.
    void End(const std::vector<SiteTurnstileResult> &results);

    // The turnstiles of the last run, and what they came to.
    const std::vector<int> &RunTurnstiles() const { return runTurnstiles_; }
    SiteRunCounts Counts() const;
    // The history failures of the first of the last run's turnstiles that had any.
    std::vector<HistoryFailure> HistoryFailures() const;
    // The last run wrote (an apply that was no dry run).
    bool LastRunApplied() const { return lastRunApplied_; }

    // Every turnstile's last result, for the visit report; and when the newest of
    // their reads was made (invalid: none).
    std::vector<SiteTurnstileResult> Results() const;
    QDateTime LatestRead() const;

    // The site as edited and saved: what is known of a turnstile stays with it
    // while its name and line are the same, compared afresh with its template.
    void Replace(Site site);

  private:
    void take(const SiteTurnstileResult &result);
    void compare(int index);

    Site site_;
    std::vector<SiteTurnstileState> states_;
    std::vector<int> runTurnstiles_;
    bool lastRunApplied_ = false;
    SiteCommand runCommand_ = SiteCommand::Read;
};
