/*
 * Keeps the 3 x 3 user filter's named presets, finds one by name regardless of letter case, reads
 * and writes its 43-byte binary files and parses its colon-separated text form. loadFilterFile
 * reads up to one byte more than a filter file and passes what it got to parseFilterFile. That
 * function checks the header before the length, so a wrong header is reported even when the size
 * is wrong too. saveFilterFile writes the same layout that parseFilterFile reads.
 */
#include "imageproc/UserFilter.h"

#include <cctype>
#include <charconv>
#include <fstream>

#include "core/ImageError.h"
#include "imagefiles/ImageIO.h"

namespace vtl {

const std::vector<std::pair<std::string, UserFilter>>& filterPresets() {
    static const std::vector<std::pair<std::string, UserFilter>> presets = {
        {"None", {{0, 0, 0, 0, 1, 0, 0, 0, 0}, 0}},
        {"Blur", {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 9}},
        {"Edges", {{1, 1, 1, 1, -8, 1, 1, 1, 1}, 1}},
        {"Emboss", {{-1, 0, 1, -1, 1, 1, -1, 0, 1}, 1}},
        {"High Pass 1", {{0, -1, 0, -1, 5, -1, 0, -1, 0}, 1}},
        {"High Pass 2", {{-1, -1, -1, -1, 9, -1, -1, -1, -1}, 1}},
        {"High Pass 3", {{1, -2, 1, -2, 5, -2, 1, -2, 1}, 1}},
        {"Low Pass 1", {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 10}},
        {"Low Pass 2", {{1, 2, 1, 2, 4, 2, 1, 2, 1}, 16}},
    };
    return presets;
}

std::optional<UserFilter> findFilterPreset(const std::string& name) {
    for (const auto& [n, f] : filterPresets()) {
        // Names of another length are skipped before any letters are compared; the unsigned char
        // casts keep std::tolower away from negative values.
        if (n.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < n.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(n[i])) == std::tolower(static_cast<unsigned char>(name[i]));
        if (same) return f;
    }
    return std::nullopt;
}

namespace {

std::int32_t readLe32(const unsigned char* p) {
    // Bytes are taken lowest first, and the cast turns a set top bit into a negative value: FF FF
    // FF FF gives -1.
    const std::uint32_t u = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                            (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    return static_cast<std::int32_t>(u);
}

void writeLe32(Bytes& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

}  // namespace

std::optional<UserFilter> parseFilterFile(const unsigned char* data, std::size_t size, const std::string& name,
                                         std::string& error) {
    // The header is checked only when three bytes are present; shorter input gets the size message
    // instead.
    if (size >= 3 && (data[0] != 1 || data[1] != 3 || data[2] != 3)) {
        error = name + " is not a 3 x 3 filter file (its header is " + std::to_string(data[0]) + ", " +
                std::to_string(data[1]) + ", " + std::to_string(data[2]) + " instead of 1, 3, 3)";
        return std::nullopt;
    }
    if (size != kFilterFileSize) {
        // A longer input reads as "more than 43 bytes"; a shorter one names its size, as in "10
        // bytes instead of 43 bytes".
        error = name + " is not a filter file: " + (size > kFilterFileSize ? std::string("more than") : std::to_string(size) +
                " bytes instead of") + " " + std::to_string(kFilterFileSize) + " bytes";
        return std::nullopt;
    }
    UserFilter f;
    // Coefficients sit at offsets 3 to 38 and the divisor at 39 to 42: 3 + 9 x 4 + 4 = 43 bytes.
    for (int k = 0; k < 9; ++k) f.m[static_cast<std::size_t>(k)] = readLe32(data + 3 + 4 * k);
    f.divisor = readLe32(data + 39);
    error.clear();
    return f;
}

std::optional<UserFilter> loadFilterFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the filter file " + path;
        return std::nullopt;
    }
    // One byte more than a filter file holds tells a longer file apart.
    unsigned char buf[kFilterFileSize + 1] = {};
    in.read(reinterpret_cast<char*>(buf), sizeof buf);
    return parseFilterFile(buf, static_cast<std::size_t>(in.gcount()), path, error);
}

bool saveFilterFile(const std::string& path, const UserFilter& f, std::string& error) {
    Bytes data = {1, 3, 3};
    for (std::int32_t v : f.m) writeLe32(data, v);
    writeLe32(data, f.divisor);
    try {
        writeFileAtomically(path, data);
    } catch (const ImageError& e) {
        error = e.what();
        return false;
    }
    error.clear();
    return true;
}

bool parseFilterMatrix(const std::string& text, std::array<std::int32_t, 9>& m) {
    std::array<std::int32_t, 9> out{};
    std::size_t pos = 0;
    for (std::size_t k = 0; k < 9; ++k) {
        // The first eight fields end at a colon and the ninth runs to the end of the text. Extra
        // fields stay in the ninth and make it fail: in "1:2:3:4:5:6:7:8:9:10" the last field
        // "9:10" stops parsing at the colon.
        const std::size_t end = k < 8 ? text.find(':', pos) : text.size();
        if (end == std::string::npos) return false;
        const char* b = text.data() + pos;
        const char* e = text.data() + end;
        // std::from_chars rejects a leading '+', so one is skipped here; a '-' is left for
        // from_chars.
        if (b != e && *b == '+') ++b;
        const auto [p, ec] = std::from_chars(b, e, out[k]);
        // Fails on an empty field, a value outside 32 bits, or trailing characters, spaces
        // included.
        if (b == e || ec != std::errc() || p != e) return false;
        pos = end + 1;
    }
    // m changes only when all nine fields parse.
    m = out;
    return true;
}

}  // namespace vtl
