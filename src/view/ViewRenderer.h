#pragma once
#include <QImage>

#include "core/Color.h"
#include "core/ImageBuffer.h"
#include "imageproc/Resample.h"

namespace vtl {

enum TBackgroundStyle { bsSolid, bsChessboard };

class ViewGeometry;

// What the picture layer of a view shows.
struct ViewScene {
    const TImageBuffer& picture;
    TColor background;
    TBackgroundStyle style;
    bool alpha;              // blend the picture over the background by its alpha channel
    TResampleFilter filter;  // rfNone: pixels repeated or skipped
};

// Composes the background and the visible part of the picture into an
// off-screen frame of the client's size. The frame is kept and composed again
// only when invalidated, so that redrawing the outline alone stays cheap.
class ViewRenderer {
public:
    void invalidate() { valid_ = false; }
    // `geometry` has its tables up to date.
    const QImage& base(const ViewGeometry& geometry, const ViewScene& scene);

private:
    void compose(const ViewGeometry& g, const ViewScene& scene);
    void drawNearest(const ViewGeometry& g, const ViewScene& scene);
    bool drawFiltered(const ViewGeometry& g, const ViewScene& scene);

    QImage base_;
    bool valid_ = false;
};

}  // namespace vtl
