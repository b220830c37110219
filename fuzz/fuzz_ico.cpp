// libFuzzer target for the icon and cursor reader: any input must decode or fail with ImageError.
#include <cstddef>
#include <cstdint>

#include "core/ImageError.h"
#include "imagefiles/LzwSlots.h"
#include "imagefiles/OwnCodecs.h"

// GIF needs the LZW coder in its slot; icons reach the PNG codec through the table.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vtl::installLzwCoders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const vtl::TImageBuffer img = vtl::readIco(vtl::ByteView(data, size), nullptr);
        (void)img;
    } catch (const vtl::ImageError&) {
    }
    return 0;
}
