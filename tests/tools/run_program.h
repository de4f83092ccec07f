// Runs a program to its end with chosen arguments and environment, and
// hands back its exit code, stdout and stderr.
#ifndef OSTREL_TESTS_RUN_PROGRAM_H
#define OSTREL_TESTS_RUN_PROGRAM_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace tool_test {

struct RunResult {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string out;    // empty when stdout went elsewhere
    std::string err;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// Where stdout goes, and a signal to send the program once its stdout holds
// `signalAfterLines` lines.
struct RunOptions {
    std::string stdoutPath;  // a file of the caller's (/dev/full, say); empty: captured
    bool closeStdout = false;
    int signal = 0;
    std::size_t signalAfterLines = 0;
};

// The program gets this process's environment without any OSTREL_SIM_
// variable, then OSTREL_SIM_TIME=instant, then `environment` (which may
// override anything, PATH included).
RunResult run_program(const std::string& path, const std::vector<std::string>& arguments,
                      const Environment& environment, const RunOptions& options = {});

}  // namespace tool_test

#endif
