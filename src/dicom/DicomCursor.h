#pragma once
// The DICOM reader's own byte cursor (parser and pixel reader): little-endian
// reads that fail, instead of running off, at the end of the file.
#include "dicom/DicomDataSet.h"

#include <cstddef>
#include <cstdint>

namespace vtl {

class DicomCursor {
public:
    explicit DicomCursor(DicomBytes d, std::size_t pos = 0) : d_(d), pos_(pos) {}
    std::size_t pos() const { return pos_; }
    std::size_t left() const { return d_.size() - pos_; }

    bool u16(std::uint16_t& v) {
        if (left() < 2) return false;
        v = static_cast<std::uint16_t>(d_[pos_] | d_[pos_ + 1] << 8);
        pos_ += 2;
        return true;
    }
    bool u32(std::uint32_t& v) {
        if (left() < 4) return false;
        v = static_cast<std::uint32_t>(d_[pos_]) | static_cast<std::uint32_t>(d_[pos_ + 1]) << 8 |
            static_cast<std::uint32_t>(d_[pos_ + 2]) << 16 | static_cast<std::uint32_t>(d_[pos_ + 3]) << 24;
        pos_ += 4;
        return true;
    }
    bool bytes(std::size_t n, DicomBytes& out) {
        if (left() < n) return false;
        out = d_.subspan(pos_, n);
        pos_ += n;
        return true;
    }
    bool skip(std::size_t n) {
        if (left() < n) return false;
        pos_ += n;
        return true;
    }
    // The n bytes at pos (within the file; callers check the range).
    DicomBytes at(std::size_t pos, std::size_t n) const { return d_.subspan(pos, n); }
    // The byte off bytes ahead, 0 past the end.
    std::uint8_t peek(std::size_t off) const { return pos_ + off < d_.size() ? d_[pos_ + off] : 0; }

private:
    DicomBytes d_;
    std::size_t pos_;
};

}  // namespace vtl
