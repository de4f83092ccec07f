/*
 * Starts a program with its stdout and stderr pointed at files, waits for it to end, then reads
 * the files back as strings. With files instead of pipes the parent can simply wait: the child
 * never blocks on a full pipe, and the lines written so far can be counted by rereading the file
 * while the child runs. The argument and environment strings live in vectors that must stay
 * unchanged until the spawn call returns, because the arrays handed to it hold pointers into them.
 */
#include "run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace tool_test {
namespace {

// mkstemp creates the file and replaces the X's in the writable buffer with its unique ending. The
// descriptor is closed at once, as the child opens the file by name; the caller has to unlink it.
std::string temporary_file() {
    const char* folder = std::getenv("TMPDIR");
    std::string name = std::string(folder != nullptr ? folder : "/tmp") + "/ostrel-tool-XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd >= 0) close(fd);
    return buffer.data();
}

std::string slurp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> environment_for(const Environment& extra) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "OSTREL_SIM_", 11) != 0) entries.emplace_back(*entry);
    }
    Environment settings = {{"OSTREL_SIM_TIME", "instant"}};
    settings.insert(settings.end(), extra.begin(), extra.end());
    for (const auto& setting : settings) {
        const std::string prefix = setting.first + "=";
        // Earlier entries of the same name go first, so the last setting wins. The "=" in the
        // prefix keeps PATH from also removing a variable such as PATH_EXTRA.
        for (auto it = entries.begin(); it != entries.end();) {
            it = it->compare(0, prefix.size(), prefix) == 0 ? entries.erase(it) : it + 1;
        }
        entries.push_back(prefix + setting.second);
    }
    return entries;
}

// The result points into `strings`, which must outlive it and not be resized. The closing null
// pointer marks the end for posix_spawn.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) result.push_back(&s[0]);
    result.push_back(nullptr);
    return result;
}

std::size_t lines_in(const std::string& path) {
    const std::string text = slurp(path);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Waits for `lines` lines in `path` (giving up after a minute, or when the
// child ended), then sends the signal.
void signal_after_lines(pid_t child, const std::string& path, const RunOptions& options) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (lines_in(path) < options.signalAfterLines && std::chrono::steady_clock::now() < deadline) {
        siginfo_t ended = {};
        // WNOWAIT leaves the ended child waitable, so waitpid in run_program still gets its
        // status. With WNOHANG the call also returns 0 while the child runs; the zeroed si_pid
        // tells the two apart.
        if (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            ended.si_pid == child) {
            return;
        }
        usleep(1000);
    }
    kill(child, options.signal);
}

}  // namespace

RunResult run_program(const std::string& path, const std::vector<std::string>& arguments,
                      const Environment& environment, const RunOptions& options) {
    const std::string outPath = options.stdoutPath.empty() ? temporary_file() : options.stdoutPath;
    const std::string errPath = temporary_file();
    std::vector<std::string> argv = {path};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = environment_for(environment);
    std::vector<char*> argvPointers = pointers(argv), envpPointers = pointers(envp);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.closeStdout) {
        posix_spawn_file_actions_addclose(&actions, 1);
    } else {
        // There is no O_CREAT, so a file named in stdoutPath must exist before the call.
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_TRUNC, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_TRUNC, 0);
    pid_t child = 0;
    RunResult result;
    if (posix_spawn(&child, path.c_str(), &actions, nullptr, argvPointers.data(),
                    envpPointers.data()) == 0) {
        if (options.signal != 0) signal_after_lines(child, outPath, options);
        int status = 0;
        // A child ended by a signal fails WIFEXITED, so exitCode keeps its -1.
        if (waitpid(child, &status, 0) == child && WIFEXITED(status)) {
            result.exitCode = WEXITSTATUS(status);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    result.err = slurp(errPath);
    unlink(errPath.c_str());
    if (options.stdoutPath.empty()) {
        result.out = slurp(outPath);
        unlink(outPath.c_str());
    }
    return result;
}

}  // namespace tool_test
