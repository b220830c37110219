#pragma once
#include <functional>
#include <memory>
#include <string>

#include "imagefiles/Codec.h"
#include "core/ImageBuffer.h"
#include "core/Progress.h"
#include "core/SaveParams.h"

namespace vtl {

// The input/output object of one picture view: loads a file into the picture
// and saves the picture, the codec chosen by the file name's extension.
class TImageIO {
public:
    SaveParams params;
    ProgressFn progress;

    // False when the extension has no reader: nothing is read and the picture
    // is left as it was. Throws ImageError when the file cannot be read or
    // decoded; the picture is then left as it was too.
    bool LoadFromFile(const std::string& path, TImageBuffer& image) const;

    // False when the extension has no writer: nothing is written. The file is
    // written beside the target and renamed over it, so a failed save leaves
    // any existing file untouched. Throws ImageError on failure.
    bool SaveToFile(const std::string& path, const TImageBuffer& image) const;

    // The same a row at a time, for the formats whose codecs can (see
    // CodecEntry): a command that reads, turns and writes a picture then never
    // holds it whole. OpenRows gives null when the extension has no row
    // reader, else the file's rows (its bytes leave memory behind them);
    // SaveRowsToFile is false when the extension has no row writer. The
    // errors are those of LoadFromFile and SaveToFile; a source's error
    // during the save leaves any existing file untouched too.
    static bool CanOpenRows(const std::string& path);
    static bool CanSaveRows(const std::string& path);
    std::unique_ptr<RowSource> OpenRows(const std::string& path) const;
    bool SaveRowsToFile(const std::string& path, RowSource& rows) const;
};

// Whole-file helpers shared by the codecs' tests and tools.
Bytes readWholeFile(const std::string& path);                      // throws ImageError
void writeFileAtomically(const std::string& path, const Bytes& data);  // throws ImageError
// The same, with the contents written by `produce` straight into the new file.
// An exception from `produce` leaves the old file as it was and is passed on;
// a refusal of the disk becomes an ImageError naming the file.
void writeFileAtomically(const std::string& path, const std::function<void(ByteSink&)>& produce);

}  // namespace vtl
