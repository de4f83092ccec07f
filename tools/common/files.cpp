/*
 * Small path helpers for the front ends; whether a file can be written is left to the measurement
 * layer's search for a write target, whose result is dropped here.
 */
#include "files.h"

#include "measure/files/write_target.h"

#include <sys/stat.h>

#include <cctype>
#include <cstring>

namespace common {
namespace {

#ifdef _WIN32
constexpr const char* kSeparators = "/\\";
#else
constexpr const char* kSeparators = "/";
#endif

}  // namespace

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of(kSeparators);
    if (slash == std::string::npos) return ".";
    // "/a.csv" lies in "/", where cutting at the slash would leave nothing; "out/a.csv" gives
    // "out".
    if (slash == 0) return path.substr(0, 1);
    return path.substr(0, slash);
}

bool can_write_file(const std::string& path, std::string* why) {
    measure::WriteTarget target;
    return measure::find_write_target(path, &target, why);
}

bool has_extension(const std::string& path, const char* extension) {
    const std::size_t length = std::strlen(extension);
    if (path.size() < length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = path[path.size() - length + i];
        // Only the path's letter is lowered, so `extension` has to be given in lower case.
        if (std::tolower(static_cast<unsigned char>(c)) != extension[i]) return false;
    }
    return true;
}

bool file_exists(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

}  // namespace common
