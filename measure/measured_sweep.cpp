/*
 * Runs one sweep on the instrument and turns its readings into corrected S21 or S11, group delay,
 * markers and file texts. Kit, calibration, reference plane, reference trace and smoothing are set
 * first; run() then drops the earlier results and has the measuring loop pass each point to add(),
 * which converts, corrects and stores it, and smoothing follows once the loop has ended. The text
 * and marker methods only read what run() left in the trace, the points and the S11 values. Those
 * three are indexed by the order of measurement, whereas the calibration and reference arrays hold
 * one value for each point of the plan and are looked up through the point's own plan index. The
 * free functions check settings and file names, so that a sweep can be refused before it is
 * measured.
 */
#include "measure/measured_sweep.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>

#include "measure/calibration/reflection_calibration.h"
#include "measure/calibration/term_interpolation.h"
#include "measure/checks/standard_checks.h"
#include "measure/formats/csv_format.h"
#include "measure/formats/file_head.h"
#include "measure/formats/trace_columns.h"
#include "measure/loop/failure_text.h"
#include "measure/numbers/number_text.h"
#include "measure/plans/synthesised_frequency.h"
#include "measure/readouts/delay_words.h"
#include "measure/traces/smoothing.h"
#include "measure/traces/trace_from_loop.h"
#include "measure/traces/trace_interpolation.h"

namespace measure {
namespace {

std::string lower_case(std::string text) {
    // std::tolower is undefined for negative values other than EOF, and a plain char can be
    // negative, so each byte goes through unsigned char first.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// ".s2p" of "filter.S2P"; empty when the name has no extension.
std::string extension_of(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of("/\\");
    const std::size_t dot = fileName.rfind('.');
    // A dot before the last slash belongs to a directory: "runs.v2/filter" has no extension,
    // although rfind finds a dot in it.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return lower_case(fileName.substr(dot));
}

constexpr double kPi = 3.14159265358979323846;


std::vector<double> hertz_of(const std::vector<std::uint32_t>& hz) { return std::vector<double>(hz.begin(), hz.end()); }

// A standard's values at the sweep's points: its own on the plan it was
// measured on, otherwise interpolated in `form`.
std::vector<Complex> standard_at(const Calibration& calibration, const CalibrationStandard& standard,
                                 const FrequencyPlan& plan, bool exact, InterpolationForm form) {
    std::vector<Complex> values(standard.db.size());
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = complex_from_db(standard.db[i], standard.degrees[i]);
    // On the same plan, value i of the standard already belongs to point i of the sweep, so no
    // table is needed.
    if (exact) return values;
    const ComplexTable table = make_complex_table(hertz_of(calibration.settings.plan.frequencyHz), values, form);
    return values_at(table, plan.frequencyHz);
}

// The terms at the sweep's points, interpolated from the calibration's.
std::vector<OnePortErrorTerms> terms_at(const std::vector<double>& calibrationHz,
                                        const std::vector<OnePortErrorTerms>& terms, const FrequencyPlan& plan) {
    // The terms are split into three lists because the tables hold one complex value a frequency.
    // Each list keeps the order of calibrationHz, so entry i still belongs to calibration point i.
    std::vector<Complex> directivity, sourceMatch, tracking;
    for (const OnePortErrorTerms& t : terms) {
        directivity.push_back(t.directivity);
        sourceMatch.push_back(t.sourceMatch);
        tracking.push_back(t.tracking);
    }
    const std::vector<Complex> d =
        values_at(make_complex_table(calibrationHz, directivity, InterpolationForm::Cartesian), plan.frequencyHz);
    const std::vector<Complex> m =
        values_at(make_complex_table(calibrationHz, sourceMatch, InterpolationForm::Cartesian), plan.frequencyHz);
    // Tracking is interpolated in polar form while the other two terms are Cartesian.
    // apply_calibration makes the same split for transmission: the thru polar, the isolation
    // Cartesian.
    const std::vector<Complex> t =
        values_at(make_complex_table(calibrationHz, tracking, InterpolationForm::Polar), plan.frequencyHz);
    std::vector<OnePortErrorTerms> at(plan.frequencyHz.size());
    for (std::size_t i = 0; i < at.size(); ++i) at[i] = OnePortErrorTerms{d[i], m[i], t[i]};
    return at;
}

// Accepts ".s", one or more digits and "p", in lower case as extension_of returns it. The length
// test comes first, so an empty extension is never indexed, and it also refuses ".sp", which has
// no digit. For ".s12p" the loop checks positions 2 and 3 and stops before the final "p".
bool is_touchstone_extension(const std::string& extension) {
    if (extension.size() < 4 || extension[1] != 's' || extension.back() != 'p') return false;
    for (std::size_t i = 2; i + 1 < extension.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(extension[i]))) return false;
    }
    return true;
}

}  // namespace

// Stops at the first problem, so the text names one fault even when there are several. The
// reflection test can rely on the selector already being one of the three known values.
std::string sweep_settings_problem(const SweepSettings& settings) {
    const int selector = settings.loop.selector;
    if (settings.plan.tuningWords.empty()) return "the plan has no points";
    if (selector != OSTREL_ADC_FIRST && selector != OSTREL_ADC_SECOND && selector != OSTREL_ADC_BOTH) {
        return "the ADC selector must be the first converter (0), the second (2) or both (3)";
    }
    if (settings.loop.averages < 1) return "averages must be at least 1";
    // The loop waits in microseconds, counted in 32 bits.
    if (settings.loop.timeoutMilliseconds > UINT32_MAX / 1000) {
        // UINT32_MAX / 1000 is 4294967 ms. That is 4294967000 microseconds, which still fits 32
        // bits; one millisecond more gives 4294968000, which is above 4294967295 and would wrap to
        // a very short wait.
        return "the time-out must be at most " + std::to_string(UINT32_MAX / 1000) + " ms, not " +
               std::to_string(settings.loop.timeoutMilliseconds);
    }
    if (settings.reflection && selector != OSTREL_ADC_BOTH) {
        return "a reflection sweep reads magnitude and phase: both converters";
    }
    const std::string aperture = group_delay_aperture_problem(settings.groupDelayAperture);
    if (!aperture.empty()) return aperture;
    return check_detector_model(settings.detector);
}

CalibrationSettings calibration_settings_of(const SweepSettings& settings) {
    // Only the plan, the detector model and the attenuation are carried over. Averages, time-out,
    // converter selector and delay aperture are left out, so a sweep may differ from its
    // calibration in those.
    CalibrationSettings made;
    made.plan = settings.plan;
    made.detector = settings.detector;
    made.attenuationCode = settings.loop.attenuation;
    return made;
}

const char* touchstone_extension(bool reflection) { return reflection ? ".s1p" : ".s2p"; }

// The two paths are not equally strict. Reflection demands exactly .s1p, while transmission
// refuses only names that claim another port count: "a.s3p" is turned down, but "a.txt" or a name
// without an extension passes.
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
    // The frequencies the file lists: the planned ones.
    return touchstone_order_problem(settings.plan.plannedHz);
}

namespace {

// The settings with every point's synthesised frequency, for a plan made
// without them.
SweepSettings with_synthesised(SweepSettings settings) {
    FrequencyPlan& plan = settings.plan;
    // A list of the wrong length is rebuilt as a whole, one frequency for each tuning word,
    // because the frequency order and the delays index it by plan point. A list of the right
    // length is kept as given.
    if (plan.synthesisedHz.size() != plan.tuningWords.size()) {
        plan.synthesisedHz.clear();
        for (const std::uint32_t word : plan.tuningWords) {
            plan.synthesisedHz.push_back(synthesised_hz(plan.referenceClockHz, word));
        }
    }
    return settings;
}

}  // namespace

// The members are initialised in the order the class declares them, and each one uses those before
// it: the order needs the synthesised frequencies, and the delay list needs the order. They read
// settings_ and not the argument, because only the stored copy is sure to have those frequencies.
// Reordering the declarations would break this.
MeasuredSweep::MeasuredSweep(const SweepSettings& settings)
    : settings_(with_synthesised(settings)),
      order_(frequency_order(settings_.plan.synthesisedHz)),
      delayThrough_(delay_needs_through(order_, settings_.groupDelayAperture)) {}

// Works on local values until nothing can fail any more and only then assigns members, which keeps
// the earlier calibration in force after a refusal. A difference in settings is not yet a refusal:
// interpolation_problem decides whether the calibration can still be interpolated onto this plan.
bool MeasuredSweep::apply_calibration(const Calibration& calibration, std::string* why) {
    const CalibrationSettings mine = calibration_settings_of(settings_);
    const bool exact = first_difference(calibration.settings, mine).empty();
    if (!exact) {
        const std::string problem = interpolation_problem(calibration.settings, mine);
        if (!problem.empty()) {
            *why = "the calibration does not fit this sweep: " + problem;
            return false;
        }
    }
    // Zero stands for "made on this plan". The texts test for a value above zero to decide whether
    // to mention interpolation.
    const std::size_t from = exact ? 0 : calibration.settings.plan.frequencyHz.size();
    if (settings_.reflection) {
        std::vector<OnePortErrorTerms> terms;
        if (!reflection_terms(calibration, &terms, why, hasKit_ ? &kit_ : nullptr)) return false;
        // The error terms are solved at the calibration's own points, where its standards were
        // measured, and only the solved terms are interpolated onto this plan.
        if (!exact) terms = terms_at(hertz_of(calibration.settings.plan.frequencyHz), terms, settings_.plan);
        terms_ = std::move(terms);
        // Finds the name to report, in order of preference: the kit given to set_kit, then the one
        // stored in the calibration, then none. A kit whose standards are ideal is reported as
        // "ideal" whatever its own name is.
        const CalibrationKit* kit = hasKit_ ? &kit_ : calibration.hasKit ? &calibration.kit : nullptr;
        kitUsed_ = kit != nullptr && !is_ideal_kit(*kit) ? kit->name : "ideal";
        reflectionState_ = reflection_calibration_state(&calibration);
        if (kitUsed_ != "ideal") reflectionState_ += ", standards of kit " + kitUsed_;
        hasTerms_ = true;
        interpolatedFrom_ = from;
        calibrationWarnings_ = standard_warnings_for_path(calibration, true);
        return true;
    }
    const CalibrationStandard* thru = find_standard(calibration, "thru");
    if (thru == nullptr) {
        *why = "the calibration holds no thru";
        return false;
    }
    // The leakage is a complex value: taken out only when both converters
    // are read (the state then names it).
    const CalibrationStandard* isolation =
        settings_.loop.selector == OSTREL_ADC_BOTH ? find_standard(calibration, "isolation") : nullptr;
    thru_ = *thru;
    hasThru_ = true;
    // Chooses the one place where the thru is divided out. With an exact thru alone, add() hands
    // thru_ to add_loop_point; otherwise correct_last_transmission divides by thruAt_. Both
    // conditions hang on this flag, so the thru is not applied twice.
    complexThru_ = !exact || isolation != nullptr;
    // Values from a calibration applied earlier must go, as the new one may fill only one of these
    // lists or neither.
    thruAt_.clear();
    isolationAt_.clear();
    if (complexThru_) thruAt_ = standard_at(calibration, *thru, settings_.plan, exact, InterpolationForm::Polar);
    hasIsolation_ = isolation != nullptr;
    isolationDate_ = hasIsolation_ ? isolation->measuredAt : "";
    if (hasIsolation_) {
        isolationAt_ = standard_at(calibration, *isolation, settings_.plan, exact, InterpolationForm::Cartesian);
    }
    interpolatedFrom_ = from;
    calibrationWarnings_ = standard_warnings_for_path(calibration, false);
    return true;
}

void MeasuredSweep::set_kit(const CalibrationKit& kit) {
    // Terms already solved are not solved again, so the kit has to be set before apply_calibration
    // if it is to affect the correction.
    kit_ = kit;
    hasKit_ = true;
}

bool MeasuredSweep::set_reference_plane(const ReferencePlane& plane, std::string* why) {
    *why = reference_plane_problem(plane, settings_.reflection);
    // On success *why is left empty and not untouched. The plane is stored only after this test,
    // so a refused one changes nothing.
    if (!why->empty()) return false;
    plane_ = plane;
    return true;
}

// Corrects in place the point add_loop_point has just appended, so the trace must hold at least
// one. Two indices are in play: the trace is read at its last entry, the plan and calibration
// arrays at point.index. Because db and degrees are references, assigning to them changes the
// trace.
void MeasuredSweep::correct_last_transmission(const PointResult& point) {
    const std::size_t last = trace_.s21Db.size() - 1;
    const double frequencyHz = settings_.plan.frequencyHz[point.index];
    double& db = trace_.s21Db[last];
    double& degrees = trace_.s21Deg[last];
    if (std::isnan(db) || std::isnan(degrees)) {
        // One converter read (or one out of its range): the magnitude and
        // the phase are corrected each on its own, as the exact thru does.
        if (complexThru_) {
            const Complex thru = thruAt_[point.index];
            // Dividing by the thru is a subtraction in dB: a thru of magnitude 0.5 is -6.02 dB, so
            // a reading of -10 dB becomes -3.98 dB. If db is the missing half it stays NaN, so no
            // separate test is needed. The leakage is not used here, since subtracting it takes
            // the whole complex value.
            db -= 20.0 * std::log10(std::abs(thru));
            degrees = wrap_degrees(degrees - std::arg(thru) * 180.0 / kPi);
            trace_.calibrated = true;
        }
        // Moving the value 1 to the plane yields the plane's own factor. Its dB and its angle can
        // then be added separately to whichever half was read.
        const Complex moved = to_reference_plane(plane_, false, frequencyHz, Complex(1.0, 0.0));
        db += 20.0 * std::log10(std::abs(moved));
        degrees = wrap_degrees(degrees + std::arg(moved) * 180.0 / kPi);
        return;
    }
    Complex value = s21_at(trace_, last);
    if (complexThru_) {
        const Complex leak = hasIsolation_ ? isolationAt_[point.index] : Complex(0.0, 0.0);
        // The thru was measured with the same leakage, so it is subtracted from both before
        // dividing. With a leak of 0.01, a reading of 0.26 and a thru of 0.51 this gives 0.25 /
        // 0.50 = 0.5, or -6.02 dB. Without an isolation the leak is zero and this is a plain
        // division by the thru.
        value = (value - leak) / (thruAt_[point.index] - leak);
        trace_.calibrated = true;
    }
    value = to_reference_plane(plane_, false, frequencyHz, value);
    // Both halves become NaN together, so that points_without_value counts the point. Testing the
    // parts matters because the magnitude of an infinite part beside a NaN part is infinity, which
    // would pass for a reading.
    if (std::isnan(value.real()) || std::isnan(value.imag())) {
        db = degrees = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    const double magnitude = std::abs(value);
    // A magnitude of exactly zero is written as minus infinity directly instead of taking the
    // logarithm of zero.
    db = magnitude > 0.0 ? 20.0 * std::log10(magnitude) : -HUGE_VAL;
    degrees = wrap_degrees(std::arg(value) * 180.0 / kPi);
}

// The order matters. The point is converted first, then corrected, and only then are the delays
// worked out, because they are taken from the corrected phases. For reflection, S11 is computed
// from the bridge's readings that add_loop_point has put in the trace, and those readings stay
// uncorrected there.
void MeasuredSweep::add(const PointResult& point) {
    add_loop_point(&trace_, settings_.plan, point, settings_.loop.selector, settings_.detector,
                   settings_.loop.attenuation, hasThru_ && !complexThru_ ? &thru_ : nullptr);
    if (!settings_.reflection && (complexThru_ || !is_plain_reference(plane_))) correct_last_transmission(point);
    // The delays whose aperture holds the new point, among those measured.
    update_delays_around(settings_.plan.synthesisedHz, trace_.s21Deg, order_, settings_.groupDelayAperture,
                         point.index, &trace_.groupDelayNs);
    points_.push_back(point);
    if (settings_.reflection) {
        const Complex s11 = reflection_at(trace_, point.index, hasTerms_ ? &terms_ : nullptr);
        s11_.push_back(is_plain_reference(plane_)
                           ? s11
                           : to_reference_plane(plane_, true, settings_.plan.frequencyHz[point.index], s11));
    }
}

bool MeasuredSweep::run(VNADeviceHelper* instrument, const PointSink& onPoint,
                        const volatile std::sig_atomic_t* stopRequest) {
    // Results go but settings stay: calibration, reference plane, reference trace and smoothing
    // carry over to the next run.
    trace_ = Trace{};
    // A reflection sweep's trace holds the bridge's readings; it is
    // calibrated when error terms correct them (a thru marks it as it
    // divides each point).
    trace_.calibrated = settings_.reflection && hasTerms_;
    points_.clear();
    s11_.clear();
    gateState_.clear();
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
            // The point is stored before the caller sees it, so the callback can already read its
            // row. An empty std::function throws when called, so it is tested first and counts as
            // "go on".
            return !onPoint || onPoint(point);
        },
        stopRequest, &failure_);
    // Smoothing needs neighbours on both sides, so it waits for the end of the loop; the callback
    // has seen unsmoothed values. It also runs on a sweep that was stopped early, and before ran_
    // is set, so an exception thrown here leaves the sweep incomplete.
    smooth();
    ran_ = true;
    return complete;
}

bool MeasuredSweep::calibrated() const { return hasThru_ || hasTerms_; }

std::string MeasuredSweep::calibration_state() const {
    std::string state;
    if (settings_.reflection) {
        state = hasTerms_ ? reflectionState_ : reflection_calibration_state(nullptr);
    } else {
        // The qualifier is needed because the member function of the same name hides the
        // namespace's function inside the class. csv_header, csv_row, touchstone_text and
        // unambiguous_delay_ns are called the same way.
        state = measure::calibration_state(hasThru_ ? &thru_ : nullptr);
        if (hasIsolation_) state += " and the isolation of " + isolationDate_;
    }
    if (interpolatedFrom_ > 0) state += ", interpolated from " + std::to_string(interpolatedFrom_) + " calibration points";
    return state;
}

std::string MeasuredSweep::incomplete_reason() const {
    if (complete()) return "";
    std::string text = std::to_string(points_.size()) + " of " + std::to_string(planned_count()) +
                       " points were measured";
    // ran_ is also false while run() is still going, so a callback that asks gets the count so far
    // with "did not end", and methods that need a whole sweep refuse.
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

namespace {

TraceColumns trace_columns_of(bool reference, TraceMath math, double smoothPercent) {
    TraceColumns columns;
    columns.reference = reference;
    columns.math = math;
    columns.smoothPercent = smoothPercent;
    return columns;
}

// `row` (ending in a line break) with `added` before the break.
std::string with_added(std::string row, const std::string& added) {
    if (added.empty()) return row;
    // Needs a row that ends in a single line break: "a,b\n" with ",c" becomes "a,b,c\n". For an
    // empty row size() - 1 would wrap round and insert would throw.
    row.insert(row.size() - 1, added);
    return row;
}

}  // namespace

std::string MeasuredSweep::csv_header() const {
    const std::string header = settings_.reflection ? reflection_csv_header(settings_.loop.selector)
                                                    : measure::csv_header(settings_.loop.selector);
    return with_added(header, trace_columns_header(trace_columns_of(has_reference(), math_, smoothPercent_)));
}

std::string MeasuredSweep::csv_row(std::size_t index) const {
    const int selector = settings_.loop.selector;
    const std::string row = settings_.reflection
                                ? reflection_csv_row(selector, points_[index], trace_, s11_[index], plane_.referenceOhm)
                                : measure::csv_row(selector, points_[index], trace_);
    // Built from the same three values as in csv_header, which keeps the header and the rows in
    // step. A setting that adds a column has to reach both.
    const TraceColumns columns = trace_columns_of(has_reference(), math_, smoothPercent_);
    if (!columns.reference && columns.smoothPercent <= 0.0) return row;
    std::string added;
    // The row number counts measured points, while reference_ has one value for each planned
    // point, so the lookup goes through the point's plan index.
    const std::size_t planIndex = points_[index].index;
    append_trace_columns(&added, columns, has_reference() ? reference_[planIndex] : Complex(NAN, NAN),
                         math_at(index));
    return with_added(row, added);
}

bool MeasuredSweep::set_reference(const ReferenceTrace& reference, std::string* why) {
    if (reference.reflection != settings_.reflection) {
        *why = std::string("the reference holds ") + (reference.reflection ? "S11" : "S21") +
               ", and this sweep measures " + (settings_.reflection ? "S11" : "S21");
        return false;
    }
    std::vector<Complex> onto;
    // Interpolated into a local list first, so a reference that does not cover the plan leaves the
    // present one in place.
    if (!interpolate_trace(reference.frequencyHz, reference.values, settings_.plan.plannedHz, &onto, why)) {
        return false;
    }
    reference_ = std::move(onto);
    referenceName_ = reference.name;
    return true;
}

Complex MeasuredSweep::value_at(std::size_t index) const {
    return settings_.reflection ? s11_[index] : s21_at(trace_, index);
}

Complex MeasuredSweep::math_at(std::size_t index) const {
    if (!has_reference() || math_ == TraceMath::None) return {NAN, NAN};
    return trace_math_at(math_, value_at(index), reference_[points_[index].index]);
}

bool MeasuredSweep::set_smoothing(double percent, std::string* why) {
    // Zero skips the checks, so smoothing can be switched off on any plan, even one whose
    // frequencies do not rise.
    if (percent != 0.0) {
        *why = smoothing_problem(percent);
        if (!why->empty()) return false;
        for (std::size_t i = 1; i < settings_.plan.plannedHz.size(); ++i) {
            // Equal neighbours are refused as well as falling ones. The message counts points from
            // one, so a failure at i = 1 names points 1 and 2.
            if (settings_.plan.plannedHz[i] <= settings_.plan.plannedHz[i - 1]) {
                *why = "smoothing needs the plan's frequencies rising, and points " + std::to_string(i) + " and " +
                       std::to_string(i + 1) + " do not";
                return false;
            }
        }
    }
    smoothPercent_ = percent;
    return true;
}

void MeasuredSweep::smooth() {
    if (smoothPercent_ <= 0.0 || points_.empty()) return;
    // The frequencies come from the trace and not from the plan, since a sweep stopped early holds
    // fewer points than were planned.
    const std::vector<double> hertz(trace_.plannedHz.begin(), trace_.plannedHz.end());
    if (settings_.reflection) {
        s11_ = smoothed(hertz, s11_, smoothPercent_);
        return;
    }
    std::vector<Complex> values(points_.size());
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = s21_at(trace_, i);
    // The average is taken over complex values because angles wrap: phases of 179 and -179 degrees
    // would average to 0 as plain numbers, but as complex values they average to a phase of 180.
    values = smoothed(hertz, values, smoothPercent_);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double magnitude = std::abs(values[i]);
        // A point without a finite smoothed value keeps its measured dB and degrees, so a half
        // that was read is not lost.
        if (!std::isfinite(magnitude)) continue;
        // A zero magnitude gets a floor of -300 dB, which keeps the smoothed trace finite.
        trace_.s21Db[i] = magnitude == 0.0 ? -300.0 : 20.0 * std::log10(magnitude);
        trace_.s21Deg[i] = std::arg(values[i]) * 180.0 / 3.14159265358979323846;
    }
    // The delays again from the smoothed phases, over the sweep's aperture.
    for (std::size_t i = 0; i < trace_.groupDelayNs.size(); ++i) {
        // Done in a loop of its own because a delay also reads phases of points around it, and
        // those must all be smoothed by then.
        trace_.groupDelayNs[i] = aperture_delay_ns(settings_.plan.synthesisedHz, trace_.s21Deg, order_,
                                                   settings_.groupDelayAperture, i);
    }
}

bool MeasuredSweep::has_group_delay() const {
    // Group delay comes from the phase, so a sweep that reads the first converter alone has none.
    return !settings_.reflection && settings_.loop.selector != OSTREL_ADC_FIRST;
}

std::string MeasuredSweep::csv_comments() const {
    const std::string range = unambiguous_delay_words();
    if (!has_group_delay() || range.empty()) return "";
    return "# group_delay_ns: over " + std::to_string(settings_.groupDelayAperture) +
           " points in frequency order, unambiguous within " + range + "\n";
}

std::size_t MeasuredSweep::settled_rows() const {
    const std::size_t measured = points_.size();
    if (complete()) return measured;
    // delayThrough_ never falls: the rows settled are those before the
    // first that needs a point not yet measured.
    const auto first = std::lower_bound(delayThrough_.begin(), delayThrough_.end(), measured);
    // With points 0 to 4 measured and delays needing points up to 2, 3, 4, 5 and 6, the first
    // entry not below 5 is at position 3, so three rows are settled. The minimum keeps the answer
    // within the rows that exist.
    return std::min(measured, static_cast<std::size_t>(first - delayThrough_.begin()));
}

double MeasuredSweep::unambiguous_delay_ns() const {
    const std::vector<double> planned(settings_.plan.plannedHz.begin(), settings_.plan.plannedHz.end());
    return measure::unambiguous_delay_ns(largest_step_hz(planned, order_));
}

std::string MeasuredSweep::unambiguous_delay_words() const { return delay_range_words(settings_.plan, order_); }

std::vector<std::string> MeasuredSweep::warnings() const {
    std::vector<std::string> said;
    if (!has_group_delay()) return said;
    const std::string folding = folding_warning(settings_.plan, order_, large_phase_steps(trace_.s21Deg, order_));
    if (!folding.empty()) said.push_back(folding);
    return said;
}

std::string MeasuredSweep::csv_text() const {
    std::string text = csv_comments() + csv_header();
    for (std::size_t i = 0; i < points_.size(); ++i) text += csv_row(i);
    return text;
}

std::vector<std::string> MeasuredSweep::description(const std::string& date) const {
    std::vector<std::string> lines = describe_sweep(calibration_settings_of(settings_), calibration_state(), date);
    if (interpolatedFrom_ > 0) {
        lines.push_back("calibration interpolated from " + std::to_string(interpolatedFrom_) + " points");
    }
    if (hasIsolation_) lines.push_back("isolation taken out, measured " + isolationDate_);
    for (const std::string& line : describe_reference_plane(plane_, settings_.reflection)) lines.push_back(line);
    if (smoothPercent_ > 0.0) {
        lines.push_back("smoothed: a moving average over " + number_for_message(smoothPercent_) +
                        " % of the span, in complex form, after calibration");
    }
    for (const std::string& warning : calibrationWarnings_) lines.push_back("calibration warning: " + warning);
    if (!gateState_.empty()) lines.push_back("the response is " + gateState_);
    return lines;
}

std::string MeasuredSweep::title(const std::string& date) const {
    return plan_summary(settings_.plan) + ", " + calibration_state() +
           (gateState_.empty() ? "" : ", " + gateState_) + ", measured " + date;
}

bool MeasuredSweep::touchstone_text(const std::string& fileName, TouchstoneFormat format,
                                    const std::string& date, std::string* text,
                                    std::string* why) const {
    *why = touchstone_settings_problem(settings_, fileName);
    // The name, the converters and the frequency order are checked before completeness, so a
    // problem that measuring further cannot cure is reported first.
    if (!why->empty()) return false;
    if (!complete()) {
        *why = "a Touchstone file holds a whole sweep, and " + incomplete_reason();
        return false;
    }
    std::vector<std::string> comments = description(date);
    const std::string range = unambiguous_delay_words();
    if (has_group_delay() && !range.empty()) {
        comments.push_back("group delay from these phases is unambiguous within " + range);
    }
    *text = settings_.reflection ? touchstone_s1p_text(trace_, s11_, format, comments, plane_.referenceOhm)
                                 : measure::touchstone_text(trace_, format, comments);
    return true;
}

Markers MeasuredSweep::markers() const {
    if (settings_.reflection) return Markers{};
    // At the planned frequencies, which a person reads and other tools
    // line up with.
    return find_markers(trace_.plannedHz, trace_.s21Db, trace_.magnitudeRange);
}

ReflectionMarkers MeasuredSweep::reflection_markers() const {
    if (!settings_.reflection) return ReflectionMarkers{};
    const std::vector<double> hertz(trace_.plannedHz.begin(), trace_.plannedHz.end());
    return find_reflection_markers(hertz, s11_, trace_.magnitudeRange);
}

bool MeasuredSweep::markers_text(std::string* text, std::string* why) const {
    if (!complete()) {
        *why = "markers are read off a whole sweep, and " + incomplete_reason();
        return false;
    }
    *text = settings_.reflection ? describe_reflection_markers(reflection_markers())
                                 : format_markers(markers());
    const std::string range = unambiguous_delay_words();
    if (has_group_delay() && !range.empty()) *text += "unambiguous group delay: " + range + "\n";
    if (interpolatedFrom_ > 0) {
        *text += "calibration interpolated from " + std::to_string(interpolatedFrom_) + " points\n";
    }
    return true;
}

bool MeasuredSweep::calibration_text(const std::string& name, const std::string& existing,
                                     const std::string& date, std::string* text,
                                     std::string* why) const {
    const bool fits = settings_.reflection ? is_reflection_standard(name) : name == "thru" || name == "isolation";
    if (!fits) {
        *why = "'" + name + "' is not a standard of this sweep: " +
               (settings_.reflection ? "a reflection sweep measures the open, short or load"
                                     : "a transmission sweep measures the thru or the isolation");
        return false;
    }
    if (!complete()) {
        *why = "a standard needs every point of the plan measured, and " + incomplete_reason();
        return false;
    }
    // This asks whether a calibration is applied now, not whether the trace was corrected. The
    // reference plane and smoothing tests below also look at present settings, so changing one
    // after the run blocks storing too.
    if (calibrated()) {
        *why = "a standard must be measured without a calibration applied";
        return false;
    }
    if (!is_plain_reference(plane_)) {
        *why = "a standard is measured at the calibration plane: without electrical delay, port extension or "
               "another reference impedance";
        return false;
    }
    if (smoothPercent_ > 0.0) {
        *why = "a standard is stored as measured, without smoothing";
        return false;
    }
    if (!gateState_.empty()) {
        *why = "a standard must be measured as it is, not gated";
        return false;
    }
    // The standard is taken from trace_, which for reflection holds the bridge's raw readings, and
    // not from s11_. The kit is passed on only for reflection, even if one was set on a
    // transmission sweep.
    return calibration_with_standard(existing, calibration_settings_of(settings_),
                                     standard_from_trace(name, date, trace_), date, text, why,
                                     hasKit_ && settings_.reflection ? &kit_ : nullptr);
}

std::size_t MeasuredSweep::points_without_value() const {
    std::size_t missing = 0;
    for (std::size_t i = 0; i < trace_.s21Db.size(); ++i) {
        // One missing half is enough to count the point, and a point missing both counts once. A
        // magnitude of minus infinity is not NaN, so it counts as a value.
        if (std::isnan(trace_.s21Db[i]) || std::isnan(trace_.s21Deg[i])) ++missing;
    }
    return missing;
}

}  // namespace measure
