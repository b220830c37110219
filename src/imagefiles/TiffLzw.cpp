#include "imagefiles/TiffLzw.h"

#include "imagefiles/LzwSlots.h"

#include <algorithm>
#include <cstring>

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
    ~BitWriter() { drain(); }
    BitWriter(const BitWriter&) = delete;
    BitWriter& operator=(const BitWriter&) = delete;

    void put(unsigned code, int width) {
        acc_ = (acc_ << width) | code;
        bits_ += width;
        if (bits_ >= 32) {
            bits_ -= 32;
            const auto v = static_cast<std::uint32_t>(acc_ >> bits_);
            buf_[n_] = static_cast<std::uint8_t>(v >> 24);
            buf_[n_ + 1] = static_cast<std::uint8_t>(v >> 16);
            buf_[n_ + 2] = static_cast<std::uint8_t>(v >> 8);
            buf_[n_ + 3] = static_cast<std::uint8_t>(v);
            n_ += 4;
            if (n_ >= kBlock) drain();
        }
    }
    void flush() {
        while (bits_ >= 8) {
            bits_ -= 8;
            buf_[n_++] = static_cast<std::uint8_t>(acc_ >> bits_);
        }
        if (bits_ > 0) buf_[n_++] = static_cast<std::uint8_t>(acc_ << (8 - bits_));
        bits_ = 0;
        drain();
    }

private:
    void drain() {
        out_.insert(out_.end(), buf_, buf_ + n_);
        n_ = 0;
    }

    std::vector<std::uint8_t>& out_;
    std::uint64_t acc_ = 0;
    int bits_ = 0;
    static constexpr std::size_t kBlock = 4096;
    std::size_t n_ = 0;
    std::uint8_t buf_[kBlock + 8];  // room for the last few bytes of flush()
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
    // Slack after the end lets short strings be copied in two fixed 8-byte moves.
    constexpr std::size_t kSlack = 16;
    out.resize(base + expected + kSlack);
    std::uint8_t* const o = out.data() + base;

    // Every string in the table already stands in the output: the string of
    // the previous code followed by the first byte of the next one. A code is
    // therefore kept as the place and length of its first occurrence.
    std::size_t offset[kTableSize];
    std::uint16_t length[kTableSize];

    const std::uint8_t* in = data.data();
    const std::uint8_t* const inEnd = in + data.size();
    std::uint64_t acc = 0;
    int bits = 0;
    std::size_t pos = 0;
    unsigned next = kFirstFree;
    int width = kMinWidth;
    unsigned widthMask = lastCodeOf(width);
    bool havePrev = false;
    std::size_t prevPos = 0, prevLen = 0;
    bool ok = true;

    while (pos < expected) {
        if (bits < width) {
            if (inEnd - in >= 4) {
                acc = (acc << 32) | (std::uint32_t{in[0]} << 24) | (std::uint32_t{in[1]} << 16) |
                      (std::uint32_t{in[2]} << 8) | in[3];
                in += 4;
                bits += 32;
            } else {
                while (bits < width && in < inEnd) {
                    acc = (acc << 8) | *in++;
                    bits += 8;
                }
                if (bits < width) break;  // no end code: the data simply stops
            }
        }
        bits -= width;
        const unsigned code = static_cast<unsigned>(acc >> bits) & widthMask;
        if (code == kEnd) break;
        if (code == kClear) {
            next = kFirstFree;
            width = kMinWidth;
            widthMask = lastCodeOf(width);
            havePrev = false;
            continue;
        }
        std::uint8_t* const dst = o + pos;
        std::size_t len;
        if (code < 256) {
            len = 1;
            *dst = static_cast<std::uint8_t>(code);
        } else if (!havePrev) {
            ok = false;  // a string code right after a clear code
            break;
        } else {
            const bool defining = code == next;  // the previous string plus its own first byte
            if (code > next || (defining && next >= kTableSize)) {
                ok = false;
                break;
            }
            const std::uint8_t* src = o + (defining ? prevPos : offset[code]);
            len = defining ? prevLen + 1 : length[code];
            const std::size_t copy = defining ? prevLen : len;
            if (pos + len > expected) {
                const std::size_t room = expected - pos;
                for (std::size_t i = 0; i < room; ++i) dst[i] = i < copy ? src[i] : src[0];
                pos = expected;
                break;
            }
            if (copy <= 16) {
                // Both loads come before the stores; the source ends before dst.
                std::uint64_t a, b;
                std::memcpy(&a, src, 8);
                std::memcpy(&b, src + 8, 8);
                std::memcpy(dst, &a, 8);
                std::memcpy(dst + 8, &b, 8);
            } else {
                std::memcpy(dst, src, copy);
            }
            if (defining) dst[copy] = src[0];
        }
        if (havePrev && next < kTableSize) {
            offset[next] = prevPos;
            length[next] = static_cast<std::uint16_t>(prevLen + 1);
            ++next;
            if (next >= widthMask && width < kMaxWidth) widthMask = lastCodeOf(++width);
        }
        havePrev = true;
        prevPos = pos;
        prevLen = len;
        pos += len;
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
    // Strings (code of the prefix, next byte) -> code, in a small open-addressed
    // hash that stays in the first-level cache. Each slot is stamped with a
    // generation so a clear code empties the table by a counter step.
    constexpr unsigned kHashBits = 13;  // 8192 slots for at most 3836 strings
    constexpr std::uint32_t kHashMask = (1u << kHashBits) - 1;
    thread_local std::vector<std::uint64_t> table(std::size_t{1} << kHashBits, 0);
    thread_local std::uint32_t generation = 0;
    auto newGeneration = [&] {
        if (++generation == 0) {  // wrapped: old stamps could look current
            std::fill(table.begin(), table.end(), 0);
            generation = 1;
        }
    };
    newGeneration();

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
            newGeneration();
        } else if (next > lastCodeOf(width)) {
            ++width;
        }
    };
    std::uint64_t current = std::uint64_t{generation} << 32;
    for (std::size_t i = 1; i < data.size(); ++i) {
        const std::uint32_t key = (cur << 8) | data[i];
        std::uint32_t h = (key * 0x9E3779B1u) >> (32 - kHashBits);
        bool found = false;
        for (;; h = (h + 1) & kHashMask) {
            const std::uint64_t e = table[h];
            if ((e >> 32) != (current >> 32)) break;  // an empty slot ends the search
            if (((e >> 12) & 0xFFFFF) == key) {
                found = true;
                break;
            }
        }
        if (found) {
            cur = static_cast<unsigned>(table[h] & 0xFFF);
            continue;
        }
        w.put(cur, width);
        table[h] = current | (std::uint64_t{key} << 12) | next;
        advance();
        current = std::uint64_t{generation} << 32;
        cur = data[i];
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
