// The dialog of the effects and colour-adjust commands.
#include <algorithm>

#include "ui/OperationDialogs.h"
#include "ui/PreviewsDialog.h"

namespace vtl {
namespace {

// The area the command processes: the selection's mask box, or the whole picture.
TImageBuffer areaOf(const Document& doc) {
    const TImageBuffer& img = doc.image();
    const TSelection& sel = doc.selection();
    if (!sel.active()) return img;
    const std::int32_t l = std::max(0, sel.mask.x1), t = std::max(0, sel.mask.y1);
    const std::int32_t r = std::min(img.width() - 1, sel.mask.x2), b = std::min(img.height() - 1, sel.mask.y2);
    if (r < l || b < t) return img;
    TImageBuffer area(r - l + 1, b - t + 1, PixelFormat::Rgb24);
    const std::size_t bytes = static_cast<std::size_t>(area.width()) * 3;
    for (std::int32_t y = 0; y < area.height(); ++y)
        std::copy_n(img.scanline(t + y) + static_cast<std::size_t>(l) * 3, bytes, area.scanline(y));
    area.dpiX = img.dpiX;
    area.dpiY = img.dpiY;
    return area;
}

}  // namespace

void registerEffectDialogs() {
    registerOperationDialog("Effects1", [](QWidget* parent, Document& doc, ParamValues& p) {
        const TImageBuffer& img = doc.image();
        // Only 24-bit pictures larger than one pixel: otherwise nothing is shown.
        if (img.format() != PixelFormat::Rgb24 || img.empty() || (img.width() == 1 && img.height() == 1))
            return false;
        const unsigned set = p.has("set") ? static_cast<unsigned>(p.integer("set")) : kEffectsSet;
        TfPreviews dlg(set, parent);
        dlg.setSource(areaOf(doc), doc.background);
        if (dlg.exec() != QDialog::Accepted) return false;
        dlg.fillParams(p);
        return true;
    });
}

}  // namespace vtl
