#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vtl {

// One device that SANE finds.
struct SaneDeviceInfo {
    std::string name;    // unique, what sane_open takes ("test:0")
    std::string vendor;
    std::string model;
    std::string type;    // "flatbed scanner", "virtual device", ...
};

// SANE is initialised once per process and is not re-entrant: every call into
// it goes through mutex(). The library stays initialised while anyone holds a
// reference, and is shut down when the last one goes, so that the next user
// probes the backends afresh (a scanner plugged in meanwhile, another
// SANE_CONFIG_DIR).
class SaneLibrary {
public:
    SaneLibrary(const SaneLibrary&) = delete;
    SaneLibrary& operator=(const SaneLibrary&) = delete;
    ~SaneLibrary();

    // Initialises SANE when nobody holds it yet; throws AcquireError(Device)
    // when sane_init fails.
    static std::shared_ptr<SaneLibrary> acquire();
    static std::mutex& mutex();

    // The devices the backends find now (local and network ones alike).
    std::vector<SaneDeviceInfo> devices();

private:
    SaneLibrary() = default;
};

}  // namespace vtl
