#pragma once
// Runs a decoder in a child process whose address space is limited, so that a
// reader that sets aside more than the data can fill shows up as a failure
// instead of passing on a machine with memory to spare.
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace vtl::test
