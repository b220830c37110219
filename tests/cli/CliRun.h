#pragma once
// Runs the command-line tool in-process and keeps its status and output.
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliContext.h"

namespace vtl::test {

struct CliRun {
    int status;
    std::string out, err;
};

inline CliRun runCli(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int rc = cli::run(args, out, err);
    return {rc, out.str(), err.str()};
}

}  // namespace vtl::test
