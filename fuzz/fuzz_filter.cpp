// libFuzzer target for the user filter's files: any bytes must be refused
// with a message or give a filter, and any filter, extreme coefficients and
// divisors included, must run over a picture of extreme values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/ImageBuffer.h"
#include "imageproc/Effects.h"
#include "imageproc/UserFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto filter = vtl::parseFilterFile(data, size, "input", error);
    if (!filter) {
        if (error.empty()) std::abort();
        return 0;
    }
    vtl::TImageBuffer img(5, 4);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < 3 * img.width(); ++x) img.scanline(y)[x] = ((x + y) % 3) ? 255 : 0;
    vtl::effectUserFilter(img, *filter);
    return 0;
}
