#pragma once
// A run's history writer: the entries of every turnstile of a run, written on a
// thread of the writer's own, so that no line waits for a disk. Entries are
// written without a sync each; what must last before a lane goes on (the intent
// of its writes) is synced at once, one sync for every intent that came
// meanwhile; everything else is synced once, when the run ends, and the history
// trimmed once then.

#include "controller/History.h"

#include <QString>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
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

    // The run begins: the history is listed on the writer's thread meanwhile,
    // for the trim at the end.
    void Begin();
    // Keeps `set` for the run's lane `lane`; from any thread, never waiting for a disk.
    void Keep(std::size_t lane, ParameterSet set);
    // Keeps the intent of a lane's writes, and calls `durable` (on the writer's
    // thread) once it lasts a power cut, or could not be kept (a failure told
    // with the lane's).
    void Intend(std::size_t lane, ParameterSet set, std::function<void()> durable);
    // The lane's write entry as it ended, in place of its intent; no rows: the
    // intent goes, nothing having been written.
    void Written(std::size_t lane, ParameterSet set);
    // Waits until everything kept is written, makes it durable and trims the
    // history; the entries the history did not take, each with its lane (a
    // failure of the last sync or trim with `kEveryLane`). Once only.
    static constexpr std::size_t kEveryLane = std::size_t(-1);
    std::vector<std::pair<std::size_t, HistoryFailure>> End();
    // How many times the history was synced (after End()).
    int Syncs() const { return syncs_; }

  private:
    struct Item {
        enum class Kind { Look, Add, Intent, Finish };
        Kind kind = Kind::Add;
        std::size_t lane = 0;
        ParameterSet set;
        std::function<void()> durable;
    };
    void add(Item item);
    void loop();

    QString folder_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Item> queue_;
    std::vector<std::pair<std::size_t, HistoryFailure>> failures_;
    bool closed_ = false;
    bool ended_ = false;
    int syncs_ = 0;
    std::thread thread_;
};
