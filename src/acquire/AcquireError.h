#pragma once
#include <stdexcept>
#include <string>

namespace vtl {

// What went wrong talking to a scanner or camera.
class AcquireError : public std::runtime_error {
public:
    enum Kind {
        UnknownOption,  // the device lists no option of that name
        BadValue,       // the value does not read, or the option's constraint refuses it
        Device,         // the device cannot be opened or refused a request
    };
    AcquireError(Kind kind, const std::string& what) : std::runtime_error(what), kind(kind) {}
    Kind kind;
};

}  // namespace vtl
