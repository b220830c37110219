// The effects dialog's bump map, lens, wave and FFT pages as operations.
#include <algorithm>
#include <charconv>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "imageproc/BumpMap.h"
#include "imageproc/Fourier.h"
#include "imageproc/Lens.h"
#include "imageproc/Operation.h"
#include "imageproc/Wave.h"

namespace vtl {
namespace {

// Every page built by page() gets this same set of flags, so the four effects differ only in their
// id, help text, parameters and run function.
constexpr unsigned kPagePolicy = kSavesUndo | kSelectionLimited | kResetsProgress | kRunsLong;

// "A:B:C" into whole numbers; exactly `count` of them or std::invalid_argument.
std::vector<long long> colonNumbers(const std::string& key, const std::string& text, std::size_t count,
                                    const char* form) {
    // Splits at each colon and parses every part, the last one included. For example, "10:+20:-30"
    // with count 3 gives {10, 20, -30}, while "10::30", "10:20:" and "1:2" all throw.
    std::vector<long long> v;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = text.find(':', start);
        const std::string part = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        long long n = 0;
        const char* b = part.data();
        const char* e = b + part.size();
        // std::from_chars does not accept a leading plus, so one is skipped here; a lone "+"
        // leaves an empty range, which from_chars then rejects.
        if (b != e && *b == '+') ++b;
        const auto [p, ec] = std::from_chars(b, e, n);
        // p != e rejects trailing characters such as "12a" or " 12", part.empty() rejects adjacent
        // or trailing colons, and an out-of-range value fails through ec.
        if (part.empty() || ec != std::errc() || p != e)
            throw std::invalid_argument(key + ": '" + text + "' is not " + form);
        v.push_back(n);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    // The count is checked only after every part has parsed, so "1:x" reports the bad part and
    // "1:2" the wrong count, both with the same message.
    if (v.size() != count) throw std::invalid_argument(key + ": '" + text + "' is not " + form);
    return v;
}

Rgb colorParam(const ParamValues& p, const std::string& key) {
    const auto v = colonNumbers(key, p.text(key), 3, "R:G:B");
    // The channels are range-checked before the uint8_t cast, so "256:0:0" or "-1:0:0" throw
    // instead of wrapping around.
    for (long long c : v)
        if (c < 0 || c > 255) throw std::invalid_argument(key + ": colour channels are 0..255, got '" + p.text(key) + "'");
    return {static_cast<std::uint8_t>(v[0]), static_cast<std::uint8_t>(v[1]), static_cast<std::uint8_t>(v[2])};
}

// -1 stands for the value worked out from the picture.
int orDefault(const ParamValues& p, const std::string& key, int fallback) {
    const long long v = p.integer(key);
    // Any other value is cast to int as it stands; boxSpecs declares -1..32767 for the keys that
    // go through here.
    return v == -1 ? fallback : static_cast<int>(v);
}

struct Box {
    int x, y, width, height;
};

// The light's or lens's centre and extent: by default the picture's centre and
// half its longer side.
Box boxParams(const OperationRun& r) {
    // Integer division throughout: a 101x60 picture defaults to centre (50, 30), and both width
    // and height default to the same 50.
    const int w = r.image.width(), h = r.image.height(), side = std::max(w, h) / 2;
    return {orDefault(r.params, "x", w / 2), orDefault(r.params, "y", h / 2), orDefault(r.params, "width", side),
            orDefault(r.params, "height", side)};
}

void bumpRun(OperationRun& r) {
    BumpSettings s;
    const Box b = boxParams(r);
    s.x = b.x;
    s.y = b.y;
    s.width = b.width;
    s.height = b.height;
    s.color = colorParam(r.params, "color");
    s.quantity = static_cast<int>(r.params.integer("quantity"));
    BumpMap(r.image, s, r.progress);
}

void lensRun(OperationRun& r) {
    LensSettings s;
    const Box b = boxParams(r);
    s.x = b.x;
    s.y = b.y;
    s.width = b.width;
    s.height = b.height;
    // The raw integer goes through lensRefraction before it reaches LensSettings; only the result
    // is stored.
    s.refraction = lensRefraction(static_cast<int>(r.params.integer("refraction")));
    Lens(r.image, s, r.progress);
}

void waveRun(OperationRun& r) {
    WaveSettings s;
    s.amplitude = static_cast<int>(r.params.integer("amplitude"));
    s.wavelength = static_cast<int>(r.params.integer("wavelength"));
    s.phase = static_cast<int>(r.params.integer("phase"));
    // Any non-zero value turns reflection on; the spec limits it to 0..1.
    s.reflective = r.params.integer("reflective") != 0;
    Wave(r.image, s, r.progress);
}

void fftRun(OperationRun& r) {
    FourierClear clear;
    const std::string& text = r.params.text("clear");
    // An empty text keeps the default-constructed FourierClear; otherwise exactly four numbers are
    // required, or colonNumbers throws.
    if (!text.empty()) {
        const auto v = colonNumbers("clear", text, 4, "X1:Y1:X2:Y2");
        // The clamp keeps the int cast in range: -7 becomes -1, and 5000000000 becomes 1073741824
        // (1 << 30).
        auto coord = [](long long c) { return static_cast<int>(std::clamp<long long>(c, -1, 1 << 30)); };
        clear = {true, coord(v[0]), coord(v[1]), coord(v[2]), coord(v[3])};
    }
    FourierFilter(r.image, r.params.integer("gray") != 0, clear, r.progress);
}

// The label repeats the key, and every parameter built here is optional, so a missing key falls
// back to `def`.
ParamSpec integer(const std::string& key, double min, double max, const std::string& def) {
    ParamSpec p;
    p.key = key;
    p.label = key;
    p.type = ParamType::Integer;
    p.min = min;
    p.max = max;
    p.defaultValue = def;
    p.optional = true;
    return p;
}

ParamSpec text(const std::string& key, const std::string& def) {
    ParamSpec p;
    p.key = key;
    p.label = key;
    p.type = ParamType::Text;
    p.defaultValue = def;
    p.optional = true;
    return p;
}

// Centre and extent in picture pixels, -1 for the picture's own.
std::vector<ParamSpec> boxSpecs() {
    // All four keys default to -1, which orDefault replaces with the value worked out from the
    // picture.
    return {integer("x", -1, 32767, "-1"), integer("y", -1, 32767, "-1"), integer("width", -1, 32767, "-1"),
            integer("height", -1, 32767, "-1")};
}

Operation page(const std::string& name, const std::string& help, std::vector<ParamSpec> params,
               std::function<void(OperationRun&)> run) {
    Operation op;
    // The name is prefixed, so for example "wave" becomes the id "Effect.wave".
    op.id = "Effect." + name;
    op.help = help;
    op.undoCaption = "Previews";
    // Only 24-bit pictures are accepted by the four pages.
    op.formats = kAcceptsRgb24;
    op.policy = kPagePolicy;
    op.params = std::move(params);
    op.run = std::move(run);
    return op;
}

}  // namespace

void registerDistortOperations(OperationRegistry& reg) {
    {
        auto params = boxSpecs();
        params.push_back(text("color", "255:255:255"));
        params.push_back(integer("quantity", 0, 100, "0"));
        // The bump page takes the four box keys followed by color (white by default) and quantity.
        reg.add(page("bump", "bump map: the gray relief lit by a round light", std::move(params), bumpRun));
    }
    {
        auto params = boxSpecs();
        // The lens page takes the four box keys and refraction, which defaults to 7.
        params.push_back(integer("refraction", 0, 32767, "7"));
        reg.add(page("lens", "lens: an ellipsoidal lens of index refraction / 10 + 1", std::move(params), lensRun));
    }
    reg.add(page("wave", "wave: circular waves around the centre",
                 {integer("amplitude", 0, 32767, "10"), integer("wavelength", 0, 32767, "10"),
                  integer("phase", 0, 359, "0"), integer("reflective", 0, 1, "0")},
                 waveRun));
    // clear defaults to the empty text, which fftRun treats as no region to clear.
    reg.add(page("fft", "FFT: frequencies in X1:Y1:X2:Y2 cleared, back to a stretched picture",
                 {integer("gray", 0, 1, "1"), text("clear", "")}, fftRun));
}

}  // namespace vtl
