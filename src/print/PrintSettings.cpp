/*
 * Reads the print dialog's text fields as numbers and maps the names of paper sizes, positions and
 * size modes to values and back. Lookups lowercase the input and compare it with fixed tables. The
 * order of those tables is the enum mapping: a name's index in kPositionNames or kSizeModeNames is
 * the enum value it stands for.
 */
#include "print/PrintSettings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace vtl {
namespace {

std::string lower(std::string s) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The whole text as a decimal number, surrounding blanks allowed.
bool readDecimal(const std::string& text, double& out) {
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    if (b == e) return false;
    const char* first = text.data() + b;
    // from_chars takes no leading '+', so one is skipped; a lone '+' is kept and fails to read.
    if (*first == '+' && e - b > 1) ++first;
    double v = 0;
    const auto r = std::from_chars(first, text.data() + e, v, std::chars_format::general);
    // Fails on trailing text and on 'inf' or 'nan', which from_chars accepts but isfinite rejects.
    if (r.ec != std::errc() || r.ptr != text.data() + e || !std::isfinite(v)) return false;
    out = v;
    return true;
}

struct Paper {
    const char* name;
    double width, height;  // inches
};

// Millimetres to inches, for the metric sizes below.
constexpr double kMm = 1 / 25.4;
const Paper kPapers[] = {
    {"letter", 8.5, 11},          {"legal", 8.5, 14},           {"tabloid", 11, 17},
    {"executive", 7.25, 10.5},    {"a3", 297 * kMm, 420 * kMm}, {"a4", 210 * kMm, 297 * kMm},
    {"a5", 148 * kMm, 210 * kMm}, {"b4", 250 * kMm, 353 * kMm}, {"b5", 176 * kMm, 250 * kMm},
};

const char* const kPositionNames[kPrintPositionCount] = {"top-left",    "top-center", "top-right",
                                                         "center-left", "center",     "center-right",
                                                         "bottom-left", "bottom-center", "bottom-right"};
const char* const kSizeModeNames[kPrintSizeModeCount] = {"normal", "fit", "stretch", "specified"};

}  // namespace

double readPrintNumber(const std::string& text, double fallback) {
    double v = 0;
    if (readDecimal(text, v)) return v;
    std::string t = text;
    // '2,5' fails the first read, becomes '2.5' and gives 2.5. 'abc' has neither mark, is read
    // unchanged again and gives fallback.
    if (const auto comma = t.find(','); comma != std::string::npos) {
        t[comma] = '.';
    } else if (const auto point = t.find('.'); point != std::string::npos) {
        t[point] = ',';
    }
    // from_chars reads no decimal comma; a text with one never reads.
    return readDecimal(t, v) ? v : fallback;
}

bool paperSize(const std::string& name, double& widthInches, double& heightInches) {
    const std::string n = lower(name);
    for (const Paper& p : kPapers) {
        if (n == p.name) {
            widthInches = p.width;
            heightInches = p.height;
            return true;
        }
    }
    return false;
}

std::string paperNames() {
    std::string s;
    // Joined in table order: letter, legal, tabloid, executive, a3, a4, a5, b4, b5.
    for (const Paper& p : kPapers) s += (s.empty() ? "" : ", ") + std::string(p.name);
    return s;
}

// Indexes the table by enum value, so p must be one of the nine positions.
const char* printPositionName(TPrintPosition p) { return kPositionNames[static_cast<int>(p)]; }

bool printPositionFromName(const std::string& name, TPrintPosition& out) {
    const std::string n = lower(name);
    for (int i = 0; i < kPrintPositionCount; ++i) {
        if (n == kPositionNames[i]) {
            out = static_cast<TPrintPosition>(i);
            return true;
        }
    }
    return false;
}

const char* printSizeModeName(TPrintSizeMode m) { return kSizeModeNames[static_cast<int>(m)]; }

bool printSizeModeFromName(const std::string& name, TPrintSizeMode& out) {
    const std::string n = lower(name);
    for (int i = 0; i < kPrintSizeModeCount; ++i) {
        if (n == kSizeModeNames[i]) {
            out = static_cast<TPrintSizeMode>(i);
            return true;
        }
    }
    return false;
}

}  // namespace vtl
