#pragma once
#include <memory>
#include <string>
#include <vector>

#include "acquire/SaneDevice.h"
#include "acquire/SaneLibrary.h"

namespace vtl {

// The acquisition side of a document: which source (SANE device) it scans
// from. A new document starts with the first source.
class TDataSource {
public:
    // The sources SANE finds now, in its order.
    static std::vector<SaneDeviceInfo> sources();

    int index() const { return index_; }
    const std::string& productName() const { return productName_; }

    // Takes the source that the selection dialog returned (empty when it was
    // cancelled): the first in `list` whose name equals `name`, else the first
    // whose name starts with it, case ignored; the first source when none does.
    void choose(const std::string& name, const std::vector<SaneDeviceInfo>& list);

    // Opens the chosen source: by the chosen name while one is kept, else by
    // its index, else the first one SANE lists. nullptr when there is none;
    // throws AcquireError(Device) when it will not open.
    std::unique_ptr<SaneDevice> open() const;

private:
    int index_ = 0;
    std::string productName_;
};

// The settings made on every acquisition before the device's own dialog:
// the document feeder off where the device has one (a "source" list that
// offers something else than a feeder). A setting the device refuses is
// passed over.
void applyFixedSettings(SaneDevice& dev);

}  // namespace vtl
