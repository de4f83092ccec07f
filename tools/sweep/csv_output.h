// Where the CSV goes: stdout, or a file through the layer's writer (a new
// file beside FILE, renamed to FILE once the sweep is whole; a stream such
// as a FIFO is written in place). Every write is checked and unbuffered,
// so a row is on its way the moment it is written and a failed write is
// known at once; after a failure the new file is cut back to its whole
// rows and kept under its own name.
#ifndef OSTREL_SWEEP_CSV_OUTPUT_H
#define OSTREL_SWEEP_CSV_OUTPUT_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "measure/files/file_output.h"

namespace sweep {

// Gives every closed standard stream the null device, so that no file
// opened later takes its number (rows meant for stdout would land in it).
// False when stdout was closed.
bool guard_standard_streams();

class CsvOutput {
public:
    CsvOutput() = default;
    CsvOutput(const CsvOutput&) = delete;
    CsvOutput& operator=(const CsvOutput&) = delete;
    ~CsvOutput();

    // `path` empty: stdout. False, with error() set, when the file cannot
    // be created.
    bool open(const std::string& path);
    // All of `text`, or false with error() set.
    bool write(const std::string& text);
    // The sweep is whole: closes the file and renames it into place (for
    // stdout: nothing is left to flush). False, with error() set, otherwise.
    bool finish();
    // The sweep is not whole: closes the file, which keeps the rows written
    // (under the new file's own name; the name given is left as it was).
    void abandon();

    bool to_stdout() const { return path_.empty(); }
    // "standard output", the new file's name, or the stream's.
    std::string where() const;
    // Rows go straight to where they are read (stdout or a stream): none
    // are kept back after a failure.
    bool in_place() const;
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

private:
    bool fail(const std::string& what);

    std::string path_;
    measure::FileOutput file_;
    bool open_ = false;
    std::uint64_t whole_ = 0;  // bytes written in whole pieces
    std::string error_;
};

}  // namespace sweep

#endif
