// The progress bar on stderr, drawn only when stderr is a terminal that the
// rows are not written to (a bar and rows on one terminal would share its
// lines), and the search for a program on PATH.
#ifndef OSTREL_SWEEP_TERMINAL_H
#define OSTREL_SWEEP_TERMINAL_H

#include <cstdint>
#include <string>

namespace sweep {

class Progress {
public:
    // `rowsOnStdout`: the rows go to stdout, which may be the same terminal.
    Progress(std::uint32_t total, bool rowsOnStdout);
    // After `done` of the points, the last at `frequencyHz`.
    void show(std::uint32_t done, std::uint32_t frequencyHz);
    // Clears the bar, so that messages after it start on a clean line.
    void clear();

private:
    std::uint32_t total_;
    bool enabled_;
    bool shown_ = false;
};

// True when `program` is an executable file in one of PATH's folders.
bool program_on_path(const std::string& program);

}  // namespace sweep

#endif
