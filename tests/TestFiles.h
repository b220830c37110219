#pragma once
// Files for tests: a fresh scratch folder under the build tree, and whole
// files read and written as bytes.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vtl::test {

// An empty folder for one test: VTL_TEST_TMP/AREA/NAME, emptied first.
inline std::filesystem::path freshDir(const std::string& area, const std::string& name) {
    const std::filesystem::path d = std::filesystem::path(VTL_TEST_TMP) / area / name;
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    return d;
}

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void spit(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

}  // namespace vtl::test
