/*
 * Tests parallelFor, which splits the items 0..n into ranges and runs them on up to threadLimit
 * threads. Progress is reported on the calling thread, and a body exception is rethrown only after
 * every range has ended. Nested loops and loops under a SerialScope stay on their own thread. The
 * fixture lets every loop go parallel and restores the defaults afterwards.
 */
#include "core/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace vtl;

namespace {

class Pool : public ::testing::Test {
protected:
    // An override of 0 makes any loop eligible for threads, however little work it has.
    void SetUp() override { setParallelMinBytesOverride(0); }
    void TearDown() override {
        // -1 drops the override, and a limit of 0 goes back to the hardware thread count, as the
        // last test checks.
        setParallelMinBytesOverride(-1);
        setThreadLimit(0);
    }
};

TEST_F(Pool, EveryItemRunsOnceAndProgressRisesToTheEnd) {
    for (int threads : {1, 2, 4})
        for (int n : {1, 2, 7, 1000}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(n) + " items");
            setThreadLimit(threads);
            std::vector<std::atomic<int>> hits(static_cast<std::size_t>(n));
            std::vector<int> seen;
            const auto caller = std::this_thread::get_id();
            parallelFor(
                n, 1,
                [&](std::int32_t b, std::int32_t e) {
                    ASSERT_LT(b, e);
                    for (std::int32_t i = b; i < e; ++i) ++hits[static_cast<std::size_t>(i)];
                },
                [&](std::int32_t done) {
                    EXPECT_EQ(std::this_thread::get_id(), caller);  // progress only where it was asked
                    seen.push_back(done);
                });
            for (const auto& h : hits) EXPECT_EQ(h.load(), 1);
            ASSERT_FALSE(seen.empty());
            // The last report equals n, and the reports strictly increase.
            EXPECT_EQ(seen.back(), n);
            for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1], seen[i]);
            if (threads == 1) {
                // With one thread, every item brings its own report.
                EXPECT_EQ(seen.size(), static_cast<std::size_t>(n));  // one report per item
            }
        }
}

TEST_F(Pool, AnExceptionReachesTheCallerAfterEveryRangeEnded) {
    setThreadLimit(3);
    std::atomic<int> running{0}, ran{0};
    EXPECT_THROW(parallelFor(100, 1,
                             [&](std::int32_t b, std::int32_t e) {
                                 ++running;
                                 ran += e - b;
                                 --running;
                                 // Only the range holding item 50 throws, and it has already
                                 // counted its items.
                                 if (b <= 50 && 50 < e) throw std::runtime_error("row 50");
                             }),
                 std::runtime_error);
    // No body is still running when the exception reaches the caller.
    EXPECT_EQ(running.load(), 0);
    EXPECT_EQ(ran.load(), 100);  // the other ranges still ran: nothing is left half-done by surprise
}

TEST_F(Pool, NestedLoopsAndSerialScopesStayOnTheirThread) {
    setThreadLimit(4);
    std::atomic<int> inner{0};
    parallelFor(8, 1, [&](std::int32_t b, std::int32_t e) {
        for (std::int32_t i = b; i < e; ++i) {
            const auto me = std::this_thread::get_id();
            // The inner loop runs on the worker that called it, not on other pool threads.
            parallelFor(10, 1, [&](std::int32_t ib, std::int32_t ie) {
                EXPECT_EQ(std::this_thread::get_id(), me);
                inner += ie - ib;
            });
        }
    });
    // 8 outer items times 10 inner items each is 80.
    EXPECT_EQ(inner.load(), 80);
    // Every loop after this point in the test runs on the calling thread.
    SerialScope serial;
    const auto me = std::this_thread::get_id();
    parallelFor(100, 1, [&](std::int32_t, std::int32_t) { EXPECT_EQ(std::this_thread::get_id(), me); });
}

TEST_F(Pool, SmallWorkStaysOnTheCallingThreadAndTheLimitIsKept) {
    setParallelMinBytesOverride(-1);
    setThreadLimit(4);
    const auto me = std::this_thread::get_id();
    // With the default minimum back, these 16 items stay on the caller.
    parallelFor(16, 1024, [&](std::int32_t, std::int32_t) { EXPECT_EQ(std::this_thread::get_id(), me); });
    // Running serially leaves the thread limit at 4.
    EXPECT_EQ(threadLimit(), 4);
    setThreadLimit(0);
    EXPECT_EQ(threadLimit(), hardwareThreads());
}

}  // namespace
