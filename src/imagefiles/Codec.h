#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/ImageBuffer.h"
#include "imagefiles/ByteSink.h"
#include "core/Progress.h"
#include "core/RowSource.h"
#include "core/SaveParams.h"

namespace vtl {

// Readers decode a whole file held in memory into a 24-bit or 1-bit picture
// (alpha in the alpha channel) and throw ImageError with a specific reason on
// anything they cannot decode. Writers append the encoded file to `out` (a
// byte vector, or the file being saved) and throw ImageError when the picture
// cannot be written.
using ReadFn = TImageBuffer (*)(ByteView data, const ProgressFn& progress);
using WriteFn = void (*)(const TImageBuffer& image, const SaveParams& params, const std::string& extension,
                         ByteSink& out, const ProgressFn& progress);
// The same, a row at a time, for codecs that can: a row reader gives the rows
// as it decodes them from `data` (which must outlive it), a row writer takes
// them from the top as it writes; commands that only read, turn and write a
// picture then never hold it whole.
using OpenRowsFn = std::unique_ptr<RowSource> (*)(ByteView data);
using WriteRowsFn = void (*)(RowSource& rows, const SaveParams& params, const std::string& extension, ByteSink& out,
                             const ProgressFn& progress);

struct CodecEntry {
    const char* name;                     // "Windows Bitmap"
    std::vector<std::string> readExts;    // lower-case, with the dot
    std::vector<std::string> writeExts;
    ReadFn read = nullptr;
    WriteFn write = nullptr;
    OpenRowsFn openRows = nullptr;
    WriteRowsFn writeRows = nullptr;
};

// Every codec the program has, in one place: the routing reads it. The table
// is complete before anyone reads it and never changes afterwards, so lookups
// may run on any number of threads and the entries' addresses stay valid.
//
// Registration phase: codecs that live outside this library (the GUI's
// metafile renderer) join with addCodec, on one thread, before the first
// lookup. The first codecTable(), codecForRead or codecForWrite, or
// freezeCodecTable(), ends it; a later addCodec throws std::logic_error and
// leaves the table as it was.
const std::vector<CodecEntry>& codecTable();
void addCodec(CodecEntry entry);
void addCodecs(std::vector<CodecEntry> entries);  // all or none
void freezeCodecTable();
bool codecTableFrozen();
const CodecEntry* codecForRead(const std::string& extension);
const CodecEntry* codecForWrite(const std::string& extension);

// The file a codec's writer makes, in memory.
Bytes encodeToBytes(const CodecEntry& codec, const TImageBuffer& image, const SaveParams& params,
                    const std::string& extension, const ProgressFn& progress = {});

// The extension of a file name: from the last '.' of its last path element on,
// dot included, lower-cased; empty when there is none.
std::string lowerExtension(const std::string& path);

// Whether a file name carries one of the 14 registered picture formats'
// extensions (the image browser shows only those).
bool isKnownPictureFile(const std::string& path);

// Helpers for readers.
void checkedDimensions(std::int64_t width, std::int64_t height, const char* format);

}  // namespace vtl
