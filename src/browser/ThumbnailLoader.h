#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "browser/Thumbnail.h"

namespace vtl {

// Loads the thumbnails of one folder at a time on a small pool of threads.
// The owner says which entries it wants next (the visible ones first); a new
// folder drops everything of the old one that has not started, and the owner
// is never told of a result for a folder it has left. Results arrive through
// `deliver` on a loader thread; the owner hands them to its own thread.
class ThumbnailLoader {
public:
    static constexpr int kMaxThreads = 5;  // loads at once, at most
    using LoadFn = std::function<Thumbnail(const std::string& path, std::int32_t size)>;
    using DeliverFn = std::function<void(std::uint64_t batch, std::size_t index, Thumbnail thumbnail)>;

    // `load` stands in for loadThumbnail in tests.
    explicit ThumbnailLoader(DeliverFn deliver, int threads = kMaxThreads, std::int32_t size = 100,
                             LoadFn load = {});
    ~ThumbnailLoader();  // drops the queue and waits for the loads under way
    ThumbnailLoader(const ThumbnailLoader&) = delete;
    ThumbnailLoader& operator=(const ThumbnailLoader&) = delete;

    // A new folder's files: the old folder's waiting loads are dropped and its
    // running ones delivered to nobody. Returns the batch's number.
    std::uint64_t startBatch(std::vector<std::string> paths);
    void cancel() { startBatch({}); }
    // Entries of the present batch to load, most urgent first. Replaces the
    // wishes not yet started; entries loaded or loading are skipped.
    void want(const std::vector<std::size_t>& indices);
    // Waits until nothing is queued or loading.
    void waitIdle();

    std::uint64_t batch() const;
    std::size_t loadsStarted() const;  // since construction, every batch
    int mostAtOnce() const;            // the largest number of loads that ran together
    int threads() const { return threads_; }
    std::int32_t size() const { return size_; }

private:
    enum class State : std::uint8_t { Idle, Queued, Taken };
    void work();

    const DeliverFn deliver_;
    const LoadFn load_;
    const int threads_;
    const std::int32_t size_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::uint64_t batch_ = 0;
    std::vector<std::string> paths_;
    std::vector<State> state_;
    std::deque<std::size_t> queue_;
    int running_ = 0;
    int mostAtOnce_ = 0;
    std::size_t started_ = 0;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace vtl
