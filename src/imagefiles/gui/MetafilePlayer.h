#pragma once
// Shared by the WMF and EMF players: bounds-checked record reading, the device
// context state (pens, brushes, fonts, mapping) and the drawing on a QImage.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <string>
#include <vector>

#include "imagefiles/Codec.h"

namespace vtl::metafile {

// Every read checks the offset against the record, so a record whose content
// is shorter than its fields fails with ImageError instead of reading beyond.
class Reader {
public:
    Reader(ByteView data, const char* format) : data_(data), format_(format) {}
    std::size_t size() const { return data_.size(); }
    std::uint8_t u8(std::size_t off) const;
    std::uint16_t u16(std::size_t off) const;
    std::int16_t i16(std::size_t off) const { return static_cast<std::int16_t>(u16(off)); }
    std::uint32_t u32(std::size_t off) const;
    std::int32_t i32(std::size_t off) const { return static_cast<std::int32_t>(u32(off)); }
    float f32(std::size_t off) const;
    ByteView sub(std::size_t off, std::size_t len) const;
    [[noreturn]] void fail(const std::string& what) const;

private:
    void need(std::size_t off, std::size_t len) const;
    ByteView data_;
    const char* format_;
};

// GDI constants used by both formats.
enum : int { kPsSolid = 0, kPsDash, kPsDot, kPsDashDot, kPsDashDotDot, kPsNull, kPsInsideFrame };
enum : int { kBsSolid = 0, kBsNull = 1, kBsHatched = 2, kBsPattern = 3, kBsDibPattern = 5, kBsDibPatternPt = 6 };
enum : int { kMmText = 1, kMmLoMetric, kMmHiMetric, kMmLoEnglish, kMmHiEnglish, kMmTwips, kMmIsotropic, kMmAnisotropic };
enum : int { kTransparent = 1, kOpaque = 2 };
enum : int { kEtoOpaque = 2, kEtoClipped = 4 };

struct LogPen {
    int style = kPsSolid;
    double width = 0;  // logical units; 0 draws one device pixel
    std::uint32_t color = 0;
};

struct LogBrush {
    int style = kBsSolid;
    std::uint32_t color = 0xFFFFFF;
    int hatch = 0;
    QImage pattern;  // pattern brushes
};

struct LogFont {
    double height = 0;  // < 0: character height, > 0: cell height, 0: default
    int escapement = 0;  // tenths of a degree
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    int charset = 0;
    QString face;
};

enum class ObjectKind { Free, Pen, Brush, Font, Other };

struct GdiObject {
    ObjectKind kind = ObjectKind::Free;
    LogPen pen;
    LogBrush brush;
    LogFont font;
};

struct DcState {
    LogPen pen;
    LogBrush brush;
    LogFont font;
    std::uint32_t textColor = 0x000000;
    std::uint32_t bkColor = 0xFFFFFF;
    int bkMode = kOpaque;
    int polyFillMode = 1;  // ALTERNATE
    int textAlign = 0;     // TA_TOP | TA_LEFT, no update of the current position
    int mapMode = kMmText;
    QPointF windowOrg{0, 0};
    QSizeF windowExt{1, 1};
    QPointF viewportOrg{0, 0};
    QSizeF viewportExt{1, 1};
    QTransform world;  // EMF world transform
    QPointF current;   // current position, logical
    bool arcClockwise = false;
    bool clipped = false;
    QPainterPath clip;  // device coordinates
};

QColor colorRef(std::uint32_t c);

// Decodes a device-independent bitmap through the shared decoder
// (imagefiles/Dib.h; 1/2/4/8/16/24/32 bits, uncompressed or bit fields).
// `info` holds the header and colour table, `bits` the pixels. Returns a null
// image for what we do not draw (run-length or embedded JPEG/PNG data,
// palette-index colours, no pixels); throws ImageError when the sizes are
// inconsistent with the data.
QImage decodeDib(ByteView info, ByteView bits, bool paletteIndices, const char* format);
// The same for a packed DIB: header, colour table and pixels in one block.
QImage decodePackedDib(ByteView dib, bool paletteIndices, const char* format);

// A transform the painter can use: finite and invertible. Each factor of a
// product may be fine while the product overflows or collapses.
bool usableTransform(const QTransform& x);

class Player {
public:
    // `format` names the file kind in error messages ("WMF").
    Player(int width, int height, const char* format);
    virtual ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    QImage finish();

protected:
    // Logical to output: world, then window/viewport mapping, then base.
    void updateTransform();
    QTransform fullTransform() const;
    double devicePerMmX_ = 96.0 / 25.4;
    double devicePerMmY_ = 96.0 / 25.4;
    QTransform base_;  // reference device to output

    void setWindowOrg(QPointF p);
    void setWindowExt(QSizeF s);
    void setViewportOrg(QPointF p);
    void setViewportExt(QSizeF s);
    void setMapMode(int mode);

    void saveDc();
    void restoreDc(int which);  // < 0 relative, > 0 absolute

    void intersectClip(const QRectF& logical);
    void excludeClip(const QRectF& logical);
    void resetClip();

    // Drawing, logical coordinates.
    void moveTo(QPointF p) { dc_.current = p; }
    void lineTo(QPointF p);
    void polyline(const QPolygonF& pts);
    void polylineTo(const QPolygonF& pts);
    void polygon(const QPolygonF& pts);
    void polyPolygon(const std::vector<QPolygonF>& polys);
    void polyPolyline(const std::vector<QPolygonF>& polys);
    void polyBezier(const QPolygonF& pts, bool fromCurrent);
    void rectangle(const QRectF& r);
    void roundRect(const QRectF& r, QSizeF corner);
    void ellipse(const QRectF& r);
    enum class ArcKind { Arc, Chord, Pie };
    void arc(ArcKind kind, const QRectF& r, QPointF start, QPointF end);
    // Line from the current position to the arc's start, the arc, and the
    // current position moved to its end.
    void arcTo(const QRectF& r, QPointF start, QPointF end);
    void angleArc(QPointF centre, double radius, double startDegrees, double sweepDegrees);
    void setPixel(QPointF p, std::uint32_t color);
    void textOut(QPointF ref, const QString& text, int options, const QRectF* rect, const std::vector<double>& dx);
    void fillRect(const QRectF& logical, const QBrush& brush);
    // Draws part of a bitmap into a logical rectangle with a raster operation.
    void drawBitmap(const QImage& bitmap, QRectF dest, QRectF src, std::uint32_t rop);
    void patternBlt(const QRectF& dest, std::uint32_t rop);

    // Paths (EMF): while a path is open, shapes collect instead of drawing.
    void beginPath();
    void endPath() { inPath_ = false; }
    void abortPath();
    void closeFigure();
    void fillPath(bool fill, bool stroke);
    // The open or last path combined with the clip: 1 and, 2 or, 4 minus, 5 replace.
    void clipToPath(int mode);
    // Rectangles in reference-device pixels (EMF clip regions) combined the same way.
    void clipToDeviceRects(const std::vector<QRectF>& rects, int mode);

    DcState dc_;

private:
    // Charges a drawing operation the output pixels its device bounds cover
    // (widened by `margin` device pixels for a pen) and stops the file with
    // an error when the total passes the budget.
    void spend(const QRectF& logicalBounds, double margin = 0);
    void spendDevice(const QRectF& deviceBounds);
    void fillAndStroke(const QPainterPath& shape, bool fill, bool stroke);
    // Start angle and sweep of the arc from the radial through `start` to the one through `end`.
    bool arcAngles(const QRectF& n, QPointF start, QPointF end, double& a0, double& sweep) const;
    void arcFromCurrent(const QRectF& n, double a0, double sweep);
    QPen currentPen(bool& deviceSpace) const;
    QBrush currentBrush() const;
    void applyClip();
    void combineClip(const QPainterPath& device, int mode);

    QImage image_;
    QPainter painter_;
    std::vector<DcState> saved_;
    bool inPath_ = false;
    QPainterPath path_;
    const char* format_;
    double spent_ = 0;   // output pixels painted so far
    double budget_ = 0;  // at most this many
};

}  // namespace vtl::metafile
