/*
 * Tests for listing, choosing and opening acquisition sources. sanetest::useSaneConfig switches
 * the private SANE configuration on or off, and with it on, exactly two test devices are expected.
 */
#include "acquire/DataSource.h"
#include "support/SaneTestConfig.h"

#include <gtest/gtest.h>

using namespace vtl;

namespace {

TEST(DataSourceTest, ListsTheDevicesOfThePrivateConfiguration) {
    sanetest::useSaneConfig(true);
    const auto list = TDataSource::sources();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "test:0");
    EXPECT_EQ(list[1].name, "test:1");
    EXPECT_FALSE(list[0].model.empty());
}

TEST(DataSourceTest, WithNoBackendThereIsNoSourceToOpen) {
    sanetest::useSaneConfig(false);
    EXPECT_TRUE(TDataSource::sources().empty());
    // A default-constructed source opens nothing when no backend is configured.
    EXPECT_EQ(TDataSource().open(), nullptr);
    sanetest::useSaneConfig(true);
    EXPECT_EQ(TDataSource::sources().size(), 2u);  // SANE starts afresh
}

TEST(DataSourceTest, TheChosenNameSelectsTheFirstSourceItBegins) {
    // The list is built by hand rather than taken from the configuration. "test:10" comes before
    // "test:1", so an exact match has to beat an earlier prefix match.
    const std::vector<SaneDeviceInfo> list = {{"test:10", "", "", ""}, {"test:1", "", "", ""}, {"other:0", "", "", ""}};
    const struct {
        const char* chosen;
        int index;
    } cases[] = {
        {"test:1", 1},    // an exact name wins over a longer one listed first
        {"TEST:10", 0},   // case ignored
        {"test", 0},      // the first it begins
        {"oth", 2},
        {"", 0},          // a cancelled dialog: the first source
        {"scanner", 0},   // nothing matches: the first source
    };
    // Each case uses a fresh source, so no earlier choice carries over into the next check.
    for (const auto& c : cases) {
        TDataSource s;
        s.choose(c.chosen, list);
        EXPECT_EQ(s.index(), c.index) << c.chosen;
        EXPECT_EQ(s.productName(), list[static_cast<std::size_t>(c.index)].name) << c.chosen;
    }
}

TEST(DataSourceTest, OpensTheChosenSource) {
    sanetest::useSaneConfig(true);
    TDataSource s;
    auto first = s.open();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), "test:0");
    // The first device is released before the second is chosen and opened, so only one is held at
    // a time.
    first.reset();
    s.choose("test:1", TDataSource::sources());
    auto second = s.open();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->name(), "test:1");
}

}  // namespace
