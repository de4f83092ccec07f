#include "sweeper.h"

#include "calibration_use.h"
#include "failure_message.h"
#include "json_text.h"
#include "loop_input.h"
#include "measure/csv_format.h"
#include "measure/markers.h"
#include "measure/reflection_markers.h"
#include "measure/reflection_sweep.h"
#include "measure/rf_sweep.h"
#include "measure/sweep_description.h"
#include "settings_form.h"

namespace live {
namespace {

using Clock = std::chrono::steady_clock;

std::string csv_header(const sweep::Options& options) {
    return options.reflection ? measure::reflection_csv_header(options.selector)
                              : measure::csv_header(options.selector);
}

// [["peak","10.000000 MHz, -1.000 dB"],...] from the markers' lines.
std::string markers_json(const std::string& text) {
    std::vector<std::string> pairs;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        const std::size_t colon = line.find(": ");
        if (colon != std::string::npos) {
            pairs.push_back("[" + json_string(line.substr(0, colon)) + "," +
                            json_string(line.substr(colon + 2)) + "]");
        } else if (!line.empty()) {
            pairs.push_back("[" + json_string(line) + ",\"\"]");
        }
        at = end + 1;
    }
    return json_array(pairs);
}

// The row the sweep tool writes for `point`: S21, or S11 through the
// reflection terms when there are any.
std::string csv_row(const sweep::Options& options, const measure::PointResult& point,
                    const measure::Trace& trace, const std::vector<measure::OnePortErrorTerms>& terms) {
    if (!options.reflection) return measure::csv_row(options.selector, point, trace);
    return measure::reflection_csv_row(
        options.selector, point, trace,
        measure::reflection_at(trace, point.index, terms.empty() ? nullptr : &terms));
}

std::string start_json(std::uint64_t number, const sweep::Options& options,
                       const std::vector<measure::PlannedPoint>& plan) {
    std::string header = csv_header(options);
    if (!header.empty() && header.back() == '\n') header.pop_back();
    std::vector<std::string> frequencies;
    frequencies.reserve(plan.size());
    for (const auto& point : plan) frequencies.push_back(std::to_string(point.frequencyHz));
    return "{\"sweep\":" + std::to_string(number) + ",\"points\":" + std::to_string(options.points) +
           ",\"header\":" + json_string(header) + ",\"frequencies\":" + json_array(frequencies) +
           ",\"settings\":" + settings_json(options) + "}";
}

// The markers that have a place on the magnitude plot, found ones only:
// [{"name":"peak","hz":...,"db":...},...].
std::string marker_points_json(const measure::Markers& markers) {
    std::vector<std::string> points;
    for (const auto& [name, marker] : {std::pair<const char*, const measure::Marker*>{"peak", &markers.peak},
                                       {"-3 dB", &markers.lower3Db},
                                       {"-3 dB", &markers.upper3Db},
                                       {"minimum", &markers.minimum}}) {
        if (!marker->found) continue;
        points.push_back("{\"name\":" + json_string(name) + ",\"hz\":" + json_number(marker->frequencyHz) +
                         ",\"db\":" + json_number(marker->db) + "}");
    }
    return json_array(points);
}

}  // namespace

Sweeper::Sweeper(VNADeviceHelper* instrument, const sweep::Options& initial,
                 const measure::Calibration* calibration,
                 const std::vector<measure::OnePortErrorTerms>& reflectionTerms, StreamHub& hub,
                 const SweeperConfig& config, const volatile std::sig_atomic_t* stopRequest)
    : instrument_(instrument),
      calibration_(calibration),
      reflection_(initial.reflection),
      thru_(calibration != nullptr && !initial.reflection ? measure::find_standard(*calibration, "thru")
                                                          : nullptr),
      terms_(reflectionTerms),
      hub_(hub),
      config_(config),
      stopRequest_(stopRequest),
      options_(initial) {}

bool Sweeper::interrupted(std::uint64_t generation) const {
    return generation_.load(std::memory_order_acquire) != generation ||
           (stopRequest_ != nullptr && *stopRequest_ != 0);
}

void Sweeper::publish_status() {
    hub_.set_status(status_json_locked());
}

void Sweeper::run() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        publish_status();
    }
    for (;;) {
        sweep::Options options;
        std::uint64_t generation = 0, number = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || !held_; });
            if (stopping_) break;
            options = options_;
            generation = generation_.load();
            number = ++sweepsStarted_;
        }
        if (stopRequest_ != nullptr && *stopRequest_ != 0) break;
        if (instrument_ == nullptr && !reopen()) continue;

        const std::vector<measure::PlannedPoint> plan = sweep::planned_points(options);
        // As the sweep tool does: each point into the trace, and the row of
        // the one before it whole once this one has given its group delay.
        measure::Trace trace;
        trace.calibrated = reflection_ && !terms_.empty();
        std::string csv = csv_header(options);
        measure::PointResult previous;
        bool havePrevious = false;
        hub_.begin_sweep(number, start_json(number, options, plan));
        const Clock::time_point started = Clock::now();
        measure::Failure failure;
        const bool complete = measure::run_sweep_loop(
            instrument_, sweep::loop_settings(options), plan,
            [&](const measure::PointResult& point) {
                measure::add_loop_point(&trace, options.plan, point, options.selector, options.detector,
                                        options.attenuation, thru_);
                measure::update_group_delay_of_last(&trace);
                std::string previousRow;
                if (havePrevious) {
                    previousRow = csv_row(options, previous, trace, terms_);
                    csv += previousRow;
                    previousRow.pop_back();
                }
                std::string row = csv_row(options, point, trace, terms_);
                row.pop_back();
                hub_.add_point(point.index, row, previousRow);
                previous = point;
                havePrevious = true;
                if (point.attempts > 1) {
                    set_error("point " + std::to_string(point.index + 1) + " was measured again after " +
                              std::to_string(point.attempts - 1) + " failed attempt" +
                              (point.attempts > 2 ? "s" : ""));
                }
                return !interrupted(generation);
            },
            stopRequest_, &failure);
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();

        if (complete) {
            std::string lastRow = havePrevious ? csv_row(options, previous, trace, terms_) : "";
            csv += lastRow;
            if (!lastRow.empty()) lastRow.pop_back();
            const std::string date = measure::utc_timestamp(measure::sweep_time());
            std::vector<std::complex<double>> s11;
            std::string markers;
            if (reflection_) {
                std::vector<double> frequencies(trace.frequencyHz.begin(), trace.frequencyHz.end());
                for (std::size_t i = 0; i < trace.frequencyHz.size(); ++i) {
                    s11.push_back(measure::reflection_at(trace, i, terms_.empty() ? nullptr : &terms_));
                }
                markers = markers_json(measure::describe_reflection_markers(
                              measure::find_reflection_markers(frequencies, s11))) +
                          ",\"markerPoints\":[]";
            } else {
                const measure::Markers found = measure::find_markers(trace.frequencyHz, trace.s21Db);
                markers = markers_json(measure::format_markers(found)) +
                          ",\"markerPoints\":" + marker_points_json(found);
            }
            std::lock_guard<std::mutex> lock(mutex_);
            ++sweepsDone_;
            lastSweepSeconds_ = seconds;
            last_.number = number;
            last_.options = options;
            last_.trace = std::move(trace);
            last_.s11 = std::move(s11);
            last_.csv = std::move(csv);
            last_.date = date;
            hub_.complete_sweep("{\"sweep\":" + std::to_string(number) +
                                    ",\"sweeps\":" + std::to_string(sweepsDone_) +
                                    ",\"seconds\":" + json_number(seconds) + ",\"markers\":" + markers +
                                    ",\"row\":" + json_string(lastRow) + "}",
                                lastRow);
            if (config_.sweepLimit != 0 && sweepsDone_ >= config_.sweepLimit) stopping_ = true;
            publish_status();
            continue;
        }
        hub_.abandon_sweep();
        if (failure.reason != measure::StopReason::Device) continue;

        set_error(sweep::describe_failure(failure, options) + "; the sweep starts again");
        OstrelClose(instrument_);
        instrument_ = nullptr;
        if (!pause(config_.retryPause)) break;
    }
    if (instrument_ != nullptr) OstrelClose(instrument_);
    instrument_ = nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    stopping_ = true;
    publish_status();
}

bool Sweeper::reopen() {
    std::int32_t error = 0;
    instrument_ = OstrelOpen(0, 0, 0, &error);
    if (instrument_ != nullptr) return true;
    set_error("the instrument is gone: OstrelOpen reported error code " + std::to_string(error) +
              "; trying again");
    pause(config_.retryPause);
    return false;
}

bool Sweeper::pause(std::chrono::milliseconds length) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, length, [&] { return stopping_; });
    return !stopping_ && !(stopRequest_ != nullptr && *stopRequest_ != 0);
}

void Sweeper::set_error(const std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    error_ = error;
    ++errors_;
    publish_status();
}

void Sweeper::stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    generation_.fetch_add(1, std::memory_order_acq_rel);
    changed_.notify_all();
}

bool Sweeper::finished() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
}

void Sweeper::change_settings(const sweep::Options& next) {
    std::lock_guard<std::mutex> lock(mutex_);
    options_ = next;
    generation_.fetch_add(1, std::memory_order_acq_rel);
    changed_.notify_all();
    publish_status();
}

void Sweeper::hold(bool held) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_ == held) return;
    held_ = held;
    generation_.fetch_add(1, std::memory_order_acq_rel);
    changed_.notify_all();
    publish_status();
}

sweep::Options Sweeper::settings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return options_;
}

bool Sweeper::last_touchstone(measure::TouchstoneFormat format, std::string* text, std::string* refusal) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sweepsDone_ == 0) return false;
    *refusal = measure::touchstone_order_problem(last_.trace.frequencyHz);
    if (!refusal->empty()) return true;
    const auto comments =
        measure::describe_sweep(sweep::calibration_settings(last_.options), calibration_state(), last_.date);
    *text = reflection_ ? measure::touchstone_s1p_text(last_.trace, last_.s11, format, comments)
                        : measure::touchstone_text(last_.trace, format, comments);
    return true;
}

bool Sweeper::last_complete(CompleteSweep* out) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sweepsDone_ == 0) return false;
    *out = last_;
    return true;
}

std::uint64_t Sweeper::sweeps_done() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sweepsDone_;
}

std::string Sweeper::calibration_state() const {
    if (reflection_) return measure::reflection_calibration_state(terms_.empty() ? nullptr : calibration_);
    return measure::calibration_state(thru_);
}

std::string Sweeper::status_json() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_json_locked();
}

std::string Sweeper::status_json_locked() const {
    return "{\"held\":" + std::string(held_ ? "true" : "false") +
           ",\"running\":" + std::string(finished_ ? "false" : "true") +
           ",\"sweeps\":" + std::to_string(sweepsDone_) +
           ",\"rate\":" + json_number(lastSweepSeconds_ > 0 ? 1.0 / lastSweepSeconds_ : 0.0) +
           ",\"settings\":" + settings_json(options_) +
           ",\"reflection\":" + std::string(reflection_ ? "true" : "false") +
           ",\"calibrated\":" + std::string(thru_ != nullptr || !terms_.empty() ? "true" : "false") +
           ",\"calibration\":" + json_string(calibration_state()) +
           ",\"error\":" + json_string(error_) +
           ",\"errors\":" + std::to_string(errors_) + "}";
}

}  // namespace live
