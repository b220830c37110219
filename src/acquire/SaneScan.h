#pragma once
#include <functional>
#include <string>

#include "core/ImageBuffer.h"

namespace vtl {

class SaneDevice;

// How a scan ended.
enum class ScanStatus {
    Done,       // a picture arrived
    NoPicture,  // the device announced nothing usable (a width or height of 0)
    Cancelled,  // cancelled by the user or by the device
    Failed,     // the device reported an error, or sent what we cannot hold
};

struct ScanResult {
    ScanStatus status = ScanStatus::Failed;
    std::string message;  // why, for Failed
};

// Called after every strip with the percentage done (-1 while the height is
// unknown); returning false cancels the scan.
using ScanProgressFn = std::function<bool(int percent)>;

// Scans one picture from `dev` into `out`: 1-bit from a line-art frame, 24-bit
// from anything else (grey into three equal channels, 16-bit samples reduced
// to 8, single-colour passes into their channel). `out` is only written when
// the scan is Done; its resolution is taken from the device.
ScanResult scanPicture(SaneDevice& dev, TImageBuffer& out, const ScanProgressFn& progress);

// The picture's dots per inch from the device's resolution options
// ("x-resolution" and "y-resolution" where the device has them, else
// "resolution"); 0 when it has none.
void readResolution(const SaneDevice& dev, double& dpiX, double& dpiY);

}  // namespace vtl
