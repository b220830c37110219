/*
 * Runs index loops across a pool of worker threads, with the calling thread taking part.
 * parallelFor runs the body inline for small work, a single thread or a serial context. Otherwise
 * it wraps the body in a shared Job, queues one copy per helper and claims ranges itself from the
 * job's atomic counter, as the workers do. Only the caller reports progress, and it rethrows a
 * captured exception once every range has finished.
 */
#include "core/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vtl {
namespace {

// 0 means no limit is set, so threadLimit falls back to the core count.
std::atomic<int> g_limit{0};
std::atomic<long long> g_minBytes{-1};
// Non-zero on pool workers and inside SerialScope: loops run inline.
thread_local int t_serialDepth = 0;

// One parallelFor: its ranges are claimed by whoever comes first.
struct Job {
    // Points at the caller's std::function, which lives only until parallelFor returns; shared_ptr
    // keeps the Job itself alive in stale queue entries after that.
    const std::function<void(std::int32_t, std::int32_t)>* body = nullptr;
    std::int32_t n = 0, chunk = 0, chunks = 0;
    // Index of the next unclaimed range; it climbs past chunks as late workers probe an exhausted
    // job.
    std::atomic<std::int32_t> next{0};
    std::atomic<std::int32_t> doneItems{0};
    std::mutex m;
    std::condition_variable cv;
    std::int32_t doneChunks = 0;  // under m
    std::exception_ptr error;     // under m

    // Runs one unclaimed range; false when none is left. A stale copy of the
    // job in the queue finds none and never touches `body`.
    bool runChunk() {
        const std::int32_t c = next.fetch_add(1, std::memory_order_relaxed);
        if (c >= chunks) return false;
        // Range c covers chunk items, with the last range cut at n; e.g. n=17, chunk=2: range 8 is
        // 16..17.
        const std::int32_t b = c * chunk, e = std::min(n, b + chunk);
        std::exception_ptr failure;
        try {
            (*body)(b, e);
        } catch (...) {
            failure = std::current_exception();
        }
        // Only feeds progress reports, so relaxed order is enough; completion is decided by
        // doneChunks under m.
        doneItems.fetch_add(e - b, std::memory_order_relaxed);
        {
            std::lock_guard lock(m);
            // Only the first failure recorded under the lock is kept; later ones are dropped.
            if (failure && !error) error = failure;
            ++doneChunks;
        }
        cv.notify_all();
        return true;
    }
};

class Pool {
public:
    ~Pool() {
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        for (auto& t : workers_) t.join();
    }

    void post(const std::shared_ptr<Job>& job, int helpers) {
        {
            std::lock_guard lock(m_);
            while (static_cast<int>(workers_.size()) < helpers) workers_.emplace_back([this] { loop(); });
            // One queue entry per helper; each worker that pops one drains ranges until the
            // counter runs out.
            for (int i = 0; i < helpers; ++i) queue_.push_back(job);
        }
        if (helpers == 1) cv_.notify_one();
        else cv_.notify_all();
    }

private:
    void loop() {
        // Any parallelFor started from a range on a worker runs inline instead of posting to this
        // pool again.
        t_serialDepth = 1;
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(m_);
                cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                // Stop is checked before the queue, so entries still queued at shutdown are
                // dropped.
                if (stop_) return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            while (job->runChunk()) {
            }
        }
    }

    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::shared_ptr<Job>> queue_;
    std::vector<std::thread> workers_;
    bool stop_ = false;
};

Pool& pool() {
    static Pool p;
    return p;
}

// Ranges per thread: a few, so that a thread that got cheap rows takes more.
constexpr int kChunksPerThread = 4;

}  // namespace

int hardwareThreads() {
    const unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency returns 0 when the count is unknown; one thread is assumed then.
    return n ? static_cast<int>(n) : 1;
}

void setThreadLimit(int threads) { g_limit.store(std::max(0, threads)); }

int threadLimit() {
    const int l = g_limit.load();
    return l > 0 ? l : hardwareThreads();
}

// Any negative value is stored as -1, which parallelFor reads as no override.
void setParallelMinBytesOverride(long long bytes) { g_minBytes.store(bytes < 0 ? -1 : bytes); }

SerialScope::SerialScope() { ++t_serialDepth; }
SerialScope::~SerialScope() { --t_serialDepth; }

void parallelFor(std::int32_t n, std::size_t bytesPerItem,
                 const std::function<void(std::int32_t, std::int32_t)>& body,
                 const std::function<void(std::int32_t)>& progress) {
    if (n <= 0) return;
    const long long o = g_minBytes.load();
    const std::size_t minBytes = o < 0 ? kParallelMinBytes : static_cast<std::size_t>(o);
    // No more threads than items: n=3 with a limit of 8 uses 3.
    const int threads = std::min<std::int64_t>(threadLimit(), n);
    // The product is taken in 64 bits so n times bytesPerItem cannot overflow.
    const bool small = static_cast<std::uint64_t>(n) * bytesPerItem < minBytes;
    if (threads <= 1 || t_serialDepth > 0 || small) {
        // Without progress the whole range is one call; with it each item is its own call, so
        // progress follows every item.
        if (!progress) {
            body(0, n);
            return;
        }
        for (std::int32_t i = 0; i < n; ++i) {
            body(i, i + 1);
            progress(i + 1);
        }
        return;
    }
    auto job = std::make_shared<Job>();
    job->body = &body;
    job->n = n;
    // Aims for kChunksPerThread ranges per thread, never more than n; e.g. n=17, threads=4: want
    // 16, chunk 2, chunks 9.
    const std::int32_t want = std::min<std::int64_t>(n, static_cast<std::int64_t>(threads) * kChunksPerThread);
    job->chunk = (n + want - 1) / want;
    job->chunks = (n + job->chunk - 1) / job->chunk;
    // The caller is the remaining thread, so threads - 1 helpers are asked for.
    pool().post(job, threads - 1);

    std::int32_t reported = 0;
    auto report = [&] {
        const std::int32_t d = job->doneItems.load(std::memory_order_relaxed);
        if (progress && d > reported) {
            reported = d;
            progress(d);
        }
    };
    {
        // The caller works too; no range of it is nested on the pool.
        SerialScope inline_;
        while (job->runChunk()) report();
    }
    std::unique_lock lock(job->m);
    // The lock is dropped around report so that a progress callback never holds m while workers
    // need it to finish their ranges.
    while (job->doneChunks < job->chunks) {
        job->cv.wait(lock);
        lock.unlock();
        report();
        lock.lock();
    }
    // Rethrown only after every range has finished, so no worker is still inside body; the
    // unique_lock is released as the exception unwinds.
    if (job->error) std::rethrow_exception(job->error);
    lock.unlock();
    // A last report catches items that finished after the final wake-up, so progress ends at n.
    report();
}

void parallelRows(std::int32_t rows, std::size_t bytesPerRow, const ProgressFn& progress,
                  const std::function<void(std::int32_t)>& row) {
    auto body = [&row](std::int32_t y0, std::int32_t y1) {
        for (std::int32_t y = y0; y < y1; ++y) row(y);
    };
    if (!progress) {
        parallelFor(rows, bytesPerRow, body);
        return;
    }
    // Hands reportProgress done - 1 with bounds 0 and rows; e.g. with 50 of 200 rows finished it
    // passes 49.
    parallelFor(rows, bytesPerRow, body, [&](std::int32_t done) { reportProgress(progress, done - 1, 0, rows); });
}

}  // namespace vtl
