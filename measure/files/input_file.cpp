/*
 * Reads a whole text file into memory under a size cap, and words sizes for the messages. The text
 * gathers in a local string that moves to the caller after the stream has ended without an error,
 * so a refused read leaves the caller's text as it was. The cap is checked against the size the
 * system reports for a regular file, and again for each block read, since pipes and devices give
 * no size to rely on.
 */
#include "measure/files/input_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "measure/files/whole_file.h"

namespace measure {
namespace {

// Closes the file however reading ends.
struct OpenFile {
    std::FILE* file;
    ~OpenFile() {
        if (file != nullptr) std::fclose(file);
    }
};

bool refuse(std::string* why, const std::string& message) {
    *why = message;
    return false;
}

}  // namespace

// A larger unit is used for exact multiples alone, so nothing is rounded: 2048 gives "2 KiB" but
// 1536 gives "1536 bytes".
std::string size_text(std::uint64_t bytes) {
    if (bytes >= (std::uint64_t{1} << 20) && bytes % (std::uint64_t{1} << 20) == 0) {
        return std::to_string(bytes >> 20) + " MiB";
    }
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

bool read_text_file(const std::string& path, std::string* text, std::string* why, std::uint64_t limit) {
    const std::string tooLarge = path + " is larger than " + size_text(limit) + ", the most an input file may hold";
    OpenFile open{std::fopen(path.c_str(), "rb")};
    if (open.file == nullptr) return refuse(why, "cannot read " + path + ": " + last_error());
    struct stat status;
    std::uint64_t expected = 0;
#ifdef _WIN32
    const int fd = _fileno(open.file);
#else
    const int fd = fileno(open.file);
#endif
    if (fstat(fd, &status) == 0) {
        if ((status.st_mode & S_IFMT) == S_IFDIR) return refuse(why, path + " is a folder");
        if ((status.st_mode & S_IFMT) == S_IFREG) {
            expected = static_cast<std::uint64_t>(status.st_size);
            if (expected > limit) return refuse(why, tooLarge + " (it holds " + std::to_string(expected) + " bytes)");
        }
    }
    std::string read;
    read.reserve(static_cast<std::size_t>(expected));
    std::vector<char> buffer(65536);
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), open.file)) > 0) {
        // Checked before appending, so the held text never passes the limit, even when a regular
        // file grows while it is read.
        if (read.size() + n > limit) return refuse(why, tooLarge);
        const void* nul = std::memchr(buffer.data(), '\0', n);
        if (nul != nullptr) {
            // Offset in the whole file: 65536 bytes already kept plus position 10 in this block
            // gives 65546.
            const std::size_t at = read.size() + static_cast<std::size_t>(static_cast<const char*>(nul) - buffer.data());
            return refuse(why, path + " is not a text file (it holds a NUL byte at offset " + std::to_string(at) + ")");
        }
        read.append(buffer.data(), n);
    }
    // fread returns 0 both at the end and on an error; without this test a failed read would pass
    // for a shorter file.
    if (std::ferror(open.file) != 0) return refuse(why, "cannot read " + path + ": " + last_error());
    *text = std::move(read);
    return true;
}

}  // namespace measure
