#pragma once
// The user filter's 3 x 3 coefficients, its presets and its 43-byte files.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vtl {

struct UserFilter {
    std::array<std::int32_t, 9> m{0, 0, 0, 0, 1, 0, 0, 0, 0};  // row by row, m[0] top-left
    std::int32_t divisor = 0;                                  // 0 counts as 1
    friend bool operator==(const UserFilter&, const UserFilter&) = default;
};

// "None", "Blur", "Edges", ... in the order the dialog lists them.
const std::vector<std::pair<std::string, UserFilter>>& filterPresets();
// The preset of that name (letter case ignored), or none.
std::optional<UserFilter> findFilterPreset(const std::string& name);

// A filter file: the bytes 1, 3, 3, the nine coefficients and the divisor as
// 32-bit signed little-endian integers.
constexpr std::size_t kFilterFileSize = 43;

// Nullopt with a readable `error` when the file cannot be read, is not 43
// bytes long or does not start with 1, 3, 3.
std::optional<UserFilter> loadFilterFile(const std::string& path, std::string& error);
// The same for bytes already read; `name` names them in the error (a size
// above kFilterFileSize reads as "more than").
std::optional<UserFilter> parseFilterFile(const unsigned char* data, std::size_t size, const std::string& name,
                                         std::string& error);
// Writes the 43 bytes beside the target and renames them over it, so that a
// failure leaves any old file whole. False with `error` on failure.
bool saveFilterFile(const std::string& path, const UserFilter& f, std::string& error);

// "m0:m1:...:m8" into the coefficients; false on anything else.
bool parseFilterMatrix(const std::string& text, std::array<std::int32_t, 9>& m);

}  // namespace vtl
