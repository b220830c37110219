// libFuzzer target for the BMP reader: any input must decode or fail with ImageError.
#include <cstddef>
#include <cstdint>

#include "core/ImageError.h"
#include "imagefiles/LzwSlots.h"
#include "imagefiles/OwnCodecs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const vtl::TImageBuffer img = vtl::readBmp(vtl::ByteView(data, size), nullptr);
        (void)img;
    } catch (const vtl::ImageError&) {
    }
    return 0;
}
