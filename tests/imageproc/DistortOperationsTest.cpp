// The four pages through the operation registry: defaults worked out from
// the picture, malformed text parameters refused.
#include <gtest/gtest.h>

#include <stdexcept>

#include "TestPictures.h"
#include "imageproc/BumpMap.h"
#include "imageproc/Fourier.h"
#include "imageproc/Lens.h"
#include "imageproc/Operation.h"
#include "imageproc/Wave.h"

using namespace vtl;

namespace {

TImageBuffer runPage(const std::string& page, const TImageBuffer& img, const std::map<std::string, std::string>& set) {
    const Operation* op = operations().find("Effect." + page);
    EXPECT_NE(op, nullptr);
    ParamValues params = defaultParams(*op);
    for (const auto& [key, value] : set) EXPECT_EQ(parseParam(*op->param(key), value, params), "") << key;
    TImageBuffer out = img;
    OperationRun run(out, nullptr, clWhite, params, {});
    op->run(run);
    return out;
}

}  // namespace

TEST(DistortOperations, RegisteredAsDialogPages) {
    for (const char* page : {"bump", "lens", "wave", "fft"}) {
        const Operation* op = operations().find(std::string("Effect.") + page);
        ASSERT_NE(op, nullptr) << page;
        EXPECT_TRUE(op->step.empty());
        EXPECT_EQ(op->undoCaption, "Previews");
        EXPECT_EQ(op->formats, kAcceptsRgb24);
        EXPECT_EQ(op->policy, kSavesUndo | kSelectionLimited | kResetsProgress | kRunsLong);
    }
}

TEST(DistortOperations, DefaultsComeFromThePictureProcessed) {
    const TImageBuffer img = test::gradient(23, 14);
    {
        TImageBuffer expected = img;
        BumpMap(expected, {11, 7, 11, 11, {255, 255, 255}, 0});
        EXPECT_TRUE(runPage("bump", img, {}).samePixels(expected));
        expected = img;
        BumpMap(expected, {3, 7, 11, 5, {10, 20, 30}, 40});
        EXPECT_TRUE(runPage("bump", img, {{"x", "3"}, {"height", "5"}, {"color", "10:20:30"}, {"quantity", "40"}})
                        .samePixels(expected));
    }
    {
        TImageBuffer expected = img;
        Lens(expected, {11, 7, 11, 11, 1.7});
        EXPECT_TRUE(runPage("lens", img, {}).samePixels(expected));
    }
    {
        TImageBuffer expected = img;
        Wave(expected, {10, 10, 0, false});
        EXPECT_TRUE(runPage("wave", img, {}).samePixels(expected));
        expected = img;
        Wave(expected, {4, 7, 30, true});
        EXPECT_TRUE(runPage("wave", img, {{"amplitude", "4"}, {"wavelength", "7"}, {"phase", "30"}, {"reflective", "1"}})
                        .samePixels(expected));
    }
    {
        TImageBuffer expected = img;
        FourierFilter(expected, true, {});
        EXPECT_TRUE(runPage("fft", img, {}).samePixels(expected));
        expected = img;
        FourierFilter(expected, false, {true, 1, 2, 30, 12});
        EXPECT_TRUE(runPage("fft", img, {{"gray", "0"}, {"clear", "1:2:30:12"}}).samePixels(expected));
    }
}

TEST(DistortOperations, MalformedTextIsRefused) {
    const TImageBuffer img = test::gradient(8, 8);
    for (const char* bad : {"1:2", "1:2:3:4", "a:b:c", "1::3", "256:0:0", "-1:0:0", ""})
        EXPECT_THROW(runPage("bump", img, {{"color", bad}}), std::invalid_argument) << bad;
    for (const char* bad : {"1:2:3", "1:2:3:4:5", "x:1:2:3", "1:2:3:"})
        EXPECT_THROW(runPage("fft", img, {{"clear", bad}}), std::invalid_argument) << bad;
}
