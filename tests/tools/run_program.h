// Runs a program to its end with chosen arguments and environment, and
// hands back its exit code, stdout and stderr.
#ifndef OSTREL_TESTS_RUN_PROGRAM_H
#define OSTREL_TESTS_RUN_PROGRAM_H

#include <string>
#include <utility>
#include <vector>

namespace tool_test {

struct RunResult {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string out;
    std::string err;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// The program gets this process's environment without any OSTREL_SIM_
// variable, then OSTREL_SIM_TIME=instant, then `environment` (which may
// override anything, PATH included).
RunResult run_program(const std::string& path, const std::vector<std::string>& arguments,
                      const Environment& environment);

}  // namespace tool_test

#endif
