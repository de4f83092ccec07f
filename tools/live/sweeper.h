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
#include <mutex>
#include <string>
#include <vector>

#include "measure/calibration.h"
#include "measure/one_port_calibration.h"
#include "measure/sweep_loop.h"
#include "measure/touchstone.h"
#include "measure/trace.h"
#include "options.h"
#include "ostrel.h"
#include "stream_hub.h"

namespace live {

// A complete sweep: the settings it was measured with, its trace, its CSV
// (the same bytes ostrel-sweep writes) and when it was measured.
struct CompleteSweep {
    std::uint64_t number = 0;
    sweep::Options options;
    measure::Trace trace;
    std::vector<std::complex<double>> s11;  // a reflection sweep's, corrected when calibrated
    std::string csv;
    std::string date;
};

struct SweeperConfig {
    // Stops after this many complete sweeps; 0 never.
    std::uint64_t sweepLimit = 0;
    // The pause after a failed sweep, before the instrument is opened anew.
    std::chrono::milliseconds retryPause{1000};
};

class Sweeper {
public:
    // Takes over `instrument` (open), and closes it when run() ends.
    // `calibration` (may be null; it must outlive the sweeper) holds the
    // thru every transmission sweep is divided by; a reflection sweep
    // (options.reflection) is corrected by `reflectionTerms` instead, when
    // there are any (sweep::prepare_reflection_terms). `stopRequest` (may be
    // null) is looked at inside the measuring loop, so that a signal ends
    // even a long point at once.
    Sweeper(VNADeviceHelper* instrument, const sweep::Options& initial,
            const measure::Calibration* calibration,
            const std::vector<measure::OnePortErrorTerms>& reflectionTerms, StreamHub& hub,
            const SweeperConfig& config, const volatile std::sig_atomic_t* stopRequest);
    Sweeper(const Sweeper&) = delete;
    Sweeper& operator=(const Sweeper&) = delete;

    // The sweeping itself, until stop() or the sweep limit; on its own
    // thread. The instrument is closed when it returns.
    void run();
    void stop();
    // True once run() has ended.
    bool finished() const;

    void change_settings(const sweep::Options& next);
    void hold(bool held);

    sweep::Options settings() const;
    const measure::Calibration* calibration() const { return calibration_; }
    // False before the first sweep is complete.
    bool last_complete(CompleteSweep* out) const;
    // The last complete sweep as the sweep tool's Touchstone file (.s2p, or
    // .s1p for a reflection sweep); false before the first. A sweep whose
    // frequencies do not rise has no such file: *refusal says why, and
    // *text is left empty.
    bool last_touchstone(measure::TouchstoneFormat format, std::string* text, std::string* refusal) const;
    bool reflection() const { return reflection_; }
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
    std::string calibration_state() const;
    bool pause(std::chrono::milliseconds length);  // false when stopping
    bool reopen();

    VNADeviceHelper* instrument_;
    const measure::Calibration* calibration_;
    const bool reflection_;
    const measure::CalibrationStandard* thru_;
    const std::vector<measure::OnePortErrorTerms> terms_;
    StreamHub& hub_;
    const SweeperConfig config_;
    const volatile std::sig_atomic_t* stopRequest_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    sweep::Options options_;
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
