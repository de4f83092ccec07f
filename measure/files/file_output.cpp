/*
 * Writes output so that a file appears under its name only when complete, while streams are
 * written directly. The order of calls is open, write as often as needed, then publish. For a
 * file, open creates a partial one beside the target, and publish syncs, closes and renames it;
 * for a target written in place, publish only closes. descriptor_ is -1 when nothing is open, and
 * made_ says that written_ names a partial file still to be deleted, which discard does, also from
 * the destructor.
 */
#include "measure/files/file_output.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include "measure/files/whole_file.h"

namespace measure {
namespace {

// Tries at a unique name before giving up (each clash is another writer's
// file of the same moment).
constexpr int kNameTries = 100;

// Shared by all threads; the count keeps the inputs of two names apart even when the clock has not
// moved between them.
std::atomic<std::uint64_t> namesMade{0};

// Six characters no other writer is likely to pick at this moment: the
// process, a count of names made and the clock, mixed.
std::string unique_suffix() {
    std::uint64_t x = static_cast<std::uint64_t>(
        std::chrono::steady_clock::now().time_since_epoch().count());
#ifdef _WIN32
    x ^= static_cast<std::uint64_t>(_getpid()) << 40;
#else
    x ^= static_cast<std::uint64_t>(getpid()) << 40;
#endif
    x += 0x9E3779B97F4A7C15ull * (namesMade.fetch_add(1) + 1);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string suffix;
    // Each step takes one base-62 digit of the mixed number, giving 62 to the 6th, about 57
    // billion, possible suffixes.
    for (int i = 0; i < 6; ++i, x /= 62) suffix += kLetters[x % 62];
    return suffix;
}

// Returns false so that a failing path can set the message and leave in one statement. `why` must
// not be null.
bool refuse(std::string* why, const std::string& message) {
    *why = message;
    return false;
}

#ifdef _WIN32
int write_some(int fd, const char* data, std::size_t size) {
    // At most 1 GiB goes out per call, so the count fits the int that _write returns;
    // FileOutput::write loops for the rest.
    const unsigned piece = size > 0x40000000u ? 0x40000000u : static_cast<unsigned>(size);
    return _write(fd, data, piece);
}
bool sync_descriptor(int fd) { return _commit(fd) == 0; }
int close_descriptor_of(int fd) { return _close(fd); }
#else
long write_some(int fd, const char* data, std::size_t size) {
    const std::size_t piece = size > 0x40000000u ? 0x40000000u : size;
    return static_cast<long>(::write(fd, data, piece));
}
bool sync_descriptor(int fd) { return fsync(fd) == 0; }
int close_descriptor_of(int fd) { return ::close(fd); }

// The folder `path` lies in: "." for a bare name.
std::string folder_of_path(const std::string& path) {
    // "out/a.csv" gives "out", and "/a.csv" gives "/" rather than an empty name.
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return path.substr(0, 1);
    return path.substr(0, slash);
}

// Puts the folder's entries on the disk, so the rename survives a power
// cut. Only a failure to write is a failure: some file systems cannot sync
// a folder at all.
bool sync_folder(const std::string& folder, std::string* why) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    const bool synced = fsync(fd) == 0 || errno != EIO;
    // The error text is taken before the close, which may change errno.
    const std::string error = synced ? "" : last_error();
    ::close(fd);
    return synced || refuse(why, "the folder " + folder + " could not be put on the disk: " + error);
}

// A socket's listener, connected to as a stream.
int connect_socket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating zero must fit too, so a path exactly as long as sun_path is refused instead
    // of cut.
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // Saved across the close so that the caller reports why connecting failed.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}
#endif

}  // namespace

FileOutput::~FileOutput() { discard(); }

bool FileOutput::open(const std::string& name, std::string* why) {
    // Drops whatever an earlier open left unpublished, so one object can be used for several
    // outputs in turn.
    discard();
    name_ = name;
    WriteTarget target;
    if (!find_write_target(name, &target, why)) return false;
    target_ = target;
    return in_place() ? open_stream(why) : open_new_file(why);
}

bool FileOutput::open_new_file(std::string* why) {
    const std::string& path = target_.path;
    struct stat old {};
    // Only an existing plain file has a mode to carry over; this also decides how tightly the new
    // file is created.
    const bool replacing = target_.kind == TargetKind::PlainFile && stat(path.c_str(), &old) == 0;
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        // Lying in the target's own folder keeps the later rename within one directory.
        const std::string name = path + ".partial-" + unique_suffix();
#ifdef _WIN32
        const int fd = _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
        // A new name gets the umask's mode (0666 less the umask); a
        // replaced file's mode is set below, once the file is ours alone.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              replacing ? 0600 : 0666);
#endif
        if (fd < 0) {
            // Exclusive creation never opens an existing file: a clash just draws another name,
            // while any other error ends the attempt at once.
            if (errno == EEXIST) continue;
            return refuse(why, "cannot create " + name + ": " + last_error());
        }
        // Recorded before the mode is changed, so that discard can close and delete the file if
        // that fails.
        descriptor_ = fd;
        written_ = name;
        made_ = true;
#ifndef _WIN32
        if (replacing) {
            // The owner and group too, where this process may give them
            // (as root); the mode without set-user and set-group bits.
            if (old.st_uid != geteuid() || old.st_gid != getegid()) (void)fchown(fd, old.st_uid, old.st_gid);
            // The mask keeps the permission and sticky bits: 04755 becomes 0755.
            if (fchmod(fd, old.st_mode & 01777) != 0) {
                const std::string error = last_error();
                discard();
                return refuse(why, "cannot give " + name + " the mode of " + path + ": " + error);
            }
        }
#else
        (void)replacing;
#endif
        return true;
    }
    return refuse(why, "cannot find a free name beside " + path);
}

bool FileOutput::open_stream(std::string* why) {
#ifdef _WIN32
    const int fd = _open(target_.path.c_str(), _O_WRONLY | _O_BINARY);
#else
    int fd = -1;
    if (target_.descriptor >= 0) {
        // A duplicate is used, so closing it leaves the original descriptor open. Starting at 3
        // keeps it clear of the standard streams' numbers.
        fd = fcntl(target_.descriptor, F_DUPFD_CLOEXEC, 3);
    } else {
        fd = ::open(target_.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        struct stat status;
        // A socket cannot be opened by path and answers ENXIO, so it is connected to instead. The
        // stat tells it from other causes of that error.
        if (fd < 0 && errno == ENXIO && stat(target_.path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) {
            fd = connect_socket(target_.path);
        }
    }
#endif
    if (fd < 0) return refuse(why, "cannot open " + target_.path + " to write: " + last_error());
    descriptor_ = fd;
    // Serves only the messages here: made_ stays false, so discard never removes a target written
    // in place.
    written_ = target_.path;
    return true;
}

bool FileOutput::write(std::string_view text, std::string* why) {
    if (descriptor_ < 0) return refuse(why, "nothing is open to write to");
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const auto n = write_some(descriptor_, data, left);
        // A signal arrived before anything was written; the same piece is tried again.
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as a failure as well, since retrying without progress could loop forever.
        // After a short write, the loop goes on with what is left.
        if (n <= 0) return refuse(why, "cannot write to " + written_ + ": " + (n == 0 ? "nothing was taken" : last_error()));
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool FileOutput::publish(std::string* why) {
    if (descriptor_ < 0) return refuse(why, "nothing is open to write to");
    if (in_place()) {
        const int fd = descriptor_;
        // Cleared before closing, so that a failed close is not repeated by discard or the
        // destructor on a number that may since have been reused.
        descriptor_ = -1;
        return close_descriptor_of(fd) == 0 || refuse(why, "cannot write to " + written_ + ": " + last_error());
    }
    // The contents go to the disk before the rename; otherwise a power cut could leave the
    // target's name on incomplete data.
    const bool synced = sync_descriptor(descriptor_);
    const std::string syncError = synced ? "" : last_error();
    const int fd = descriptor_;
    descriptor_ = -1;
    const bool closed = close_descriptor_of(fd) == 0;
    // The close is checked too, as some file systems report a write error only then. Either
    // failure deletes the partial file and leaves the target as it was.
    if (!synced || !closed) {
        const std::string error = synced ? last_error() : syncError;
        discard();
        return refuse(why, "cannot write to " + written_ + ": " + error);
    }
#ifdef _WIN32
    if (MoveFileExA(written_.c_str(), target_.path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        // Read before discard, whose own calls could replace the error.
        const std::string error = "Windows error " + std::to_string(GetLastError());
        discard();
        return refuse(why, "cannot rename " + written_ + " to " + target_.path + " (" + error + ")");
    }
    made_ = false;
    return true;
#else
    if (std::rename(written_.c_str(), target_.path.c_str()) != 0) {
        const std::string error = last_error();
        discard();
        return refuse(why, "cannot rename " + written_ + " to " + target_.path + ": " + error);
    }
    // The partial name is gone and the file is now the target, so there is nothing left to delete.
    // If the folder sync then fails, false is returned although the new file is already in place.
    made_ = false;
    return sync_folder(folder_of_path(target_.path), why);
#endif
}

void FileOutput::close_descriptor() {
    if (descriptor_ >= 0) (void)close_descriptor_of(descriptor_);
    descriptor_ = -1;
}

// Closes without renaming or deleting: a partial file stays under its partial name, and the
// destructor leaves it alone.
void FileOutput::keep() {
    close_descriptor();
    made_ = false;
}

// Closes first, because Windows does not remove a file that is still open this way. Repeated calls
// do nothing more, since both marks are reset.
void FileOutput::discard() {
    close_descriptor();
    if (made_) std::remove(written_.c_str());
    made_ = false;
}

// When a step fails the later ones are skipped, and the destructor of `output` removes any partial
// file.
bool write_through(const std::string& name, std::string_view text, std::string* why) {
    FileOutput output;
    return output.open(name, why) && output.write(text, why) && output.publish(why);
}

}  // namespace measure
