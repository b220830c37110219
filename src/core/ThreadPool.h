#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/Progress.h"

namespace vtl {

// The threads the picture operations may use, the calling thread included.
// One limit for the whole process: the command line's --jobs and the
// program's "Threads" setting set it. 0 restores the default, every core.
void setThreadLimit(int threads);
int threadLimit();
int hardwareThreads();

// Below this much work (items x bytes per item) a loop stays on the calling
// thread: waking the pool would cost more than it saves.
constexpr std::size_t kParallelMinBytes = 512u << 10;
// Tests pin the threshold (0: every loop of two or more items is split);
// negative restores kParallelMinBytes.
void setParallelMinBytesOverride(long long bytes);

// Splits [0, n) into consecutive ranges and runs body(begin, end) for each on
// the shared pool, the caller's thread among them; returns when all are done
// and rethrows the first exception a range threw. Ranges must not depend on
// each other, so the result is the same for any number of threads.
// `progress(done)` is called on the calling thread only, with the number of
// items finished so far (rising); on one thread it follows every item.
// Inside a range, or on a thread that called SerialScope, the loop runs on
// the calling thread alone.
void parallelFor(std::int32_t n, std::size_t bytesPerItem,
                 const std::function<void(std::int32_t begin, std::int32_t end)>& body,
                 const std::function<void(std::int32_t done)>& progress = {});

// parallelFor over the rows of a picture, one call of `row` per row, with the
// percentage reported as the rows' default formula gives it (reportProgress).
void parallelRows(std::int32_t rows, std::size_t bytesPerRow, const ProgressFn& progress,
                  const std::function<void(std::int32_t y)>& row);

// Keeps the loops of this thread on this thread while it lives: work that is
// already split at a coarser level (one picture per thread) must not split again.
class SerialScope {
public:
    SerialScope();
    ~SerialScope();
    SerialScope(const SerialScope&) = delete;
    SerialScope& operator=(const SerialScope&) = delete;
};

}  // namespace vtl
