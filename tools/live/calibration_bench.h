// The calibration made from the page: the standards of the path measured
// one by one into a calibration file's text, or a file sent up from the
// page, until it is applied to the sweeps (sweeper.h). Everything is read
// and written by the measurement layer's own reader and writer, so a file
// made here is the one the sweep tool makes with --standard, and one sent
// up is checked as a file from disk is.
#ifndef OSTREL_LIVE_CALIBRATION_BENCH_H
#define OSTREL_LIVE_CALIBRATION_BENCH_H

#include <cstddef>
#include <string>
#include <vector>

#include "measure/calibration/calibration.h"
#include "measure/measured_sweep.h"

namespace live {

// The largest calibration file the page may send up: 4 MiB, room for the
// four standards of a sweep of the live view's most points.
constexpr std::size_t kMaxCalibrationUpload = 4u << 20;

// The standards a path is calibrated with, in the order they are measured:
// the thru (and, if wanted, the isolation: both ports terminated) for
// transmission; the open, short and load for reflection.
std::vector<std::string> standards_of_path(bool reflection);

// One standard's state, for the page.
struct StandardState {
    std::string name;
    std::string measuredAt;  // empty: not measured
    std::string warning;     // e.g. points without a whole value
};

class CalibrationBench {
public:
    explicit CalibrationBench(bool reflection) : reflection_(reflection) { describe(); }

    // Starts from a calibration file's text (one read at start, or empty).
    void start_from(const std::string& text);

    // Stores `sweep` (whole and uncalibrated) as the standard `name`. False,
    // with *why, for a name the path does not measure, a sweep that is not
    // whole or is calibrated, or standards made with other settings (then
    // the calibration is as it was; clear() starts anew).
    bool store(const std::string& name, const measure::MeasuredSweep& sweep, const std::string& date,
               std::string* why);
    // A file from the page: read by the layer's reader. False, with *why
    // naming the line, when it is not a calibration; the bench is then as
    // it was.
    bool load(const std::string& text, std::string* why);
    void clear();

    // The calibration file's text (empty when nothing was measured).
    const std::string& text() const { return text_; }
    bool empty() const { return text_.empty(); }
    // The calibration it holds. False, with *why, when empty.
    bool calibration(measure::Calibration* out, std::string* why) const;
    // True once something was measured or loaded since mark_applied().
    bool changed() const { return changed_; }
    void mark_applied();

    // {"standards":[{"name":"thru","measured":"2026-...Z" or "","warning":""}],
    //  "changed":false,"points":201,"start":...,"stop":...} (the plan of a file held)
    // Made when the bench changes, not each time it is asked for: the
    // status is published from the sweep's thread.
    const std::string& json() const { return json_; }

private:
    void describe();  // json_ anew

    const bool reflection_;
    std::string text_;
    std::vector<StandardState> warnings_;  // the warnings of standards measured here
    bool changed_ = false;
    std::string json_;
};

}  // namespace live

#endif
