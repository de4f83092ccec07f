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

void cut_to(std::FILE* file, std::uint64_t length) {
#ifdef _WIN32
    (void)_chsize_s(_fileno(file), static_cast<long long>(length));
#else
    (void)ftruncate(fileno(file), static_cast<off_t>(length));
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
        file_ = stdout;
    } else {
        file_ = std::fopen(where().c_str(), "wb");
        if (file_ == nullptr) return fail("cannot create " + where());
    }
    std::setvbuf(file_, nullptr, _IONBF, 0);
    return true;
}

bool CsvOutput::write(const std::string& text) {
    if (file_ == nullptr) return false;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0) {
        if (!to_stdout()) cut_to(file_, whole_);
        return fail("cannot write to " + where());
    }
    whole_ += text.size();
    return true;
}

bool CsvOutput::finish() {
    if (file_ == nullptr) return false;
    if (to_stdout()) {
        const bool flushed = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
        file_ = nullptr;
        return flushed || fail("cannot write to " + where());
    }
    std::FILE* file = file_;
    file_ = nullptr;
    if (std::fclose(file) != 0) return fail("cannot write to " + where());
    std::string why;
    if (!common::replace_file(where(), path_, &why)) {
        error_ = why;
        return false;
    }
    return true;
}

void CsvOutput::abandon() {
    if (file_ != nullptr && !to_stdout()) std::fclose(file_);
    file_ = nullptr;
}

std::string CsvOutput::where() const { return to_stdout() ? "standard output" : path_ + ".partial"; }

bool CsvOutput::fail(const std::string& what) {
    error_ = what + ": " + common::last_error();
    return false;
}

}  // namespace sweep
