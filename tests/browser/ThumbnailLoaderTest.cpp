/*
 * Tests ThumbnailLoader's scheduling with load functions the test supplies. startBatch sets a new
 * list of paths and returns its batch id; want names the indices to load; waitIdle blocks until no
 * load is running or pending. Gate holds each load until the test releases it, so a test can
 * switch batches or change its wishes while a known load is under way. Received records the
 * (batch, index) pairs the loader delivers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "BrowserTestSupport.h"
#include "browser/ThumbnailLoader.h"

using namespace vtl;

namespace {

// A load that waits at a gate until the test opens it, noting what it was asked.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    std::vector<std::string> asked;

    // Records the path and notifies, so waitAsked can wake. It then blocks until release and
    // returns a 1×1 picture. The predicate wait also covers a release that came before the wait.
    Thumbnail load(const std::string& path) {
        std::unique_lock lock(m);
        asked.push_back(path);
        cv.notify_all();
        cv.wait(lock, [this] { return open; });
        Thumbnail t;
        t.picture = TImageBuffer(1, 1);
        return t;
    }
    // Returns once at least n loads have begun, counting loads that are still blocked at the gate.
    void waitAsked(std::size_t n) {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return asked.size() >= n; });
    }
    // Opens the gate for every waiting load and for all later ones.
    void release() {
        const std::lock_guard lock(m);
        open = true;
        cv.notify_all();
    }
};

// What reached the owner: (batch, index) pairs.
struct Received {
    std::mutex m;
    std::set<std::pair<std::uint64_t, std::size_t>> got;
    // Delivery can come from loader threads, so inserts are locked. The set ignores duplicates, so
    // its size counts distinct (batch, index) pairs.
    ThumbnailLoader::DeliverFn fn() {
        return [this](std::uint64_t b, std::size_t i, Thumbnail) {
            const std::lock_guard lock(m);
            got.insert({b, i});
        };
    }
};

std::vector<std::string> names(const std::string& prefix, int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back(prefix + std::to_string(i));
    return v;
}

std::vector<std::size_t> upTo(std::size_t n) {
    std::vector<std::size_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = i;
    return v;
}

}  // namespace

TEST(ThumbnailLoader, LeavingAFolderStopsItsLoading) {
    Gate gate;
    Received received;
    // One thread, so after old0 starts, the other 39 old wishes are still queued when the folder
    // changes.
    ThumbnailLoader loader(received.fn(), 1, 100, [&](const std::string& p, std::int32_t) { return gate.load(p); });
    const std::uint64_t old = loader.startBatch(names("old", 40));
    loader.want(upTo(40));
    gate.waitAsked(1);  // the first picture of the old folder is loading
    const std::uint64_t now = loader.startBatch(names("new", 3));
    loader.want(upTo(3));
    gate.release();
    loader.waitIdle();
    // Only the load under way when the folder changed ran, and nobody heard of it.
    EXPECT_EQ(loader.loadsStarted(), 1u + 3u);
    EXPECT_EQ(gate.asked, (std::vector<std::string>{"old0", "new0", "new1", "new2"}));
    const std::set<std::pair<std::uint64_t, std::size_t>> want{{now, 0}, {now, 1}, {now, 2}};
    EXPECT_EQ(received.got, want);
    EXPECT_NE(old, now);
}

// Index 0 is loading when the wishes change. Indices 1 to 3 are dropped, 0 is not loaded twice,
// and 7 and 8 load in the order they were wished.
TEST(ThumbnailLoader, NewWishesReplaceTheOnesNotStarted) {
    Gate gate;
    Received received;
    ThumbnailLoader loader(received.fn(), 1, 100, [&](const std::string& p, std::int32_t) { return gate.load(p); });
    const std::uint64_t b = loader.startBatch(names("p", 10));
    loader.want({0, 1, 2, 3});
    gate.waitAsked(1);
    loader.want({7, 0, 8});  // scrolled on: 1..3 are off screen; 0 is loading already
    gate.release();
    loader.waitIdle();
    EXPECT_EQ(gate.asked, (std::vector<std::string>{"p0", "p7", "p8"}));
    const std::set<std::pair<std::uint64_t, std::size_t>> want{{b, 0}, {b, 7}, {b, 8}};
    EXPECT_EQ(received.got, want);
    // Asking again for what is loaded loads nothing more.
    loader.want({0, 7, 8});
    loader.waitIdle();
    EXPECT_EQ(loader.loadsStarted(), 3u);
}

TEST(ThumbnailLoader, AtMostFiveLoadsAtOnce) {
    std::atomic<int> now{0};
    Received received;
    // Asks for 12 threads, which the loader caps at kMaxThreads. Each load sleeps 5 ms, so loads
    // are likely to overlap.
    ThumbnailLoader loader(received.fn(), 12, 100, [&](const std::string&, std::int32_t) {
        ++now;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        --now;
        return Thumbnail{};
    });
    EXPECT_EQ(loader.threads(), ThumbnailLoader::kMaxThreads);
    const std::uint64_t b = loader.startBatch(names("p", 30));
    loader.want(upTo(30));
    loader.waitIdle();
    // The peak number of loads running at once stays within 1 to 5.
    EXPECT_LE(loader.mostAtOnce(), 5);
    EXPECT_GE(loader.mostAtOnce(), 1);
    EXPECT_EQ(received.got.size(), 30u);
    EXPECT_EQ(received.got.begin()->first, b);
}

// Uses the default constructor with real JPEGs, 400 + i pixels wide, and ends the scope with a
// second batch still loading. Passing means the destructor returned without a crash.
TEST(ThumbnailLoader, LoadsRealPicturesAndStopsCleanlyMidFolder) {
    const auto dir = test::freshFolder("loader");
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i) {
        paths.push_back((dir / ("p" + std::to_string(i) + ".jpg")).string());
        test::writeBytes(paths.back(), test::jpegBytes(400 + i, 300));
    }
    Received received;
    {
        ThumbnailLoader loader(received.fn());
        loader.startBatch(paths);
        loader.want(upTo(paths.size()));
        loader.waitIdle();
        EXPECT_EQ(received.got.size(), paths.size());
        // Destroyed while loading: the destructor waits for the loads under way.
        loader.startBatch(paths);
        loader.want(upTo(paths.size()));
    }
    SUCCEED();
}
