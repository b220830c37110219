#pragma once
#include "core/ImageBuffer.h"
#include "core/Progress.h"

namespace vtl {

struct WaveSettings {
    int amplitude = 10;   // pixels; 0 leaves the picture alone
    int wavelength = 10;  // pixels; 0 leaves the picture alone
    int phase = 0;        // degrees
    bool reflective = false;
};

// Circular waves around the picture's centre: each pixel is the bilinear blend
// of the unchanged picture at a point displaced by the wave's height at its
// distance from the centre (along the radius when reflective). 24-bit only.
void Wave(TImageBuffer& image, const WaveSettings& settings, const ProgressFn& progress = {});

}  // namespace vtl
