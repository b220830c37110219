#include "acquire/SaneLibrary.h"

#include "acquire/AcquireError.h"

#include <sane/sane.h>

namespace vtl {
namespace {

std::string text(const char* s) { return s ? std::string(s) : std::string(); }

// Guards the weak reference; SANE calls themselves lock mutex().
std::mutex& holderMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

std::mutex& SaneLibrary::mutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<SaneLibrary> SaneLibrary::acquire() {
    static std::weak_ptr<SaneLibrary> current;
    std::lock_guard holder(holderMutex());
    if (auto lib = current.lock()) return lib;
    {
        std::lock_guard lock(mutex());
        SANE_Int version = 0;
        const SANE_Status st = sane_init(&version, nullptr);
        if (st != SANE_STATUS_GOOD)
            throw AcquireError(AcquireError::Device, std::string("SANE: ") + sane_strstatus(st));
    }
    std::shared_ptr<SaneLibrary> lib(new SaneLibrary);
    current = lib;
    return lib;
}

SaneLibrary::~SaneLibrary() {
    // Under the holder's lock too, so that a new session cannot start
    // between the last reference going and sane_exit.
    std::lock_guard holder(holderMutex());
    std::lock_guard lock(mutex());
    sane_exit();
}

std::vector<SaneDeviceInfo> SaneLibrary::devices() {
    std::lock_guard lock(mutex());
    const SANE_Device** list = nullptr;
    std::vector<SaneDeviceInfo> out;
    if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list) return out;
    for (const SANE_Device** d = list; *d; ++d)
        out.push_back({text((*d)->name), text((*d)->vendor), text((*d)->model), text((*d)->type)});
    return out;
}

}  // namespace vtl
