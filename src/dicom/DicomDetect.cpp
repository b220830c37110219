#include "dicom/DicomDetect.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vtl {
namespace {

std::string extensionOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos) return {};
    std::string ext = name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

}  // namespace

bool isDicomExtension(const std::string& ext) { return ext == ".dicom" || ext == ".dcm" || ext == ".dic"; }

bool hasDicomMarker(const std::string& path) {
    // Non-blocking: a FIFO must not hang the open dialog or the command line.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool yes = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 132) {
        char buf[4];
        yes = ::pread(fd, buf, 4, 128) == 4 && std::memcmp(buf, "DICM", 4) == 0;
    }
    ::close(fd);
    return yes;
}

bool opensAsDicom(const std::string& path) {
    const std::string ext = extensionOf(path);
    if (isDicomExtension(ext)) return true;
    return ext.empty() && hasDicomMarker(path);
}

}  // namespace vtl
