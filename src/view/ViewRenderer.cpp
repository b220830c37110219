/*
 * Composes the view's base frame in a client-sized RGB32 image and keeps it while valid_ stays set
 * and the client size is unchanged. compose() paints the background, flat or as a chessboard,
 * leaving out the visible picture rectangle when an opaque picture will cover it. It then draws
 * the picture, resampled by drawFiltered() when zoomed with a filter, otherwise or on fallback by
 * drawNearest(). drawNearest() reads the geometry's column and row tables, so updateTables() must
 * already reflect the present layout. Translucent pixels are blended with the background colour of
 * the square they fall on.
 */
#include "view/ViewRenderer.h"

#include <QDebug>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/Selection.h"
#include "core/gui/QtImage.h"
#include "view/ViewGeometry.h"

namespace vtl {

namespace {

// The side of a chessboard square in client pixels. The squares are anchored to the client corner,
// not to the picture.
constexpr int kChessSquare = 16;

QRgb toRgb(TColor c) {
    // The colour passes through resolveColor(), and the result is always fully opaque.
    const Rgb v = resolveColor(c);
    return qRgb(v.r, v.g, v.b);
}

}  // namespace

const QImage& ViewRenderer::base(const ViewGeometry& geometry, const ViewScene& scene) {
    // The frame is recomposed when it is marked invalid or the client size differs from the stored
    // image.
    if (!valid_ || base_.size() != geometry.clientSize()) compose(geometry, scene);
    return base_;
}

void ViewRenderer::compose(const ViewGeometry& g, const ViewScene& scene) {
    const QSize size = g.clientSize();
    // The image is reallocated only on a size or format change; otherwise the old buffer is
    // repainted in place.
    if (base_.size() != size || base_.format() != QImage::Format_RGB32) base_ = QImage(size, QImage::Format_RGB32);
    // An empty client has nothing to paint but still counts as composed.
    if (size.isEmpty()) {
        valid_ = true;
        return;
    }
    const TImageBuffer& picture = scene.picture;
    const QRgb bg = toRgb(scene.background);
    // Under an opaque picture the background is never seen: only the rows
    // and columns around it are painted.
    const bool covered = !picture.empty() && !(scene.alpha && picture.hasAlpha());
    // Without cover, pic is a null QRect (top 0, bottom −1), so the row test below never matches
    // and every row is painted whole.
    const QRect pic = covered ? g.visibleRect() : QRect();
    if (scene.style == bsChessboard) {
        // The complement of the colour value names system colour 0 (the scroll-bar colour).
        const QRgb other = toRgb(~scene.background);
        // Two precomputed rows, one per square parity, each copied whole into scan lines. At
        // parity 0, x 0..15 take the background and x 16..31 the other colour; parity 1 swaps
        // them.
        std::vector<QRgb> bands[2];
        for (int parity = 0; parity < 2; ++parity) {
            bands[parity].resize(static_cast<std::size_t>(size.width()));
            for (int x = 0; x < size.width(); ++x)
                bands[parity][static_cast<std::size_t>(x)] = (((x / kChessSquare) & 1) ^ parity) ? other : bg;
        }
        for (int y = 0; y < size.height(); ++y) {
            auto* d = reinterpret_cast<QRgb*>(base_.scanLine(y));
            const QRgb* src = bands[(y / kChessSquare) & 1].data();
            if (y >= pic.top() && y <= pic.bottom()) {
                // Only the columns left and right of the picture are copied, skipping the columns
                // the picture will cover.
                std::memcpy(d, src, static_cast<std::size_t>(pic.left()) * sizeof(QRgb));
                const int right = pic.right() + 1;
                std::memcpy(d + right, src + right, static_cast<std::size_t>(size.width() - right) * sizeof(QRgb));
            } else {
                std::memcpy(d, src, static_cast<std::size_t>(size.width()) * sizeof(QRgb));
            }
        }
    } else {
        base_.fill(bg);
    }
    const QSize vis = g.visibleSize();
    if (!picture.empty() && vis.width() > 0 && vis.height() > 0) {
        // At exactly 100 % nearest-pixel drawing is exact, so the filters are skipped.
        const bool filtered = g.zoom() != 100.0 && scene.filter != rfNone;
        try {
            // drawFiltered() returns false for formats it does not resample or a result of the
            // wrong size, and nearest-pixel drawing takes over.
            if (!filtered || !drawFiltered(g, scene)) drawNearest(g, scene);
        } catch (const std::exception& ex) {
            // A failed draw leaves this paint incomplete; nothing is shown to the user.
            qDebug().noquote() << QStringLiteral("[DrawTo] ") + QString::fromLocal8Bit(ex.what());
        }
    }
    // This is set even after a caught failure, so the incomplete frame is kept rather than redrawn
    // on each base() call.
    valid_ = true;
}

void ViewRenderer::drawNearest(const ViewGeometry& g, const ViewScene& scene) {
    const TImageBuffer& picture = scene.picture;
    const std::vector<int>& colOf = g.columns();
    const std::vector<int>& rowOf = g.rows();
    const int visW = g.visibleSize().width(), visH = g.visibleSize().height();
    const int offsetX = g.offset().x(), offsetY = g.offset().y();
    const double zoom = g.zoom();
    const bool blend = scene.alpha && picture.hasAlpha();
    const TImageBuffer* alpha = blend ? picture.alphaChannel() : nullptr;
    const PixelFormat fmt = picture.format();
    // col3 holds the byte offset for Rgb24 (3 bytes per pixel) and the column index otherwise. Bw1
    // and Gray16 turn that index into bits or byte pairs below.
    std::vector<int> col3(colOf.size());
    for (std::size_t s = 0; s < colOf.size(); ++s) col3[s] = fmt == PixelFormat::Rgb24 ? 3 * colOf[s] : colOf[s];
    // The two colours behind a translucent pixel.
    const QRgb bgOwn = toRgb(scene.background), bgOther = toRgb(~scene.background);
    int prevRow = -1;
    QRgb* prevOut = nullptr;
    for (int t = 0; t < visH; ++t) {
        const int iy = rowOf[static_cast<std::size_t>(t)];
        auto* out = reinterpret_cast<QRgb*>(base_.scanLine(offsetY + t)) + offsetX;
        // Rows repeated by zooming in are copied; with blending the background differs from row to row.
        if (iy == prevRow && !blend) {
            std::memcpy(out, prevOut, static_cast<std::size_t>(visW) * sizeof(QRgb));
            continue;
        }
        const std::uint8_t* src = picture.scanline(iy);
        switch (fmt) {
        case PixelFormat::Rgb24: {
            // Zoomed out, every row is a fresh stretch of memory: ask for the
            // next shown row while this one is converted.
            const std::uint8_t* next =
                t + 1 < visH && zoom < 100.0 ? picture.scanline(rowOf[static_cast<std::size_t>(t) + 1]) : nullptr;
            // At 50 % the prefetch runs every trunc(10.67) = 10 columns; very small zooms clamp
            // the step to 1.
            const int prefetchStep = std::max(1, truncInt(64.0 * zoom / 300.0));
            int countdown = 0;
            for (int s = 0; s < visW; ++s) {
                const std::uint8_t* p = src + col3[static_cast<std::size_t>(s)];
                if (next && --countdown <= 0) {
                    __builtin_prefetch(next + col3[static_cast<std::size_t>(s)]);
                    countdown = prefetchStep;
                }
                // The source bytes are in B, G, R order and are packed into opaque 0xAARRGGBB.
                out[s] = 0xFF000000u | (static_cast<QRgb>(p[2]) << 16) | (static_cast<QRgb>(p[1]) << 8) | p[0];
            }
            break;
        }
        case PixelFormat::Bw1:
            for (int s = 0; s < visW; ++s) {
                const int x = col3[static_cast<std::size_t>(s)];
                // Bit 7 of each byte is the leftmost of its eight pixels; a set bit is drawn
                // white.
                out[s] = ((src[x >> 3] >> (7 - (x & 7))) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
            }
            break;
        case PixelFormat::Gray8:
        case PixelFormat::Pal8:
            for (int s = 0; s < visW; ++s) {
                const std::uint8_t i = src[col3[static_cast<std::size_t>(s)]];
                QRgb c = qRgb(i, i, i);
                // Palette entries hold red in the low byte and blue in bits 16..23. An index past
                // the palette's end is drawn as gray.
                if (fmt == PixelFormat::Pal8 && i < picture.palette.size()) {
                    const auto v = picture.palette[i];
                    c = qRgb(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
                }
                out[s] = c;
            }
            break;
        case PixelFormat::Gray16:
            for (int s = 0; s < visW; ++s) {
                // Only the byte at offset +1 of each two-byte sample is shown, as an 8-bit gray
                // level.
                const int v = src[2 * col3[static_cast<std::size_t>(s)] + 1];
                out[s] = qRgb(v, v, v);
            }
            break;
        }
        if (alpha) {
            const std::uint8_t* a = alpha->scanline(iy);
            for (int s = 0; s < visW; ++s) {
                // The alpha plane has one byte per pixel, so it is indexed by colOf, not col3.
                const int av = a[colOf[static_cast<std::size_t>(s)]];
                if (av == 255) continue;
                const int x = offsetX + s, y = offsetY + t;
                // Square parity comes from client coordinates, matching the chessboard compose()
                // painted.
                const bool otherSquare =
                    scene.style == bsChessboard && (((x / kChessSquare) & 1) ^ ((y / kChessSquare) & 1));
                const QRgb bgc = otherSquare ? bgOther : bgOwn;
                const QRgb f = out[s];
                // A rounded integer blend: alpha 128 with foreground 255 over background 0 gives
                // (32640 + 127) / 255 = 128.
                const auto mix = [av](int fg, int bk) { return (fg * av + bk * (255 - av) + 127) / 255; };
                out[s] = qRgb(mix(qRed(f), qRed(bgc)), mix(qGreen(f), qGreen(bgc)), mix(qBlue(f), qBlue(bgc)));
            }
        }
        prevRow = iy;
        prevOut = out;
    }
}

bool ViewRenderer::drawFiltered(const ViewGeometry& g, const ViewScene& scene) {
    const TImageBuffer& picture = scene.picture;
    // Only Rgb24 and Bw1 are resampled; any other format returns false so nearest-pixel drawing is
    // used.
    if (picture.format() != PixelFormat::Rgb24 && picture.format() != PixelFormat::Bw1) return false;
    const std::vector<int>& colOf = g.columns();
    const std::vector<int>& rowOf = g.rows();
    const QSize vis = g.visibleSize();
    // The tables never decrease, so their ends bound the smallest block of the picture that covers
    // the visible area.
    const int c0 = colOf.front(), c1 = colOf.back();
    const int r0 = rowOf.front(), r1 = rowOf.back();
    TImageBuffer part = copyRect(picture, c0, r0, c1 - c0 + 1, r1 - r0 + 1);
    // When alpha is not drawn, the copy loses its alpha channel, so the resampled result is
    // opaque.
    if (!scene.alpha) part.removeAlpha();
    const TImageBuffer scaled = resamplePicture(part, vis.width(), vis.height(), scene.filter);
    // A result of another size is not drawn; returning false lets drawNearest() paint the whole
    // visible area.
    if (scaled.width() != vis.width() || scaled.height() != vis.height()) return false;
    const QImage q = qt::toQImage(scaled);
    QPainter p(&base_);
    // The resampled block is drawn at the centring offset over the background painted earlier.
    p.drawImage(g.offset(), q);
    return true;
}

}  // namespace vtl
