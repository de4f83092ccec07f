/*
 * Decides how a name is to be written, and whether two names lead to one file. find_write_target
 * follows links, then looks for a descriptor number, and only then asks stat what the final path
 * is. The result is built in a local and copied out on success, so a refusal leaves the caller's
 * target untouched. Plain files and missing names also need a writable folder, because a new file
 * is made there; streams skip that check. same_file walks links the same way, so both work from
 * the same final target.
 */
#include "measure/files/write_target.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "measure/files/whole_file.h"

namespace measure {
namespace {

// More links than this in a row are taken for a loop, as the system does.
constexpr int kMostLinks = 40;

// "d/a" gives "d", "a" gives ".", and "/a" keeps its slash, since an empty string would name no
// folder.
std::string folder_part(const std::string& path) {
#ifdef _WIN32
    const std::size_t slash = path.find_last_of("/\\");
#else
    const std::size_t slash = path.find_last_of('/');
#endif
    if (slash == std::string::npos) return ".";
    if (slash == 0) return path.substr(0, 1);
    return path.substr(0, slash);
}

bool ends_in_separator(const std::string& path) {
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

bool is_folder(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && (status.st_mode & S_IFMT) == S_IFDIR;
}

bool folder_writable(const std::string& folder) {
#ifdef _WIN32
    return _access(folder.c_str(), 2) == 0;
#else
    // Making a file in a folder and renaming it there need both write and search permission on the
    // folder.
    return access(folder.c_str(), W_OK | X_OK) == 0;
#endif
}

// " (where NAME leads)" when links led from `name` to `path`.
std::string led_from(const std::string& name, const std::string& path) {
    return path == name ? std::string() : " (where " + name + " leads)";
}

bool refuse(std::string* why, const std::string& message) {
    *why = message;
    return false;
}

// A new file can be made beside `path`, and renamed over it.
bool folder_takes_files(const std::string& name, const std::string& path, std::string* why) {
    // It is the folder's permission that counts: the rename replaces the folder's entry and does
    // not write into the old file.
    const std::string folder = folder_part(path);
    if (!is_folder(folder)) return refuse(why, "the folder " + folder + " does not exist" + led_from(name, path));
    if (!folder_writable(folder)) {
        return refuse(why, "the folder " + folder + " is not writable" + led_from(name, path));
    }
    return true;
}

#ifndef _WIN32
// The number N of a standard stream named /dev/stdout, /dev/stderr,
// /dev/stdin, /dev/fd/N, /proc/self/fd/N or /proc/thread-self/fd/N; -1 for
// any other name.
int stream_number(const std::string& name) {
    if (name == "/dev/stdin") return 0;
    if (name == "/dev/stdout") return 1;
    if (name == "/dev/stderr") return 2;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
        const std::size_t length = std::strlen(prefix);
        // At least one and at most six digits may follow the prefix, so the number stays at or
        // below 999999 and cannot overflow an int.
        if (name.compare(0, length, prefix) != 0 || name.size() == length || name.size() > length + 6) continue;
        int number = 0;
        for (std::size_t i = length; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') return -1;
            number = number * 10 + (name[i] - '0');
        }
        return number;
    }
    return -1;
}

// The name a chain of links starting at `name` ends in (`name` itself when
// it is not a link), stopping at links inside /proc, whose targets are not
// names. False, with *why, for a loop of links or a link that cannot be read.
bool follow_links(const std::string& name, std::string* path, std::string* why) {
    std::string current = name;
    // Counting from 0 to kMostLinks inclusive looks at 41 names, so a chain of 40 links still
    // reaches its target and a 41st link is refused.
    for (int hop = 0; hop <= kMostLinks; ++hop) {
        struct stat status;
        // A name lstat cannot find ends the walk as a success: a link to a file not made yet gives
        // that file's name, and the caller judges whether it can be made.
        if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode) ||
            current.compare(0, 6, "/proc/") == 0) {
            *path = current;
            return true;
        }
        std::string target(4096, '\0');
        const ssize_t length = readlink(current.c_str(), &target[0], target.size());
        // readlink cuts a long target without an error, so a completely filled buffer is refused
        // as possibly incomplete. It adds no NUL either, hence the resize below.
        if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
            return refuse(why, "cannot read the link " + current + ": " + last_error());
        }
        target.resize(static_cast<std::size_t>(length));
        // A relative target counts from the link's own folder, not the working one: /a/link
        // pointing to "b" gives "/a/b".
        current = target[0] == '/' ? target : folder_part(current) + "/" + target;
    }
    return refuse(why, name + " is a loop of links (more than " + std::to_string(kMostLinks) + " in a row)");
}
#else
bool follow_links(const std::string& name, std::string* path, std::string*) {
    *path = name;
    return true;
}
#endif

}  // namespace

bool find_write_target(const std::string& name, WriteTarget* target, std::string* why) {
    WriteTarget found;
    if (name.empty()) return refuse(why, "the name is empty");
#ifndef _WIN32
    if (!follow_links(name, &found.path, why)) return false;
    // The given name is tried first, because following /dev/fd/1 can lead on to the file behind
    // the descriptor and lose the number. The followed path catches a link of another name that
    // ends at /proc/self/fd/1.
    const int number = stream_number(stream_number(name) >= 0 ? name : found.path);
    if (number >= 0) {
        // F_GETFD only queries the descriptor, so the stream is not disturbed; it fails when the
        // number is not open.
        if (fcntl(number, F_GETFD) == -1) return refuse(why, name + " is not an open stream");
        found.kind = TargetKind::Stream;
        found.path = name;
        found.descriptor = number;
        *target = found;
        return true;
    }
#else
    if (!follow_links(name, &found.path, why)) return false;
#endif
    const std::string& path = found.path;
    struct stat status;
    if (stat(path.c_str(), &status) != 0) {
        // Only ENOENT means the name is free. After another error, such as a folder that may not
        // be searched, something could already be there.
        if (errno != ENOENT) return refuse(why, "cannot look at " + path + ": " + last_error() + led_from(name, path));
        // "out/" can only name a folder, so no plain file could be renamed to it.
        if (ends_in_separator(path)) return refuse(why, path + " names a folder, not a file");
        if (!folder_takes_files(name, path, why)) return false;
        found.kind = TargetKind::NewFile;
        *target = found;
        return true;
    }
    switch (status.st_mode & S_IFMT) {
        case S_IFREG:
            if (!folder_takes_files(name, path, why)) return false;
            found.kind = TargetKind::PlainFile;
            break;
        case S_IFDIR:
            return refuse(why, path + " is a folder" + led_from(name, path));
#ifndef _WIN32
        case S_IFIFO:
        case S_IFSOCK:
#endif
        case S_IFCHR:
            // Unlike a stream named by number, one recognised by its type keeps descriptor at -1.
            found.kind = TargetKind::Stream;
            break;
        default:
            return refuse(why, path + " is neither a file nor a stream that can be written" + led_from(name, path));
    }
    *target = found;
    return true;
}

bool same_file(const std::string& a, const std::string& b) {
    std::string why, finalA, finalB;
    // A name whose links cannot be followed counts as different; `why` is dropped here.
    if (!follow_links(a, &finalA, &why) || !follow_links(b, &finalB, &why)) return false;
    std::error_code error;
    const std::filesystem::file_status statusA = std::filesystem::status(finalA, error);
    const std::filesystem::file_status statusB = std::filesystem::status(finalB, error);
    const bool existsA = std::filesystem::exists(statusA), existsB = std::filesystem::exists(statusB);
    if (existsA && existsB) {
        // Streams are written in place: two names of one never replace each other.
        const bool plain = std::filesystem::is_regular_file(statusA) || std::filesystem::is_regular_file(statusB);
        // equivalent compares the files themselves, not their names, so two hard links to one file
        // count as the same.
        return plain && std::filesystem::equivalent(finalA, finalB, error) && !error;
    }
    if (existsA || existsB) return false;
    // weakly_canonical resolves the part of the path that exists and tidies the rest, so "new.csv"
    // and "./new.csv" compare equal before either is made.
    const std::filesystem::path pathA = std::filesystem::weakly_canonical(std::filesystem::absolute(finalA, error), error);
    if (error) return false;
    const std::filesystem::path pathB = std::filesystem::weakly_canonical(std::filesystem::absolute(finalB, error), error);
    return !error && pathA.lexically_normal() == pathB.lexically_normal();
}

}  // namespace measure
