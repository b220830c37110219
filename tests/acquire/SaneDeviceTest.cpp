/*
 * Tests of SaneDevice on the SANE test device "test:0". They cover option descriptions with their
 * types and constraints, setting values as text and reading them back, refusing bad values with a
 * typed AcquireError, the fixed settings, opening a missing device, and rounding fixed-point
 * resolutions.
 */
#include "acquire/AcquireError.h"
#include "acquire/DataSource.h"
#include "acquire/SaneDevice.h"
#include "support/SaneTestConfig.h"

#include <gtest/gtest.h>

using namespace vtl;

namespace {

class SaneDeviceTest : public ::testing::Test {
protected:
    // Each test gets its own device, opened only after the private configuration is selected.
    void SetUp() override {
        sanetest::useSaneConfig(true);
        dev = std::make_unique<SaneDevice>("test:0");
    }
    std::unique_ptr<SaneDevice> dev;
};

TEST_F(SaneDeviceTest, DescribesTheOptionsWithTheirTypesAndConstraints) {
    // The name is looked up as "MODE" here but set as "mode" elsewhere, so this expects the lookup
    // to ignore case.
    const SaneOption* mode = dev->find("MODE");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->type, SaneOption::Type::String);
    EXPECT_EQ(mode->constraint, SaneOption::Constraint::StringList);
    EXPECT_NE(std::find(mode->strings.begin(), mode->strings.end(), "Color"), mode->strings.end());

    const SaneOption* res = dev->find("resolution");
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res->type, SaneOption::Type::Fixed);
    EXPECT_EQ(res->constraint, SaneOption::Constraint::Range);
    EXPECT_EQ(res->unit, 4);  // dpi

    const SaneOption* depth = dev->find("depth");
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->constraint, SaneOption::Constraint::WordList);
    EXPECT_EQ(dev->find("no-such-option"), nullptr);
}

TEST_F(SaneDeviceTest, SetsValuesByNameAndReadsThemBack) {
    dev->setText("mode", "color");  // list entries match case ignored
    EXPECT_EQ(dev->text("mode"), "Color");
    dev->setText("resolution", "75");
    EXPECT_EQ(dev->number("resolution"), 75);
    // A boolean option takes "yes" and reads it back as "1".
    dev->setText("hand-scanner", "yes");
    EXPECT_EQ(dev->text("hand-scanner"), "1");
    // Turning three-pass simulation on makes its order option usable.
    EXPECT_FALSE(dev->find("three-pass-order")->active);
    dev->setText("three-pass", "1");
    EXPECT_TRUE(dev->find("three-pass-order")->active);
}

TEST_F(SaneDeviceTest, RefusesUnknownOptionsAndBadValues) {
    struct Case {
        const char* name;
        const char* value;
        AcquireError::Kind kind;
    };
    // Each value covers a different way to fail: no such option, a string outside the list, a
    // number past the range, text that is not a number, an empty value, an overflowing number, a
    // word outside the word list, a non-boolean, and an inactive option.
    const Case cases[] = {
        {"no-such-option", "1", AcquireError::UnknownOption},
        {"mode", "Lineart", AcquireError::BadValue},        // not in the device's list
        {"resolution", "5000", AcquireError::BadValue},     // past the range
        {"resolution", "abc", AcquireError::BadValue},
        {"resolution", "", AcquireError::BadValue},
        {"resolution", "1e300", AcquireError::BadValue},
        {"depth", "12", AcquireError::BadValue},            // not in the word list
        {"hand-scanner", "maybe", AcquireError::BadValue},
        {"three-pass-order", "RGB", AcquireError::BadValue},  // inactive
    };
    // Every case must throw. A value that is accepted is reported as a failure instead of stopping
    // the loop.
    for (const Case& c : cases) {
        try {
            dev->setText(c.name, c.value);
            ADD_FAILURE() << c.name << "=" << c.value << " was taken";
        } catch (const AcquireError& e) {
            EXPECT_EQ(e.kind, c.kind) << c.name << "=" << c.value << ": " << e.what();
        }
    }
    // No case succeeded, so the mode is still "Gray", the value the freshly opened device started
    // with.
    EXPECT_EQ(dev->text("mode"), "Gray");  // nothing changed
}

TEST_F(SaneDeviceTest, TheFixedSettingsTurnTheFeederOff) {
    dev->setText("source", "Automatic Document Feeder");
    // applyFixedSettings replaces a feeder source chosen earlier.
    applyFixedSettings(*dev);
    EXPECT_EQ(dev->text("source"), "Flatbed");
}

TEST(SaneDeviceOpenTest, AMissingDeviceIsAnError) {
    sanetest::useSaneConfig(true);
    try {
        // "test:99" is not one of the two configured devices, so opening it throws.
        SaneDevice d("test:99");
        FAIL() << "opened";
    } catch (const AcquireError& e) {
        EXPECT_EQ(e.kind, AcquireError::Device);
    }
}

// A resolution is whole * 65536 + fraction, so 32768 is one half. 299.5 and 300.5 both give 300,
// the even neighbour. 300.75 gives 301, and 72.25 gives 72.
TEST(ResolutionTest, FixedPointResolutionsRoundHalvesToEven) {
    const struct {
        std::int32_t whole, fraction;
        int dpi;
    } cases[] = {{299, 32768, 300}, {300, 32768, 300}, {300, 49152, 301}, {300, 0, 300}, {72, 16384, 72}};
    for (const auto& c : cases)
        EXPECT_EQ(roundResolution(c.whole * 65536 + c.fraction), c.dpi) << c.whole << "+" << c.fraction << "/65536";
}

}  // namespace
