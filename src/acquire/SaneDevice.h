#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "acquire/SaneLibrary.h"

namespace vtl {

// One option of a device, as its descriptor states it. Int and Fixed values
// travel as doubles (Fixed is 16.16 fixed point).
struct SaneOption {
    enum class Type { Bool, Int, Fixed, String, Button, Group };
    enum class Constraint { None, Range, WordList, StringList };

    int index = 0;
    std::string name;  // empty for groups
    std::string title;
    std::string description;
    Type type = Type::Int;
    int unit = 0;       // SANE_Unit: 0 none, 1 pixel, 2 bit, 3 mm, 4 dpi, 5 percent, 6 microsecond
    int size = 0;       // bytes of the value
    bool active = true;
    bool settable = true;  // soft-selectable: the program may set it
    bool advanced = false;
    bool automatic = false;  // the device can choose the value itself
    Constraint constraint = Constraint::None;
    double min = 0, max = 0, quant = 0;  // Range
    std::vector<double> words;           // WordList
    std::vector<std::string> strings;    // StringList

    // Values of an Int, Fixed or Bool option (1 unless it is an array).
    int count() const { return size >= 4 ? size / 4 : 1; }
    // Whether a number is allowed by the constraint (Int and Fixed).
    bool allows(double v) const;
};

// SANE's Fixed words are 16.16 fixed point; resolutions are rounded to whole
// dots per inch, halves to even (299.5 gives 300, 300.5 gives 300).
int roundResolution(std::int32_t fixedWord);

// An open device. Every call into SANE holds SaneLibrary::mutex(); the object
// itself is used by one thread at a time (the scan may run on a worker).
class SaneDevice {
public:
    // Throws AcquireError(Device) when the device cannot be opened.
    explicit SaneDevice(const std::string& name);
    SaneDevice(const SaneDevice&) = delete;
    SaneDevice& operator=(const SaneDevice&) = delete;
    ~SaneDevice();

    const std::string& name() const { return name_; }
    void* handle() const { return handle_; }

    // The options as the device describes them now (re-read after a set that
    // asks for it). Option 0, the option count, is left out.
    const std::vector<SaneOption>& options() const { return options_; }
    const SaneOption* find(const std::string& name) const;  // by name, case ignored
    // Re-reads every descriptor.
    void reloadOptions();

    // Reading; throw AcquireError(UnknownOption) for an unknown name and
    // AcquireError(Device) when the device refuses.
    std::vector<double> numbers(const std::string& name) const;
    double number(const std::string& name) const { return numbers(name).at(0); }
    std::string text(const std::string& name) const;  // a value as a user would write it
    // Int or Fixed option as the device holds it: a Fixed option's raw word.
    std::int32_t rawWord(const std::string& name) const;

    // Writing: the value is checked against the option's type and constraint
    // first (AcquireError(BadValue)); an inactive or read-only option refuses.
    // A number goes into every element of an array option.
    void setNumber(const std::string& name, double v);
    void setBool(const std::string& name, bool v);
    void setString(const std::string& name, const std::string& v);  // a list entry matches case ignored
    void press(const std::string& name);
    void setAutomatic(const std::string& name);
    // Reads `value` as the option's type wants it ("1"/"0"/"yes"/"no" for a
    // boolean) and sets it.
    void setText(const std::string& name, const std::string& value);

private:
    const SaneOption& require(const std::string& name) const;
    const SaneOption& writable(const std::string& name) const;
    void control(const SaneOption& o, int action, void* value);

    std::shared_ptr<SaneLibrary> lib_;
    std::string name_;
    void* handle_ = nullptr;
    std::vector<SaneOption> options_;
};

}  // namespace vtl
