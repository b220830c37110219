/*
 * Loads the compressed-pixel decoder from a separately built shared module on first use and
 * forwards each decode request to its entry point. When no module or entry point is found, every
 * call fails with the reason the search recorded.
 */
#include "dicom/DicomCodec.h"

#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <vector>
#include <unistd.h>

namespace vtl {
namespace {

using DecodeFn = bool (*)(const std::uint8_t*, std::size_t, DecodedPixels*, std::string*);

std::string programDir() {
    char buf[4096];
    // readlink does not null-terminate, so the returned length bounds the string; a failure gives
    // an empty directory.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string p(buf, static_cast<std::size_t>(n));
    const auto slash = p.find_last_of('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

// Finds and loads the codec module once: $VTL_DICOM_CODEC, then beside an
// installed program (PREFIX/lib/vistranel), then the build tree's copy.
struct Module {
    DecodeFn decode = nullptr;
    std::string error;

    Module() {
        std::vector<std::string> tries;
        if (const char* env = std::getenv("VTL_DICOM_CODEC"); env && *env) tries.emplace_back(env);
        const std::string dir = programDir();
        // Skipped when the executable's path is unknown; the module name literal is pasted onto
        // the relative path at compile time.
        if (!dir.empty()) tries.push_back(dir + "/../lib/vistranel/" VTL_DICOM_CODEC_NAME);
        tries.emplace_back(VTL_DICOM_CODEC_BUILD_PATH);
        for (const std::string& path : tries) {
            void* h = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
            if (!h) {
                // Keeps the latest loader message; a later successful attempt returns before it is
                // ever shown.
                if (const char* e = ::dlerror()) error = e;
                continue;
            }
            decode = reinterpret_cast<DecodeFn>(::dlsym(h, "vtl_dicom_gdcm_decode"));
            if (decode) return;
            // A module that loads but lacks the entry point is left loaded, and the search moves
            // on.
            error = path + " has no decoder";
        }
        // Set only when no attempt recorded a message.
        if (error.empty()) error = "the DICOM codec module " VTL_DICOM_CODEC_NAME " was not found";
    }
};

const Module& module() {
    // The search runs once per process, so a failed search is not retried for later files.
    static const Module m;  // thread-safe since C++11
    return m;
}

}  // namespace

bool isCompressedSyntax(const std::string& uid) {
    return uid.starts_with("1.2.840.10008.1.2.4.") || uid == "1.2.840.10008.1.2.5";
}

bool decodeCompressedPixels(DicomBytes file, DecodedPixels& out, std::string& why) {
    const Module& m = module();
    if (!m.decode) {
        why = "the codec module is not available: " + m.error;
        return false;
    }
    return m.decode(file.data(), file.size(), &out, &why);
}

}  // namespace vtl
