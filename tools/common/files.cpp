#include "files.h"

#include <sys/stat.h>

#include <cctype>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace common {
namespace {

#ifdef _WIN32
constexpr const char* kSeparators = "/\\";
bool folder_writable(const std::string& folder) { return _access(folder.c_str(), 2) == 0; }
#else
constexpr const char* kSeparators = "/";
bool folder_writable(const std::string& folder) { return access(folder.c_str(), W_OK | X_OK) == 0; }
#endif

bool is_folder(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && (status.st_mode & S_IFMT) == S_IFDIR;
}

}  // namespace

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of(kSeparators);
    if (slash == std::string::npos) return ".";
    if (slash == 0) return path.substr(0, 1);
    return path.substr(0, slash);
}

bool can_write_file(const std::string& path, std::string* why) {
    const std::string folder = folder_of(path);
    if (is_folder(path)) {
        *why = path + " is a folder";
    } else if (!is_folder(folder)) {
        *why = "the folder " + folder + " does not exist";
    } else if (!folder_writable(folder)) {
        *why = "the folder " + folder + " is not writable";
    } else {
        return true;
    }
    return false;
}

bool has_extension(const std::string& path, const char* extension) {
    const std::size_t length = std::strlen(extension);
    if (path.size() < length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = path[path.size() - length + i];
        if (std::tolower(static_cast<unsigned char>(c)) != extension[i]) return false;
    }
    return true;
}

bool file_exists(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

}  // namespace common
