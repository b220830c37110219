/*
 * Holds the table of image operations and turns user text into typed parameter values. ParamValues
 * answers a lookup of a key that was never set with 0, an empty string or null, so callers can
 * read optional parameters without checking first. operations() builds the registry once, and
 * lookups by id, step or command action search it in registration order. parseArguments reads
 * positional comma-separated arguments and parseKeyValues reads KEY=VALUE pairs. Both start from
 * defaultParams and pass each piece to parseParam, which checks one value against its ParamSpec
 * and returns an error message, or an empty string on success.
 */
#include "imageproc/Operation.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace vtl {

// Values are stored as doubles, so the cast truncates toward zero; a missing key reads as 0.
long long ParamValues::integer(const std::string& key) const {
    auto it = numbers_.find(key);
    return it == numbers_.end() ? 0 : static_cast<long long>(it->second);
}

double ParamValues::number(const std::string& key) const {
    auto it = numbers_.find(key);
    return it == numbers_.end() ? 0.0 : it->second;
}

const TImageBuffer* ParamValues::picture(const std::string& key) const {
    auto it = pictures_.find(key);
    return it == pictures_.end() ? nullptr : it->second.get();
}

const std::string& ParamValues::text(const std::string& key) const {
    // A function-level static, so the reference returned for a missing key stays valid.
    static const std::string none;
    auto it = texts_.find(key);
    return it == texts_.end() ? none : it->second;
}

// Rgb24 and Bw1 each have their own bit; any other format is accepted only when formats is exactly
// kAcceptsAny.
bool acceptsFormat(unsigned formats, PixelFormat f) {
    switch (f) {
    case PixelFormat::Rgb24: return formats & kAcceptsRgb24;
    case PixelFormat::Bw1: return formats & kAcceptsBw1;
    default: return formats == kAcceptsAny;
    }
}

const ParamSpec* Operation::param(const std::string& key) const {
    for (const auto& p : params)
        if (p.key == key) return &p;
    return nullptr;
}

// Builds the usage text of the command-line parameters and skips guiOnly ones. A flag shows its
// word, a choice without a label lists its choices joined by |, and anything else shows its label;
// an alias follows after a |. Each optional parameter opens a bracket whose close is collected in
// tail, so W, optional H and optional F give W[,H[,F]].
std::string Operation::argumentHelp() const {
    std::string s, tail;
    for (const auto& p : params) {
        if (p.guiOnly) continue;
        std::string one;
        if (p.type == ParamType::Flag) one = p.choices.empty() ? p.key : p.choices[0];
        else if (p.type == ParamType::Choice && p.label.empty()) {
            for (const auto& c : p.choices) one += (one.empty() ? "" : "|") + c;
        } else one = p.label;
        if (!p.alias.empty()) one += "|" + p.alias;
        if (p.optional) {
            s += "[" + std::string(s.empty() ? "" : ",") + one;
            tail += "]";
        } else {
            s += (s.empty() ? "" : ",") + one;
        }
    }
    return s + tail;
}

// A duplicate id, or a duplicate non-empty step, is a programming error and throws logic_error.
// Operations are held by unique_ptr, so pointers from the find methods stay valid as ops_ grows.
void OperationRegistry::add(Operation op) {
    if (find(op.id)) throw std::logic_error("operation '" + op.id + "' registered twice");
    if (!op.step.empty() && findStep(op.step)) throw std::logic_error("step '" + op.step + "' registered twice");
    ops_.push_back(std::make_unique<Operation>(std::move(op)));
}

const Operation* OperationRegistry::find(const std::string& id) const {
    for (const auto& o : ops_)
        if (o->id == id) return o.get();
    return nullptr;
}

const Operation* OperationRegistry::findStep(const std::string& step) const {
    for (const auto& o : ops_)
        if (o->step == step) return o.get();
    return nullptr;
}

// An operation without bindings is matched by its id. One with bindings is matched only through a
// binding's action, and that binding is passed back. The first match in registration order wins,
// and binding stays null unless a binding matched.
const Operation* OperationRegistry::findCommand(const std::string& action, const CommandBinding** binding) const {
    if (binding) *binding = nullptr;
    for (const auto& o : ops_) {
        if (o->commands.empty() && o->id == action) return o.get();
        for (const auto& b : o->commands)
            if (b.action == action) {
                if (binding) *binding = &b;
                return o.get();
            }
    }
    return nullptr;
}

// A function-local static: C++ builds it once, on the first call, with thread-safe initialization.
// The order of the register calls becomes the search order of every lookup.
const OperationRegistry& operations() {
    static const OperationRegistry registry = [] {
        OperationRegistry r;
        registerEditOperations(r);
        registerGeometryOperations(r);
        registerColorOperations(r);
        registerMergeOperations(r);
        registerAnalysisOperations(r);
        registerEffectOperations(r);
        registerDistortOperations(r);
        return r;
    }();
    return registry;
}

namespace {

// to_chars writes the shortest text that reads back as the same value, so min 1 and max 100 print
// as 1..100.
std::string rangeText(const ParamSpec& s) {
    auto num = [](double v) {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        return std::string(buf, r.ptr);
    };
    return num(s.min) + ".." + num(s.max);
}

// Choice names are matched without regard to letter case ("bicubic").
bool sameLetters(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // Each char is cast to unsigned char first, because passing a negative char to tolower is
    // undefined.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Takes an optional sign and rejects empty text, trailing characters and values that overflow long
// long. A leading + is skipped by hand because from_chars does not accept it, so +5 reads as 5.
bool wholeNumber(const std::string& t, long long& v) {
    const char* b = t.data();
    const char* e = b + t.size();
    if (b != e && *b == '+') ++b;
    const auto [p, ec] = std::from_chars(b, e, v);
    return !t.empty() && ec == std::errc() && p == e;
}

}  // namespace

// Errors name the label, or the key when there is no label. The alias is tested before the type,
// so the alias word is accepted even though it would not parse as the type.
std::string parseParam(const ParamSpec& spec, const std::string& text, ParamValues& out) {
    const std::string what = spec.label.empty() ? spec.key : spec.label;
    if (!spec.alias.empty() && text == spec.alias) {
        out.set(spec.key, spec.aliasValue);
        return {};
    }
    switch (spec.type) {
    case ParamType::Integer: {
        long long v = 0;
        if (!wholeNumber(text, v)) return what + ": '" + text + "' is not a whole number";
        if (v < spec.min || v > spec.max) return what + ": " + text + " is outside " + rangeText(spec);
        out.set(spec.key, static_cast<double>(v));
        return {};
    }
    case ParamType::Number: {
        double v = 0;
        const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        // The whole text must be consumed, and infinity and NaN are rejected.
        if (text.empty() || ec != std::errc() || p != text.data() + text.size() || !std::isfinite(v))
            return what + ": '" + text + "' is not a number";
        if (v < spec.min || v > spec.max) return what + ": '" + text + "' is too large";
        out.set(spec.key, v);
        return {};
    }
    case ParamType::Flag: {
        const std::string word = spec.choices.empty() ? spec.key : spec.choices[0];
        // Besides its word, a flag takes 1 as set, and empty text or 0 as unset.
        if (text == word || text == "1") out.set(spec.key, 1);
        else if (text.empty() || text == "0") out.set(spec.key, 0);
        else return what + ": expected '" + word + "', got '" + text + "'";
        return {};
    }
    case ParamType::Choice:
        // Stores the index of the first choice that matches regardless of case: with choices
        // Linear, Bicubic the text bicubic stores 1.
        for (std::size_t i = 0; i < spec.choices.size(); ++i)
            if (sameLetters(spec.choices[i], text)) {
                out.set(spec.key, static_cast<double>(i));
                return {};
            }
        {
            std::string list;
            for (const auto& c : spec.choices) list += (list.empty() ? "" : ", ") + c;
            return "unknown " + spec.key + " '" + text + "' (one of " + list + ")";
        }
    case ParamType::Color: {
        long long c[3];
        std::size_t start = 0;
        // Needs exactly three parts. The first two must end at a comma and the third must contain
        // none, so 255,128,0 passes while 1,2 and 1,2,3,4 fail. The packed colour is stored as a
        // number.
        for (int i = 0; i < 3; ++i) {
            const std::size_t comma = text.find(',', start);
            if ((i < 2) != (comma != std::string::npos)) return what + ": a colour is R,G,B, got '" + text + "'";
            const std::string part = text.substr(start, i < 2 ? comma - start : std::string::npos);
            if (!wholeNumber(part, c[i])) return what + ": '" + part + "' is not a whole number";
            if (c[i] < 0 || c[i] > 255) return what + ": colour channels are 0..255, got '" + text + "'";
            start = comma + 1;
        }
        out.set(spec.key, static_cast<double>(makeColor(static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                                                        static_cast<std::uint8_t>(c[2]))));
        return {};
    }
    case ParamType::Text:
        if (spec.check)
            if (const std::string err = spec.check(text); !err.empty()) return what + ": " + err;
        out.setText(spec.key, text);
        return {};
    case ParamType::ClipboardPicture:
    // Picture parameters keep their text unparsed.
    case ParamType::Picture: out.setText(spec.key, text); return {};
    }
    return what + ": unknown parameter type";
}

// Each default comes from the spec, or from the binding's preset for that key. Empty values are
// skipped except for Text, ClipboardPicture and Flag, which accept empty text. A default that
// fails to parse throws logic_error naming the operation and key.
ParamValues defaultParams(const Operation& op, const CommandBinding* binding) {
    ParamValues v;
    for (const auto& p : op.params) {
        std::string text = p.defaultValue;
        if (binding)
            if (auto it = binding->preset.find(p.key); it != binding->preset.end()) text = it->second;
        if (text.empty() && p.type != ParamType::Text && p.type != ParamType::ClipboardPicture &&
            p.type != ParamType::Flag)
            continue;
        const std::string err = parseParam(p, text, v);
        if (!err.empty()) throw std::logic_error(op.id + ": default of " + p.key + ": " + err);
    }
    return v;
}

std::string parseArguments(const Operation& op, const std::string& argument, ParamValues& out) {
    out = defaultParams(op);
    // The parameters the command line gives; the dialog's own keep their defaults.
    std::vector<const ParamSpec*> params;
    for (const auto& p : op.params)
        if (!p.guiOnly) params.push_back(&p);
    if (params.empty()) return {};
    // Split into the parameters' parts: a colour takes three, text the rest.
    std::vector<std::string> parts;
    std::size_t pos = 0;
    bool rest = false;
    // Cuts the argument into one part per parameter, in order. A text or clipboard-picture
    // parameter takes everything left, commas included. Any other part ends at the next comma, or
    // at the third comma for a colour, so an Integer and a Color split 5,1,2,3 into 5 and 1,2,3.
    // When no comma remains, the rest is taken and pos moves past the end to mark it used.
    for (std::size_t i = 0; i < params.size() && pos <= argument.size() && !rest; ++i) {
        const ParamSpec& p = *params[i];
        if (p.type == ParamType::Text || p.type == ParamType::ClipboardPicture) {
            parts.push_back(argument.substr(pos));
            rest = true;
            break;
        }
        std::size_t end = pos;
        for (int k = 0; k < (p.type == ParamType::Color ? 3 : 1); ++k) {
            end = argument.find(',', k ? end + 1 : end);
            if (end == std::string::npos) break;
        }
        if (end == std::string::npos) {
            parts.push_back(argument.substr(pos));
            pos = argument.size() + 1;
        } else {
            parts.push_back(argument.substr(pos, end - pos));
            pos = end + 1;
        }
    }
    const std::string usage = op.step + " takes " + op.argumentHelp() + ", got '" + argument + "'";
    if (pos <= argument.size() && !rest) return usage;  // more parts than parameters
    std::size_t required = 0;
    for (const ParamSpec* p : params) required += p->optional ? 0 : 1;
    // The usage text is returned when there are fewer parts than required parameters, or more
    // parts than parameters.
    if (parts.size() < required || parts.size() > params.size()) return usage;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const ParamSpec& p = *params[i];
        // On the command line a flag must be spelt exactly as its word; the 1 and 0 forms that
        // parseParam allows are refused here.
        if (p.type == ParamType::Flag && parts[i] != (p.choices.empty() ? p.key : p.choices[0])) return usage;
        std::string err = parseParam(p, parts[i], out);
        if (!err.empty()) return op.step + ": " + err;
    }
    return {};
}

// Reads comma-separated KEY=VALUE pairs on top of the defaults. Pairs are split at every comma, so
// a value cannot hold one and an R,G,B colour cannot be given this way. The key ends at the first
// =, so a value may contain = signs.
std::string parseKeyValues(const Operation& op, const std::string& text, ParamValues& out) {
    out = defaultParams(op);
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(',', pos);
        if (end == std::string::npos) end = text.size();
        const std::string pair = text.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t eq = pair.find('=');
        if (eq == std::string::npos) return "expected KEY=VALUE, got '" + pair + "'";
        const std::string key = pair.substr(0, eq);
        const ParamSpec* spec = op.param(key);
        // Keys of dialog-only parameters are refused like unknown ones, and the message lists the
        // allowed keys, or none.
        if (!spec || spec->guiOnly) {
            std::string keys;
            for (const auto& p : op.params)
                if (!p.guiOnly) keys += (keys.empty() ? "" : ", ") + p.key;
            return "unknown key '" + key + "' (" + (keys.empty() ? std::string("none") : "one of " + keys) + ")";
        }
        const std::string err = parseParam(*spec, pair.substr(eq + 1), out);
        if (!err.empty()) return err;
    }
    return {};
}

}  // namespace vtl
