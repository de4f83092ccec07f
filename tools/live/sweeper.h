// The continuous sweep: the instrument swept again and again with the
// settings of the moment, each point handed to the stream hub as soon as
// it is measured.
//
// A change of settings, hold and stop take effect after the point being
// measured: the sweep so far is given up and the next one starts with the
// new settings (or none starts, while held). A sweep that fails on the
// instrument after the measuring loop's own retries is given up, the
// failure is shown in words, and after a pause the instrument is opened
// anew and sweeping goes on; while it cannot be opened, that is shown and
// tried again.
#ifndef OSTREL_LIVE_SWEEPER_H
#define OSTREL_LIVE_SWEEPER_H

#include <atomic>
#include <chrono>
#include <complex>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "calibration_bench.h"
#include "measure/calibration/calibration.h"
#include "measure/formats/touchstone.h"
#include "measure/measured_sweep.h"
#include "options.h"
#include "ostrel.h"
#include "stream_hub.h"

namespace live {

// A complete sweep: the measurement (its settings, trace and files), its
// CSV (the same bytes ostrel-sweep writes) and when it was measured.
struct CompleteSweep {
    std::uint64_t number = 0;
    measure::MeasuredSweep sweep;
    std::string csv;
    std::string date;
};

struct SweeperConfig {
    // Stops after this many complete sweeps; 0 never.
    std::uint64_t sweepLimit = 0;
    // The pause after a failed sweep, before the instrument is opened anew.
    std::chrono::milliseconds retryPause{1000};
    // The calibration file given at start (--calibration), which Save in
    // the page writes; empty: none, and the page can only download.
    std::string calibrationPath;
    // A calibration file that lacks standards, which the page goes on
    // with (when the sweeper is given no calibration).
    std::string calibrationText;
};

class Sweeper {
public:
    // Takes over `instrument` (open), and closes it when run() ends.
    // `calibration` (may be null; copied; it must apply to `initial`:
    // common::prepare_calibration) corrects every sweep, and the page's
    // calibration starts from it: its
    // thru, or for a reflection sweep its open, short and load.
    // `stopRequest` (may be null) is looked at inside the measuring loop,
    // so that a signal ends even a long point at once.
    Sweeper(VNADeviceHelper* instrument, const common::Options& initial,
            const measure::Calibration* calibration, StreamHub& hub, const SweeperConfig& config,
            const volatile std::sig_atomic_t* stopRequest);
    Sweeper(const Sweeper&) = delete;
    Sweeper& operator=(const Sweeper&) = delete;

    // The sweeping itself, until stop() or the sweep limit; on its own
    // thread. The instrument is closed when it returns.
    void run();
    void stop();
    // True once run() has ended.
    bool finished() const;

    void change_settings(const common::Options& next);
    void hold(bool held);

    common::Options settings() const;
    // The calibration that corrects the sweeps now, or null.
    std::shared_ptr<const measure::Calibration> calibration() const;

    // The calibration made from the page (calibration_bench.h). False,
    // with *why for the page, when it cannot be done; nothing changes then.
    // The next whole sweep, uncalibrated, is stored as standard `name`.
    bool measure_standard(const std::string& name, std::string* why);
    // The bench's calibration corrects every sweep from the next one on.
    bool apply_calibration(std::string* why);
    // Sweeps are no longer corrected (the bench keeps its standards).
    void remove_calibration();
    void clear_calibration();
    bool load_calibration(const std::string& text, std::string* why);
    // The bench's file text; false when there is none.
    bool calibration_file(std::string* text) const;
    // Writes the bench's file to the file given at start, through the
    // layer's writer. False, with *why, when there is none or it fails.
    bool save_calibration(std::string* why);
    // False before the first sweep is complete.
    bool last_complete(CompleteSweep* out) const;
    // The last complete sweep as the sweep tool's Touchstone file (.s2p, or
    // .s1p for a reflection sweep); false before the first. A sweep that
    // has no such file (its frequencies do not rise): *refusal says why,
    // and *text is left empty.
    bool last_touchstone(measure::TouchstoneFormat format, std::string* text, std::string* refusal) const;
    bool reflection() const { return reflection_; }

    // The reference the sweeps are compared with (it stays through changes
    // of settings while it covers the plan; dropped, with an error in
    // words, once it does not), the maths against it and the smoothing:
    // each a change of settings. False, with *why: no sweep complete yet,
    // a reference of the other parameter or that does not cover the plan,
    // maths without a reference, an aperture outside (0, 100].
    bool store_last_as_reference(std::string* why);
    bool set_reference(const measure::ReferenceTrace& reference, std::string* why);
    void clear_reference();
    bool set_trace_options(measure::TraceMath math, double smoothPercent, std::string* why);
    // {"name":...,"math":...,"smooth":P,"hz":[...],"db":[...],"deg":[...]}:
    // the reference on the plan of the moment; false without one.
    bool reference_json(std::string* json) const;
    // {"held":...,"running":...,"sweeps":...,"rate":...,"settings":{...},
    //  "error":"the latest, in words","errors":count}
    std::string status_json() const;
    std::uint64_t sweeps_done() const;

private:
    // Every field is guarded by mutex_ but the instrument, which only run()
    // touches.
    bool interrupted(std::uint64_t generation) const;
    void publish_status();                   // with mutex_ held
    std::string status_json_locked() const;  // with mutex_ held
    void set_error(const std::string& error);
    void set_error_locked(const std::string& error);  // with mutex_ held
    // A change of options_ (with mutex_ held): the sweep so far is given up.
    void changed_locked();
    // A new measurement of `options`, corrected by `calibration` (may be null).
    static measure::MeasuredSweep new_sweep(const common::Options& options,
                                            const measure::Calibration* calibration);
    // A measurement of the settings of `generation`, calibrated and not yet
    // measured: made once a change of settings, copied for every sweep.
    const measure::MeasuredSweep& prepared(const common::Options& options, const measure::Calibration* calibration,
                                           std::uint64_t generation);
    void restart_sweep();  // with mutex_ held: the sweep so far is given up
    bool pause(std::chrono::milliseconds length);  // false when stopping
    bool reopen();

    VNADeviceHelper* instrument_;
    measure::MeasuredSweep prepared_;  // only run() touches it, as the instrument
    std::uint64_t preparedGeneration_ = 0;
    bool isPrepared_ = false;
    std::shared_ptr<const measure::Calibration> calibration_;  // guarded by mutex_
    const bool reflection_;
    StreamHub& hub_;
    const SweeperConfig config_;
    const volatile std::sig_atomic_t* stopRequest_;

    mutable std::mutex mutex_;
    std::mutex saving_;  // one save of the calibration file at a time
    std::condition_variable changed_;
    common::Options options_;
    // The calibration in words, and whether there is one, as the sweeps of
    // the moment have it (all have the first sweep's path).
    std::string calibrationState_;
    bool calibrated_ = false;
    CalibrationBench bench_;
    std::string measuring_;  // the standard the next whole sweep is stored as
    common::Options home_;   // the settings at start: the full span
    // What the calibration of the settings of the moment is made of: how
    // many points it was interpolated from (0: its own plan), the kit a
    // reflection calibration was solved against, an isolation taken out.
    std::size_t interpolatedFrom_ = 0;
    std::string kitName_;
    bool isolation_ = false;
    void describe_calibration(const measure::MeasuredSweep& sweep);  // with mutex_ held
    // What the calibration's standards show that such standards cannot.
    std::vector<std::string> calibrationWarnings_;
    // Counts changes of settings, hold and stop; read at every point.
    std::atomic<std::uint64_t> generation_{0};
    bool held_ = false;
    bool stopping_ = false;
    bool finished_ = false;
    std::uint64_t sweepsDone_ = 0;
    std::uint64_t sweepsStarted_ = 0;
    double lastSweepSeconds_ = 0;
    std::string error_;  // the latest, in words
    std::uint64_t errors_ = 0;
    CompleteSweep last_;
};

}  // namespace live

#endif
