#pragma once
#include <stdexcept>
#include <string>

namespace vtl {

// A picture that cannot be made or read: its text is shown to the user as is.
class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace vtl
