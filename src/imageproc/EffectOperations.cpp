// The pages of the effects and colour-adjust dialog, and the dialog's OK.
#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "core/ImageError.h"
#include "imageproc/Effects.h"
#include "imageproc/Operation.h"
#include "imageproc/UserFilter.h"

namespace vtl {
namespace {

// Every page and the OK operation share these flags.
constexpr unsigned kPagePolicy = kSavesUndo | kSelectionLimited | kResetsProgress | kRunsLong;
const char* const kCaption = "Previews";

// The dialog hands over every key of the page; a key left out counts as its default.
long long integerOr(const ParamValues& p, const std::string& key, long long fallback) {
    return p.has(key) ? p.integer(key) : fallback;
}

std::string textOr(const ParamValues& p, const std::string& key, const std::string& fallback) {
    return p.has(key) ? p.text(key) : fallback;
}

// "R:G:B", each 0..255.
bool parseTriple(const std::string& text, std::array<int, 3>& out) {
    // Parses into a scratch array, so out is untouched on failure. Each field must be non-empty,
    // all digits and within 0..255. A fourth field, as in "1:2:3:4", leaves ":4" unparsed and
    // fails. A sign or a space also fails. "10:20:30" gives {10, 20, 30}.
    std::array<int, 3> v{};
    std::size_t pos = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        const std::size_t end = k < 2 ? text.find(':', pos) : text.size();
        if (end == std::string::npos) return false;
        const auto [p, ec] = std::from_chars(text.data() + pos, text.data() + end, v[k]);
        if (pos == end || ec != std::errc() || p != text.data() + end || v[k] < 0 || v[k] > 255) return false;
        pos = end + 1;
    }
    out = v;
    return true;
}

// The check functions return an empty string for valid text and a message otherwise.
std::string checkTriple(const std::string& text) {
    std::array<int, 3> v{};
    return parseTriple(text, v) ? std::string() : "'" + text + "' is not R:G:B with each 0..255";
}

std::string checkMatrix(const std::string& text) {
    std::array<std::int32_t, 9> m{};
    return parseFilterMatrix(text, m) ? std::string() : "'" + text + "' is not nine whole numbers joined by ':'";
}

std::string checkPreset(const std::string& text) {
    // An empty preset is valid, since filterRun then falls back to the matrix.
    if (text.empty() || findFilterPreset(text)) return {};
    std::string names;
    // The message lists every preset name, comma-separated, in filterPresets() order.
    for (const auto& [n, f] : filterPresets()) names += (names.empty() ? "" : ", ") + n;
    return "unknown preset '" + text + "' (one of " + names + ")";
}

// Unlike the check functions, this throws, and puts the key in front of the message.
std::array<int, 3> tripleOr(const ParamValues& p, const std::string& key, const std::string& fallback) {
    std::array<int, 3> v{};
    const std::string text = textOr(p, key, fallback);
    if (!parseTriple(text, v)) throw ImageError(key + ": '" + text + "' is not R:G:B with each 0..255");
    return v;
}

// A missing key counts as 0.
int intParam(const ParamValues& p, const std::string& key) { return static_cast<int>(integerOr(p, key, 0)); }

// A mean of -1, which is also the default, asks for the picture's own mean. The means are measured
// only when at least one is missing, and any given mean then overrides its measured value.
// Example: mean-r = 100 with the other two at -1 measures all three and then replaces r with 100.
// The measuring uses r.image, which applyRun may already have replaced with the dialog's source
// copy.
void contrastRun(OperationRun& r) {
    ChannelMeans m;
    const long long mr = integerOr(r.params, "mean-r", -1), mg = integerOr(r.params, "mean-g", -1),
                    mb = integerOr(r.params, "mean-b", -1);
    if (mr < 0 || mg < 0 || mb < 0) m = channelMeans(r.image);
    if (mr >= 0) m.r = static_cast<int>(mr);
    if (mg >= 0) m.g = static_cast<int>(mg);
    if (mb >= 0) m.b = static_cast<int>(mb);
    effectContrast(r.image, intParam(r.params, "contrast"), intParam(r.params, "brightness"), m, r.progress);
}

void hsvRun(OperationRun& r) {
    effectHsv(r.image, intParam(r.params, "hue"), intParam(r.params, "saturation"), intParam(r.params, "value"),
              r.progress);
}

void hslRun(OperationRun& r) {
    effectHsl(r.image, intParam(r.params, "hue"), intParam(r.params, "saturation"), intParam(r.params, "luminosity"),
              r.progress);
}

void rgbRun(OperationRun& r) {
    effectRgb(r.image, intParam(r.params, "red"), intParam(r.params, "green"), intParam(r.params, "blue"), r.progress);
}

// A non-empty preset wins, and the matrix and divisor keys are then ignored. An unknown preset
// throws checkPreset's message, which lists the valid names.
void filterRun(OperationRun& r) {
    UserFilter f;
    const std::string preset = textOr(r.params, "preset", "");
    if (!preset.empty()) {
        const auto p = findFilterPreset(preset);
        if (!p) throw ImageError(checkPreset(preset));
        f = *p;
    } else {
        const std::string matrix = textOr(r.params, "matrix", "0:0:0:0:1:0:0:0:0");
        if (!parseFilterMatrix(matrix, f.m)) throw ImageError("matrix: " + checkMatrix(matrix));
        f.divisor = static_cast<std::int32_t>(integerOr(r.params, "divisor", 0));
    }
    effectUserFilter(r.image, f, r.progress);
}

void equalizeRun(OperationRun& r) {
    EqualizeSettings s;
    s.low = tripleOr(r.params, "low", "0:0:0");
    s.high = tripleOr(r.params, "high", "255:255:255");
    s.rangeLow = tripleOr(r.params, "range-low", "0:0:0");
    s.rangeHigh = tripleOr(r.params, "range-high", "255:255:255");
    // Any nonzero value turns equalization on.
    s.equalize = integerOr(r.params, "equalize", 0) != 0;
    effectEqualize(r.image, s, r.progress);
}

void morphRun(OperationRun& r) {
    // The filter index is clamped to 0..3 before the cast. The size passes through here unchecked;
    // effectMorph clamps it to 1..64 itself.
    effectMorph(r.image, static_cast<MorphFilter>(std::clamp(intParam(r.params, "filter"), 0, 3)),
                static_cast<int>(integerOr(r.params, "size", 1)), r.progress);
}

void rotateRun(OperationRun& r) {
    // The angle is read with number() and no default, unlike the other keys.
    effectRotate(r.image, r.params.number("angle"), integerOr(r.params, "flip-h", 0) != 0,
                 integerOr(r.params, "flip-v", 0) != 0, r.background, r.progress);
}

// The dialog's OK: the active page on the dialog's source copy, or on the
// picture when the copy is still the picture's.
void applyRun(OperationRun& r) {
    // An empty page runs nothing and marks the picture as unchanged.
    const std::string& page = r.params.text("page");
    if (page.empty()) {
        r.changed = false;
        return;
    }
    // The lookup uses the same "Effect." prefix that addPage gives each page's id.
    const Operation* op = operations().find("Effect." + page);
    if (!op) throw ImageError("unknown effect page '" + page + "'");
    // When a source picture is passed, it is copied over r.image first, so the page starts from
    // the dialog's copy rather than the current picture.
    if (const TImageBuffer* source = r.params.picture("source")) r.image = *source;
    op->run(r);
}

// Builds an integer key spec. guiOnly is set for keys the dialog fills in itself: the mean-* keys
// and "set".
ParamSpec integer(const char* key, double lo, double hi, const char* def, bool guiOnly = false) {
    ParamSpec p;
    p.key = key;
    p.type = ParamType::Integer;
    p.min = lo;
    p.max = hi;
    p.defaultValue = def;
    p.guiOnly = guiOnly;
    return p;
}

// Builds a text key spec whose check returns an empty string or an error message, like
// checkTriple.
ParamSpec text(const char* key, const char* def, std::function<std::string(const std::string&)> check) {
    ParamSpec p;
    p.key = key;
    p.type = ParamType::Text;
    p.defaultValue = def;
    p.check = std::move(check);
    return p;
}

// Every page gets the id "Effect.<page>" and shares the caption, the Rgb24 format and the page
// policy. Only the keys and the run function differ.
void addPage(OperationRegistry& reg, const std::string& page, std::vector<ParamSpec> params,
             std::function<void(OperationRun&)> run) {
    Operation op;
    op.id = "Effect." + page;
    op.help = "the " + page + " page of the effects dialog";
    op.undoCaption = kCaption;
    op.formats = kAcceptsRgb24;
    op.policy = kPagePolicy;
    op.params = std::move(params);
    op.run = std::move(run);
    reg.add(std::move(op));
}

}  // namespace

// Registers eight pages plus the "Effects1" OK operation, which dispatches to a page by name
// through applyRun.
void registerEffectOperations(OperationRegistry& reg) {
    addPage(reg, "contrast",
            {integer("contrast", -100, 100, "0"), integer("brightness", -100, 100, "0"),
             integer("mean-r", -1, 255, "-1", true), integer("mean-g", -1, 255, "-1", true),
             integer("mean-b", -1, 255, "-1", true)},
            contrastRun);
    addPage(reg, "hsv",
            {integer("hue", -180, 180, "0"), integer("saturation", -100, 100, "0"), integer("value", -100, 100, "0")},
            hsvRun);
    addPage(reg, "hsl",
            {integer("hue", -180, 180, "0"), integer("saturation", -100, 100, "0"),
             integer("luminosity", -100, 100, "0")},
            hslRun);
    addPage(reg, "rgb",
            {integer("red", -255, 255, "0"), integer("green", -255, 255, "0"), integer("blue", -255, 255, "0")},
            rgbRun);
    // The divisor may span the whole int32 range, and filterRun narrows it with a plain cast.
    addPage(reg, "filter",
            {text("preset", "", checkPreset), text("matrix", "0:0:0:0:1:0:0:0:0", checkMatrix),
             integer("divisor", -2147483648.0, 2147483647.0, "0")},
            filterRun);
    addPage(reg, "equalize",
            {text("low", "0:0:0", checkTriple), text("high", "255:255:255", checkTriple),
             text("range-low", "0:0:0", checkTriple), text("range-high", "255:255:255", checkTriple),
             integer("equalize", 0, 1, "0")},
            equalizeRun);
    {
        ParamSpec filter;
        filter.key = "filter";
        filter.type = ParamType::Choice;
        filter.choices = {"maximum", "minimum", "opening", "closing"};
        filter.defaultValue = "maximum";
        addPage(reg, "morph", {filter, integer("size", 1, 64, "1")}, morphRun);
    }
    {
        ParamSpec angle;
        angle.key = "angle";
        angle.type = ParamType::Number;
        angle.min = -180;
        angle.max = 180;
        angle.defaultValue = "0";
        addPage(reg, "rotate", {angle, integer("flip-h", 0, 1, "0"), integer("flip-v", 0, 1, "0")}, rotateRun);
    }
    {
        Operation op;
        op.id = "Effects1";
        op.help = "the effects and colour-adjust dialog's OK";
        op.undoCaption = kCaption;
        op.formats = kAcceptsRgb24;
        op.policy = kPagePolicy;
        // Two command names reach this one operation, each with its own value for the "set" key.
        op.commands = {{"Effects1", {{"set", "4000"}}}, {"ColorAdjust1", {{"set", "4190"}}}};
        ParamSpec page;
        page.key = "page";
        page.type = ParamType::Text;
        page.guiOnly = true;
        ParamSpec source;
        source.key = "source";
        source.type = ParamType::Picture;
        source.guiOnly = true;
        source.optional = true;
        // applyRun never reads "set". Only "page" and the optional "source" decide what runs.
        op.params = {integer("set", 0, 65535, "4000", true), page, source};
        op.run = applyRun;
        reg.add(std::move(op));
    }
}

}  // namespace vtl
