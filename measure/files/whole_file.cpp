/*
 * Thin entry points that hand whole-file writing to write_through and bounded reading to
 * read_text_file, together with the platform's replacing rename and the errno text used in
 * messages.
 */
#include "measure/files/whole_file.h"

#include "measure/files/file_output.h"
#include "measure/files/input_file.h"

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

bool replace_file(const std::string& from, const std::string& to, std::string* why) {
#ifdef _WIN32
    // Without MOVEFILE_REPLACE_EXISTING the call fails when `to` exists, whereas POSIX rename
    // replaces it.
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
    return write_through(path, text, why);
}

bool read_file(const std::string& path, std::string* text, std::string* why) {
    return read_text_file(path, text, why);
}

// Call this straight after the failure, before another library call can change errno.
std::string last_error() { return std::strerror(errno); }

}  // namespace measure
