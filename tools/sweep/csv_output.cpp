/*
 * Sends CSV text to stdout or to a file and counts the bytes that went out in whole pieces. An
 * output is opened, written to, and then either finished or abandoned; open_ marks the time
 * between, and the destructor abandons whatever is still open. guard_standard_streams belongs
 * before any file is opened.
 */
#include "csv_output.h"

#include "files.h"

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace sweep {
namespace {

void cut_to(int fd, std::uint64_t length) {
#ifdef _WIN32
    (void)_chsize_s(fd, static_cast<long long>(length));
#else
    (void)ftruncate(fd, static_cast<off_t>(length));
#endif
}

}  // namespace

bool guard_standard_streams() {
#ifdef _WIN32
    return true;
#else
    bool stdoutOpen = true;
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        if (fd == 1) stdoutOpen = false;
        // POSIX open takes the lowest free number, so going upwards from 0 the null device
        // normally lands on fd itself and must stay open. Only a different number is duplicated
        // onto fd and closed.
        const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
    return stdoutOpen;
#endif
}

CsvOutput::~CsvOutput() { abandon(); }

bool CsvOutput::open(const std::string& path) {
    path_ = path;
    if (path.empty()) {
        // setvbuf has to come before any other operation on stdout.
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        open_ = true;
        return true;
    }
    std::string why;
    if (!file_.open(path, &why)) {
        error_ = why;
        return false;
    }
    open_ = true;
    return true;
}

bool CsvOutput::write(const std::string& text) {
    if (!open_) return false;
    if (to_stdout()) {
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
            return fail("cannot write to " + where());
        }
    } else {
        std::string why;
        if (!file_.write(text, &why)) {
            // whole_ still excludes the failed piece: with 200 bytes written and 30 more of a
            // broken row, the file goes back to 200. A stream written in place cannot be cut.
            if (!file_.in_place()) cut_to(file_.descriptor(), whole_);
            error_ = why;
            return false;
        }
    }
    whole_ += text.size();
    return true;
}

bool CsvOutput::finish() {
    if (!open_) return false;
    // Cleared before publishing, so that the destructor's abandon() leaves the file alone whether
    // or not publishing succeeds.
    open_ = false;
    if (to_stdout()) {
        const bool flushed = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
        return flushed || fail("cannot write to " + where());
    }
    std::string why;
    if (!file_.publish(&why)) {
        error_ = why;
        return false;
    }
    return true;
}

void CsvOutput::abandon() {
    if (open_ && !to_stdout()) file_.keep();
    open_ = false;
}

std::string CsvOutput::where() const {
    if (to_stdout()) return "standard output";
    return file_.written_name().empty() ? path_ : file_.written_name();
}

bool CsvOutput::in_place() const { return to_stdout() || file_.in_place(); }

bool CsvOutput::fail(const std::string& what) {
    error_ = what + ": " + common::last_error();
    return false;
}

}  // namespace sweep
