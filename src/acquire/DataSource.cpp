/*
 * Keeps the SANE source a document scans from, opens it, and turns the document feeder off before
 * each acquisition. choose() turns the dialog's answer into an index and a name within a given
 * list. open() uses that name, else the index into a fresh list. applyFixedSettings() works on a
 * device already opened.
 */
#include "acquire/DataSource.h"

#include "acquire/AcquireError.h"

#include <algorithm>
#include <cctype>

namespace vtl {
namespace {

// The cast through unsigned char keeps tolower defined for bytes above 127.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A substring test, case ignored: "ADF Duplex" and "Document Feeder" both count as feeders.
bool isFeeder(const std::string& source) {
    const std::string s = lower(source);
    return s.find("adf") != std::string::npos || s.find("feeder") != std::string::npos;
}

}  // namespace

// The library reference lives only for this statement, so with no device open SANE is shut down
// again right after the listing.
std::vector<SaneDeviceInfo> TDataSource::sources() { return SaneLibrary::acquire()->devices(); }

void TDataSource::choose(const std::string& name, const std::vector<SaneDeviceInfo>& list) {
    const std::string want = lower(name);
    int found = -1;
    // An exact name first: "test:1" must not pick a "test:10" listed before it.
    for (std::size_t i = 0; i < list.size() && found < 0; ++i)
        if (lower(list[i].name) == want) found = static_cast<int>(i);
    for (std::size_t i = 0; i < list.size() && found < 0; ++i)
        if (lower(list[i].name).starts_with(want)) found = static_cast<int>(i);
    // No match, or an empty name, falls back to index 0; with an empty list productName_ ends up
    // empty.
    index_ = std::max(found, 0);
    productName_ = index_ < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index_)].name : std::string();
}

std::unique_ptr<SaneDevice> TDataSource::open() const {
    std::string name = productName_;
    if (name.empty()) {
        const auto list = sources();
        if (list.empty()) return nullptr;
        // Clamped into the present list: an index of 3 with two devices found opens the second.
        name = list[static_cast<std::size_t>(std::clamp(index_, 0, static_cast<int>(list.size()) - 1))].name;
    }
    return std::make_unique<SaneDevice>(name);
}

void applyFixedSettings(SaneDevice& dev) {
    const SaneOption* o = dev.find("source");
    if (!o || !o->active || !o->settable || o->constraint != SaneOption::Constraint::StringList) return;
    try {
        // Only a source now set to a feeder is changed, to the first non-feeder entry, so {"ADF
        // Front", "Flatbed"} gives "Flatbed".
        if (!isFeeder(dev.text("source"))) return;
        const auto it = std::find_if(o->strings.begin(), o->strings.end(), [](const std::string& s) { return !isFeeder(s); });
        if (it != o->strings.end()) {
            const std::string pick = *it;  // setting may re-read the options
            dev.setString("source", pick);
        }
    } catch (const AcquireError&) {
        // Refused: the feeder stays as the device has it.
    }
}

}  // namespace vtl
