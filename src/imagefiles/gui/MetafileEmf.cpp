// Enhanced metafiles (32-bit records).
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/ImageError.h"
#include "imagefiles/gui/Metafile.h"
#include "imagefiles/gui/MetafileCommon.h"
#include "imagefiles/gui/MetafilePlayer.h"

namespace vtl {

namespace {

using namespace metafile;

// Passed to every Reader and to the DIB decoder, so each error from this file is prefixed with the
// format name.
constexpr const char* kFormat = "EMF";
// renderEmf reads header fields up to the 4-byte value at offset 84, so 88 bytes cover every field
// it reads.
constexpr std::size_t kHeaderMin = 88;
// Compared with the little-endian word at byte 40 of the header record.
constexpr std::uint32_t kSignature = 0x464D4520;  // " EMF"
// Object handles index a table the header sizes; a hostile handle count must
// not make us reserve memory for it, so handles beyond this are refused.
constexpr std::uint32_t kMaxHandles = 65536;

// Plays EMF records onto the shared Player. play() decodes each record's fields and hands them to
// a Player drawing or state call. objects_ holds the pens, brushes and fonts created by handle
// until SELECTOBJECT copies one into the device context.
class EmfPlayer : public Player {
public:
    // perMmX and perMmY give the physical map modes their scale. base_ maps the frame, in
    // reference-device pixels, onto the output. Example: a frame at (10, 20) sized 200 x 100
    // rendered to 400 x 200 is translated by (-10, -20), then scaled by 2.
    EmfPlayer(int width, int height, double perMmX, double perMmY, const QRectF& frameDevice)
        : Player(width, height, "EMF") {
        devicePerMmX_ = perMmX;
        devicePerMmY_ = perMmY;
        // The frame (in reference-device pixels) fills the output.
        base_ = QTransform::fromTranslate(-frameDevice.x(), -frameDevice.y()) *
                QTransform::fromScale(width / frameDevice.width(), height / frameDevice.height());
        // Player's constructor ran updateTransform before base_ and the device scales were set
        // here, so it is run again with them.
        updateTransform();
    }

    void play(std::uint32_t type, const Reader& r);

private:
    static QPointF pointL(const Reader& r, std::size_t off) { return QPointF(r.i32(off), r.i32(off + 4)); }
    static QSizeF sizeL(const Reader& r, std::size_t off) { return QSizeF(r.i32(off), r.i32(off + 4)); }
    // RECTL is stored as left, top, right, bottom, so a right edge left of the left edge gives a
    // negative width; the drawing calls normalize it.
    static QRectF rectL(const Reader& r, std::size_t off) {
        return QRectF(QPointF(r.i32(off), r.i32(off + 4)), QPointF(r.i32(off + 8), r.i32(off + 12)));
    }
    // Point arrays of 32-bit (PointL) or 16-bit (PointS) coordinates.
    static QPolygonF points(const Reader& r, std::size_t off, std::size_t count, bool small) {
        // Example: 10 PointS take 40 bytes, 10 PointL take 80.
        const std::size_t each = small ? 4 : 8;
        // The count is checked against the record before it is multiplied, so count * each cannot
        // overflow.
        if (count > r.size() / each) r.fail("point count larger than its record");
        // Only a bounds check: it fails if the array runs past the record, and its result is
        // discarded since the points are read one by one below.
        r.sub(off, count * each);
        QPolygonF p;
        p.reserve(static_cast<qsizetype>(count));
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t o = off + i * each;
            p.append(small ? QPointF(r.i16(o), r.i16(o + 2)) : QPointF(r.i32(o), r.i32(o + 4)));
        }
        return p;
    }
    // Layout: polygon count at 16, point total at 20, one point count per polygon from 24, then
    // all points. The points are split into polygons in order. Example: counts {3, 4} with a total
    // of 7 give points 0–2 and 3–6.
    std::vector<QPolygonF> polyPoints(const Reader& r, bool small) {
        const std::size_t polys = r.u32(16);
        const std::size_t total = r.u32(20);
        // Bounding the count by the record size keeps 24 + polys * 4 from overflowing; the u32
        // reads still fail if the count table runs past the record.
        if (polys > r.size() / 4) r.fail("polygon count larger than its record");
        const std::size_t off = 24 + polys * 4;
        const QPolygonF all = points(r, off, total, small);
        std::vector<QPolygonF> out;
        std::size_t used = 0;
        for (std::size_t i = 0; i < polys; ++i) {
            const std::size_t n = r.u32(24 + 4 * i);
            // Written as a difference so the sum cannot overflow; points left after the last
            // polygon are ignored.
            if (n > total - used) r.fail("polygon point counts exceed the point total");
            out.push_back(all.mid(static_cast<qsizetype>(used), static_cast<qsizetype>(n)));
            used += n;
        }
        return out;
    }
    // Handle 0 and handles at or above kMaxHandles fail the record. The map creates the entry on
    // first use, so a create record for a handle already in use replaces the old object.
    GdiObject* slot(std::uint32_t index, const Reader& r) {
        if (index == 0 || index >= kMaxHandles) r.fail("object handle " + std::to_string(index) + " out of range");
        return &objects_[index];
    }
    void select(std::uint32_t index);
    void stockObject(std::uint32_t which);
    void setWorld(const Reader& r, std::uint32_t mode);  // transform at the record's start
    void text(const Reader& r, bool wide);
    void blt(const Reader& r, bool stretch);

    // Only created, undeleted handles have entries.
    std::unordered_map<std::uint32_t, GdiObject> objects_;
};

// Stock colours are COLORREF values (0x00BBGGRR). The listed stock fonts all fall back to the
// default LogFont, and any other index leaves the device context unchanged.
void EmfPlayer::stockObject(std::uint32_t which) {
    switch (which) {
    case 0: dc_.brush = {kBsSolid, 0xFFFFFF, 0, {}}; break;  // WHITE_BRUSH
    case 1: dc_.brush = {kBsSolid, 0xC0C0C0, 0, {}}; break;  // LTGRAY_BRUSH
    case 2: dc_.brush = {kBsSolid, 0x808080, 0, {}}; break;  // GRAY_BRUSH
    case 3: dc_.brush = {kBsSolid, 0x404040, 0, {}}; break;  // DKGRAY_BRUSH
    case 4: dc_.brush = {kBsSolid, 0x000000, 0, {}}; break;  // BLACK_BRUSH
    case 5: dc_.brush = {kBsNull, 0, 0, {}}; break;          // NULL_BRUSH
    case 6: dc_.pen = {kPsSolid, 0, 0xFFFFFF}; break;        // WHITE_PEN
    case 7: dc_.pen = {kPsSolid, 0, 0x000000}; break;        // BLACK_PEN
    case 8: dc_.pen = {kPsNull, 0, 0}; break;                // NULL_PEN
    case 10: case 11: case 12: case 13: case 14: case 16: case 17:
        dc_.font = LogFont();  // the stock fonts: our default font
        break;
    default: break;
    }
}

void EmfPlayer::select(std::uint32_t index) {
    // A set top bit marks a stock object, and the low 31 bits pick it.
    if (index & 0x80000000u) {
        stockObject(index & 0x7FFFFFFFu);
        return;
    }
    const auto it = objects_.find(index);
    // Unknown or deleted handles are ignored. So are objects of kind Other (palettes, colour
    // spaces), since none of the checks below match them.
    if (it == objects_.end()) return;
    const GdiObject& o = it->second;
    if (o.kind == ObjectKind::Pen) dc_.pen = o.pen;
    if (o.kind == ObjectKind::Brush) dc_.brush = o.brush;
    if (o.kind == ObjectKind::Font) dc_.font = o.font;
}

// r starts with an XFORM of six floats (eM11, eM12, eM21, eM22, eDx, eDy); MODIFYWORLDTRANSFORM
// adds the mode at 24.
void EmfPlayer::setWorld(const Reader& r, std::uint32_t mode) {
    const QTransform x(r.f32(0), r.f32(4), r.f32(8), r.f32(12), r.f32(16), r.f32(20));
    // An unusable XFORM is ignored, except in identity mode, which does not use it.
    if (!usableTransform(x) && mode != 1) return;
    // The product is checked as well before it is taken.
    QTransform next;
    switch (mode) {
    case 1: next = QTransform(); break;   // MWT_IDENTITY
    // QTransform multiplies row vectors, so x * world applies x before the current world
    // transform.
    case 2: next = x * dc_.world; break;  // MWT_LEFTMULTIPLY
    case 3: next = dc_.world * x; break;  // MWT_RIGHTMULTIPLY
    case 4: next = x; break;              // MWT_SET
    // Unknown modes leave the world transform unchanged.
    default: return;
    }
    // Two usable transforms can still multiply into a singular or overflowing one, so the product
    // is checked too.
    if (!usableTransform(next)) return;
    dc_.world = next;
    updateTransform();
}

void EmfPlayer::text(const Reader& r, bool wide) {
    // EMR_EXTTEXTOUT: bounds, graphics mode, scales, then the EMRTEXT block.
    const QPointF ref = pointL(r, 28);
    const std::size_t chars = r.u32(36);
    const std::size_t offString = r.u32(40);
    const int options = static_cast<int>(r.u32(44));
    const QRectF rect = rectL(r, 48);
    const std::size_t offDx = r.u32(64);
    // Offsets count from the start of the record, whose 8-byte head is not in `r`.
    if (offString < 8 || (offDx != 0 && offDx < 8)) r.fail("text offsets inside the record head");
    // Bounding chars by the record size keeps chars * 2 and chars * 4 from overflowing; sub() then
    // checks the exact range.
    if (chars > r.size()) r.fail("text longer than its record");
    QString s;
    if (chars > 0) {
        if (wide) {
            const ByteView b = r.sub(offString - 8, chars * 2);
            s.resize(static_cast<qsizetype>(chars));
            // UTF-16LE code units are copied as they are, so a surrogate pair stays as two QChars.
            for (std::size_t i = 0; i < chars; ++i) s[static_cast<qsizetype>(i)] = QChar(static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8)));
        } else {
            s = decodeAnsi(r.sub(offString - 8, chars), dc_.font.charset);
        }
    }
    std::vector<double> dx;
    // A spacing array that does not fit in the record is dropped rather than failing the record;
    // the font's own advances are then used.
    if (offDx != 0 && chars > 0 && offDx - 8 + chars * 4 <= r.size()) {
        dx.reserve(chars);
        for (std::size_t i = 0; i < chars; ++i) dx.push_back(r.i32(offDx - 8 + 4 * i));
    }
    // ANSI decoding can give a different number of characters than bytes; per-character spacing
    // would then not line up, so it is discarded.
    if (dx.size() != static_cast<std::size_t>(s.size())) dx.clear();
    // A rectangle of zero width or height stands for no opaque or clip rectangle.
    const bool hasRect = rect.width() != 0 && rect.height() != 0;
    textOut(ref, s, options, hasRect ? &rect : nullptr, dx);
}

// BITBLT draws the source at the destination size; STRETCHBLT reads its own source size at 92 and
// 96. usage is at 72, and the bitmap header and bits offsets and sizes are at 76–88.
void EmfPlayer::blt(const Reader& r, bool stretch) {
    // EMR_BITBLT / EMR_STRETCHBLT: destination, raster operation, source and its bitmap.
    const double xd = r.i32(16), yd = r.i32(20), cxd = r.i32(24), cyd = r.i32(28);
    const std::uint32_t rop = r.u32(32);
    const double xs = r.i32(36), ys = r.i32(40);
    const std::uint32_t usage = r.u32(72);
    const std::size_t offBmi = r.u32(76), cbBmi = r.u32(80), offBits = r.u32(84), cbBits = r.u32(88);
    double cxs = cxd, cys = cyd;
    if (stretch) {
        cxs = r.i32(92);
        cys = r.i32(96);
    }
    const QRectF dest(xd, yd, cxd, cyd);
    if (cbBmi == 0) {  // no source: a pattern or colour fill
        patternBlt(dest, rop);
        return;
    }
    if (offBmi < 8 || offBits < 8) r.fail("bitmap offsets inside the record head");
    // usage 1 marks palette-index colour tables, which makes bitmaps of 8 bits or fewer
    // undrawable. decodeDib then returns a null image.
    const QImage img = decodeDib(r.sub(offBmi - 8, cbBmi), r.sub(offBits - 8, cbBits), usage == 1, kFormat);
    // drawBitmap returns at once for a null image.
    drawBitmap(img, dest, QRectF(xs, ys, cxs, cys), rop);
}

void EmfPlayer::play(std::uint32_t type, const Reader& r) {
    // `r` holds the record after its type and size: record offsets minus 8.
    switch (type) {
    case 2:   // POLYBEZIER
    case 85:  // POLYBEZIER16
        // The points start at 20, after the 16-byte bounds and the 4-byte count. The 16-bit
        // variants differ only in point size.
        polyBezier(points(r, 20, r.u32(16), type == 85), false);
        break;
    case 3:   // POLYGON
    case 86:  // POLYGON16
        polygon(points(r, 20, r.u32(16), type == 86));
        break;
    case 4:   // POLYLINE
    case 87:  // POLYLINE16
        polyline(points(r, 20, r.u32(16), type == 87));
        break;
    case 5:   // POLYBEZIERTO
    case 88:  // POLYBEZIERTO16
        polyBezier(points(r, 20, r.u32(16), type == 88), true);
        break;
    case 6:   // POLYLINETO
    case 89:  // POLYLINETO16
        polylineTo(points(r, 20, r.u32(16), type == 89));
        break;
    case 7:   // POLYPOLYLINE
    case 90:  // POLYPOLYLINE16
        polyPolyline(polyPoints(r, type == 90));
        break;
    case 8:   // POLYPOLYGON
    case 91:  // POLYPOLYGON16
        polyPolygon(polyPoints(r, type == 91));
        break;
    // Player ignores zero extents, so a zero-sized window or viewport never reaches the mapping's
    // division.
    case 9: setWindowExt(sizeL(r, 0)); break;     // SETWINDOWEXTEX
    case 10: setWindowOrg(pointL(r, 0)); break;   // SETWINDOWORGEX
    case 11: setViewportExt(sizeL(r, 0)); break;  // SETVIEWPORTEXTEX
    case 12: setViewportOrg(pointL(r, 0)); break;  // SETVIEWPORTORGEX
    case 15: setPixel(pointL(r, 0), r.u32(8)); break;  // SETPIXELV
    case 17: setMapMode(static_cast<int>(r.u32(0))); break;   // SETMAPMODE
    // The values are stored raw. fillAndStroke and textOut compare bkMode with kOpaque and
    // polyFillMode with 2 (winding).
    case 18: dc_.bkMode = static_cast<int>(r.u32(0)); break;  // SETBKMODE
    case 19: dc_.polyFillMode = static_cast<int>(r.u32(0)); break;  // SETPOLYFILLMODE
    case 22: dc_.textAlign = static_cast<int>(r.u32(0)); break;     // SETTEXTALIGN
    case 24: dc_.textColor = r.u32(0); break;  // SETTEXTCOLOR
    case 25: dc_.bkColor = r.u32(0); break;    // SETBKCOLOR
    case 27: moveTo(pointL(r, 0)); break;      // MOVETOEX
    case 29: excludeClip(rectL(r, 0)); break;    // EXCLUDECLIPRECT
    case 30: intersectClip(rectL(r, 0)); break;  // INTERSECTCLIPRECT
    case 31:  // SCALEVIEWPORTEXTEX
    case 32: {  // SCALEWINDOWEXTEX
        const double xNum = r.i32(0), xDen = r.i32(4), yNum = r.i32(8), yDen = r.i32(12);
        // A zero denominator leaves the extent as it is. Example: 2/1 and 2/1 scale a 100 x 50
        // extent to 200 x 100.
        if (xDen == 0 || yDen == 0) break;
        if (type == 31)
            setViewportExt(QSizeF(dc_.viewportExt.width() * xNum / xDen, dc_.viewportExt.height() * yNum / yDen));
        else
            setWindowExt(QSizeF(dc_.windowExt.width() * xNum / xDen, dc_.windowExt.height() * yNum / yDen));
        break;
    }
    case 33: saveDc(); break;              // SAVEDC
    case 34: restoreDc(r.i32(0)); break;   // RESTOREDC
    // SETWORLDTRANSFORM is played as mode 4, replacing the world transform.
    case 35: setWorld(r, 4); break;        // SETWORLDTRANSFORM
    case 36: setWorld(r, r.u32(24)); break;  // MODIFYWORLDTRANSFORM
    case 37: select(r.u32(0)); break;  // SELECTOBJECT
    // Handle at 0, then LOGPEN: style at 4, x width at 8 (the y width at 12 is not read), colour
    // at 16.
    case 38: {                         // CREATEPEN
        GdiObject& o = *slot(r.u32(0), r);
        o = GdiObject();
        o.kind = ObjectKind::Pen;
        o.pen.style = static_cast<int>(r.u32(4));
        o.pen.width = r.i32(8);
        o.pen.color = r.u32(16);
        break;
    }
    // Fields 4–16 are not read: style at 20, width at 24, brush style at 28, colour at 32.
    case 95: {  // EXTCREATEPEN
        GdiObject& o = *slot(r.u32(0), r);
        o = GdiObject();
        o.kind = ObjectKind::Pen;
        o.pen.style = static_cast<int>(r.u32(20));
        // Cosmetic pens (type bits 0) are one pixel wide whatever their width says.
        o.pen.width = (o.pen.style & 0x00010000) ? r.u32(24) : 0;
        o.pen.color = r.u32(32);
        // A pen whose brush style is null draws nothing.
        if (r.u32(28) == kBsNull) o.pen.style = kPsNull;
        break;
    }
    case 39: {  // CREATEBRUSHINDIRECT
        GdiObject& o = *slot(r.u32(0), r);
        o = GdiObject();
        o.kind = ObjectKind::Brush;
        o.brush.style = static_cast<int>(r.u32(4));
        o.brush.color = r.u32(8);
        o.brush.hatch = static_cast<int>(r.u32(12));
        // Any style other than solid and hatched, including the pattern styles, becomes a brush
        // that fills nothing.
        if (o.brush.style != kBsSolid && o.brush.style != kBsHatched) o.brush.style = kBsNull;
        break;
    }
    // The pattern image is decoded now. A null image, from a DIB decodeDib declines to draw, makes
    // currentBrush fill nothing.
    case 93:    // CREATEMONOBRUSH
    case 94: {  // CREATEDIBPATTERNBRUSHPT
        GdiObject& o = *slot(r.u32(0), r);
        o = GdiObject();
        o.kind = ObjectKind::Brush;
        o.brush.style = kBsDibPatternPt;
        const std::uint32_t usage = r.u32(4);
        const std::size_t offBmi = r.u32(8), cbBmi = r.u32(12), offBits = r.u32(16), cbBits = r.u32(20);
        if (offBmi < 8 || offBits < 8) r.fail("bitmap offsets inside the record head");
        o.brush.pattern = decodeDib(r.sub(offBmi - 8, cbBmi), r.sub(offBits - 8, cbBits), usage == 1, kFormat);
        break;
    }
    // Handle at 0, then LOGFONTW: height at 4, escapement at 12, weight at 20, italic, underline,
    // strikeout and charset bytes at 24–27, and the UTF-16 face name from 32.
    case 82: {  // EXTCREATEFONTINDIRECTW
        GdiObject& o = *slot(r.u32(0), r);
        o = GdiObject();
        o.kind = ObjectKind::Font;
        o.font.height = r.i32(4);
        o.font.escapement = r.i32(12);
        o.font.weight = r.i32(20);
        o.font.italic = r.u8(24) != 0;
        o.font.underline = r.u8(25) != 0;
        o.font.strikeout = r.u8(26) != 0;
        o.font.charset = r.u8(27);
        QString face;
        // Stops after 32 characters, at the first NUL, or where the record ends, whichever comes
        // first.
        for (std::size_t i = 0; i < 32 && 32 + 2 * i + 1 < r.size(); ++i) {
            const char16_t c = r.u16(32 + 2 * i);
            if (c == 0) break;
            face.append(QChar(c));
        }
        o.font.face = face;
        break;
    }
    // Not drawn, but the handle still gets an entry: any object it held is replaced, and selecting
    // it changes nothing.
    case 49:    // CREATEPALETTE
    case 99: {  // CREATECOLORSPACE
        GdiObject& o = *slot(r.u32(0), r);
        o = GdiObject();
        o.kind = ObjectKind::Other;
        break;
    }
    // select() copied the object into dc_, so deleting a handle leaves the selected pen, brush or
    // font in use. Unknown handles are ignored.
    case 40: objects_.erase(r.u32(0)); break;  // DELETEOBJECT
    case 42: ellipse(rectL(r, 0)); break;      // ELLIPSE
    case 43: rectangle(rectL(r, 0)); break;    // RECTANGLE
    case 44: roundRect(rectL(r, 0), sizeL(r, 16)); break;  // ROUNDRECT
    case 45:  // ARC
    case 46:  // CHORD
    case 47:  // PIE
        arc(type == 45 ? ArcKind::Arc : type == 46 ? ArcKind::Chord : ArcKind::Pie, rectL(r, 0), pointL(r, 16),
            pointL(r, 24));
        break;
    case 54: lineTo(pointL(r, 0)); break;  // LINETO
    case 55: arcTo(rectL(r, 0), pointL(r, 16), pointL(r, 24)); break;  // ARCTO
    // The radius is read unsigned and the angles as floats; angleArc ignores radii that are not
    // positive and angles that are not finite.
    case 41: angleArc(pointL(r, 0), r.u32(8), r.f32(12), r.f32(16)); break;  // ANGLEARC
    // Value 2 means clockwise; any other value means counter-clockwise.
    case 57: dc_.arcClockwise = r.u32(0) == 2; break;  // SETARCDIRECTION
    case 67: clipToPath(static_cast<int>(r.u32(0))); break;  // SELECTCLIPPATH
    case 59: beginPath(); break;           // BEGINPATH
    case 60: endPath(); break;             // ENDPATH
    case 61: closeFigure(); break;         // CLOSEFIGURE
    case 62: fillPath(true, false); break;   // FILLPATH
    case 63: fillPath(true, true); break;    // STROKEANDFILLPATH
    case 64: fillPath(false, true); break;   // STROKEPATH
    case 68: abortPath(); break;             // ABORTPATH
    case 75: {  // EXTSELECTCLIPRGN: region data size, mode, RGNDATA
        const std::uint32_t bytes = r.u32(0), mode = r.u32(4);
        if (bytes == 0) {
            if (mode == 5) resetClip();  // RGN_COPY without a region: no clipping
            break;
        }
        // RGNDATAHEADER (32 bytes) then the rectangles, in device pixels.
        const std::size_t count = r.u32(16);
        // Bounding the count by the record size limits the reserve below. rectL still fails if the
        // rectangles, from byte 40 after the header, run past the record.
        if (count > r.size() / 16) r.fail("clip region with more rectangles than its record");
        std::vector<QRectF> rects;
        rects.reserve(count);
        for (std::size_t i = 0; i < count; ++i) rects.push_back(rectL(r, 40 + 16 * i));
        clipToDeviceRects(rects, static_cast<int>(mode));
        break;
    }
    case 76: blt(r, false); break;  // BITBLT
    case 77: blt(r, true); break;   // STRETCHBLT
    // Unlike BITBLT, the source size comes before the bitmap fields, and the destination size
    // comes last, at 64 and 68.
    case 81: {                      // STRETCHDIBITS
        const double xd = r.i32(16), yd = r.i32(20), xs = r.i32(24), ys = r.i32(28);
        const double cxs = r.i32(32), cys = r.i32(36);
        const std::size_t offBmi = r.u32(40), cbBmi = r.u32(44), offBits = r.u32(48), cbBits = r.u32(52);
        const std::uint32_t usage = r.u32(56), rop = r.u32(60);
        const double cxd = r.i32(64), cyd = r.i32(68);
        if (cbBmi == 0) break;
        if (offBmi < 8 || offBits < 8) r.fail("bitmap offsets inside the record head");
        const QImage img = decodeDib(r.sub(offBmi - 8, cbBmi), r.sub(offBits - 8, cbBits), usage == 1, kFormat);
        if (img.isNull()) break;
        // The source's y counts from the bitmap's bottom row.
        drawBitmap(img, QRectF(xd, yd, cxd, cyd), QRectF(xs, img.height() - ys - cys, cxs, cys), rop);
        break;
    }
    case 83: text(r, false); break;  // EXTTEXTOUTA
    case 84: text(r, true); break;   // EXTTEXTOUTW
    default: break;  // everything else is not drawn
    }
}

}  // namespace

// Checks the header and sizes the output from the frame. A first pass counts the records and
// checks every record size; a second pass replays the records through an EmfPlayer, reporting
// progress in whole percents.
QImage renderEmf(ByteView data, const ProgressFn& progress) {
    const Reader file(data, kFormat);
    if (data.size() < kHeaderMin) file.fail("file too short for an enhanced metafile header");
    // The first record must be type 1 (the header) and must carry the signature at byte 40.
    if (file.u32(0) != 1 || file.u32(40) != kSignature) file.fail("not an enhanced metafile");
    const std::uint32_t headerSize = file.u32(4);
    // headerSize is where the records start; it must be at least kHeaderMin, lie inside the file
    // and be a multiple of 4.
    if (headerSize < kHeaderMin || headerSize > data.size() || headerSize % 4 != 0)
        file.fail("header of " + std::to_string(headerSize) + " bytes");
    const QRectF bounds(QPointF(file.i32(8), file.i32(12)), QPointF(file.i32(16), file.i32(20)));
    const QRectF frame(QPointF(file.i32(24), file.i32(28)), QPointF(file.i32(32), file.i32(36)));
    // Bytes 72–84 give the reference device's size in pixels, then in millimetres.
    const double devX = file.i32(72), devY = file.i32(76), mmX = file.i32(80), mmY = file.i32(84);
    // The reference device's pixels per millimetre; 96 dpi when the header has none.
    const double perMmX = devX > 0 && mmX > 0 ? devX / mmX : kScreenDpi / 25.4;
    const double perMmY = devY > 0 && mmY > 0 ? devY / mmY : kScreenDpi / 25.4;

    // The frame (0.01 mm, inclusive) gives the picture's size; the bounds
    // (device pixels, inclusive) serve when the frame is empty.
    QRectF frameDevice(frame.x() / 100 * perMmX, frame.y() / 100 * perMmY, frame.width() / 100 * perMmX,
                       frame.height() / 100 * perMmY);
    // The negated test also sends NaN sizes to the bounds. The bounds are inclusive, hence the +1:
    // 0 to 99 spans 100 pixels.
    if (!(frameDevice.width() >= 0.5 && frameDevice.height() >= 0.5))
        frameDevice = QRectF(bounds.x(), bounds.y(), bounds.width() + 1, bounds.height() + 1);
    // Throws for a size it cannot use, and scales the longer side down to the cap.
    const metafile::OutputSize out = metafile::outputSize(frameDevice.width(), frameDevice.height(), kFormat);

    // Walks the records up to EOF, checking each size against the file; run
    // once before drawing, so that a truncated file draws nothing.
    auto forEachRecord = [&](auto&& fn) {
        std::size_t count = 0;
        std::size_t pos = headerSize;
        while (pos < data.size()) {
            // The remaining length is compared by subtraction, so pos + 8 cannot overflow.
            if (data.size() - pos < 8) file.fail("truncated record at byte " + std::to_string(pos));
            const std::uint32_t type = file.u32(pos);
            const std::uint32_t size = file.u32(pos + 4);
            // A size under 8 cannot hold the record head; a size of 0 would never advance pos.
            if (size < 8 || size % 4 != 0)
                file.fail("record of " + std::to_string(size) + " bytes at byte " + std::to_string(pos));
            if (size > data.size() - pos)
                file.fail("record at byte " + std::to_string(pos) + " runs past the end of the file");
            // Anything after the EOF record is ignored.
            if (type == 14) break;  // EOF
            fn(type, metafile::Reader(data.subspan(pos + 8, size - 8), kFormat));
            ++count;
            pos += size;
        }
        return count;
    };
    // A dry pass that throws on a malformed record before any pixel is drawn and gives the count
    // for the percentages. With zero records the second pass never calls its function, so nothing
    // is divided by zero.
    const std::size_t total = forEachRecord([](std::uint32_t, const metafile::Reader&) {});

    EmfPlayer player(out.width, out.height, perMmX, perMmY, frameDevice);
    std::size_t done = 0;
    int lastPercent = -1;
    forEachRecord([&](std::uint32_t type, const metafile::Reader& r) {
        player.play(type, r);
        // Example: the 3rd of 8 records gives 37; progress is called only when the whole percent
        // changes.
        const int percent = static_cast<int>(++done * 100 / total);
        if (progress && percent != lastPercent) progress(percent);
        lastPercent = percent;
    });
    return player.finish();
}

// Converts the rendered RGB32 image into the library's 24-bit picture buffer.
TImageBuffer readEmf(ByteView data, const ProgressFn& progress) {
    return metafile::metafilePicture(renderEmf(data, progress));
}

}  // namespace vtl
