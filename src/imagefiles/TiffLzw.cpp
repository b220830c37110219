#include "TiffLzw.h"

#include "LzwSlots.h"

#include <array>

namespace vtl {
namespace tifflzw {
namespace {

// The width grows as soon as the next free code reaches the last code of the
// current width: TIFF's "early change", one code before GIF's.
constexpr unsigned lastCodeOf(int width) { return (1u << width) - 1; }

// The encoder starts over one code before the table is full, as the common
// TIFF writers do, so that strict decoders never see a full table.
constexpr unsigned kEncoderLimit = kTableSize - 2;

class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void put(unsigned code, int width) {
        acc_ = (acc_ << width) | code;
        bits_ += width;
        while (bits_ >= 8) {
            bits_ -= 8;
            out_.push_back(static_cast<std::uint8_t>(acc_ >> bits_));
        }
    }
    void flush() {
        if (bits_ > 0) out_.push_back(static_cast<std::uint8_t>(acc_ << (8 - bits_)));
        bits_ = 0;
    }

private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t acc_ = 0;
    int bits_ = 0;
};

}  // namespace

bool isOldStyle(std::span<const std::uint8_t> data) {
    // A new-style stream opens with a 9-bit clear code, first byte 0x80; the
    // old LSB-first coder put the clear code's low byte 0x00 first and its
    // ninth bit into the low bit of the second byte.
    return data.size() >= 2 && data[0] == 0 && (data[1] & 1) != 0;
}

bool decode(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out, std::size_t expected) {
    const std::size_t base = out.size();
    if (expected == 0) return true;
    out.resize(base + expected);
    std::uint8_t* const o = out.data() + base;

    std::array<std::uint16_t, kTableSize> prefix{};
    std::array<std::uint8_t, kTableSize> suffix{};
    std::array<std::uint8_t, kTableSize> first{};
    std::array<std::uint16_t, kTableSize> length{};
    for (unsigned i = 0; i < 256; ++i) {
        suffix[i] = first[i] = static_cast<std::uint8_t>(i);
        length[i] = 1;
    }

    std::uint64_t acc = 0;
    int bits = 0;
    std::size_t in = 0;
    std::size_t pos = 0;
    unsigned next = kFirstFree;
    int width = kMinWidth;
    int prev = -1;

    // Writes the string of `code` (of `len` bytes) at pos, cut at `expected`.
    auto emit = [&](unsigned code, std::size_t len) {
        const std::size_t end = pos + len;
        if (end <= expected) {
            std::uint8_t* p = o + end;
            while (code >= 256) {
                *--p = suffix[code];
                code = prefix[code];
            }
            *--p = static_cast<std::uint8_t>(code);
            pos = end;
            return;
        }
        std::size_t idx = end;
        for (;;) {
            --idx;
            if (idx < expected) o[idx] = code >= 256 ? suffix[code] : static_cast<std::uint8_t>(code);
            if (code < 256) break;
            code = prefix[code];
        }
        pos = expected;
    };

    bool ok = true;
    while (pos < expected) {
        while (bits < width && in < data.size()) {
            acc = (acc << 8) | data[in++];
            bits += 8;
        }
        if (bits < width) break;  // no end code: the data simply stops
        bits -= width;
        const unsigned code = static_cast<unsigned>(acc >> bits) & lastCodeOf(width);
        if (code == kEnd) break;
        if (code == kClear) {
            next = kFirstFree;
            width = kMinWidth;
            prev = -1;
            continue;
        }
        if (prev < 0) {
            if (code > 255) {
                ok = false;
                break;
            }
            o[pos++] = static_cast<std::uint8_t>(code);
            prev = static_cast<int>(code);
            continue;
        }
        const unsigned p = static_cast<unsigned>(prev);
        std::uint8_t head;
        if (code < next) {
            head = first[code];
            emit(code, length[code]);
        } else if (code == next && next < kTableSize) {
            // The code being defined right now: the previous string plus its own first byte.
            head = first[p];
            emit(p, length[p]);
            if (pos < expected) o[pos++] = head;
        } else {
            ok = false;
            break;
        }
        if (next < kTableSize) {
            prefix[next] = static_cast<std::uint16_t>(p);
            suffix[next] = head;
            first[next] = first[p];
            length[next] = static_cast<std::uint16_t>(length[p] + 1);
            ++next;
            if (next >= lastCodeOf(width) && width < kMaxWidth) ++width;
        }
        prev = static_cast<int>(code);
    }
    out.resize(base + pos);
    return ok;
}

void encode(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out) {
    BitWriter w(out);
    w.put(kClear, kMinWidth);
    if (data.empty()) {
        w.put(kEnd, kMinWidth);
        w.flush();
        return;
    }
    // child[prefix * 256 + byte] remembers the code of a string; an entry is
    // trusted only when the code's own prefix and byte agree, so the table
    // never needs wiping after a clear code.
    thread_local std::vector<std::uint16_t> child(std::size_t{kTableSize} * 256);
    thread_local std::array<std::uint16_t, kTableSize> prefixOf{};
    thread_local std::array<std::uint8_t, kTableSize> byteOf{};

    unsigned next = kFirstFree;
    int width = kMinWidth;
    unsigned cur = data[0];
    // After each code the table gains an entry; the decoder sees it one code
    // later, which is why the width check sits after the increment.
    auto advance = [&] {
        ++next;
        if (next == kEncoderLimit) {
            w.put(kClear, width);
            next = kFirstFree;
            width = kMinWidth;
        } else if (next > lastCodeOf(width)) {
            ++width;
        }
    };
    for (std::size_t i = 1; i < data.size(); ++i) {
        const std::uint8_t c = data[i];
        const std::size_t key = std::size_t{cur} * 256 + c;
        const unsigned known = child[key];
        if (known >= kFirstFree && known < next && prefixOf[known] == cur && byteOf[known] == c) {
            cur = known;
            continue;
        }
        w.put(cur, width);
        child[key] = static_cast<std::uint16_t>(next);
        prefixOf[next] = static_cast<std::uint16_t>(cur);
        byteOf[next] = c;
        advance();
        cur = c;
    }
    w.put(cur, width);
    advance();  // the decoder adds an entry for the last code before it reads the end code
    w.put(kEnd, width);
    w.flush();
}

}  // namespace tifflzw

void installTiffLzwCoders(LzwSlots& slots) {
    slots.tiffDecode = &tifflzw::decode;
    slots.tiffEncode = &tifflzw::encode;
}

}  // namespace vtl
