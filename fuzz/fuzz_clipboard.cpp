// libFuzzer target for the clipboard's picture block: any block must be read
// or refused, never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "imageproc/ClipboardDib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vtl::TImageBuffer img;
    std::string why;
    (void)vtl::readClipboardDib(data, size, img, &why);
    return 0;
}
