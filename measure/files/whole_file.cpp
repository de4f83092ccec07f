#include "measure/files/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace measure {
namespace {

// Puts what was written to `file` on the disk, so that the rename that
// follows never leaves a name on a file whose bytes were lost.
bool flush_to_disk(std::FILE* file) {
    if (std::fflush(file) != 0) return false;
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

}  // namespace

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
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (file == nullptr) {
        *why = "cannot create " + partial + ": " + last_error();
        return false;
    }
    const bool written =
        std::fwrite(text.data(), 1, text.size(), file) == text.size() && flush_to_disk(file);
    const std::string writeError = written ? "" : last_error();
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
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        *why = "cannot read " + path;
        return false;
    }
    *text = std::move(read);
    return true;
}

std::string last_error() { return std::strerror(errno); }

}  // namespace measure
