#include "measure/measured_sweep.h"

#include <cctype>
#include <cmath>
#include <cstdint>

#include "measure/calibration/reflection_calibration.h"
#include "measure/formats/csv_format.h"
#include "measure/formats/file_head.h"
#include "measure/loop/failure_text.h"
#include "measure/traces/trace_from_loop.h"

namespace measure {
namespace {

std::string lower_case(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// ".s2p" of "filter.S2P"; empty when the name has no extension.
std::string extension_of(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of("/\\");
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return lower_case(fileName.substr(dot));
}

// True for ".s1p", ".s2p", ".s3p", ...: a Touchstone name of some number of ports.
bool is_touchstone_extension(const std::string& extension) {
    if (extension.size() < 4 || extension[1] != 's' || extension.back() != 'p') return false;
    for (std::size_t i = 2; i + 1 < extension.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(extension[i]))) return false;
    }
    return true;
}

}  // namespace

std::string sweep_settings_problem(const SweepSettings& settings) {
    const int selector = settings.loop.selector;
    if (settings.plan.tuningWords.empty()) return "the plan has no points";
    if (selector != OSTREL_ADC_FIRST && selector != OSTREL_ADC_SECOND && selector != OSTREL_ADC_BOTH) {
        return "the ADC selector must be the first converter (0), the second (2) or both (3)";
    }
    if (settings.loop.averages < 1) return "averages must be at least 1";
    // The loop waits in microseconds, counted in 32 bits.
    if (settings.loop.timeoutMilliseconds > UINT32_MAX / 1000) {
        return "the time-out must be at most " + std::to_string(UINT32_MAX / 1000) + " ms, not " +
               std::to_string(settings.loop.timeoutMilliseconds);
    }
    if (settings.reflection && selector != OSTREL_ADC_BOTH) {
        return "a reflection sweep reads magnitude and phase: both converters";
    }
    return check_detector_model(settings.detector);
}

CalibrationSettings calibration_settings_of(const SweepSettings& settings) {
    CalibrationSettings made;
    made.plan = settings.plan;
    made.detector = settings.detector;
    made.attenuationCode = settings.loop.attenuation;
    return made;
}

const char* touchstone_extension(bool reflection) { return reflection ? ".s1p" : ".s2p"; }

std::string touchstone_name_problem(bool reflection, const std::string& fileName) {
    const std::string extension = extension_of(fileName);
    if (reflection && extension != ".s1p") {
        return "a reflection sweep writes a one-port file, named .s1p";
    }
    if (!reflection && is_touchstone_extension(extension) && extension != ".s2p") {
        return "a " + extension +
               (extension == ".s1p" ? " file holds a one-port (reflection) sweep"
                                    : " file holds another number of ports") +
               "; a transmission sweep's S21 goes into a .s2p file";
    }
    return "";
}

std::string touchstone_settings_problem(const SweepSettings& settings, const std::string& fileName) {
    if (!fileName.empty()) {
        const std::string problem = touchstone_name_problem(settings.reflection, fileName);
        if (!problem.empty()) return problem;
    }
    if (settings.loop.selector != OSTREL_ADC_BOTH) {
        return "a Touchstone file needs magnitude and phase: both converters";
    }
    // The frequencies the file would list: what the words make.
    return touchstone_order_problem(settings.plan.frequencyHz);
}

MeasuredSweep::MeasuredSweep(const SweepSettings& settings) : settings_(settings) {}

bool MeasuredSweep::apply_calibration(const Calibration& calibration, std::string* why) {
    const std::string difference =
        first_difference(calibration.settings, calibration_settings_of(settings_));
    if (!difference.empty()) {
        *why = "the calibration does not fit this sweep: " + difference;
        return false;
    }
    if (settings_.reflection) {
        std::vector<OnePortErrorTerms> terms;
        if (!reflection_terms(calibration, &terms, why)) return false;
        terms_ = std::move(terms);
        reflectionState_ = reflection_calibration_state(&calibration);
        hasTerms_ = true;
        return true;
    }
    const CalibrationStandard* thru = find_standard(calibration, "thru");
    if (thru == nullptr) {
        *why = "the calibration holds no thru";
        return false;
    }
    thru_ = *thru;
    hasThru_ = true;
    return true;
}

void MeasuredSweep::add(const PointResult& point) {
    add_loop_point(&trace_, settings_.plan, point, settings_.loop.selector, settings_.detector,
                   settings_.loop.attenuation, hasThru_ ? &thru_ : nullptr);
    update_group_delay_of_last(&trace_);
    points_.push_back(point);
    if (settings_.reflection) {
        s11_.push_back(reflection_at(trace_, point.index, hasTerms_ ? &terms_ : nullptr));
    }
}

bool MeasuredSweep::run(VNADeviceHelper* instrument, const PointSink& onPoint,
                        const volatile std::sig_atomic_t* stopRequest) {
    trace_ = Trace{};
    // A reflection sweep's trace holds the bridge's readings; it is
    // calibrated when error terms correct them (a thru marks it as it
    // divides each point).
    trace_.calibrated = settings_.reflection && hasTerms_;
    points_.clear();
    s11_.clear();
    points_.reserve(planned_count());
    if (settings_.reflection) s11_.reserve(planned_count());
    failure_ = Failure{};
    // Set once the loop has ended: a run cut short by an exception (memory
    // ran out) is never taken for a complete one.
    ran_ = false;
    const bool complete = run_sweep_loop(
        instrument, settings_.loop, loop_points(settings_.plan),
        [&](const PointResult& point) {
            add(point);
            return !onPoint || onPoint(point);
        },
        stopRequest, &failure_);
    ran_ = true;
    return complete;
}

bool MeasuredSweep::calibrated() const { return hasThru_ || hasTerms_; }

std::string MeasuredSweep::calibration_state() const {
    if (settings_.reflection) {
        return hasTerms_ ? reflectionState_ : reflection_calibration_state(nullptr);
    }
    return measure::calibration_state(hasThru_ ? &thru_ : nullptr);
}

std::string MeasuredSweep::incomplete_reason() const {
    if (complete()) return "";
    std::string text = std::to_string(points_.size()) + " of " + std::to_string(planned_count()) +
                       " points were measured";
    if (!ran_) return points_.empty() ? "the sweep was not measured" : text + " (the sweep did not end)";
    switch (failure_.reason) {
        case StopReason::Device: return text + " (the instrument failed)";
        case StopReason::Requested: return text + " (the sweep was interrupted)";
        case StopReason::Caller: return text + " (the sweep was stopped)";
        default: return text;
    }
}

std::string MeasuredSweep::failure_text() const {
    if (failure_.reason != StopReason::Device) return "";
    return describe_failure(failure_, settings_.loop, planned_count());
}

std::string MeasuredSweep::failure_detail() const {
    if (failure_.reason != StopReason::Device) return "";
    return failure_place(failure_, settings_.loop, planned_count()) + " (" +
           failure_meaning(failure_, settings_.loop) + ")";
}

std::string MeasuredSweep::csv_header() const {
    return settings_.reflection ? reflection_csv_header(settings_.loop.selector)
                                : measure::csv_header(settings_.loop.selector);
}

std::string MeasuredSweep::csv_row(std::size_t index) const {
    const int selector = settings_.loop.selector;
    if (!settings_.reflection) return measure::csv_row(selector, points_[index], trace_);
    return reflection_csv_row(selector, points_[index], trace_, s11_[index]);
}

std::string MeasuredSweep::csv_text() const {
    std::string text = csv_header();
    for (std::size_t i = 0; i < points_.size(); ++i) text += csv_row(i);
    return text;
}

std::vector<std::string> MeasuredSweep::description(const std::string& date) const {
    return describe_sweep(calibration_settings_of(settings_), calibration_state(), date);
}

std::string MeasuredSweep::title(const std::string& date) const {
    return plan_summary(settings_.plan) + ", " + calibration_state() + ", measured " + date;
}

bool MeasuredSweep::touchstone_text(const std::string& fileName, TouchstoneFormat format,
                                    const std::string& date, std::string* text,
                                    std::string* why) const {
    *why = touchstone_settings_problem(settings_, fileName);
    if (!why->empty()) return false;
    if (!complete()) {
        *why = "a Touchstone file holds a whole sweep, and " + incomplete_reason();
        return false;
    }
    *text = settings_.reflection
                ? touchstone_s1p_text(trace_, s11_, format, description(date))
                : measure::touchstone_text(trace_, format, description(date));
    return true;
}

Markers MeasuredSweep::markers() const {
    if (settings_.reflection) return Markers{};
    return find_markers(trace_.frequencyHz, trace_.s21Db);
}

ReflectionMarkers MeasuredSweep::reflection_markers() const {
    if (!settings_.reflection) return ReflectionMarkers{};
    const std::vector<double> hertz(trace_.frequencyHz.begin(), trace_.frequencyHz.end());
    return find_reflection_markers(hertz, s11_);
}

bool MeasuredSweep::markers_text(std::string* text, std::string* why) const {
    if (!complete()) {
        *why = "markers are read off a whole sweep, and " + incomplete_reason();
        return false;
    }
    *text = settings_.reflection ? describe_reflection_markers(reflection_markers())
                                 : format_markers(markers());
    return true;
}

bool MeasuredSweep::calibration_text(const std::string& name, const std::string& existing,
                                     const std::string& date, std::string* text,
                                     std::string* why) const {
    const bool fits = settings_.reflection ? is_reflection_standard(name) : name == "thru";
    if (!fits) {
        *why = "'" + name + "' is not a standard of this sweep: " +
               (settings_.reflection ? "a reflection sweep measures the open, short or load"
                                     : "a transmission sweep measures the thru");
        return false;
    }
    if (!complete()) {
        *why = "a standard needs every point of the plan measured, and " + incomplete_reason();
        return false;
    }
    if (calibrated()) {
        *why = "a standard must be measured without a calibration applied";
        return false;
    }
    return calibration_with_standard(existing, calibration_settings_of(settings_),
                                     standard_from_trace(name, date, trace_), date, text, why);
}

std::size_t MeasuredSweep::points_without_value() const {
    std::size_t missing = 0;
    for (std::size_t i = 0; i < trace_.s21Db.size(); ++i) {
        if (std::isnan(trace_.s21Db[i]) || std::isnan(trace_.s21Deg[i])) ++missing;
    }
    return missing;
}

}  // namespace measure
