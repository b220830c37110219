#pragma once
// The items of encapsulated (compressed) pixel data: the basic offset table
// and the fragments that follow it, up to the sequence delimiter.
#include "dicom/DicomDataSet.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vtl {

struct DicomFragments {
    std::vector<std::uint32_t> offsets;  // the basic offset table (may be empty)
    std::vector<DicomBytes> fragments;   // each fragment's value, in file order
    std::vector<std::size_t> starts;     // each fragment's item, counted from the first fragment's
};

// Reads the items that begin at `at` (just behind the pixel data element's
// header). False, with `why`, when an item is not one or runs past the end of
// the file: compressed data cut short cannot be decoded.
bool readDicomFragments(DicomBytes file, std::size_t at, DicomFragments& out, std::string& why);

// The compressed stream of each of `frames` frames: one fragment per frame,
// or the fragments the offset table assigns to it, or all fragments for a
// single frame. False when the frames cannot be told apart.
bool splitDicomFrames(const DicomFragments& f, int frames, std::vector<std::vector<std::uint8_t>>& out);

}  // namespace vtl
