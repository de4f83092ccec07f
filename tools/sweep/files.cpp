/*
 * Path checks and whole-file reading and writing over the C library, with Windows and POSIX
 * variants picked at compile time. A write goes to a sibling .partial file that replaces the
 * target only after it was written and closed without error. Functions that take `why` return
 * false on failure and fill it with a sentence, and leave it alone on success. Much of that text
 * comes from errno, which the next library call may change, so it is taken early.
 */
#include "files.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace sweep {
namespace {

#ifdef _WIN32
constexpr const char* kSeparators = "/\\";
bool folder_writable(const std::string& folder) { return _access(folder.c_str(), 2) == 0; }
#else
constexpr const char* kSeparators = "/";
// Making or renaming an entry in a directory takes search permission (X_OK) as well as write
// permission.
bool folder_writable(const std::string& folder) { return access(folder.c_str(), W_OK | X_OK) == 0; }
#endif

bool is_folder(const std::string& path) {
    // stat follows symbolic links, so a link to a folder counts as one; a path that cannot be
    // looked up counts as none.
    struct stat status;
    return stat(path.c_str(), &status) == 0 && (status.st_mode & S_IFMT) == S_IFDIR;
}

}  // namespace

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of(kSeparators);
    if (slash == std::string::npos) return ".";
    // "/a.csv" gives "/", where the general case below would give an empty name.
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

bool replace_file(const std::string& from, const std::string& to, std::string* why) {
#ifdef _WIN32
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
    *why = "cannot rename " + from + " to " + to + " (Windows error " +
           std::to_string(GetLastError()) + ")";
    return false;
#else
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    *why = "cannot rename " + from + " to " + to + ": " + last_error();
    return false;
#endif
}

bool write_file_whole(const std::string& path, const std::string& text, std::string* why) {
    const std::string partial = path + ".partial";
    // Binary mode keeps Windows from turning each "\n" into "\r\n".
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (file == nullptr) {
        *why = "cannot create " + partial + ": " + last_error();
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Kept now because fclose may overwrite errno.
    const std::string writeError = written ? "" : last_error();
    // fclose comes first in the test so that the file is closed even after a short write; it also
    // flushes the buffer, so a full disk may show only here.
    if (std::fclose(file) != 0 || !written) {
        *why = "cannot write " + partial + ": " + (written ? last_error() : writeError);
        std::remove(partial.c_str());
        return false;
    }
    if (replace_file(partial, path, why)) return true;
    std::remove(partial.c_str());
    return false;
}

bool read_file(const std::string& path, std::string* text, std::string* why) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *why = "cannot read " + path + ": " + last_error();
        return false;
    }
    std::string read;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) read.append(buffer, n);
    // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart,
    // and it needs the stream still open.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        *why = "cannot read " + path;
        return false;
    }
    *text = std::move(read);
    return true;
}

bool has_extension(const std::string& path, const char* extension) {
    const std::size_t length = std::strlen(extension);
    if (path.size() < length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = path[path.size() - length + i];
        // Only the path's character is lowered, so `extension` has to be given in lower case. The
        // cast is needed because tolower is undefined for negative char values.
        if (std::tolower(static_cast<unsigned char>(c)) != extension[i]) return false;
    }
    return true;
}

bool file_exists(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

std::string last_error() { return std::strerror(errno); }

}  // namespace sweep
