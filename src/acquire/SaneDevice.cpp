/*
 * Wraps an open SANE handle. The constructor opens it and copies every option descriptor into a
 * SaneOption. Each read or write goes through control(), which locks the library mutex around
 * sane_control_option and re-reads all descriptors when the backend says options changed. Readers
 * check only the name and type. Writers first pass writable() and a type and constraint check, so
 * a bad value is refused before it reaches the device. setText() parses a user's text and hands it
 * to the typed setters. A reload clears options_, so a SaneOption reference taken before a set
 * refers to a destroyed element afterwards.
 */
#include "acquire/SaneDevice.h"

#include "acquire/AcquireError.h"

#include <sane/sane.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <sstream>

namespace vtl {
namespace {

std::string str(const char* s) { return s ? std::string(s) : std::string(); }

bool equalNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// SANE_UNFIX turns a 16.16 word into a double, so a Fixed word of 65536 reads as 1.0; Int and Bool
// words pass through unchanged.
double fromWord(SaneOption::Type t, SANE_Word w) { return t == SaneOption::Type::Fixed ? SANE_UNFIX(w) : w; }

SaneOption::Type typeOf(SANE_Value_Type t) {
    switch (t) {
    case SANE_TYPE_BOOL: return SaneOption::Type::Bool;
    case SANE_TYPE_INT: return SaneOption::Type::Int;
    case SANE_TYPE_FIXED: return SaneOption::Type::Fixed;
    case SANE_TYPE_STRING: return SaneOption::Type::String;
    case SANE_TYPE_BUTTON: return SaneOption::Type::Button;
    case SANE_TYPE_GROUP: return SaneOption::Type::Group;
    }
    // A type value outside the six known ones is treated as a group, which find() never returns.
    return SaneOption::Type::Group;
}

// Names, titles and list entries are copied into std::string and vectors, so the SaneOption keeps
// no pointer into the backend's descriptor.
SaneOption describe(int index, const SANE_Option_Descriptor& d) {
    SaneOption o;
    o.index = index;
    o.name = str(d.name);
    o.title = str(d.title);
    o.description = str(d.desc);
    o.type = typeOf(d.type);
    o.unit = static_cast<int>(d.unit);
    o.size = d.size;
    o.active = SANE_OPTION_IS_ACTIVE(d.cap);
    o.settable = SANE_OPTION_IS_SETTABLE(d.cap);
    o.advanced = (d.cap & SANE_CAP_ADVANCED) != 0;
    o.automatic = (d.cap & SANE_CAP_AUTOMATIC) != 0;
    switch (d.constraint_type) {
    case SANE_CONSTRAINT_RANGE:
        // A range or list constraint with a null pointer leaves Constraint::None, so allows() then
        // accepts any value within the word limits.
        if (d.constraint.range) {
            o.constraint = SaneOption::Constraint::Range;
            o.min = fromWord(o.type, d.constraint.range->min);
            o.max = fromWord(o.type, d.constraint.range->max);
            o.quant = fromWord(o.type, d.constraint.range->quant);
        }
        break;
    case SANE_CONSTRAINT_WORD_LIST:
        if (const SANE_Word* w = d.constraint.word_list) {
            o.constraint = SaneOption::Constraint::WordList;
            // Word lists carry their own length in element 0: {3, 75, 150, 300} yields three
            // words.
            for (SANE_Word i = 1; i <= w[0]; ++i) o.words.push_back(fromWord(o.type, w[i]));
        }
        break;
    case SANE_CONSTRAINT_STRING_LIST:
        if (const SANE_String_Const* s = d.constraint.string_list) {
            o.constraint = SaneOption::Constraint::StringList;
            // String lists end with a null pointer.
            for (; *s; ++s) o.strings.emplace_back(*s);
        }
        break;
    case SANE_CONSTRAINT_NONE: break;
    }
    return o;
}

SANE_Word toWord(const SaneOption& o, double v) {
    // Int values are rounded to the nearest whole number; setNumber calls this only after allows()
    // has refused fractions.
    return o.type == SaneOption::Type::Fixed ? SANE_FIX(v) : static_cast<SANE_Word>(std::lround(v));
}

std::string formatNumber(double v) {
    // Default stream formatting keeps six significant digits, so 2.5 gives "2.5" and 1234567 gives
    // "1.23457e+06".
    std::ostringstream s;
    s << v;
    return s.str();
}

}  // namespace

bool SaneOption::allows(double v) const {
    if (!std::isfinite(v)) return false;
    // A Fixed value must fit 16.16; an Int one 32 bits.
    const double limit = type == Type::Fixed ? 32767.0 : 2147483647.0;
    // The whole part of a signed 16.16 word is at most 32767, so 40000 is refused for a Fixed
    // option before SANE_FIX would have to hold it.
    if (v < -limit || v > limit) return false;
    if (type == Type::Int && v != std::floor(v)) return false;
    // Fixed values get one 16.16 step of slack, because the bounds and list entries came back
    // through SANE_UNFIX; Int comparisons are exact.
    const double eps = type == Type::Fixed ? 1.0 / 65536 : 0;
    switch (constraint) {
    case Constraint::Range: return v >= min - eps && v <= max + eps;
    case Constraint::WordList:
        return std::any_of(words.begin(), words.end(), [&](double w) { return std::fabs(w - v) <= eps; });
    // With no constraint, any value within the word limits passes.
    default: return true;
    }
}

int roundResolution(std::int32_t fixedWord) {
    // Whole part plus fraction / 65536, to the nearest, halves to even.
    return static_cast<int>(std::nearbyint(static_cast<double>(fixedWord) / 65536.0));
}

// lib_ is taken first so that SANE is initialised before sane_open. As the first member it is
// destroyed last, after the destructor has closed the handle.
SaneDevice::SaneDevice(const std::string& name) : lib_(SaneLibrary::acquire()), name_(name) {
    SANE_Handle h = nullptr;
    SANE_Status st;
    {
        std::lock_guard lock(SaneLibrary::mutex());
        st = sane_open(name.c_str(), &h);
    }
    if (st != SANE_STATUS_GOOD || !h)
        throw AcquireError(AcquireError::Device, "cannot open the device '" + name + "': " + sane_strstatus(st));
    handle_ = h;
    // Descriptors are read only once handle_ is stored, since reloadOptions() reads through it.
    reloadOptions();
}

SaneDevice::~SaneDevice() {
    std::lock_guard lock(SaneLibrary::mutex());
    // Cancelling first ends any operation still running on the handle before it is closed.
    sane_cancel(handle_);
    sane_close(handle_);
}

void SaneDevice::reloadOptions() {
    std::lock_guard lock(SaneLibrary::mutex());
    options_.clear();
    SANE_Int count = 0;
    // Option 0's value is the option count including itself, so descriptors 1 to count-1 are read;
    // when even that read fails the list stays empty.
    if (sane_control_option(handle_, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return;
    for (SANE_Int i = 1; i < count; ++i)
        if (const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle_, i)) options_.push_back(describe(i, *d));
}

const SaneOption* SaneDevice::find(const std::string& name) const {
    if (name.empty()) return nullptr;
    for (const auto& o : options_)
        if (o.type != SaneOption::Type::Group && equalNoCase(o.name, name)) return &o;
    return nullptr;
}

const SaneOption& SaneDevice::require(const std::string& name) const {
    const SaneOption* o = find(name);
    if (!o) throw AcquireError(AcquireError::UnknownOption, "the device '" + name_ + "' has no option '" + name + "'");
    return *o;
}

const SaneOption& SaneDevice::writable(const std::string& name) const {
    const SaneOption& o = require(name);
    // Read-only is checked before inactive, so an option that is both reports that it cannot be
    // set.
    if (!o.settable) throw AcquireError(AcquireError::BadValue, "the option '" + o.name + "' cannot be set");
    if (!o.active)
        throw AcquireError(AcquireError::BadValue, "the option '" + o.name + "' is not in use in the present mode");
    return o;
}

void SaneDevice::control(const SaneOption& o, int action, void* value) {
    SANE_Int info = 0;
    SANE_Status st;
    {
        std::lock_guard lock(SaneLibrary::mutex());
        // The lock is released before reloadOptions(), which takes the same non-recursive mutex
        // itself.
        st = sane_control_option(handle_, o.index, static_cast<SANE_Action>(action), value, &info);
    }
    if (st != SANE_STATUS_GOOD)
        throw AcquireError(action == SANE_ACTION_GET_VALUE ? AcquireError::Device : AcquireError::BadValue,
                           "the option '" + o.name + "': " + sane_strstatus(st));
    // After this reload `o` refers to a destroyed element, so it is not used past this point.
    if (info & SANE_INFO_RELOAD_OPTIONS) reloadOptions();
}

std::vector<double> SaneDevice::numbers(const std::string& name) const {
    const SaneOption& o = require(name);
    if (o.type != SaneOption::Type::Int && o.type != SaneOption::Type::Fixed && o.type != SaneOption::Type::Bool)
        throw AcquireError(AcquireError::BadValue, "the option '" + o.name + "' is not a number");
    // Bool options are read as words too; count() gives one value for a 4-byte option and size/4
    // for an array, so 16 bytes gives four.
    std::vector<SANE_Word> w(static_cast<std::size_t>(o.count()));
    // control() may reload options_, so it is not const, hence the cast from this const reader.
    const_cast<SaneDevice*>(this)->control(o, SANE_ACTION_GET_VALUE, w.data());
    std::vector<double> out;
    for (SANE_Word x : w) out.push_back(fromWord(o.type, x));
    return out;
}

std::int32_t SaneDevice::rawWord(const std::string& name) const {
    const SaneOption& o = require(name);
    if (o.type != SaneOption::Type::Int && o.type != SaneOption::Type::Fixed)
        throw AcquireError(AcquireError::BadValue, "the option '" + o.name + "' is not a number");
    std::vector<SANE_Word> w(static_cast<std::size_t>(o.count()));
    const_cast<SaneDevice*>(this)->control(o, SANE_ACTION_GET_VALUE, w.data());
    // Only the first element of an array option is returned.
    return w.at(0);
}

std::string SaneDevice::text(const std::string& name) const {
    const SaneOption& o = require(name);
    switch (o.type) {
    case SaneOption::Type::String: {
        // The buffer is one byte longer than the option's size and all zero, so the text is
        // terminated even when the device fills the whole size.
        std::vector<char> buf(static_cast<std::size_t>(std::max(o.size, 1)) + 1, '\0');
        const_cast<SaneDevice*>(this)->control(o, SANE_ACTION_GET_VALUE, buf.data());
        return std::string(buf.data());
    }
    // Any nonzero word reads as "1".
    case SaneOption::Type::Bool: return number(name) != 0 ? "1" : "0";
    case SaneOption::Type::Int:
    case SaneOption::Type::Fixed: {
        std::string s;
        // Array elements are joined with commas, as in "10,20.5".
        for (double v : numbers(name)) s += (s.empty() ? "" : ",") + formatNumber(v);
        return s;
    }
    default: return {};
    }
}

void SaneDevice::setNumber(const std::string& name, double v) {
    const SaneOption& o = writable(name);
    if (o.type != SaneOption::Type::Int && o.type != SaneOption::Type::Fixed)
        throw AcquireError(AcquireError::BadValue, "the option '" + o.name + "' is not a number");
    if (!o.allows(v))
        throw AcquireError(AcquireError::BadValue, "the option '" + o.name + "' does not take " + formatNumber(v));
    // The same word fills every element of an array option.
    std::vector<SANE_Word> w(static_cast<std::size_t>(o.count()), toWord(o, v));
    control(o, SANE_ACTION_SET_VALUE, w.data());
}

void SaneDevice::setBool(const std::string& name, bool v) {
    const SaneOption& o = writable(name);
    if (o.type != SaneOption::Type::Bool)
        throw AcquireError(AcquireError::BadValue, "the option '" + o.name + "' is not a check box");
    SANE_Bool b = v ? SANE_TRUE : SANE_FALSE;
    control(o, SANE_ACTION_SET_VALUE, &b);
}

void SaneDevice::setString(const std::string& name, const std::string& v) {
    const SaneOption& o = writable(name);
    if (o.type != SaneOption::Type::String)
        throw AcquireError(AcquireError::BadValue, "the option '" + o.name + "' is not a text");
    std::string value = v;
    if (o.constraint == SaneOption::Constraint::StringList) {
        // The list's own spelling is what is sent, so "flatbed" becomes "Flatbed" when the device
        // lists it that way.
        const auto it = std::find_if(o.strings.begin(), o.strings.end(), [&](const std::string& s) { return equalNoCase(s, v); });
        if (it == o.strings.end()) {
            std::string list;
            for (const auto& s : o.strings) list += (list.empty() ? "" : ", ") + s;
            throw AcquireError(AcquireError::BadValue, "the option '" + o.name + "' takes one of: " + list);
        }
        value = *it;
    }
    // The value buffer is the option's size, terminator included.
    if (value.size() + 1 > static_cast<std::size_t>(std::max(o.size, 0)))
        throw AcquireError(AcquireError::BadValue, "the option '" + o.name + "': the text is too long");
    // The text is zero-padded to exactly the option's size; with the check above, a 32-byte option
    // takes at most 31 characters.
    std::vector<char> buf(static_cast<std::size_t>(o.size), '\0');
    std::memcpy(buf.data(), value.data(), value.size());
    control(o, SANE_ACTION_SET_VALUE, buf.data());
}

void SaneDevice::press(const std::string& name) {
    const SaneOption& o = writable(name);
    if (o.type != SaneOption::Type::Button)
        throw AcquireError(AcquireError::BadValue, "the option '" + o.name + "' is not a button");
    // A button carries no value, so the value pointer is null.
    control(o, SANE_ACTION_SET_VALUE, nullptr);
}

void SaneDevice::setAutomatic(const std::string& name) {
    const SaneOption& o = writable(name);
    if (!o.automatic) throw AcquireError(AcquireError::BadValue, "the option '" + o.name + "' has no automatic value");
    // SANE picks the value itself; control() re-reads the options if the backend asks.
    control(o, SANE_ACTION_SET_AUTO, nullptr);
}

void SaneDevice::setText(const std::string& name, const std::string& value) {
    const SaneOption& o = require(name);
    switch (o.type) {
    case SaneOption::Type::Bool: {
        static const char* yes[] = {"1", "yes", "true", "on"};
        static const char* no[] = {"0", "no", "false", "off"};
        for (const char* y : yes)
            if (equalNoCase(value, y)) return setBool(o.name, true);
        for (const char* n : no)
            if (equalNoCase(value, n)) return setBool(o.name, false);
        throw AcquireError(AcquireError::BadValue, "the option '" + o.name + "' takes 1 or 0, not '" + value + "'");
    }
    case SaneOption::Type::Int:
    case SaneOption::Type::Fixed: {
        // "auto" is honoured only where the option has an automatic value; elsewhere it goes on to
        // the number parse and is refused.
        if (equalNoCase(value, "auto") && o.automatic) return setAutomatic(o.name);
        double v = 0;
        const char* end = value.data() + value.size();
        // from_chars accepts no leading whitespace or '+', and the whole text must be consumed:
        // "300" passes, "300dpi" and " 300" do not, and "3e2" reads as 300.
        const auto r = std::from_chars(value.data(), end, v);
        if (value.empty() || r.ec != std::errc() || r.ptr != end)
            throw AcquireError(AcquireError::BadValue, "the option '" + o.name + "' takes a number, not '" + value + "'");
        return setNumber(o.name, v);
    }
    case SaneOption::Type::String: return setString(o.name, value);
    case SaneOption::Type::Button: return press(o.name);
    case SaneOption::Type::Group: break;
    }
    throw AcquireError(AcquireError::UnknownOption, "the device '" + name_ + "' has no option '" + name + "'");
}

}  // namespace vtl
