// A measured sweep: one whole measurement, from its settings to its files.
//
// It is made from the layer's own settings (the plan, how each point is
// measured, the detector model and the signal path) and, optionally, a
// calibration. run() measures it on an open instrument; each point is
// converted, calibrated and appended as soon as it is whole, and then
// handed to the caller. What it holds afterwards is everything the front
// ends show and write: the trace (S21, or S11 and its readouts), group
// delay, markers, whether and how it is calibrated, whether it is complete
// (and if not, where and why it stopped), and the texts of its files.
//
// Group delay is kept point by point, between neighbours in frequency over
// the settings' aperture: a point's delay needs the points around it in
// frequency, so the CSV row of a point is whole once they are measured
// (settled_rows) or the sweep has ended.
//
// Every file rule lives here: a Touchstone file needs a whole sweep, rising
// frequencies and a name that fits the path (.s2p for transmission, .s1p
// for reflection); a standard needs a whole, uncalibrated sweep at the
// calibration plane and a name the path measures ("thru", "isolation";
// "open", "short", "load"); markers are read off whole sweeps only.
#ifndef OSTREL_MEASURE_MEASURED_SWEEP_H
#define OSTREL_MEASURE_MEASURED_SWEEP_H

#include <csignal>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "measure/calibration/calibration.h"
#include "measure/calibration/calibration_kit.h"
#include "measure/calibration/one_port_calibration.h"
#include "measure/calibration/reference_plane.h"
#include "measure/defaults.h"
#include "measure/formats/touchstone.h"
#include "measure/loop/measuring_loop.h"
#include "measure/plans/frequency_plan.h"
#include "measure/readouts/marker_readouts.h"
#include "measure/readouts/markers.h"
#include "measure/readouts/reflection_markers.h"
#include "measure/traces/detector_model.h"
#include "measure/traces/group_delay_aperture.h"
#include "measure/traces/reference_trace.h"
#include "measure/traces/trace_math.h"
#include "measure/traces/trace.h"

namespace measure {

// Everything a sweep is measured and converted with.
struct SweepSettings {
    FrequencyPlan plan;
    LoopSettings loop;
    DetectorModel detector;
    bool reflection = false;  // S11 through the bridge instead of S21
    // Points the group delay is taken over (group_delay_aperture.h).
    std::uint32_t groupDelayAperture = kDefaultGroupDelayAperture;
};

// Empty when a sweep can be measured with these settings; otherwise why
// not: no points, an ADC selector other than first, second or both, no
// readings a point, a detector model that cannot be used, a reflection
// sweep that does not read both converters, a group delay aperture that
// cannot be used.
std::string sweep_settings_problem(const SweepSettings& settings);

// What a calibration must share with a sweep of these settings.
CalibrationSettings calibration_settings_of(const SweepSettings& settings);

// The Touchstone file a sweep on this path is written to: ".s1p" for
// reflection, ".s2p" for transmission.
const char* touchstone_extension(bool reflection);

// Empty when `fileName` fits the path; otherwise why not.
std::string touchstone_name_problem(bool reflection, const std::string& fileName);

// Empty when a sweep of these settings can have a Touchstone file under
// `fileName` (empty: not checked); otherwise why not, known before
// measuring: a name that does not fit the path, a converter not read (the
// file needs magnitude and phase), frequencies that do not rise.
std::string touchstone_settings_problem(const SweepSettings& settings, const std::string& fileName);

class MeasuredSweep {
public:
    MeasuredSweep() = default;
    explicit MeasuredSweep(const SweepSettings& settings);

    // Corrects the sweeps run from now on with `calibration`: its thru (and
    // its isolation, when it holds one) for transmission, the error terms
    // of its open, short and load for reflection. A calibration made over
    // another plan applies when every frequency of this one lies within its
    // span and every other setting agrees: its terms are then interpolated
    // (term_interpolation.h). False, with *why, when it was made with other
    // settings (the first difference named), this plan leaves its span (the
    // first frequency outside named) or it lacks what the path needs; the
    // sweep is then as it was.
    bool apply_calibration(const Calibration& calibration, std::string* why);

    // The kit whose standards a reflection calibration applied from now on
    // is solved against, and that calibration_text records; without one,
    // a calibration file's own kit, or ideal standards.
    void set_kit(const CalibrationKit& kit);
    // The kit the applied reflection calibration was solved against:
    // "ideal", or its name; empty when no reflection calibration is applied.
    const std::string& kit_name() const { return kitUsed_; }

    // Moves the results of the sweeps run from now on to `plane`
    // (reference_plane.h). False, with *why, for values this path cannot
    // use; the sweep is then as it was.
    bool set_reference_plane(const ReferencePlane& plane, std::string* why);
    const ReferencePlane& reference_plane() const { return plane_; }

    // How many calibration points the applied calibration was interpolated
    // from; 0 when it was made on this very plan (or none is applied).
    std::size_t interpolated_from() const { return interpolatedFrom_; }
    // True when the applied transmission calibration takes an isolation
    // out.
    bool isolation_applied() const { return hasIsolation_; }

    // Sets the instrument up and measures every point of the plan, after
    // dropping what an earlier run measured. `onPoint` (may be empty) is
    // handed each point once it is in the trace; false from it stops the
    // sweep. `stopRequest` (may be null) is looked at before every point
    // and reading. True when every point was measured.
    bool run(VNADeviceHelper* instrument, const PointSink& onPoint,
             const volatile std::sig_atomic_t* stopRequest);

    const SweepSettings& settings() const { return settings_; }
    bool reflection() const { return settings_.reflection; }
    const Trace& trace() const { return trace_; }
    const std::vector<PointResult>& points() const { return points_; }
    // A reflection sweep's S11 at each measured point, corrected when
    // calibrated; empty for a transmission sweep.
    const std::vector<Complex>& s11() const { return s11_; }

    bool calibrated() const;
    // What the applied calibration's standards show that such standards
    // cannot (standard_checks.h), one warning a line; empty when nothing.
    const std::vector<std::string>& calibration_warnings() const { return calibrationWarnings_; }
    // "uncalibrated", or which standards of which date correct it.
    std::string calibration_state() const;

    std::size_t planned_count() const { return settings_.plan.tuningWords.size(); }
    std::size_t measured_count() const { return points_.size(); }
    bool complete() const { return ran_ && failure_.reason == StopReason::None; }
    // Where and why the last run stopped (reason None when it did not).
    const Failure& failure() const { return failure_; }
    // Empty when complete; otherwise e.g. "12 of 101 points were measured
    // (the sweep was stopped)".
    std::string incomplete_reason() const;
    // After a failure on the instrument, where the sweep stopped and what
    // the failed call's result means there (failure_text.h); else empty.
    std::string failure_text() const;
    std::string failure_detail() const;  // the same without the call and its result

    // The CSV: its comment lines ("# ..." lines before the header: the
    // group delay's aperture and unambiguous range), its header, the row of
    // measured point `index`, and all of it.
    std::string csv_comments() const;
    std::string csv_header() const;
    std::string csv_row(std::size_t index) const;
    std::string csv_text() const;
    // How many rows from the first are final: every point their group
    // delay is taken from is measured. Rows after them may still change
    // until the sweep ends.
    std::size_t settled_rows() const;

    // The group delay the plan's steps leave unambiguous, +/- this many
    // nanoseconds (1 / (2 x the largest step)); 0 for a single point. In
    // words, e.g. "+/-1000 ns (1 / (2 x the 500 kHz step))"; empty then.
    double unambiguous_delay_ns() const;
    std::string unambiguous_delay_words() const;
    // What a reader of the measured points should be warned of, one
    // sentence each: a group delay that may be folded back, naming the
    // frequencies where the phase steps more than 90 degrees.
    std::vector<std::string> warnings() const;

    // Comment lines for a file's head, and the plot's title.
    std::vector<std::string> description(const std::string& date) const;
    std::string title(const std::string& date) const;

    // The Touchstone file's text. `fileName` (may be empty: not checked) is
    // the name it will be written under. False, with *why, for a name that
    // does not fit the path, frequencies that do not rise, or a sweep that
    // is not complete.
    bool touchstone_text(const std::string& fileName, TouchstoneFormat format,
                         const std::string& date, std::string* text, std::string* why) const;

    // The markers of a complete sweep: of |S21| for transmission, of S11
    // for reflection (only the one of the path is filled).
    Markers markers() const;
    ReflectionMarkers reflection_markers() const;
    // The markers as text (a transmission sweep's end with the unambiguous
    // group delay). False, with *why, when the sweep is not complete.
    bool markers_text(std::string* text, std::string* why) const;

    // What `request` asks for beyond the fixed searches, read off the
    // trace as it is (measured_sweep_markers.cpp).
    MarkerReadouts marker_readouts(const MarkerRequest& request) const;
    // The fixed searches' text followed by the readouts' lines, or the
    // readouts as JSON. False, with *why, when the sweep is not complete
    // or the request cannot be read (marker_request_problem).
    bool markers_text(const MarkerRequest& request, std::string* text, std::string* why) const;
    bool markers_json(const MarkerRequest& request, std::string* json, std::string* why) const;

    // The calibration file after storing this sweep as the standard `name`:
    // `existing` (the file's text; empty for a new file) with it stored.
    // False, with *why, for a name this path does not measure, a sweep that
    // is not complete, is calibrated or has its reference plane moved, or a
    // file that is not a calibration or was made with other settings. A
    // kit given (set_kit) to a reflection sweep is recorded in the file.
    bool calibration_text(const std::string& name, const std::string& existing,
                          const std::string& date, std::string* text, std::string* why) const;

    // How many measured points lack a whole value (a converter out of its
    // range, or not read).
    std::size_t points_without_value() const;

    // A reference to compare the sweep with, interpolated onto the plan's
    // planned frequencies (trace_interpolation.h). False, with *why, when
    // it holds the other parameter (S11 against S21) or does not cover
    // the plan (the first frequency outside named); the sweep is then as
    // it was. The CSV then ends with reference_db and reference_deg.
    bool set_reference(const ReferenceTrace& reference, std::string* why);
    bool has_reference() const { return !reference_.empty(); }
    const std::string& reference_name() const { return referenceName_; }
    // The reference at each planned point.
    const std::vector<Complex>& reference() const { return reference_; }
    // The maths shown beside the sweep (a reference is needed for any but
    // None); the CSV then ends with its dB and degrees too.
    void set_math(TraceMath math) { math_ = math; }
    TraceMath math() const { return math_; }
    // The sweep's value at measured point `index` (S21, or S11 for
    // reflection; smoothed when the sweep is), and the maths there.
    Complex value_at(std::size_t index) const;
    Complex math_at(std::size_t index) const;

    // Smooths the sweeps run from now on over `percent` % of the span
    // (smoothing.h), after calibration, once each run has ended; 0 turns it
    // off. False, with *why, for an aperture that is not one, or a plan
    // whose frequencies do not rise.
    bool set_smoothing(double percent, std::string* why);
    double smoothing() const { return smoothPercent_; }

private:
    void add(const PointResult& point);
    void correct_last_transmission(const PointResult& point);
    void smooth();
    bool has_group_delay() const;

    SweepSettings settings_;
    FrequencyOrder order_;  // the plan's points in frequency order
    std::vector<std::size_t> delayThrough_;  // delay_needs_through of order_
    bool hasThru_ = false;
    CalibrationStandard thru_;
    bool hasTerms_ = false;
    std::vector<OnePortErrorTerms> terms_;
    std::string reflectionState_;  // the calibration the terms came from, in words
    // Transmission corrected as complex values, one a point of the plan:
    // when interpolated or with an isolation (an exact thru alone divides
    // in dB and degrees, thru_).
    bool complexThru_ = false;
    std::vector<Complex> thruAt_;
    bool hasIsolation_ = false;
    std::vector<Complex> isolationAt_;
    std::string isolationDate_;
    std::size_t interpolatedFrom_ = 0;
    bool hasKit_ = false;
    CalibrationKit kit_;
    std::string kitUsed_;
    ReferencePlane plane_;
    std::vector<std::string> calibrationWarnings_;
    bool ran_ = false;
    Trace trace_;
    std::vector<PointResult> points_;
    std::vector<Complex> s11_;
    Failure failure_;
    std::string referenceName_;
    std::vector<Complex> reference_;
    TraceMath math_ = TraceMath::None;
    double smoothPercent_ = 0.0;
};

}  // namespace measure

#endif
