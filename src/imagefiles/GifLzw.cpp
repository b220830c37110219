#include "imagefiles/GifLzw.h"

#include <algorithm>
#include <string>

#include "core/ImageError.h"

namespace vtl {
namespace {

constexpr int kTableSize = 1 << kGifMaxCodeBits;
// What the decoder sets aside before the first code; it doubles from there.
constexpr std::size_t kFirstOutputBytes = 64 * 1024;

}  // namespace

bool gifLzwDecode(int minCodeSize, std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out,
                  std::size_t expected) {
    out.clear();
    if (minCodeSize < 1 || minCodeSize > 8) return false;
    // The output grows with what the codes really produce: damaged data fails
    // before memory for the whole declared picture has been touched.
    out.resize(std::min(expected, kFirstOutputBytes));
    auto room = [&](std::size_t needed) {
        if (needed > out.size()) out.resize(std::min(expected, std::max(needed, out.size() * 2)));
    };
    // Each entry is its prefix code plus one byte; length and first byte let
    // a string be written straight into place, back to front.
    std::vector<std::uint16_t> prefix(kTableSize), length(kTableSize);
    std::vector<std::uint8_t> suffix(kTableSize), first(kTableSize);
    const int clear = 1 << minCodeSize, eoi = clear + 1;
    for (int i = 0; i < clear; ++i) {
        suffix[i] = first[i] = static_cast<std::uint8_t>(i);
        length[i] = 1;
    }
    int width = minCodeSize + 1, avail = clear + 2, prev = -1;
    std::uint32_t acc = 0;
    int nbits = 0;
    std::size_t pos = 0, n = 0;
    const std::size_t size = data.size();
    while (n < expected) {
        while (nbits < width && pos < size) {
            acc |= static_cast<std::uint32_t>(data[pos++]) << nbits;
            nbits += 8;
        }
        if (nbits < width) break;  // data ends early
        const int code = static_cast<int>(acc & ((1u << width) - 1));
        acc >>= width;
        nbits -= width;
        if (code == clear) {
            width = minCodeSize + 1;
            avail = clear + 2;
            prev = -1;
            continue;
        }
        if (code == eoi) break;
        if (prev < 0) {
            if (code > clear) return false;
            room(n + 1);
            out[n++] = static_cast<std::uint8_t>(code);
            prev = code;
            continue;
        }
        if (code > avail || (code == avail && avail >= kTableSize)) return false;
        if (avail < kTableSize) {
            // KwKwK: a code one past the table repeats the previous string plus its own first byte.
            const std::uint8_t c = code == avail ? first[prev] : first[code];
            prefix[avail] = static_cast<std::uint16_t>(prev);
            suffix[avail] = c;
            first[avail] = first[prev];
            length[avail] = static_cast<std::uint16_t>(length[prev] + 1);
            ++avail;
            if (avail == (1 << width) && width < kGifMaxCodeBits) ++width;
        }
        std::size_t len = length[code];
        int c = code;
        // A string running past the expected count is cut: drop its tail.
        while (n + len > expected) {
            c = prefix[c];
            --len;
        }
        room(n + len);
        for (std::size_t k = len; k > 0; --k) {
            out[n + k - 1] = suffix[c];
            c = prefix[c];
        }
        n += len;
        prev = code;
    }
    out.resize(n);
    return true;
}

void gifLzwEncode(int minCodeSize, std::span<const std::uint8_t> indices, std::vector<std::uint8_t>& out) {
    if (minCodeSize < 2 || minCodeSize > 8)
        throw ImageError("GIF: cannot code with minimum code size " + std::to_string(minCodeSize));
    const int clear = 1 << minCodeSize, eoi = clear + 1;
    std::uint64_t acc = 0;
    int nbits = 0, width = minCodeSize + 1, next = clear + 2;
    auto emit = [&](int code) {
        acc |= static_cast<std::uint64_t>(code) << nbits;
        nbits += width;
        while (nbits >= 8) {
            out.push_back(static_cast<std::uint8_t>(acc));
            acc >>= 8;
            nbits -= 8;
        }
    };
    // Open addressing, keyed by (prefix << 8 | byte). Slots carry the table's
    // generation so that a clear costs nothing instead of wiping the table.
    constexpr std::size_t kSlots = 2 * kTableSize;
    std::vector<std::uint64_t> slots(kSlots, 0);
    std::uint64_t generation = 1;
    emit(clear);
    if (!indices.empty()) {
        int cur = indices[0];
        if (cur >= clear) throw ImageError("GIF: colour index exceeds the code size");
        for (std::size_t i = 1; i < indices.size(); ++i) {
            const int c = indices[i];
            if (c >= clear) throw ImageError("GIF: colour index exceeds the code size");
            const std::uint32_t key = (static_cast<std::uint32_t>(cur) << 8) | static_cast<std::uint32_t>(c);
            std::size_t h = ((key * 2654435761u) >> 13) & (kSlots - 1);
            int found = -1;
            for (;;) {
                const std::uint64_t s = slots[h];
                if ((s >> 32) != generation) break;
                if (((s >> 12) & 0xFFFFF) == key) {
                    found = static_cast<int>(s & 0xFFF);
                    break;
                }
                h = (h + 1) & (kSlots - 1);
            }
            if (found >= 0) {
                cur = found;
                continue;
            }
            emit(cur);
            slots[h] = (generation << 32) | (static_cast<std::uint64_t>(key) << 12) | static_cast<std::uint64_t>(next);
            ++next;
            if (next == kTableSize) {
                // The decoder's table lags one code behind ours, so a clear
                // sent now is still read at full width.
                emit(clear);
                ++generation;
                width = minCodeSize + 1;
                next = clear + 2;
            } else if (next > (1 << width) && width < kGifMaxCodeBits) {
                ++width;
            }
            cur = c;
        }
        emit(cur);
        // The decoder adds an entry for this last code too and may widen.
        if (next >= (1 << width) && width < kGifMaxCodeBits) ++width;
    }
    emit(eoi);
    if (nbits > 0) out.push_back(static_cast<std::uint8_t>(acc));
}

void installGifLzwCoders(LzwSlots& slots) {
    slots.gifDecode = gifLzwDecode;
    slots.gifEncode = gifLzwEncode;
}

}  // namespace vtl
