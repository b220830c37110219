#pragma once
#include "core/Document.h"
#include "core/ImageBuffer.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vtl {

// The 8-bit level of a modality value x under window centre c and width w:
// the linear function of the DICOM standard (PS3.3 C.11.2.1.2): at or below
// c - 0.5 - (w - 1) / 2 black, above c - 0.5 + (w - 1) / 2 white, in between
// ((x - (c - 0.5)) / (w - 1) + 0.5) x 255, rounded. Widths below 1 count as 1.
std::uint8_t windowLevel(double x, double center, double width);

// The table of levels over every 16-bit stored value (index: the value as
// unsigned, or for signed samples the value + 32768), through the modality
// rescale and the window, MONOCHROME1 inverted.
void windowTable(const StoredSamples& s, double center, double width, std::array<std::uint8_t, 65536>& table);

// The picture the document shows for the samples' present state (frame,
// window): 24-bit, red = green = blue for grey. Without a window, the first
// display: 16-bit samples stretched from their modality minimum to maximum
// onto 0..255 as Scale16To8 does, 8-bit ones as they are;
// MONOCHROME1 inverted; colour as it is (16-bit colour shifted to 8 bits).
TImageBuffer renderStored(const StoredSamples& s);
// The same into an existing buffer (no reallocation when the size fits):
// what dragging a window calls on every move.
void renderStoredInto(const StoredSamples& s, TImageBuffer& out);

// The modality range (minimum, maximum) of the shown frame.
std::pair<double, double> modalityRange(const StoredSamples& s);

// The usual CT presets in Hounsfield units, in the order a dialog offers them.
struct WindowPreset {
    const char* name;
    double center, width;
};
const std::vector<WindowPreset>& ctWindowPresets();

// "C 40 W 400" with the unit when known: the status bar's text.
std::string windowText(const StoredSamples& s);

// "x, y: stored 1024 = 24 HU (12.5 mm, 30.1 mm)" for the pixel at (x, y) of
// the shown frame; empty outside the picture.
std::string sampleReadout(const StoredSamples& s, std::int32_t x, std::int32_t y);

}  // namespace vtl
