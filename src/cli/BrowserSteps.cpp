// The image browser's thumbnail as a step.
#include "cli/CliContext.h"

#include "browser/Thumbnail.h"
#include "imagefiles/Codec.h"

namespace vtl::cli {
namespace {

// Beyond this a "thumbnail" is no longer one; the loader's scaled decoding
// would give nothing to save.
constexpr long long kMaxThumbnailSize = 4096;

}  // namespace

void registerBrowserSteps(StepTable& t) {
    Step s{{"--thumbnail"}, 1, "N", "the picture becomes its thumbnail fitting N x N, made as the browser makes it",
           [](Context& c, const std::string& arg) {
               const auto size = static_cast<std::int32_t>(parseInteger(arg, "--thumbnail"));
               if (isKnownPictureFile(c.inputPath)) {
                   // The input file through the browser's own loading path.
                   Thumbnail th = loadThumbnail(c.inputPath, size);
                   if (!th.loaded()) throw CliError(kInput, c.inputPath + ": " + th.error);
                   c.image = std::move(th.picture);
               } else {
                   // Files the browser does not list (DICOM): the picture as opened, shrunk alike.
                   c.image = shrinkToFit(c.image, size);
               }
               c.doc.pictureChanged();
           }};
    // The browser's loader decodes the file itself, scaled down: opening it in
    // full first would be wasted.
    s.readsInput = [](const std::string& input) { return isKnownPictureFile(input); };
    s.check = [](const std::string& arg) {
        const long long n = parseInteger(arg, "--thumbnail");
        if (n < 1 || n > kMaxThumbnailSize)
            throw CliError(kUsage, "--thumbnail: N must be 1.." + std::to_string(kMaxThumbnailSize) + ", got " + arg);
    };
    t.add(std::move(s));
}

}  // namespace vtl::cli
