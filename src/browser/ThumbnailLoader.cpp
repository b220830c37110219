/*
 * Runs thumbnail loads on up to threads_ worker threads, which want creates lazily. mutex_ guards
 * all shared state: batch number, paths, per-entry states, queue and counters. wake_ rouses
 * workers when entries are queued or on stop, and idle_ releases waitIdle. Loads and deliveries
 * run with the lock released. Comparing batch numbers is how a finished load learns its folder was
 * left.
 */
#include "browser/ThumbnailLoader.h"

#include "imagefiles/Codec.h"

#include <algorithm>

namespace vtl {

ThumbnailLoader::ThumbnailLoader(DeliverFn deliver, int threads, std::int32_t size, LoadFn load)
    : deliver_(std::move(deliver)), load_(load ? std::move(load) : LoadFn(&loadThumbnail)),
      threads_(std::clamp(threads, 1, kMaxThreads)), size_(std::max<std::int32_t>(size, 1)) {}

// Clearing the queue under the lock means workers only finish loads already taken; stop_ then
// keeps those from being delivered before join returns.
ThumbnailLoader::~ThumbnailLoader() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
}

std::uint64_t ThumbnailLoader::startBatch(std::vector<std::string> paths) {
    // The loader threads read the codec table: it is complete by the first folder.
    freezeCodecTable();
    const std::lock_guard lock(mutex_);
    // Workers copy this number when they take an entry; a changed number later marks their result
    // as stale.
    ++batch_;
    state_.assign(paths.size(), State::Idle);
    paths_ = std::move(paths);
    queue_.clear();
    // An empty queue with nothing running is idle, so waitIdle callers are released.
    if (running_ == 0) idle_.notify_all();
    return batch_;
}

void ThumbnailLoader::want(const std::vector<std::size_t>& indices) {
    {
        const std::lock_guard lock(mutex_);
        // Queued but untaken entries go back to Idle so the new list replaces them, while Taken
        // ones stay and are not loaded twice: queue {3,4} then want {4,5} leaves 3 Idle and queues
        // 4, 5.
        for (std::size_t i : queue_) state_[i] = State::Idle;
        queue_.clear();
        for (std::size_t i : indices)
            if (i < state_.size() && state_[i] == State::Idle) {
                state_[i] = State::Queued;
                queue_.push_back(i);
            }
        // Threads start on demand and then stay for the next folder.
        while (static_cast<int>(workers_.size()) < threads_ &&
               workers_.size() < queue_.size() + static_cast<std::size_t>(running_))
            workers_.emplace_back([this] { work(); });
        if (queue_.empty() && running_ == 0) idle_.notify_all();
    }
    wake_.notify_all();
}

void ThumbnailLoader::waitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
}

std::uint64_t ThumbnailLoader::batch() const {
    const std::lock_guard lock(mutex_);
    return batch_;
}

std::size_t ThumbnailLoader::loadsStarted() const {
    const std::lock_guard lock(mutex_);
    return started_;
}

int ThumbnailLoader::mostAtOnce() const {
    const std::lock_guard lock(mutex_);
    return mostAtOnce_;
}

void ThumbnailLoader::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        const std::size_t index = queue_.front();
        queue_.pop_front();
        state_[index] = State::Taken;
        const std::uint64_t batch = batch_;
        const std::string path = paths_[index];
        ++started_;
        // running_ counts loads between take and finish, delivery included; mostAtOnce_ keeps its
        // peak.
        mostAtOnce_ = std::max(mostAtOnce_, ++running_);
        lock.unlock();
        Thumbnail t = load_(path, size_);
        lock.lock();
        // A folder left meanwhile: its result goes nowhere.
        if (batch == batch_ && !stop_) {
            lock.unlock();
            deliver_(batch, index, std::move(t));
            lock.lock();
        }
        // Notifying only when nothing runs or waits matches the predicate in waitIdle.
        if (--running_ == 0 && queue_.empty()) idle_.notify_all();
    }
}

}  // namespace vtl
