#include "imagefiles/LzwSlots.h"

namespace vtl {

void installGifLzwCoders(LzwSlots& slots);   // GifLzw.cpp
void installTiffLzwCoders(LzwSlots& slots);  // TiffLzw.cpp

LzwSlots& lzwSlots() {
    static LzwSlots slots;
    return slots;
}

void installLzwCoders() {
    // The main window refills the slots on every activation while the browser's
    // loader threads may be reading them: only a slot that differs is written,
    // so refilling the same coders writes nothing.
    LzwSlots fresh = lzwSlots();
    installGifLzwCoders(fresh);
    installTiffLzwCoders(fresh);
    LzwSlots& s = lzwSlots();
    if (s.gifDecode != fresh.gifDecode) s.gifDecode = fresh.gifDecode;
    if (s.gifEncode != fresh.gifEncode) s.gifEncode = fresh.gifEncode;
    if (s.tiffDecode != fresh.tiffDecode) s.tiffDecode = fresh.tiffDecode;
    if (s.tiffEncode != fresh.tiffEncode) s.tiffEncode = fresh.tiffEncode;
}

void clearLzwSlots() { lzwSlots() = LzwSlots{}; }

}  // namespace vtl
