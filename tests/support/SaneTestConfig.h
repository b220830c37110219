#pragma once
// A private SANE configuration for the tests: only the "test" backend (or no
// backend at all), so that no real scanner is probed and every run sees the
// same two virtual devices, test:0 and test:1.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vtl::sanetest {

// SANE finds its configuration folder once per process, so each test process
// keeps one folder of its own (tests run in parallel) and switches backends by
// rewriting dll.conf; SANE reads that afresh whenever it starts again, which
// it does once nobody holds it.
inline void useSaneConfig(bool withTestDevice) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(VTL_TEST_TMP) / ("sane-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "dll.conf") << (withTestDevice ? "test\n" : "");
    // The backend's own default resolution is not a whole number of dpi;
    // start from a small, sane state.
    std::ofstream(dir / "test.conf") << "number_of_devices 2\nresolution 10.0\nbr_x 100.0\nbr_y 50.0\n";
    ::setenv("SANE_CONFIG_DIR", dir.c_str(), 1);
    // SANE unloads its backends on exit, and the leak checker cannot name
    // what an unloaded library left behind; keeping the test backend loaded
    // lets its own leaks be told apart (scripts/lsan.supp).
    static const bool pinned = [] {
        for (const char* p : {"/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1", "/usr/lib/sane/libsane-test.so.1"})
            if (::dlopen(p, RTLD_NOW | RTLD_NODELETE)) return true;
        return false;
    }();
    (void)pinned;
}

}  // namespace vtl::sanetest
