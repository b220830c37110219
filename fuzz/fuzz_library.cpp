// libFuzzer target for one reader built on a library (TIFF with our LZW,
// JPEG, PNG, JPEG 2000), chosen at build time by VTL_FUZZ_READER: any input
// must decode or fail with ImageError.
#include <cstddef>
#include <cstdint>

#include "core/ImageError.h"
#include "imagefiles/Jpeg2000Codec.h"
#include "imagefiles/JpegCodec.h"
#include "imagefiles/LzwSlots.h"
#include "imagefiles/PngCodec.h"
#include "imagefiles/TiffCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool coders = (vtl::installLzwCoders(), true);
    (void)coders;
    try {
        const vtl::TImageBuffer img = vtl::VTL_FUZZ_READER(vtl::ByteView(data, size), nullptr);
        (void)img;
    } catch (const vtl::ImageError&) {
    }
    return 0;
}
