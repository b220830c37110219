#include "imagefiles/LzwSlots.h"

namespace vtl {

void installGifLzwCoders(LzwSlots& slots);   // GifLzw.cpp
void installTiffLzwCoders(LzwSlots& slots);  // TiffLzw.cpp

LzwSlots& lzwSlots() {
    static LzwSlots slots;
    return slots;
}

void installLzwCoders() {
    installGifLzwCoders(lzwSlots());
    installTiffLzwCoders(lzwSlots());
}

void clearLzwSlots() { lzwSlots() = LzwSlots{}; }

}  // namespace vtl
