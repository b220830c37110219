// Windows metafiles (16-bit records), plain or with the placeable header.

#include <algorithm>
#include <cmath>

#include "core/ImageError.h"
#include "imagefiles/gui/Metafile.h"
#include "imagefiles/gui/MetafileCommon.h"
#include "imagefiles/gui/MetafilePlayer.h"

namespace vtl {

namespace {

using namespace metafile;

// Passed to each Reader and DIB decoder, so their errors name the file kind.
constexpr const char* kFormat = "WMF";
// When the first 32-bit word of the file equals this key, the 22-byte placeable header comes first
// and the 18-byte metafile header follows at byte 22.
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kHeaderSize = 18;

// Adds the file's object table to the shared player; play interprets one record's parameters at a
// time.
class WmfPlayer : public Player {
public:
    // The table starts with one Free slot per object counted in the file header.
    WmfPlayer(int width, int height, std::size_t objects) : Player(width, height, "WMF"), objects_(objects) {}

    // The file's window maps onto the whole output; the window records of the
    // file move and scale it from there.
    void start(QPointF windowOrg, QSizeF windowExt, QSizeF output) {
        // Anisotropic mode lets the window and viewport extents scale x and y independently; the
        // viewport origin keeps its default (0, 0), so the window origin lands on the output's
        // top-left corner.
        dc_.mapMode = kMmAnisotropic;
        dc_.windowOrg = windowOrg;
        dc_.windowExt = windowExt;
        dc_.viewportExt = output;
        updateTransform();
    }

    void play(std::uint16_t function, const Reader& r);

private:
    // WMF points here are stored y first: the i16 at `off` is y and the one at `off + 2` is x.
    static QPointF yx(const Reader& r, std::size_t off) { return QPointF(r.i16(off + 2), r.i16(off)); }
    // Rectangles are stored bottom, right, top, left.
    static QRectF box(const Reader& r, std::size_t off) {
        // Top-left comes from left and top, bottom-right from right and bottom; the rectangle is
        // not normalized, so a file with right < left gives a negative width.
        return QRectF(QPointF(r.i16(off + 6), r.i16(off + 4)), QPointF(r.i16(off + 2), r.i16(off)));
    }
    static QPolygonF points(const Reader& r, std::size_t off, std::size_t count) {
        // A count the record cannot hold throws ImageError here, before any point is read.
        r.sub(off, count * 4);  // one check for the whole array
        QPolygonF p;
        p.reserve(static_cast<qsizetype>(count));
        // Point arrays are x then y, the reverse of yx().
        for (std::size_t i = 0; i < count; ++i) p.append(QPointF(r.i16(off + 4 * i), r.i16(off + 4 * i + 2)));
        return p;
    }
    // A new object takes the lowest free slot, as GDI's object table does.
    void addObject(GdiObject o) {
        // Every slot below lowestFree_ is taken, so a full table costs no scan.
        while (lowestFree_ < objects_.size() && objects_[lowestFree_].kind != ObjectKind::Free) ++lowestFree_;
        // With no free slot inside the counted table, the table grows by one up to 65535 entries;
        // past that the object is discarded and later indices refer to older slots.
        if (lowestFree_ < objects_.size()) {
            objects_[lowestFree_++] = std::move(o);
        } else if (objects_.size() < 65535) {
            // Writers that under-count their objects still get their objects.
            objects_.push_back(std::move(o));
            // All slots are now taken, so the next addObject starts at the end.
            lowestFree_ = objects_.size();
        }
    }
    void deleteObject(std::size_t index) {
        // Out-of-range indices are ignored rather than failing the file.
        if (index >= objects_.size()) return;
        objects_[index] = GdiObject();
        // Lowering lowestFree_ lets the next addObject reuse this slot and keeps every slot below
        // lowestFree_ taken.
        lowestFree_ = std::min(lowestFree_, index);
    }
    void select(std::size_t index) {
        if (index >= objects_.size()) return;
        const GdiObject& o = objects_[index];
        // select copies the settings into dc_, so deleting a selected object later leaves the
        // current pen, brush or font in place; Free and Other slots change nothing.
        if (o.kind == ObjectKind::Pen) dc_.pen = o.pen;
        if (o.kind == ObjectKind::Brush) dc_.brush = o.brush;
        if (o.kind == ObjectKind::Font) dc_.font = o.font;
    }
    // DIBStretchBlt and DIBBitBlt: the source counts rows from the top.
    void bitmap(const Reader& r, std::size_t srcOff, std::size_t destOff, std::size_t dibOff, bool stretch);

    std::vector<GdiObject> objects_;
    std::size_t lowestFree_ = 0;
};

// DIBSTRETCHBLT passes a source with height and width, DIBBITBLT only y and x, so its source size
// is taken from the destination.
void WmfPlayer::bitmap(const Reader& r, std::size_t srcOff, std::size_t destOff, std::size_t dibOff, bool stretch) {
    // The raster operation is the first 32-bit parameter in both records.
    const std::uint32_t rop = r.u32(0);
    // Source: [height, width,] y, x; destination: height, width, y, x.
    double sh = 0, sw = 0, sy, sx;
    if (stretch) {
        sh = r.i16(srcOff);
        sw = r.i16(srcOff + 2);
        sy = r.i16(srcOff + 4);
        sx = r.i16(srcOff + 6);
    } else {
        sy = r.i16(srcOff);
        sx = r.i16(srcOff + 2);
    }
    const double dh = r.i16(destOff), dw = r.i16(destOff + 2);
    const QPointF dest = yx(r, destOff + 4);
    if (!stretch) {
        sh = dh;
        sw = dw;
    }
    // The packed DIB runs to the end of the record; a bitmap the decoder does not draw comes back
    // null and the record is skipped.
    const QImage img = decodePackedDib(r.sub(dibOff, r.size() - dibOff), false, kFormat);
    if (img.isNull()) return;
    // Unlike STRETCHDIB, sx and sy are passed unchanged as top-based positions.
    drawBitmap(img, QRectF(dest.x(), dest.y(), dw, dh), QRectF(sx, sy, sw, sh), rop);
}

// Offsets are into the parameters after the 6-byte record header; a record too short for a field
// it reads throws ImageError from the Reader.
void WmfPlayer::play(std::uint16_t function, const Reader& r) {
    switch (function) {
    case 0x0201: dc_.bkColor = r.u32(0); break;         // SETBKCOLOR
    case 0x0209: dc_.textColor = r.u32(0); break;       // SETTEXTCOLOR
    case 0x0102: dc_.bkMode = r.u16(0); break;          // SETBKMODE
    case 0x0106: dc_.polyFillMode = r.u16(0); break;    // SETPOLYFILLMODE
    case 0x012E: dc_.textAlign = r.u16(0); break;       // SETTEXTALIGN
    case 0x0103:                                        // SETMAPMODE
        // Only the scalable modes make sense once the picture is fitted to its size.
        if (r.u16(0) == kMmIsotropic || r.u16(0) == kMmAnisotropic) setMapMode(r.u16(0));
        break;
    case 0x020B: setWindowOrg(yx(r, 0)); break;   // SETWINDOWORG
    case 0x020C: {                                // SETWINDOWEXT
        const QPointF e = yx(r, 0);
        setWindowExt(QSizeF(e.x(), e.y()));
        break;
    }
    // The offset is stored y, x and added to the current window origin.
    case 0x020F: setWindowOrg(dc_.windowOrg + yx(r, 0)); break;  // OFFSETWINDOWORG
    case 0x0410: {                                               // SCALEWINDOWEXT
        // Stored as y denominator, y numerator, x denominator, x numerator; width 1000 with xNum 3
        // and xDen 2 becomes 1500, and a zero denominator leaves the extent unchanged.
        const int yDen = r.i16(0), yNum = r.i16(2), xDen = r.i16(4), xNum = r.i16(6);
        if (yDen != 0 && xDen != 0)
            setWindowExt(QSizeF(dc_.windowExt.width() * xNum / xDen, dc_.windowExt.height() * yNum / yDen));
        break;
    }
    case 0x001E: saveDc(); break;                          // SAVEDC
    // Read signed so that negative values reach restoreDc as relative levels.
    case 0x0127: restoreDc(r.i16(0)); break;               // RESTOREDC
    case 0x0416: intersectClip(box(r, 0)); break;          // INTERSECTCLIPRECT
    case 0x0415: excludeClip(box(r, 0)); break;            // EXCLUDECLIPRECT
    case 0x0214: moveTo(yx(r, 0)); break;                  // MOVETO
    case 0x0213: lineTo(yx(r, 0)); break;                  // LINETO
    case 0x041B: rectangle(box(r, 0)); break;              // RECTANGLE
    case 0x0418: ellipse(box(r, 0)); break;                // ELLIPSE
    case 0x061C: {                                         // ROUNDRECT
        // The corner height and width come before the rectangle, which starts at offset 4.
        const double h = r.i16(0), w = r.i16(2);
        roundRect(box(r, 4), QSizeF(w, h));
        break;
    }
    case 0x0817:  // ARC
    case 0x081A:  // PIE
    case 0x0830:  // CHORD
        // The end point is stored first (offset 0), the start point at 4 and the rectangle at 8.
        arc(function == 0x0817 ? ArcKind::Arc : function == 0x081A ? ArcKind::Pie : ArcKind::Chord, box(r, 8),
            yx(r, 4), yx(r, 0));
        break;
    // The colour is at offset 0, the point after it at 4.
    case 0x041F: setPixel(yx(r, 4), r.u32(0)); break;  // SETPIXEL
    case 0x0324:                                        // POLYGON
    case 0x0325: {                                      // POLYLINE
        // The count is read signed, so zero or a negative count draws nothing.
        const int n = r.i16(0);
        if (n <= 0) break;
        const QPolygonF p = points(r, 2, static_cast<std::size_t>(n));
        if (function == 0x0324)
            polygon(p);
        else
            polyline(p);
        break;
    }
    case 0x0538: {  // POLYPOLYGON
        // A count of polygons, then one point count per polygon, then all points back to back;
        // with 2 polygons of 3 and 4 points the counts sit at 2 and 4, the points at 6 and 6 + 12
        // = 18.
        const std::size_t polys = r.u16(0);
        std::size_t off = 2 + polys * 2;
        std::vector<QPolygonF> all;
        all.reserve(polys);
        for (std::size_t i = 0; i < polys; ++i) {
            const std::size_t n = r.u16(2 + 2 * i);
            // Each polygon's points are range-checked on their own; a count of 0 adds an empty
            // polygon.
            all.push_back(points(r, off, n));
            off += n * 4;
        }
        polyPolygon(all);
        break;
    }
    case 0x0521: {  // TEXTOUT
        const int len = r.i16(0);
        if (len <= 0) break;
        const std::size_t n = static_cast<std::size_t>(len);
        const ByteView s = r.sub(2, n);
        // The string is padded to an even length, so for n = 5 the point starts at 2 + 6 = 8.
        const std::size_t after = 2 + ((n + 1) & ~std::size_t{1});
        // TEXTOUT has no options, clip rectangle or advances.
        textOut(yx(r, after), decodeAnsi(s, dc_.font.charset), 0, nullptr, {});
        break;
    }
    case 0x0A32: {  // EXTTEXTOUT
        const QPointF at = yx(r, 0);
        const int len = r.i16(4);
        const int options = r.u16(6);
        std::size_t off = 8;
        QRectF rect;
        // The rectangle is present only with ETO_OPAQUE or ETO_CLIPPED and is stored left, top,
        // right, bottom, unlike box().
        const bool hasRect = (options & (kEtoOpaque | kEtoClipped)) != 0;
        if (hasRect) {
            rect = QRectF(QPointF(r.i16(8), r.i16(10)), QPointF(r.i16(12), r.i16(14)));
            off = 16;
        }
        // A negative length is treated as zero, giving empty text.
        const std::size_t n = len > 0 ? static_cast<std::size_t>(len) : 0;
        const QString text = decodeAnsi(r.sub(off, n), dc_.font.charset);
        off += (n + 1) & ~std::size_t{1};
        std::vector<double> dx;
        // The advances are optional: a record that ends early gets none instead of failing.
        if (n > 0 && r.size() >= off + 2 * n) {
            dx.reserve(n);
            for (std::size_t i = 0; i < n; ++i) dx.push_back(r.i16(off + 2 * i));
        }
        // Dx counts bytes; a multi-byte text has fewer characters than advances.
        if (dx.size() != static_cast<std::size_t>(text.size())) dx.clear();
        textOut(at, text, options, hasRect ? &rect : nullptr, dx);
        break;
    }
    case 0x02FA: {  // CREATEPENINDIRECT
        GdiObject o;
        o.kind = ObjectKind::Pen;
        o.pen.style = r.u16(0);
        o.pen.width = r.i16(2);
        // The pen width is read from offset 2 and the colour from offset 6; the word at offset 4
        // is not read.
        o.pen.color = r.u32(6);
        addObject(std::move(o));
        break;
    }
    case 0x02FC: {  // CREATEBRUSHINDIRECT
        GdiObject o;
        o.kind = ObjectKind::Brush;
        o.brush.style = r.u16(0);
        o.brush.color = r.u32(2);
        o.brush.hatch = r.u16(6);
        // Indirect pattern brushes carry no bitmap; draw them as nothing.
        if (o.brush.style == kBsPattern || o.brush.style == kBsDibPattern || o.brush.style == kBsDibPatternPt)
            o.brush.style = kBsNull;
        addObject(std::move(o));
        break;
    }
    case 0x02FB: {  // CREATEFONTINDIRECT
        GdiObject o;
        o.kind = ObjectKind::Font;
        // Offsets 2 and 6 are not read; height, escapement and weight are signed 16-bit values.
        o.font.height = r.i16(0);
        o.font.escapement = r.i16(4);
        o.font.weight = r.i16(8);
        o.font.italic = r.u8(10) != 0;
        o.font.underline = r.u8(11) != 0;
        o.font.strikeout = r.u8(12) != 0;
        o.font.charset = r.u8(13);
        // The face name is at most 32 bytes, taken from whatever the record holds after offset 18.
        if (r.size() > 18) {
            const ByteView face = r.sub(18, std::min<std::size_t>(32, r.size() - 18));
            o.font.face = decodeAnsi(face, o.font.charset);
        }
        addObject(std::move(o));
        break;
    }
    case 0x0142: {  // DIBCREATEPATTERNBRUSH
        GdiObject o;
        o.kind = ObjectKind::Brush;
        o.brush.style = kBsDibPatternPt;
        const std::uint16_t style = r.u16(0);
        // Style at offset 0, colour usage at 2 (1 means palette indices) and the packed DIB from
        // 4; with style kBsPattern no pattern is decoded.
        if (style != kBsPattern) o.brush.pattern = decodePackedDib(r.sub(4, r.size() - 4), r.u16(2) == 1, kFormat);
        addObject(std::move(o));
        break;
    }
    case 0x01F9:  // CREATEPATTERNBRUSH (device-dependent bitmap: not drawn)
    case 0x00F7:  // CREATEPALETTE
    case 0x06FF: {  // CREATEREGION
        // These take a slot in the object table; later indices depend on it.
        GdiObject o;
        // A CREATEPATTERNBRUSH object is a null brush, so selecting it paints nothing; palettes
        // and regions are Other, which select() ignores.
        o.kind = function == 0x01F9 ? ObjectKind::Brush : ObjectKind::Other;
        o.brush.style = kBsNull;
        addObject(std::move(o));
        break;
    }
    case 0x012D: select(r.u16(0)); break;  // SELECTOBJECT
    case 0x01F0: deleteObject(r.u16(0)); break;  // DELETEOBJECT
    case 0x0F43: {  // STRETCHDIB
        // Layout: raster operation at 0, colour usage at 4, source height, width, y, x from 6,
        // destination height and width at 14 and 16, point at 18, packed DIB from 22.
        const bool palIdx = r.u16(4) == 1;
        // The record stores the source as height, width, y, x from offset 6.
        const std::uint32_t rop = r.u32(0);
        const double sh = r.i16(6), sw = r.i16(8), sy = r.i16(10), sx = r.i16(12);
        const double dh = r.i16(14), dw = r.i16(16);
        const QPointF dest = yx(r, 18);
        const QImage img = decodePackedDib(r.sub(22, r.size() - 22), palIdx, kFormat);
        if (img.isNull()) break;
        // The source y counts from the bitmap's bottom; with an image 100 rows high, sy 10 and sh
        // 30, the top row used is 100 - 10 - 30 = 60.
        drawBitmap(img, QRectF(dest.x(), dest.y(), dw, dh), QRectF(sx, img.height() - sy - sh, sw, sh), rop);
        break;
    }
    case 0x0B41:  // DIBSTRETCHBLT
        // Exactly 22 bytes means the parameters end before any DIB, so the brush fills the
        // destination instead.
        if (r.size() == 22) {  // without a bitmap: a pattern blit with the brush
            const QPointF d = yx(r, 18);
            patternBlt(QRectF(d.x(), d.y(), r.i16(16), r.i16(14)), r.u32(0));
        } else {
            bitmap(r, 4, 12, 20, true);
        }
        break;
    case 0x0940:  // DIBBITBLT
        // With 18 bytes there is no DIB, and the destination sits two bytes earlier than in the
        // stretched record.
        if (r.size() == 18) {
            const QPointF d = yx(r, 14);
            patternBlt(QRectF(d.x(), d.y(), r.i16(12), r.i16(10)), r.u32(0));
        } else {
            bitmap(r, 4, 8, 16, false);
        }
        break;
    case 0x061D: {  // PATBLT
        const QPointF d = yx(r, 8);
        // Raster operation at 0, height at 4, width at 6, point at 8.
        patternBlt(QRectF(d.x(), d.y(), r.i16(6), r.i16(4)), r.u32(0));
        break;
    }
    default: break;  // everything else is not drawn
    }
}

// `bytes` is the whole record including its 6-byte header, always at least 6.
struct Record {
    std::size_t offset;  // of the record
    std::size_t bytes;
    std::uint16_t function;
};

// Walks the record chain up to EOF, checking every record's size against the
// file; returns the number of records. Run once before drawing, so that a
// truncated file fails before anything is drawn.
template <typename Fn>
std::size_t forEachRecord(ByteView data, std::size_t pos, Fn&& fn) {
    // Reads here check against the whole file and report byte positions in its errors.
    const Reader file(data, kFormat);
    std::size_t count = 0;
    while (pos < data.size()) {
        if (data.size() - pos < 6) file.fail("truncated record at byte " + std::to_string(pos));
        // Kept 64-bit so that words * 2 cannot wrap.
        const std::uint64_t words = file.u32(pos);
        const std::uint16_t function = file.u16(pos + 4);
        // A record must hold its size and function; at least 3 words also means each step moves
        // pos forward, so the loop ends.
        if (words < 3) file.fail("record of " + std::to_string(words) + " words at byte " + std::to_string(pos));
        // Comparing words against half the remaining bytes avoids multiplying; with 9 bytes left,
        // 5 words fails since 5 > 4.
        if (words > (data.size() - pos) / 2)
            file.fail("record at byte " + std::to_string(pos) + " runs past the end of the file");
        const std::size_t bytes = static_cast<std::size_t>(words * 2);
        // The EOF record is size-checked but neither passed to fn nor counted; anything after it
        // is ignored.
        if (function == 0x0000) break;  // EOF
        // A callback returning false ends the walk; that record is not counted.
        if (!fn(Record{pos, bytes, function})) break;
        ++count;
        pos += bytes;
    }
    return count;
}

// The subspan starts after the size and function words; it is in range because forEachRecord
// checked the record against the file.
Reader params(ByteView data, const Record& rec) { return Reader(data.subspan(rec.offset + 6, rec.bytes - 6), kFormat); }

}  // namespace

// Three walks of the records: one that validates and counts them, one that finds a plain file's
// window, and one that plays them.
QImage renderWmf(ByteView data, const ProgressFn& progress) {
    const Reader file(data, kFormat);
    if (data.size() < kHeaderSize) file.fail("file too short for a metafile header");
    std::size_t pos = 0;
    bool placeable = false;
    QRectF bounds;
    int inch = 0;
    if (file.u32(0) == kPlaceableKey) {
        if (data.size() < kPlaceableSize + kHeaderSize) file.fail("file too short for a metafile header");
        placeable = true;
        // Left, top, right and bottom are at offsets 6 to 12, units per inch at 14.
        bounds = QRectF(QPointF(file.i16(6), file.i16(8)), QPointF(file.i16(10), file.i16(12)));
        inch = file.u16(14);
        if (inch == 0) file.fail("placeable header gives 0 units per inch");
        pos = kPlaceableSize;
    }
    const std::uint16_t type = file.u16(pos);
    const std::uint16_t headerWords = file.u16(pos + 2);
    // The header must give type 1 or 2 and a size of 9 words, the 18 bytes of kHeaderSize.
    if ((type != 1 && type != 2) || headerWords != 9) file.fail("not a Windows metafile");
    // The object count at header offset 10 sizes the object table.
    const std::size_t objects = file.u16(pos + 10);
    const std::size_t first = pos + kHeaderSize;
    // The count is the progress denominator; when it is 0 the playing walk calls nothing, so it
    // never divides by it.
    const std::size_t total = forEachRecord(data, first, [](const Record&) { return true; });

    QPointF org(0, 0);
    QSizeF ext(0, 0);
    double width = 0, height = 0;
    if (placeable) {
        org = bounds.topLeft();
        ext = bounds.size();
        // The picture's size in inches times kScreenDpi; 1440 units at 1440 units per inch gives
        // kScreenDpi pixels.
        width = std::fabs(bounds.width()) * kScreenDpi / inch;
        height = std::fabs(bounds.height()) * kScreenDpi / inch;
    } else {
        // A plain metafile has no size of its own but its window extent.
        bool haveOrg = false;
        // Only the first SETWINDOWORG counts, and the walk stops at the first SETWINDOWEXT, so an
        // origin set after it is not used.
        forEachRecord(data, first, [&](const Record& rec) {
            if (rec.function == 0x020B && !haveOrg) {
                const Reader r = params(data, rec);
                org = QPointF(r.i16(2), r.i16(0));
                haveOrg = true;
            }
            if (rec.function == 0x020C) {
                const Reader r = params(data, rec);
                ext = QSizeF(r.i16(2), r.i16(0));
                return false;
            }
            return true;
        });
        width = std::fabs(ext.width());
        height = std::fabs(ext.height());
    }
    const OutputSize out = outputSize(width, height, kFormat);
    WmfPlayer player(out.width, out.height, objects);
    // The window found above is stretched onto the whole output image.
    player.start(org, ext, QSizeF(out.width, out.height));
    std::size_t done = 0;
    int lastPercent = -1;
    forEachRecord(data, first, [&](const Record& rec) {
        player.play(rec.function, params(data, rec));
        // Progress is reported only when the percentage changes; with 400 records, records 1 to 3
        // give 0 and record 4 gives 1.
        const int percent = static_cast<int>(++done * 100 / total);
        if (progress && percent != lastPercent) progress(percent);
        lastPercent = percent;
        return true;
    });
    return player.finish();
}

TImageBuffer readWmf(ByteView data, const ProgressFn& progress) {
    return metafilePicture(renderWmf(data, progress));
}

}  // namespace vtl
