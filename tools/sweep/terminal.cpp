/*
 * Keeps a one-line progress bar on stderr by rewriting the line in place, and looks for a program
 * in PATH's folders. The constructor decides once whether the bar may appear; show then records
 * that it drew something, so that clear writes nothing when there is no bar.
 */
#include "terminal.h"

#include <cstdio>
#include <cstdlib>

#include "measure/plans/frequency_text.h"

#ifdef _WIN32
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace sweep {
namespace {

#ifdef _WIN32
bool stderr_is_terminal() { return _isatty(_fileno(stderr)) != 0; }
// The console cannot be told apart from another, so any is taken as the same.
bool stdout_is_stderr_terminal() { return _isatty(_fileno(stdout)) != 0; }
// Mode 0 asks only whether the file exists.
bool is_program(const std::string& path) { return _access(path.c_str(), 0) == 0; }
constexpr char kPathSeparator = ';';
constexpr const char* kProgramSuffix = ".exe";
#else
bool stderr_is_terminal() { return isatty(fileno(stderr)) != 0; }
// st_rdev identifies the terminal device, so rows sent to a different terminal leave the bar
// enabled. A failed fstat counts as not the same.
bool stdout_is_stderr_terminal() {
    struct stat out, err;
    return isatty(fileno(stdout)) != 0 && fstat(fileno(stdout), &out) == 0 &&
           fstat(fileno(stderr), &err) == 0 && out.st_rdev == err.st_rdev;
}
bool is_program(const std::string& path) { return access(path.c_str(), X_OK) == 0; }
constexpr char kPathSeparator = ':';
constexpr const char* kProgramSuffix = "";
#endif

}  // namespace


Progress::Progress(std::uint32_t total, bool rowsOnStdout)
    : total_(total), enabled_(stderr_is_terminal() && !(rowsOnStdout && stdout_is_stderr_terminal())) {}

void Progress::show(std::uint32_t done, std::uint32_t frequencyHz) {
    if (!enabled_) return;
    constexpr int kWidth = 40;
    // Widened to 64 bits because done * 40 would overflow 32 bits above 107374182 points. total_
    // must not be zero, nor done exceed it; 50 of 200 fills 10 places.
    const int filled = static_cast<int>(static_cast<std::uint64_t>(done) * kWidth / total_);
    // The precision cuts the string of hashes to the filled part and the padded empty string
    // supplies the rest. The frequency is padded too, to cover a longer one from the previous
    // call.
    std::fprintf(stderr, "\r[%.*s%*s] %u/%u %-14s", filled, "########################################",
                 kWidth - filled, "", done, total_, measure::format_frequency(frequencyHz).c_str());
    std::fflush(stderr);
    shown_ = true;
}

void Progress::clear() {
    if (!shown_) return;
    std::fprintf(stderr, "\r%*s\r", 80, "");
    std::fflush(stderr);
    shown_ = false;
}

bool program_on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string folders = path;
    std::size_t begin = 0;
    // The <= lets a trailing separator yield one last empty entry; empty entries stand for the
    // current folder.
    while (begin <= folders.size()) {
        std::size_t end = folders.find(kPathSeparator, begin);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = end > begin ? folders.substr(begin, end - begin) : ".";
        const std::string candidate = folder + "/" + program + kProgramSuffix;
        if (is_program(candidate)) return true;
        begin = end + 1;
    }
    return false;
}

}  // namespace sweep
