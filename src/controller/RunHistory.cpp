#include "controller/RunHistory.h"

RunHistory::RunHistory(QString folder) : folder_(std::move(folder)) {}

RunHistory::~RunHistory()
{
    End();
}

void RunHistory::add(Item item)
{
    const std::lock_guard lock(mutex_);
    if (closed_) {
        if (item.durable)
            item.durable();
        return;
    }
    queue_.push_back(std::move(item));
    // The thread starts with the run or its first entry; a run that keeps
    // nothing writes, syncs and trims nothing.
    if (!thread_.joinable())
        thread_ = std::thread([this] { loop(); });
    wake_.notify_one();
}

void RunHistory::Begin()
{
    add({Item::Kind::Look, 0, {}, {}});
}

void RunHistory::Keep(std::size_t lane, ParameterSet set)
{
    add({Item::Kind::Add, lane, std::move(set), {}});
}

void RunHistory::Intend(std::size_t lane, ParameterSet set, std::function<void()> durable)
{
    add({Item::Kind::Intent, lane, std::move(set), std::move(durable)});
}

void RunHistory::Written(std::size_t lane, ParameterSet set)
{
    add({Item::Kind::Finish, lane, std::move(set), {}});
}

std::vector<std::pair<std::size_t, HistoryFailure>> RunHistory::End()
{
    {
        const std::lock_guard lock(mutex_);
        if (ended_)
            return failures_;
        ended_ = closed_ = true;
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
    std::map<std::size_t, QString> intents; // each lane's intent entry
    bool kept = false;
    const auto failed = [&](std::size_t lane, const std::optional<HistoryFailure> &failure) {
        if (!failure)
            return;
        const std::lock_guard lock(mutex_);
        failures_.emplace_back(lane, *failure);
    };
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return closed_ || !queue_.empty(); });
        if (queue_.empty())
            break;
        // Whatever has come meanwhile goes in together: the lanes that reached
        // their writes at about the same time wait for one sync.
        std::deque<Item> items;
        items.swap(queue_);
        lock.unlock();
        std::vector<Item *> waiting;
        for (Item &item : items) {
            kept = kept || item.kind != Item::Kind::Look;
            switch (item.kind) {
            case Item::Kind::Look:
                history.KnowEntries();
                break;
            case Item::Kind::Add:
                failed(item.lane, history.Add(item.set));
                break;
            case Item::Kind::Intent: {
                QString path;
                failed(item.lane, history.Add(item.set, &path));
                if (!path.isEmpty())
                    intents[item.lane] = path;
                waiting.push_back(&item);
                break;
            }
            case Item::Kind::Finish: {
                const auto it = intents.find(item.lane);
                if (it == intents.end()) {
                    if (item.set.count() > 0)
                        failed(item.lane, history.Add(item.set));
                    break;
                }
                if (item.set.count() > 0) {
                    failed(item.lane, history.Replace(it->second, item.set));
                } else {
                    failed(item.lane, history.Remove(it->second));
                }
                intents.erase(it);
                break;
            }
            }
        }
        if (!waiting.empty()) {
            // A lane goes on with its writes also when its intent could not be
            // kept: the technician asked for them, and the failure is told.
            const std::optional<HistoryFailure> failure = history.Sync();
            for (Item *item : waiting) {
                failed(item->lane, failure);
                if (item->durable)
                    item->durable();
            }
        }
        lock.lock();
    }
    lock.unlock();
    if (!kept)
        return;
    // The whole run's entries, durable at its end with one sync, and the history
    // trimmed once.
    std::optional<HistoryFailure> last = history.Sync();
    if (!last)
        last = history.Trim();
    const std::lock_guard guard(mutex_);
    if (last)
        failures_.emplace_back(kEveryLane, *last);
    syncs_ = history.Syncs();
}
