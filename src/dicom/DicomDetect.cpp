/*
 * Decides whether a path goes to the DICOM reader: by its extension, or, for names without one, by
 * the marker at byte 128.
 */
#include "dicom/DicomDetect.h"

#include "imagefiles/Codec.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vtl {

bool isDicomExtension(const std::string& ext) { return ext == ".dicom" || ext == ".dcm" || ext == ".dic"; }

bool hasDicomMarker(const std::string& path) {
    // Non-blocking: a FIFO must not hang the open dialog or the command line.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool yes = false;
    // Only regular files of at least 132 bytes, the marker's end, are read.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 132) {
        char buf[4];
        yes = ::pread(fd, buf, 4, 128) == 4 && std::memcmp(buf, "DICM", 4) == 0;
    }
    ::close(fd);
    return yes;
}

bool opensAsDicom(const std::string& path) {
    const std::string ext = lowerExtension(path);
    if (isDicomExtension(ext)) return true;
    // A name with any other extension is never opened.
    return ext.empty() && hasDicomMarker(path);
}

}  // namespace vtl
