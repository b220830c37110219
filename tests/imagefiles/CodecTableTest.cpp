// The codec table is complete before its first lookup and never changes
// afterwards: a late registration is refused, lookups stay where they were,
// and many threads may look up at once, the first lookup included.
#include "imagefiles/Codec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <latch>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace vtl;

namespace {

TImageBuffer readNothing(ByteView, const ProgressFn&) { return {}; }

CodecEntry lateCodec() { return {"Late Format", {".late"}, {}, &readNothing, nullptr}; }

const char* const kExtensions[] = {".bmp", ".gif", ".jpg", ".png", ".tif", ".pcx", ".tga", ".ppm", ".ico", ".jp2"};

}  // namespace

TEST(CodecTable, LateRegistrationIsRefusedAndLookupsStayPut) {
    const CodecEntry* bmp = codecForRead(".bmp");
    ASSERT_NE(bmp, nullptr);
    EXPECT_TRUE(codecTableFrozen());
    const std::vector<CodecEntry>& table = codecTable();
    const CodecEntry* first = table.data();
    const std::size_t size = table.size();

    EXPECT_THROW(addCodec(lateCodec()), std::logic_error);
    std::vector<CodecEntry> two;
    two.push_back(lateCodec());
    two.push_back(lateCodec());
    EXPECT_THROW(addCodecs(std::move(two)), std::logic_error);

    EXPECT_EQ(codecTable().size(), size);
    EXPECT_EQ(codecTable().data(), first);
    EXPECT_EQ(codecForRead(".bmp"), bmp);
    EXPECT_EQ(codecForWrite(".bmp"), bmp);
    EXPECT_EQ(codecForRead(".late"), nullptr);
}

// These run in a fresh process ("threadsafe" death-test style re-executes the
// binary for the statement), so the table has not been read yet.
TEST(CodecTableDeathTest, RegistrationBeforeTheFirstLookupJoins) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (codecTableFrozen()) std::_Exit(6);  // not a fresh process
            addCodec(lateCodec());
            const CodecEntry* late = codecForRead(".late");  // the first lookup ends the registration...
            if (!late || late->read != &readNothing || codecForWrite(".late")) std::_Exit(1);
            if (!codecForRead(".bmp")) std::_Exit(2);
            try {
                addCodec(lateCodec());  // ...so this one comes too late
            } catch (const std::logic_error&) {
                std::_Exit(codecForRead(".late") == late ? 0 : 4);
            }
            std::_Exit(5);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CodecTableDeathTest, FirstLookupsFromManyThreadsAgree) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            addCodec(lateCodec());
            constexpr int kThreads = 8;
            std::latch start(kThreads);
            std::vector<std::vector<const CodecEntry*>> seen(kThreads);
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t)
                threads.emplace_back([&, t] {
                    start.arrive_and_wait();  // every thread races for the first lookup
                    for (int round = 0; round < 2000; ++round)
                        for (const char* ext : kExtensions) seen[t].push_back(codecForRead(ext));
                    seen[t].push_back(codecForRead(".late"));
                    seen[t].push_back(codecTable().data());
                });
            for (std::thread& th : threads) th.join();
            for (int t = 1; t < kThreads; ++t)
                if (seen[t] != seen[0]) std::_Exit(1);
            for (const CodecEntry* c : seen[0])
                if (!c) std::_Exit(2);
            std::_Exit(codecTableFrozen() ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}
