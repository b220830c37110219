#pragma once
#include "dicom/DicomDataSet.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vtl {

// Names of the two scratch files a DICOM open leaves for the document.
inline constexpr const char* kDicomListingFile = "text.txt";
inline constexpr const char* kDicomPictureFile = "temp.bmp";

// The reader keeps a whole file in memory while it lists it; larger files are
// long multi-frame series, of which it would show only the first frame anyway.
constexpr std::uint64_t kMaxDicomFileBytes = std::uint64_t{4} << 30;

// Reads a whole file. Throws ImageError when it cannot be opened or read, is
// not a regular file or is larger than kMaxDicomFileBytes.
std::vector<std::uint8_t> readDicomFile(const std::string& path);

// The folder for "text.txt" and "temp.bmp", ending in '/': programDir when we
// can create files there, else the user's cache folder ($XDG_CACHE_HOME, or
// ~/.cache, plus "vistranel"), created when missing. Throws ImageError when
// neither can be written.
std::string dicomScratchDir(const std::string& programDir);

// One file through the reader: ParseDICOM, SwapBytes16 when flip16 is set,
// Scale16To8. Throws ImageError when the file cannot be read or its picture
// is too large; ds then holds the sizes the file set so far.
void convertDicomFile(const std::string& path, TDicomDataSet& ds, bool flip16, const DicomLimits& limits = {});

// Writes data to path through a temporary beside it that is renamed over the
// target, so a failed write leaves the earlier file. Throws ImageError.
void writeScratchFile(const std::string& path, std::span<const std::uint8_t> data);

// Writes dir + "text.txt" (the listing, byte for byte) and dir + "temp.bmp".
// When the file gave no picture, an earlier "temp.bmp" is removed instead, so
// the last file's picture can never appear beside this file's listing.
// Returns whether a picture was written. Throws ImageError.
bool writeDicomScratchFiles(const TDicomDataSet& ds, const std::string& dir);

}  // namespace vtl
