#pragma once
// Runs a decoder in a child process whose address space is limited, so that a
// reader that sets aside more than the data can fill shows up as a failure
// instead of passing on a machine with memory to spare.
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/ImageError.h"

namespace vtl::test {

// The sanitizers reserve terabytes of address space for their shadow memory:
// a limit cannot be used under them.
inline bool addressLimitUsable() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}

// The child's return value of `body`, or 100 + the signal that ended it.
inline int runUnderAddressLimit(rlim_t bytes, const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit lim{bytes, bytes};
        ::setrlimit(RLIMIT_AS, &lim);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// Decodes within 512 MB of address space. 0: refused by the reader's own
// checks; 1: decoded; 2: refused for want of memory; 3: another exception;
// 100 and up: a signal.
inline int refusalWithinAddressLimit(const std::function<void()>& decode) {
    return runUnderAddressLimit(512u << 20, [&] {
        try {
            decode();
            return 1;
        } catch (const ImageError& e) {
            const std::string why = e.what();
            const bool outOfMemory =
                why.find("not enough memory") != std::string::npos || why.find("temporary file") != std::string::npos;
            return outOfMemory ? 2 : 0;
        } catch (...) {
            return 3;
        }
    });
}

}  // namespace vtl::test
