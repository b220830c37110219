/*
 * Finds registered steps by their names and turns argument text into lists and numbers for the
 * step files. Each parser rejects empty, partial or out-of-range text with a usage error that
 * names the argument.
 */
#include "cli/CliContext.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace vtl::cli {

void StepTable::add(Step s) { steps_.push_back(std::move(s)); }

// This is a linear scan, so with duplicate names the first step added wins.
const Step* StepTable::find(const std::string& name) const {
    for (const auto& s : steps_)
        for (const auto& n : s.names)
            if (n == name) return &s;
    return nullptr;
}

std::vector<std::string> splitList(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last piece is always pushed, so "a,,b" gives three parts and "" gives one empty part.
    parts.push_back(cur);
    return parts;
}

long long parseInteger(const std::string& s, const std::string& what) {
    long long v = 0;
    const char* b = s.data();
    const char* e = b + s.size();
    // from_chars takes no plus sign, so one is skipped first: "+7" gives 7.
    if (b != e && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, v);
    if (s.empty() || ec != std::errc() || p != e) throw CliError(kUsage, what + ": '" + s + "' is not a whole number");
    return v;
}

double parseNumber(const std::string& s, const std::string& what) {
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v))
        throw CliError(kUsage, what + ": '" + s + "' is not a number");
    return v;
}

}  // namespace vtl::cli
