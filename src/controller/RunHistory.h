#pragma once
// A run's history writer: the entries of every turnstile of a run, saved (and
// synced) on a thread of the writer's own, so that no line waits for a disk.
// Whatever comes while an entry is being saved goes in with the next one, and
// the history is trimmed once for it.

#include "controller/History.h"

#include <QString>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class RunHistory
{
  public:
    // `folder`: the history's (empty: DefaultHistoryFolder()).
    explicit RunHistory(QString folder);
    // Ends as End() does.
    ~RunHistory();
    RunHistory(const RunHistory &) = delete;
    RunHistory &operator=(const RunHistory &) = delete;

    // Keeps `set` for the run's lane `lane`; from any thread, never waiting for a disk.
    void Keep(std::size_t lane, ParameterSet set);
    // Waits until everything kept is saved; the entries the history did not
    // take, each with its lane. Once only: Keep after End keeps nothing.
    std::vector<std::pair<std::size_t, HistoryFailure>> End();

  private:
    void loop();

    QString folder_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<std::size_t, ParameterSet>> queue_;
    std::vector<std::pair<std::size_t, HistoryFailure>> failures_;
    bool closed_ = false;
    std::thread thread_;
};
