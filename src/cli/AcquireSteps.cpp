// INPUT "sane:DEVICE[,KEY=VALUE]...": the picture comes from a scanner or
// camera instead of a file.
#include "cli/CliContext.h"

#include "acquire/AcquireError.h"
#include "acquire/DataSource.h"
#include "acquire/SaneDevice.h"
#include "acquire/SaneScan.h"

namespace vtl::cli {
namespace {

constexpr const char* kPrefix = "sane:";

void acquire(Context& c, const std::string& input) {
    // Device names hold colons ("test:0") but no commas; option values
    // never need one either.
    const std::vector<std::string> parts = splitList(input.substr(std::string(kPrefix).size()));
    // The device name is the part before the first comma: "sane:test:0,mode=Color" gives device
    // "test:0" and one setting.
    if (parts.empty() || parts[0].empty()) throw CliError(kUsage, input + ": no device named after 'sane:'");
    std::vector<std::pair<std::string, std::string>> settings;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const auto eq = parts[i].find('=');
        // An empty key is refused; an empty value, as in "mode=", is passed on.
        if (eq == std::string::npos || eq == 0)
            throw CliError(kUsage, input + ": '" + parts[i] + "' is not KEY=VALUE");
        // Split at the first '=', so the value may itself contain '='.
        settings.emplace_back(parts[i].substr(0, eq), parts[i].substr(eq + 1));
    }

    std::unique_ptr<SaneDevice> dev;
    try {
        dev = std::make_unique<SaneDevice>(parts[0]);
    } catch (const AcquireError& e) {
        throw CliError(kInput, input + ": " + e.what());
    }
    // The fixed settings go first, so a KEY=VALUE given for the same option is applied later.
    applyFixedSettings(*dev);
    for (const auto& [key, value] : settings) {
        try {
            dev->setText(key, value);
        } catch (const AcquireError& e) {
            // Device failures are input errors; a bad key or value is a usage error.
            throw CliError(e.kind == AcquireError::Device ? kInput : kUsage, input + ": " + e.what());
        }
    }
    const ScanResult r = scanPicture(*dev, c.image, nullptr);
    // Each status other than Done becomes an input error naming the INPUT.
    switch (r.status) {
    case ScanStatus::Done: return;
    case ScanStatus::NoPicture: throw CliError(kInput, input + ": the device sent no picture");
    case ScanStatus::Cancelled: throw CliError(kInput, input + ": the scan was cancelled");
    case ScanStatus::Failed: throw CliError(kInput, input + ": the scan failed: " + r.message);
    }
}

}  // namespace

// A prefix opener: openInput hands "sane:" inputs here before checking for a file.
void registerAcquireSteps(StepTable& t) { t.addPrefixOpener(kPrefix, acquire); }

}  // namespace vtl::cli
