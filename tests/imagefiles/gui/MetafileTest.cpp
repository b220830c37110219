// Metafiles built byte by byte: known shapes in known colours must land on
// known pixels, and damaged or hostile files must fail with ImageError.
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <bit>
#include <cstdint>
#include <vector>

#include "imagefiles/Codec.h"
#include "core/ImageError.h"
#include "imagefiles/ImageIO.h"
#include "imagefiles/gui/Metafile.h"

using namespace vtl;

using vtl::ByteView;

namespace {

// Appends the low 16 bits of v, low byte first.
void put16(QByteArray& b, int v) {
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>((v >> 8) & 0xFF));
}

// Writes a 32-bit value as two little-endian words, low word first.
void put32(QByteArray& b, std::uint32_t v) {
    put16(b, static_cast<int>(v & 0xFFFF));
    put16(b, static_cast<int>(v >> 16));
}

// Hands the renderers the array's data pointer and its size in bytes, as unsigned bytes.
ByteView view(const QByteArray& b) { return {reinterpret_cast<const std::uint8_t*>(b.constData()), static_cast<std::size_t>(b.size())}; }

// ---- WMF ----

// A record: size in 16-bit words, function, parameters as words.
QByteArray wmfRecord(int function, const std::vector<int>& words) {
    QByteArray r;
    // The size counts the two words of this size field and the function word. wmfRect's four
    // parameters therefore make a record of 7 words.
    put32(r, static_cast<std::uint32_t>(3 + words.size()));
    put16(r, function);
    for (int w : words) put16(r, w);
    return r;
}

// Splits a COLORREF into its low and high word; 0x0000FF gives {0x00FF, 0}.
std::vector<int> colorWords(std::uint32_t c) { return {static_cast<int>(c & 0xFFFF), static_cast<int>(c >> 16)}; }

// The placeable box in file units, plus the number of those units per inch. At 96 per inch, a box
// of 100 x 50 units renders as 100 x 50 pixels.
struct Placeable {
    int left, top, right, bottom, inch;
};

QByteArray wmfFile(const std::vector<QByteArray>& records, const Placeable* placeable, int objects = 4) {
    QByteArray body;
    for (const QByteArray& r : records) body += r;
    // Every file ends with a 3-word EOF record, so the record lists passed in never carry their
    // own.
    body += wmfRecord(0x0000, {});  // EOF
    QByteArray out;
    if (placeable) {
        QByteArray p;
        put32(p, 0x9AC6CDD7);
        put16(p, 0);
        put16(p, placeable->left);
        put16(p, placeable->top);
        put16(p, placeable->right);
        put16(p, placeable->bottom);
        put16(p, placeable->inch);
        put32(p, 0);
        int sum = 0;
        // The checksum is the XOR of the ten 16-bit words written so far, read back little-endian
        // from the bytes.
        for (int i = 0; i < 10; ++i) sum ^= static_cast<std::uint8_t>(p[2 * i]) | (static_cast<std::uint8_t>(p[2 * i + 1]) << 8);
        put16(p, sum);
        out += p;
    }
    put16(out, 1);       // in memory
    put16(out, 9);       // header words
    put16(out, 0x0300);  // version
    // File size in words: the 18-byte standard header plus the body, halved.
    put32(out, static_cast<std::uint32_t>((18 + body.size()) / 2));
    put16(out, objects);
    put32(out, 64);
    put16(out, 0);
    return out + body;
}

// Rectangles are stored bottom, right, top, left; points y before x.
QByteArray wmfRect(int l, int t, int r, int b) { return wmfRecord(0x041B, {b, r, t, l}); }

// The point count, then each point as x and then y.
QByteArray wmfPolygon(const std::vector<QPoint>& pts) {
    std::vector<int> w{static_cast<int>(pts.size())};
    for (const QPoint& p : pts) {
        w.push_back(p.x());
        w.push_back(p.y());
    }
    return wmfRecord(0x0324, w);
}

// The colour's two words sit between two zero words.
QByteArray wmfBrush(std::uint32_t color) {
    std::vector<int> w{0};
    for (int c : colorWords(color)) w.push_back(c);
    w.push_back(0);
    return wmfRecord(0x02FC, w);
}

QByteArray wmfNullPen() { return wmfRecord(0x02FA, {5, 0, 0, 0, 0}); }

// The test scene, at `s` file units per output pixel and moved by (dx, dy):
// a red rectangle (10,10)-(40,40) and a blue triangle (60,10) (90,10) (75,40)
// on 100 x 50.
std::vector<QByteArray> scene(int s, int dx = 0, int dy = 0) {
    // The red brush takes slot 0 and the null pen slot 1. Slot 0 is then deleted and the blue
    // brush created, so selecting slot 0 again depends on the freed slot being reused. With s = 10
    // and 960 units per inch, the picture still comes out 100 x 50.
    return {wmfBrush(0x0000FF), wmfRecord(0x012D, {0}),  // red brush in slot 0
            wmfNullPen(),       wmfRecord(0x012D, {1}),  // no outline
            wmfRect(10 * s + dx, 10 * s + dy, 40 * s + dx, 40 * s + dy),
            wmfRecord(0x01F0, {0}),  // slot 0 freed and reused
            wmfBrush(0xFF0000),  wmfRecord(0x012D, {0}),
            wmfPolygon({{60 * s + dx, 10 * s + dy}, {90 * s + dx, 10 * s + dy}, {75 * s + dx, 40 * s + dy}})};
}

// ---- EMF ----

QByteArray emfRecord(std::uint32_t type, const std::vector<std::uint32_t>& fields, const QByteArray& tail = {}) {
    QByteArray r;
    put32(r, type);
    // The size in bytes covers the 8 bytes of type and size, four bytes per field, and the tail.
    // emfRecord(43, {20, 10, 60, 40}) is 24 bytes.
    put32(r, static_cast<std::uint32_t>(8 + 4 * fields.size() + tail.size()));
    for (std::uint32_t f : fields) put32(r, f);
    return r + tail;
}

QByteArray emfFile(const std::vector<QByteArray>& records, std::vector<std::uint32_t> frame = {0, 0, 2646, 1323},
                   std::vector<std::uint32_t> bounds = {0, 0, 99, 49}) {
    QByteArray body;
    for (const QByteArray& r : records) body += r;
    // The EOF record's last field, 20, equals its own byte size: 8 + 3 * 4.
    body += emfRecord(14, {0, 16, 20});  // EOF
    // Inclusive pixel bounds come first, then the frame in hundredths of a millimetre. The default
    // frame 2646 x 1323 at 96 dpi is 26.46 / 25.4 * 96 = 100 by 50 pixels, matching bounds 0..99
    // and 0..49.
    std::vector<std::uint32_t> h;
    h.insert(h.end(), bounds.begin(), bounds.end());
    h.insert(h.end(), frame.begin(), frame.end());
    // Signature, version, bytes, records, handles, description, palette,
    // then a 960 x 960 pixel reference device of 254 x 254 mm: 96 dpi.
    h.insert(h.end(), {0x464D4520, 0x10000, static_cast<std::uint32_t>(88 + body.size()),
                       static_cast<std::uint32_t>(records.size() + 2), 4, 0, 0, 0, 960, 960, 254, 254});
    return emfRecord(1, h) + body;
}

QByteArray emfGreenRectangle() {
    return emfFile({emfRecord(39, {1, 0, 0x00FF00, 0}),  // CREATEBRUSHINDIRECT 1: solid green
                    emfRecord(37, {1}), emfRecord(37, {0x80000008}),  // select it and NULL_PEN
                    emfRecord(43, {20, 10, 60, 40})});                 // RECTANGLE
}

// A 2 x 2 24-bit bitmap, bottom-up: top row red, green; bottom row blue, black.
QByteArray emfStretchDibits() {
    QByteArray info;
    // A 40-byte info header: width 2 and a positive height 2, which marks rows stored bottom-up.
    // Then one plane, 24 bits, and six zero fields. Each 6-byte row pads to 8, so the pixels take
    // 16 bytes.
    for (std::uint32_t v : {40u, 2u, 2u}) put32(info, v);
    put16(info, 1);
    put16(info, 24);
    for (int i = 0; i < 6; ++i) put32(info, 0);
    const QByteArray bits = QByteArray::fromHex("ff000000000000000000ff00ff000000");
    // The record's 18 fields end at byte 8 + 18 * 4 = 80. The info header follows there, and the
    // pixels follow 40 bytes later, at 120.
    const std::uint32_t offBmi = 80, offBits = 80 + 40;
    // The bitmap is drawn into a 40 x 40 box at (50,5), so each source pixel covers 20 x 20.
    // (55,10) falls in the top-left pixel and (85,40) in the bottom-right.
    return emfFile({emfRecord(81,
                              {50, 5, 89, 44,      // bounds
                               50, 5, 0, 0, 2, 2,  // destination, source
                               offBmi, 40, offBits, static_cast<std::uint32_t>(bits.size()), 0,
                               0x00CC0020, 40, 40},  // usage, SRCCOPY, destination size
                              info + bits)});
}

// Turns a 00BBGGRR COLORREF into a QRgb, taking red from the low byte.
QRgb rgb(std::uint32_t colorRef) { return qRgb(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF); }

}  // namespace

class MetafileTest : public QObject {
    Q_OBJECT
private slots:
    void wmfShapesLandOnKnownPixels_data();
    void wmfShapesLandOnKnownPixels();
    void emfRectangleAndBitmap();
    void clippingLimitsDrawing_data();
    void clippingLimitsDrawing();
    void pieFollowsTheArcDirection_data();
    void pieFollowsTheArcDirection();
    void textDrawsInItsColours_data();
    void textDrawsInItsColours();
    void codecReadsThroughImageIO();
    void hostileFilesFail_data();
    void hostileFilesFail();
    void hugeExtentsAreCapped();
};

void MetafileTest::wmfShapesLandOnKnownPixels_data() {
    QTest::addColumn<QByteArray>("file");
    // 100 x 50 units at 96 per inch and 1000 x 500 units at 960 per inch both give a 100 x 50
    // picture. scene(10) scales the shapes to match.
    const Placeable pixels{0, 0, 100, 50, 96};
    const Placeable tenths{0, 0, 1000, 500, 960};
    // This box spans 1000 x 500 units from (-500,200). scene(10, -500, 200) is moved by the same
    // corner, so it lands at the picture's origin.
    const Placeable shifted{-500, 200, 500, 700, 960};
    QTest::newRow("placeable, 96 units per inch") << wmfFile(scene(1), &pixels);
    QTest::newRow("placeable, 960 units per inch") << wmfFile(scene(10), &tenths);
    // The window starts at the bounding box's corner.
    QTest::newRow("placeable, moved box") << wmfFile(scene(10, -500, 200), &shifted);
    // Window records move it from there.
    std::vector<QByteArray> moved = scene(10);
    moved.insert(moved.begin(), wmfRecord(0x020B, {0, 0}));  // SETWINDOWORG y, x
    QTest::newRow("placeable, window origin") << wmfFile(moved, &shifted);
    std::vector<QByteArray> offset = scene(10);
    // Offsetting the window origin (-500,200) by x 500 and y -200 gives (0,0), where the unmoved
    // scene lies.
    offset.insert(offset.begin(), wmfRecord(0x020F, {-200, 500}));  // OFFSETWINDOWORG to 0,0
    QTest::newRow("placeable, offset window") << wmfFile(offset, &shifted);
    // A plain metafile is as large as its window extent.
    std::vector<QByteArray> plain = scene(1);
    plain.insert(plain.begin(), wmfRecord(0x020C, {50, 100}));  // SETWINDOWEXT y, x
    // Each insert goes to the front, so the map-mode record ends up before the extent record.
    plain.insert(plain.begin(), wmfRecord(0x0103, {8}));        // MM_ANISOTROPIC
    QTest::newRow("plain, window extent") << wmfFile(plain, nullptr);
}

void MetafileTest::wmfShapesLandOnKnownPixels() {
    QFETCH(QByteArray, file);
    const QImage img = vtl::renderWmf(view(file));
    QCOMPARE(img.size(), QSize(100, 50));
    // (62,35) lies left of the triangle, whose left edge at y = 35 is at x = 60 + 15 * 25 / 30 =
    // 72.5. (45,25) is the gap between the shapes, and (11,11) and (38,38) are just inside the
    // rectangle's corners.
    const struct {
        QPoint at;
        QRgb want;
    } probes[] = {{{25, 25}, qRgb(255, 0, 0)}, {{11, 11}, qRgb(255, 0, 0)},   {{38, 38}, qRgb(255, 0, 0)},
                  {{75, 15}, qRgb(0, 0, 255)}, {{75, 35}, qRgb(0, 0, 255)},   {{5, 5}, qRgb(255, 255, 255)},
                  {{45, 25}, qRgb(255, 255, 255)}, {{62, 35}, qRgb(255, 255, 255)}, {{95, 45}, qRgb(255, 255, 255)}};
    for (const auto& p : probes)
        QVERIFY2(img.pixel(p.at) == p.want, qPrintable(QStringLiteral("pixel %1,%2 is %3")
                                                            .arg(p.at.x())
                                                            .arg(p.at.y())
                                                            .arg(img.pixel(p.at), 8, 16)));
}

void MetafileTest::emfRectangleAndBitmap() {
    // Bounds 0..99 by 0..49 give 100 x 50 pixels. The rectangle spans (20,10) to (60,40), so
    // (58,38) is inside it and (70,20) is outside.
    const QImage rect = vtl::renderEmf(view(emfGreenRectangle()));
    QCOMPARE(rect.size(), QSize(100, 50));
    QCOMPARE(rect.pixel(30, 20), rgb(0x00FF00));
    QCOMPARE(rect.pixel(58, 38), rgb(0x00FF00));
    QCOMPARE(rect.pixel(70, 20), qRgb(255, 255, 255));
    QCOMPARE(rect.pixel(10, 5), qRgb(255, 255, 255));

    // World transforms: 1e-5, then 1e-5 again (each usable alone, their
    // product too small to invert: refused), then 1e5 brings it back to 1.
    auto scaleBy = [](float f) {
        // bit_cast stores the float's bits in a field unchanged. The factor sits on both diagonal
        // entries, with no shear and no offset.
        const std::uint32_t b = std::bit_cast<std::uint32_t>(f);
        return emfRecord(36, {b, 0, 0, b, 0, 0, 2});  // MODIFYWORLDTRANSFORM, left multiply
    };
    const QImage scaled = vtl::renderEmf(view(emfFile({scaleBy(1e-5f), scaleBy(1e-5f), scaleBy(1e5f),
                                                       emfRecord(39, {1, 0, 0x00FF00, 0}), emfRecord(37, {1}),
                                                       emfRecord(37, {0x80000008}), emfRecord(43, {20, 10, 60, 40})})));
    QCOMPARE(scaled.pixel(30, 20), rgb(0x00FF00));

    // Rows of a bottom-up bitmap must not come out upside down.
    const QImage dib = vtl::renderEmf(view(emfStretchDibits()));
    QCOMPARE(dib.pixel(55, 10), qRgb(255, 0, 0));
    QCOMPARE(dib.pixel(85, 10), qRgb(0, 255, 0));
    QCOMPARE(dib.pixel(55, 40), qRgb(0, 0, 255));
    QCOMPARE(dib.pixel(85, 40), qRgb(0, 0, 0));
    QCOMPARE(dib.pixel(45, 25), qRgb(255, 255, 255));

    // A pen wider than QPen takes in logical units, scaled down to 10 pixels.
    const QImage wide = vtl::renderEmf(view(emfFile({emfRecord(17, {8}),                       // MM_ANISOTROPIC
                                                     emfRecord(9, {1000000, 500000}),          // window extent
                                                     emfRecord(11, {100, 50}),                 // viewport extent
                                                     emfRecord(38, {1, 0, 100000, 0, 0}),      // black pen
                                                     emfRecord(37, {1}), emfRecord(27, {0, 250000}),
                                                     emfRecord(54, {1000000, 250000})})));     // line
    QCOMPARE(wide.pixel(50, 21), qRgb(0, 0, 0));
    QCOMPARE(wide.pixel(50, 28), qRgb(0, 0, 0));
    QCOMPARE(wide.pixel(50, 33), qRgb(255, 255, 255));
    QCOMPARE(wide.pixel(50, 17), qRgb(255, 255, 255));
}

void MetafileTest::clippingLimitsDrawing_data() {
    // Whatever sets the clip to (10,10)-(30,30), a red fill of the whole
    // picture lands only there; a restored state draws unclipped again.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("restored");
    // Each row selects the red brush and the null pen, sets a clip by its own means, then fills
    // (0,0) to (100,50).
    const QByteArray redBrush = emfRecord(39, {1, 0, 0x0000FF, 0});
    const QByteArray fill = emfRecord(43, {0, 0, 100, 50});
    const QByteArray noPen = emfRecord(37, {0x80000008});
    // The region data is 48 bytes: a 32-byte header plus one 16-byte rectangle. Its bounds and its
    // only rectangle are both (10,10) to (30,30).
    QTest::newRow("emf region") << emfFile({redBrush, emfRecord(37, {1}), noPen,
                                            emfRecord(75, {48, 5, 32, 1, 1, 16, 10, 10, 30, 30, 10, 10, 30, 30}),
                                            fill})
                                << false;
    QTest::newRow("emf intersect rectangle")
        << emfFile({redBrush, emfRecord(37, {1}), noPen, emfRecord(30, {10, 10, 30, 30}), fill}) << false;
    // The rectangle drawn between the begin-path and end-path records becomes the path that is
    // then selected as the clip.
    QTest::newRow("emf clip path") << emfFile({redBrush, emfRecord(37, {1}), noPen, emfRecord(59, {}),
                                               emfRecord(43, {10, 10, 30, 30}), emfRecord(60, {}),
                                               emfRecord(67, {5}), fill})
                                   << false;
    // The clip is set after a saved state. Restoring with -1 (the latest save) removes the clip
    // before the fill.
    QTest::newRow("emf clip undone by RestoreDC")
        << emfFile({redBrush, emfRecord(37, {1}), noPen, emfRecord(33, {}), emfRecord(30, {10, 10, 30, 30}),
                    emfRecord(34, {0xFFFFFFFF}), fill})
        << true;
    const Placeable pixels{0, 0, 100, 50, 96};
    // The WMF clip rectangle is stored bottom, right, top, left, so {30, 30, 10, 10} is (10,10) to
    // (30,30).
    QTest::newRow("wmf intersect rectangle") << wmfFile({wmfBrush(0x0000FF), wmfRecord(0x012D, {0}), wmfNullPen(),
                                                         wmfRecord(0x012D, {1}), wmfRecord(0x0416, {30, 30, 10, 10}),
                                                         wmfRect(0, 0, 100, 50)},
                                                        &pixels)
                                             << false;
}

void MetafileTest::clippingLimitsDrawing() {
    QFETCH(QByteArray, file);
    QFETCH(bool, restored);
    // An EMF file starts with record type 1 stored little-endian, so its first byte is 1. The
    // placeable WMF files here start with the low byte of their key instead.
    const QImage img = file.startsWith(char(1)) ? vtl::renderEmf(view(file)) : vtl::renderWmf(view(file));
    const QRgb red = qRgb(255, 0, 0), white = qRgb(255, 255, 255);
    QCOMPARE(img.pixel(20, 20), red);
    QCOMPARE(img.pixel(11, 11), red);
    QCOMPARE(img.pixel(50, 20), restored ? red : white);
    QCOMPARE(img.pixel(20, 40), restored ? red : white);
    QCOMPARE(img.pixel(5, 5), restored ? red : white);
}

void MetafileTest::pieFollowsTheArcDirection_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("clockwise");
    // Pie in the circle centred (35,25), radius 25, from 3 o'clock to 12 o'clock.
    const std::vector<QByteArray> pie = {emfRecord(39, {1, 0, 0x0000FF, 0}), emfRecord(37, {1}),
                                         emfRecord(37, {0x80000008}), emfRecord(47, {10, 0, 60, 50, 60, 25, 35, 0})};
    QTest::newRow("counter-clockwise (default)") << emfFile(pie) << false;
    std::vector<QByteArray> cw = pie;
    cw.insert(cw.begin(), emfRecord(57, {2}));  // SETARCDIRECTION clockwise
    QTest::newRow("clockwise") << emfFile(cw) << true;
    const Placeable pixels{0, 0, 100, 50, 96};
    // The WMF pie lists its values in reverse order: end y 0 and x 35, start y 25 and x 60, then
    // bottom 50, right 60, top 0, left 10. It is the same pie as the default EMF row.
    QTest::newRow("wmf") << wmfFile({wmfBrush(0x0000FF), wmfRecord(0x012D, {0}), wmfNullPen(), wmfRecord(0x012D, {1}),
                                     wmfRecord(0x081A, {0, 35, 25, 60, 50, 60, 0, 10})},
                                    &pixels)
                         << false;
}

void MetafileTest::pieFollowsTheArcDirection() {
    QFETCH(QByteArray, file);
    QFETCH(bool, clockwise);
    const QImage img = file.startsWith(char(1)) ? vtl::renderEmf(view(file)) : vtl::renderWmf(view(file));
    const QRgb red = qRgb(255, 0, 0), white = qRgb(255, 255, 255);
    QCOMPARE(img.pixel(45, 15), clockwise ? white : red);  // upper right quarter
    QCOMPARE(img.pixel(25, 15), clockwise ? red : white);  // upper left
    QCOMPARE(img.pixel(45, 35), clockwise ? red : white);  // lower right
    QCOMPARE(img.pixel(70, 25), white);                    // outside the circle
}

void MetafileTest::textDrawsInItsColours_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("enhanced");
    // Yellow background box (5,5)-(95,45), blue bold text "HH" at (10,10).
    const Placeable pixels{0, 0, 100, 50, 96};
    QByteArray font;
    // Height -20, three zero words, weight 700, then four zero words, followed by a 32-byte face
    // name padded with zeros.
    for (int w : {-20, 0, 0, 0, 700, 0, 0, 0, 0}) put16(font, w);
    font += QByteArray("DejaVu Sans").leftJustified(32, '\0');
    QByteArray fontRec;
    // The font data is 18 + 32 = 50 bytes, which is 25 words, so the record is 28 words long.
    put32(fontRec, static_cast<std::uint32_t>(3 + font.size() / 2));
    put16(fontRec, 0x02FB);
    fontRec += font;
    // Option 2 fills the box (5,5) to (95,45) with the background colour. The two 0x48 characters
    // are then drawn at reference point (10,10).
    QTest::newRow("wmf ExtTextOut") << wmfFile({fontRec, wmfRecord(0x012D, {0}),
                                                wmfRecord(0x0201, {0xFFFF, 0x0000}),   // SETBKCOLOR yellow
                                                wmfRecord(0x0209, {0x0000, 0x00FF}),   // SETTEXTCOLOR blue
                                                wmfRecord(0x0A32, {10, 10, 2, 2, 5, 5, 95, 45, 0x4848})},
                                               &pixels)
                                     << false;
    QByteArray face;
    // The EMF face name is UTF-16, one word per character, padded to 64 bytes.
    for (char c : QByteArray("DejaVu Sans")) put16(face, c);
    face = face.leftJustified(64, '\0');
    QByteArray text;
    put16(text, 'H');
    put16(text, 'H');
    // The string offset 76 is 8 + 17 * 4, the byte right after the text record's 17 fields, where
    // the tail holds the two characters.
    QTest::newRow("emf ExtTextOutW")
        << emfFile({emfRecord(82, {1, static_cast<std::uint32_t>(-20), 0, 0, 0, 700, 0, 0}, face),
                    emfRecord(37, {1}), emfRecord(25, {0x00FFFF}), emfRecord(24, {0xFF0000}),
                    emfRecord(84, {0, 0, 99, 49, 1, 0, 0, 10, 10, 2, 76, 2, 5, 5, 95, 45, 0}, text)})
        << true;
}

void MetafileTest::textDrawsInItsColours() {
    QFETCH(QByteArray, file);
    QFETCH(bool, enhanced);
    const QImage img = enhanced ? vtl::renderEmf(view(file)) : vtl::renderWmf(view(file));
    QCOMPARE(img.pixel(7, 7), qRgb(255, 255, 0));
    QCOMPARE(img.pixel(90, 42), qRgb(255, 255, 0));
    QCOMPARE(img.pixel(2, 2), qRgb(255, 255, 255));
    QCOMPARE(img.pixel(97, 47), qRgb(255, 255, 255));
    int ink = 0, outside = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            // Ink means a pixel where blue clearly dominates red and green.
            if (qBlue(p) > 128 && qRed(p) < 64 && qGreen(p) < 64) {
                ++ink;
                // The text starts at its reference point and is about 20 pixels high.
                if (x < 9 || y < 9 || y > 40) ++outside;
            }
        }
    // More than 40 ink pixels must appear, and none left of column 9 or outside rows 9 to 40.
    QVERIFY2(ink > 40, qPrintable(QString::number(ink)));
    QCOMPARE(outside, 0);
}

void MetafileTest::codecReadsThroughImageIO() {
    vtl::registerMetafileCodecs();
    vtl::registerMetafileCodecs();  // a second call must not add the codecs twice
    int wmfCodecs = 0;
    for (const vtl::CodecEntry& c : vtl::codecTable())
        for (const std::string& e : c.readExts) wmfCodecs += e == ".wmf";
    QCOMPARE(wmfCodecs, 1);
    // Metafiles are only read: neither extension has a writer.
    QVERIFY(vtl::codecForWrite(".wmf") == nullptr);
    QVERIFY(vtl::codecForWrite(".emf") == nullptr);

    QTemporaryDir dir;
    const Placeable pixels{0, 0, 100, 50, 96};
    const struct {
        const char* name;
        QByteArray data;
        QPoint at;
        std::uint32_t color;  // 00BBGGRR
    } cases[] = {{"scene.WMF", wmfFile(scene(1), &pixels), {25, 25}, 0x0000FF},
                 {"rect.emf", emfGreenRectangle(), {30, 20}, 0x00FF00}};
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(c.data);
        // Closing flushes the bytes before LoadFromFile reads the file by its path.
        f.close();
        vtl::TImageIO io;
        vtl::TImageBuffer pic;
        QVERIFY(io.LoadFromFile(QFile::encodeName(path).toStdString(), pic));
        QCOMPARE(pic.format(), vtl::PixelFormat::Rgb24);
        QCOMPARE(pic.width(), 100);
        QCOMPARE(pic.height(), 50);
        // Pixels are stored blue, green, red, hence the shifts of the 00BBGGRR colour below.
        const std::uint8_t* px = pic.scanline(c.at.y()) + 3 * c.at.x();
        QCOMPARE(px[0], static_cast<std::uint8_t>(c.color >> 16));  // blue
        QCOMPARE(px[1], static_cast<std::uint8_t>(c.color >> 8));
        QCOMPARE(px[2], static_cast<std::uint8_t>(c.color));
        const std::uint8_t* corner = pic.scanline(0);
        // The AND of the three bytes is 255 only if every byte is 255.
        QCOMPARE(corner[0] & corner[1] & corner[2], 255);  // on white
    }
}

void MetafileTest::hostileFilesFail_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("enhanced");
    const Placeable pixels{0, 0, 100, 50, 96};
    const QByteArray good = wmfFile(scene(1), &pixels);
    QTest::newRow("empty") << QByteArray() << false;
    // 30 bytes keeps the 22-byte placeable header and only 8 of the 18 standard header bytes.
    QTest::newRow("wmf header only, cut") << good.left(30) << false;
    // Dropping 12 bytes removes the 6-byte EOF record and also cuts 6 bytes off the end of the
    // polygon.
    QTest::newRow("wmf cut inside a record") << good.left(good.size() - 12) << false;
    QByteArray zeroRecord = wmfFile({}, &pixels);
    // Byte 40 comes right after the 22 + 18 header bytes, so the six zero bytes form a record
    // ahead of EOF.
    zeroRecord.insert(40, QByteArray(6, '\0'));  // a record of 0 words would never advance
    QTest::newRow("wmf record of 0 words") << zeroRecord << false;
    const Placeable noInch{0, 0, 100, 50, 0};
    QTest::newRow("wmf 0 units per inch") << wmfFile(scene(1), &noInch) << false;
    const Placeable noSize{10, 10, 10, 10, 96};
    QTest::newRow("wmf size 0") << wmfFile(scene(1), &noSize) << false;
    QTest::newRow("wmf plain without extent") << wmfFile(scene(1), nullptr) << false;
    // 30000 points need 60000 words, but the record carries only four.
    QTest::newRow("wmf polygon longer than its record") << wmfFile({wmfRecord(0x0324, {30000, 1, 2, 3, 4})}, &pixels)
                                                        << false;
    QTest::newRow("wmf text longer than its record") << wmfFile({wmfRecord(0x0521, {200, 0x4141})}, &pixels) << false;
    // The record's words claim a bitmap far larger than the few words it actually holds.
    QTest::newRow("wmf bitmap larger than its data")
        << wmfFile({wmfRecord(0x0F43, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 10, 10, 0, 0, 40, 0, 1000, 0, 1000, 0, 1, 24,
                                    0,      0,      0, 0, 0, 0, 0, 0,  0,  0, 0, 0})},
                   &pixels)
        << false;
    {
        // A few kilobytes of records filling a 4096 x 4096 picture a thousand
        // times over: stopped by the drawing budget instead of running for seconds.
        const Placeable big{0, 0, 4096, 4096, 96};
        // Each rectangle covers 4096 * 4096 = 16777216 pixels, about 1.7e10 pixels for the
        // thousand.
        std::vector<QByteArray> fills(1000, wmfRecord(0x041B, {4096, 4096, 0, 0}));  // RECTANGLE
        QTest::newRow("wmf painting its picture a thousand times") << wmfFile(fills, &big) << false;
    }
    QTest::newRow("emf cut inside the header") << emfGreenRectangle().left(60) << true;
    QByteArray badSize = emfGreenRectangle();
    // Byte 92 is the size field of the first record after the 88-byte header, the 24-byte brush
    // record. Clearing its two low bytes makes the size 0.
    badSize[92] = 0;  // first record after the header: size 0
    badSize[93] = 0;
    QTest::newRow("emf record of 0 bytes") << badSize << true;
    QByteArray oddSize = emfGreenRectangle();
    // 24 + 2 = 26, which is not a multiple of 4.
    oddSize[92] = static_cast<char>(oddSize[92] + 2);
    QTest::newRow("emf record size not a multiple of 4") << oddSize << true;
    // 0x40000000 points are claimed, but only two fields follow.
    QTest::newRow("emf polygon count beyond the record") << emfFile({emfRecord(3, {0, 0, 1, 1, 0x40000000, 1, 2})})
                                                         << true;
    // The handle 0x7FFFFFFF lies far beyond the 4 handles the header declares.
    QTest::newRow("emf object handle out of range") << emfFile({emfRecord(39, {0x7FFFFFFF, 0, 0, 0})}) << true;
    QTest::newRow("emf text offset outside") << emfFile({emfRecord(84, {0, 0, 0, 0, 1, 0, 0, 5, 5, 50, 0xFFFFFF0, 0,
                                                                         0, 0, 0, 0, 0})})
                                             << true;
    QByteArray bigDib = emfStretchDibits();
    // The record begins at byte 88 and its info header at record byte 80. Offsets +4 and +8 are
    // the width and height, both set to 0x60 = 96, while the pixel data stays 16 bytes.
    bigDib[88 + 80 + 4] = 0x60;  // a 96 x 96 bitmap with the data of a 2 x 2 one
    bigDib[88 + 80 + 5] = 0x00;
    bigDib[88 + 80 + 8] = 0x60;
    QTest::newRow("emf bitmap data shorter than its size") << bigDib << true;
    // An all-zero frame, with bounds whose right and bottom are 0xFFFFFFFF.
    QTest::newRow("emf no frame and no bounds") << emfFile({}, {0, 0, 0, 0}, {0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu}) << true;
    QByteArray sig = emfGreenRectangle();
    // Byte 40 is the first byte of the signature: 8 record bytes, plus 16 of bounds, plus 16 of
    // frame.
    sig[40] = 'X';
    QTest::newRow("emf bad signature") << sig << true;
}

void MetafileTest::hostileFilesFail() {
    QFETCH(QByteArray, file);
    QFETCH(bool, enhanced);
    bool threw = false;
    try {
        if (enhanced)
            vtl::renderEmf(view(file));
        else
            vtl::renderWmf(view(file));
    } catch (const vtl::ImageError& e) {
        threw = true;
        // The message must begin with the prefix of the format that was read.
        QVERIFY(QByteArray(e.what()).startsWith(enhanced ? "EMF: " : "WMF: "));
    }
    QVERIFY(threw);
}

void MetafileTest::hugeExtentsAreCapped() {
    // 32767 units at one unit per inch would be over three million pixels wide.
    const Placeable huge{0, 0, 32767, 100, 1};
    const QImage wmf = vtl::renderWmf(view(wmfFile(scene(1), &huge)));
    QCOMPARE(wmf.width(), vtl::kMaxMetafileSide);
    // The height keeps the box's ratio: 100 / 32767 of the capped width, rounded.
    QCOMPARE(wmf.height(), 25);  // 100 / 32767 of the width, rounded

    // A frame of 0x7FFFFFFF by 1000000 hundredths of a millimetre is capped as well. Its ratio,
    // about 1 / 2147, leaves only a few rows, but at least one.
    const QImage emf = vtl::renderEmf(view(emfFile({emfRecord(43, {0, 0, 100000000, 100000000})},
                                                   {0, 0, 0x7FFFFFFF, 1000000})));
    QCOMPARE(emf.width(), vtl::kMaxMetafileSide);
    QVERIFY(emf.height() >= 1 && emf.height() <= 8);
}

// QTEST_MAIN runs each private slot; the moc include supplies the Q_OBJECT code for this class.
QTEST_MAIN(MetafileTest)
#include "MetafileTest.moc"
