#include "controller/RunHistory.h"

RunHistory::RunHistory(QString folder) : folder_(std::move(folder)) {}

RunHistory::~RunHistory()
{
    End();
}

void RunHistory::Keep(std::size_t lane, ParameterSet set)
{
    const std::lock_guard lock(mutex_);
    if (closed_)
        return;
    queue_.emplace_back(lane, std::move(set));
    // The thread starts with the first entry: a run that keeps nothing opens no
    // history.
    if (!thread_.joinable())
        thread_ = std::thread([this] { loop(); });
    wake_.notify_one();
}

std::vector<std::pair<std::size_t, HistoryFailure>> RunHistory::End()
{
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    const std::lock_guard lock(mutex_);
    return failures_;
}

void RunHistory::loop()
{
    History history(folder_.isEmpty() ? DefaultHistoryFolder() : folder_);
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return closed_ || !queue_.empty(); });
        if (queue_.empty())
            return;
        std::vector<std::size_t> lanes;
        std::vector<ParameterSet> sets;
        for (auto &[lane, set] : queue_) {
            lanes.push_back(lane);
            sets.push_back(std::move(set));
        }
        queue_.clear();
        lock.unlock();
        const std::vector<std::optional<HistoryFailure>> failures = history.record(sets);
        lock.lock();
        for (std::size_t i = 0; i < failures.size(); ++i)
            if (failures[i])
                failures_.emplace_back(lanes[i], *failures[i]);
    }
}
