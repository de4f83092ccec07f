// The measurement layer's C interface: records in, records out, and the
// layer's own functions in between. No exception leaves it: each entry
// point that can fail catches what the layer or the allocator throws and
// answers -1 (or null) with the reason.
#include "ostrel_measure.h"

#include <complex>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "measure/calibration/kit_file.h"
#include "measure/checks/standard_checks.h"
#include "measure/defaults.h"
#include "measure/files/input_file.h"
#include "measure/files/whole_file.h"
#include "measure/formats/file_head.h"
#include "measure/measured_sweep.h"
#include "measure/plans/frequency_plan.h"
#include "measure/readouts/reflection_readouts.h"
#include "measure/timedomain/time_domain_csv.h"

#include "refusal.h"
#include "sweep_handle.h"

namespace {


// The copy comes from malloc because the C caller gives it back through ostrel_measure_free, which
// calls std::free. The extra byte carries the terminating zero, so "abc" takes 4 bytes. A failed
// malloc comes back as null, and callers here either turn that into a refusal or pass the null on.
char* copy_text(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// The text, or null with *why (the refusal, or that memory ran out).
char* text_or_refusal(bool made, const std::string& text, const std::string& reason, char* why,
                      size_t whySize) {
    // When made is false the text is ignored, and when it is true the reason is ignored, which is
    // why callers can pass an empty string for the one that does not apply.
    if (!made) {
        refuse(why, whySize, reason);
        return nullptr;
    }
    // An empty text is still a success: it becomes a one-byte allocation holding just the
    // terminator. Null is thus kept for failure, and callers can tell "nothing to say" from "could
    // not say it".
    char* copy = copy_text(text);
    if (copy == nullptr) refuse(why, whySize, "out of memory");
    return copy;
}

// The time-domain settings of the arguments. False, with *reason.
bool time_settings(int32_t mode, const char* window, double velocityFactor, measure::TimeDomainSettings* settings,
                   std::string* reason) {
    // The mode arrives as a plain integer from C, so it is checked before it is mapped to the
    // enum. Without this check the choice below would take 7, say, as low-pass.
    if (mode != OSTREL_MEASURE_TIME_LOWPASS && mode != OSTREL_MEASURE_TIME_BANDPASS) {
        *reason = "the time-domain mode must be low-pass (0) or band-pass (1)";
        return false;
    }
    settings->mode = mode == OSTREL_MEASURE_TIME_BANDPASS ? measure::TimeDomainMode::BandPass
                                                          : measure::TimeDomainMode::LowPass;
    // A null window is allowed and keeps the window that a new TimeDomainSettings starts with.
    // parse_window runs only for a given name and fills in the reason itself when it fails.
    if (window != nullptr && !measure::parse_window(window, &settings->window, reason)) return false;
    // The factor is stored before it is judged, so the settings may be used only when this
    // function returns true.
    settings->velocityFactor = velocityFactor;
    *reason = measure::velocity_factor_problem(velocityFactor);
    // The check answers with a text, and an empty one means the factor is acceptable. On success
    // the reason is therefore left empty as well.
    return reason->empty();
}

// A null date means the present moment as a UTC timestamp. A given date is passed on as written,
// which lets a caller produce the same text twice.
std::string date_or_now(const char* date) {
    return date != nullptr ? std::string(date) : measure::utc_timestamp(measure::sweep_time());
}

// The record starts zeroed, so a marker that was not found has 0 for both frequency and dB. As 0
// dB is also a possible reading, a reader must test found and not the values.
OstrelMeasureMarker marker_record(const measure::Marker& marker) {
    OstrelMeasureMarker record{};
    record.found = marker.found ? 1 : 0;
    if (marker.found) {
        record.frequencyHz = marker.frequencyHz;
        record.db = marker.db;
    }
    return record;
}

// Both the single conversion and the sweep build their detector model here, so the same settings
// give both the same slopes and offsets. A new detector setting has to be copied here to reach
// either of them. The settings pointer must not be null.
measure::DetectorModel model_of(const OstrelMeasureSettings* settings) {
    measure::DetectorModel model;
    model.magnitudeMicrovoltsPerDb = settings->magnitudeMicrovoltsPerDb;
    model.magnitudeMicrovoltsAt0Db = settings->magnitudeMicrovoltsAt0Db;
    model.phaseMicrovoltsPerDegree = settings->phaseMicrovoltsPerDegree;
    model.phaseMicrovoltsAt0Degrees = settings->phaseMicrovoltsAt0Degrees;
    model.attenuationStepDb = settings->attenuationStepDb;
    return model;
}

// Lets a caller ask for just some columns: a null array is skipped. The value is cast to the
// array's element type, and the index is not checked, so the array must hold as many rows as the
// calling loop writes.
template <typename T, typename Value>
void put(T* column, std::size_t index, Value value) {
    if (column != nullptr) column[index] = static_cast<T>(value);
}

}  // namespace

extern "C" {

// The number is the one this library was built with, so a caller can compare it with the constant
// in the header it was compiled against.
int32_t ostrel_measure_api_version(void) { return OSTREL_MEASURE_API_VERSION; }

// The whole record is zeroed before the defaults go in, so a field added later starts at 0 until
// it gets a line here. Callers can start from this record and change just the fields they care
// about.
void ostrel_measure_default_settings(OstrelMeasureSettings* settings) {
    *settings = OstrelMeasureSettings{};
    settings->referenceClockHz = measure::kDefaultReferenceClockHz;
    settings->speedCode = measure::kDefaultSpeedCode;
    settings->settleMicroseconds = measure::kDefaultSettleMicroseconds;
    settings->selector = OSTREL_ADC_BOTH;
    settings->attenuation = 0;
    settings->averages = measure::kDefaultAverages;
    settings->timeoutMilliseconds = measure::kDefaultTimeoutMilliseconds;
    settings->retries = measure::kDefaultRetries;
    settings->magnitudeMicrovoltsPerDb = measure::kDefaultMagnitudeMicrovoltsPerDb;
    settings->magnitudeMicrovoltsAt0Db = measure::kDefaultMagnitudeMicrovoltsAt0Db;
    settings->phaseMicrovoltsPerDegree = measure::kDefaultPhaseMicrovoltsPerDegree;
    settings->phaseMicrovoltsAt0Degrees = measure::kDefaultPhaseMicrovoltsAt0Degrees;
    settings->attenuationStepDb = measure::kDefaultAttenuationStepDb;
    // Both this flag and allowRepeats are integers read as booleans: ostrel_measure_create takes 0
    // as off and any other value as on.
    settings->reflection = 0;
    settings->allowRepeats = 0;
    settings->groupDelayAperture = measure::kDefaultGroupDelayAperture;
}

// Converts one pair of readings without a sweep. The attenuation enters the magnitude alone; the
// phase call does not take it. Both results are written unconditionally, so db and degrees must
// point to real storage.
void ostrel_measure_convert(const OstrelMeasureSettings* settings, int32_t magnitudeMicrovolts,
                            int32_t magnitudeRange, int32_t phaseMicrovolts, int32_t phaseRange,
                            double* db, double* degrees) {
    const measure::DetectorModel model = model_of(settings);
    *db = measure::magnitude_db(model, {true, magnitudeMicrovolts, magnitudeRange},
                                settings->attenuation);
    *degrees = measure::phase_degrees(model, {true, phaseMicrovolts, phaseRange});
}

// Works in stages: copy the settings, build the frequency plan, check the two together, then look
// for repeated tuning words. The first stage that objects supplies the reason, and later ones are
// skipped. A handle is allocated only after all have passed; the caller owns it and ends it with
// ostrel_measure_destroy.
OstrelMeasureSweep* ostrel_measure_create(const OstrelMeasureSettings* settings, int32_t spacing,
                                          uint32_t startHz, uint32_t stopHz, uint32_t points,
                                          const uint32_t* list, uint32_t listCount, char* why,
                                          size_t whySize) {
    try {
        measure::SweepSettings made;
        // The reference clock is not copied with these fields. It goes to the plan makers below,
        // which need it to work out the tuning words.
        made.loop.speedCode = settings->speedCode;
        made.loop.settleMicroseconds = settings->settleMicroseconds;
        made.loop.selector = settings->selector;
        made.loop.attenuation = settings->attenuation;
        made.loop.averages = settings->averages;
        made.loop.timeoutMilliseconds = settings->timeoutMilliseconds;
        made.loop.retries = settings->retries;
        made.reflection = settings->reflection != 0;
        made.groupDelayAperture = settings->groupDelayAperture;
        made.detector = model_of(settings);

        std::string reason;
        bool planned = false;
        // A list uses list and listCount and ignores startHz, stopHz and points; the other
        // spacings do the reverse.
        if (spacing == OSTREL_MEASURE_SPACING_LIST) {
            // The list is copied, so the caller may release its array once this function returns.
            // It must hold at least listCount values.
            const std::vector<uint32_t> hertz(list, list + listCount);
            planned = measure::make_list_plan(hertz, settings->referenceClockHz, &made.plan, &reason);
        } else if (spacing == OSTREL_MEASURE_SPACING_LIN || spacing == OSTREL_MEASURE_SPACING_LOG ||
                   spacing == OSTREL_MEASURE_SPACING_HARMONIC) {
            // Linear can be the fallback here because the enclosing condition has let in just
            // three spacings. A new spacing needs a place in both that condition and this choice,
            // or it would be swept as linear.
            const measure::Spacing swept = spacing == OSTREL_MEASURE_SPACING_LOG ? measure::Spacing::Logarithmic
                                           : spacing == OSTREL_MEASURE_SPACING_HARMONIC ? measure::Spacing::Harmonic
                                                                                        : measure::Spacing::Linear;
            planned = measure::make_swept_plan(swept, startHz, stopHz, points, settings->referenceClockHz,
                                               &made.plan, &reason);
        } else {
            reason = "the spacing must be lin, log, harmonic or a list";
        }
        // Runs only with a finished plan. After a failed one, this assignment would replace the
        // plan maker's reason with an unrelated one or with nothing.
        if (planned) {
            reason = measure::sweep_settings_problem(made);
            planned = reason.empty();
        }
        // Two planned frequencies can lie so close that they get the same tuning word, and the
        // second point would then measure the first one again. That is refused unless the caller
        // has allowed it.
        if (planned && settings->allowRepeats == 0) {
            reason = measure::repeated_word_problem(made.plan);
            if (!reason.empty()) {
                // Finishes the sentence with the way out that this interface offers, the
                // allowRepeats setting.
                reason += ", or allow repeats";
                planned = false;
            }
        }
        if (!planned) {
            refuse(why, whySize, reason);
            return nullptr;
        }
        // The unique_ptr owns the handle while the sweep is built and moved in, so an exception
        // there frees it. release then hands ownership to the caller as the last step.
        auto sweep = std::make_unique<OstrelMeasureSweep>();
        sweep->sweep = measure::MeasuredSweep(made);
        return sweep.release();
    } catch (const std::exception& error) {
        refuse(why, whySize, error.what());
        return nullptr;
    }
}

// On success the caller owns the array and frees it with ostrel_measure_free. A list that does not
// parse leaves both hertz and count as they were, so they are to be read only after a return of 0.
int32_t ostrel_measure_parse_frequency_list(const char* text, uint32_t referenceClockHz,
                                            uint32_t** hertz, uint32_t* count, char* why,
                                            size_t whySize) {
    try {
        std::vector<uint32_t> parsed;
        std::string reason;
        if (!measure::parse_frequency_list(text, referenceClockHz, &parsed, &reason)) {
            return refuse(why, whySize, reason);
        }
        *hertz = static_cast<uint32_t*>(std::malloc((parsed.size() + 1) * sizeof(uint32_t)));
        // The request has one element more than needed, because malloc may answer a request for 0
        // bytes with null even when memory is left. With 3 frequencies it asks for 16 bytes and
        // fills 12; with none it still asks for 4.
        if (*hertz == nullptr) return refuse(why, whySize, "out of memory");
        std::memcpy(*hertz, parsed.data(), parsed.size() * sizeof(uint32_t));
        *count = static_cast<uint32_t>(parsed.size());
        return 0;
    } catch (const std::exception& error) {
        return refuse(why, whySize, error.what());
    }
}

// Deleting null does nothing, so a handle from a failed create may be passed. Any other handle is
// invalid afterwards, while texts and arrays obtained through it are separate allocations and stay
// usable.
void ostrel_measure_destroy(OstrelMeasureSweep* sweep) { delete sweep; }

// Counts the points planned, whether or not they have been measured.
uint32_t ostrel_measure_point_count(const OstrelMeasureSweep* sweep) {
    return static_cast<uint32_t>(sweep->sweep.planned_count());
}

// This is the number of rows that ostrel_measure_columns and ostrel_measure_gated_response write,
// so size their arrays by it. After a run that stopped early it can be lower than the planned
// count.
uint32_t ostrel_measure_measured_count(const OstrelMeasureSweep* sweep) {
    return static_cast<uint32_t>(sweep->sweep.measured_count());
}

// Writes one row for each tuning word in the plan, with the three lists running in parallel. It
// needs no run beforehand, and a null array is left out.
void ostrel_measure_plan(const OstrelMeasureSweep* sweep, uint32_t* plannedHz,
                         uint32_t* tuningWords, uint32_t* frequencyHz) {
    const measure::FrequencyPlan& plan = sweep->sweep.settings().plan;
    for (std::size_t i = 0; i < plan.tuningWords.size(); ++i) {
        put(plannedHz, i, plan.plannedHz[i]);
        put(tuningWords, i, plan.tuningWords[i]);
        put(frequencyHz, i, plan.frequencyHz[i]);
    }
}

int32_t ostrel_measure_set_calibration(OstrelMeasureSweep* sweep, const char* text, char* why,
                                       size_t whySize) {
    try {
        measure::Calibration calibration;
        std::string reason;
        // The text is parsed into a local calibration first, and the sweep is asked to apply it
        // only if that worked. A text that cannot be parsed therefore never reaches the sweep, and
        // whichever step fails has set the reason.
        if (!measure::parse_calibration(text, &calibration, &reason) ||
            !sweep->sweep.apply_calibration(calibration, &reason)) {
            return refuse(why, whySize, reason);
        }
        return 0;
    } catch (const std::exception& error) {
        return refuse(why, whySize, error.what());
    }
}

int32_t ostrel_measure_set_kit(OstrelMeasureSweep* sweep, const char* text, char* why, size_t whySize) {
    try {
        measure::CalibrationKit kit;
        std::string reason;
        // Null is caught before parsing, so that it gets a reason of its own.
        if (text == nullptr) return refuse(why, whySize, "no kit text was given");
        if (!measure::parse_kit(text, &kit, &reason)) return refuse(why, whySize, reason);
        // Reached only with a fully parsed kit, so a refused text leaves the sweep with the kit it
        // had.
        sweep->sweep.set_kit(kit);
        return 0;
    } catch (const std::exception& error) {
        return refuse(why, whySize, error.what());
    }
}

int32_t ostrel_measure_set_reference_plane(OstrelMeasureSweep* sweep, double electricalDelayNs,
                                           double portExtensionNs, double portExtensionLossDb,
                                           double referenceOhm, char* why, size_t whySize) {
    try {
        // The four values travel as one plane, so the sweep judges them together. A caller who
        // wants to change one must pass the other three again.
        measure::ReferencePlane plane;
        plane.electricalDelayNs = electricalDelayNs;
        plane.portExtensionNs = portExtensionNs;
        plane.portExtensionLossDb = portExtensionLossDb;
        plane.referenceOhm = referenceOhm;
        std::string reason;
        if (!sweep->sweep.set_reference_plane(plane, &reason)) return refuse(why, whySize, reason);
        return 0;
    } catch (const std::exception& error) {
        return refuse(why, whySize, error.what());
    }
}

// There is no buffer for a reason here, so null is the one sign of failure. The text belongs to
// the caller.
char* ostrel_measure_calibration_state(const OstrelMeasureSweep* sweep) {
    try {
        return copy_text(sweep->sweep.calibration_state());
    } catch (const std::exception&) {
        return nullptr;
    }
}

uint32_t ostrel_measure_interpolated_from(const OstrelMeasureSweep* sweep) {
    return static_cast<uint32_t>(sweep->sweep.interpolated_from());
}

// Measures the sweep and turns its outcome into one of four codes. The callback is called with the
// context and the point's index; a return of 0 asks to stop and anything else to go on.
// stopRequest is of the type that a signal handler may set.
int32_t ostrel_measure_run(OstrelMeasureSweep* sweep, VNADeviceHelper* instrument,
                           OstrelMeasurePointCallback onPoint, void* context,
                           const volatile sig_atomic_t* stopRequest,
                           OstrelMeasureFailure* failure) {
    measure::Failure stopped;
    bool done = false;
    try {
        done = sweep->sweep.run(
            instrument,
            [&](const measure::PointResult& point) {
                // A null callback counts as "go on", so a caller who wants no progress reports can
                // leave it out.
                return onPoint == nullptr || onPoint(context, point.index) != 0;
            },
            stopRequest);
        stopped = sweep->sweep.failure();
    } catch (const std::exception& error) {
        // An exception is reported like a device failure, with its message in the place of the
        // failing call's name. The index, frequency and attempts keep their initial values, since
        // no point can be named.
        stopped.reason = measure::StopReason::Device;
        stopped.call = error.what();
        stopped.code = OSTREL_DEVICE_ERROR;
    }
    // Success returns before the failure record is touched, so the record has a meaning only with
    // the other return codes.
    if (done) return OSTREL_MEASURE_DONE;
    // The record is optional; without it the caller still learns the kind of stop from the return
    // code.
    if (failure != nullptr) {
        *failure = OstrelMeasureFailure{};
        failure->beforeFirstPoint = stopped.beforeFirstPoint ? 1 : 0;
        failure->index = stopped.index;
        failure->frequencyHz = stopped.frequencyHz;
        failure->reading = stopped.reading;
        failure->code = stopped.code;
        failure->attempts = stopped.attempts;
        // At most one character less than the field holds is copied. The record was zeroed above,
        // so the last byte stays 0 and a longer text is cut but still ends properly.
        std::strncpy(failure->call, stopped.call.c_str(), sizeof failure->call - 1);
    }
    // Two kinds of stop have codes of their own. All others, including the device failure set for
    // an exception, come out as failed, and so would a reason added later.
    switch (stopped.reason) {
        case measure::StopReason::Requested: return OSTREL_MEASURE_REQUESTED;
        case measure::StopReason::Caller: return OSTREL_MEASURE_CALLER;
        default: return OSTREL_MEASURE_FAILED;
    }
}

// Gathers each row from the measured points, the trace and values worked out here. Arrays the
// caller left null are skipped, but the columns record itself must exist.
void ostrel_measure_columns(const OstrelMeasureSweep* sweep, const OstrelMeasureColumns* columns) {
    const measure::MeasuredSweep& measured = sweep->sweep;
    const measure::Trace& trace = measured.trace();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The loop ends at the measured count, not the planned one. If 40 of 101 points were measured,
    // rows 0 to 39 are written and the rest of the caller's arrays stays as it was.
    for (std::size_t i = 0; i < measured.measured_count(); ++i) {
        const measure::PointResult& point = measured.points()[i];
        put(columns->plannedHz, i, trace.plannedHz[i]);
        put(columns->frequencyHz, i, trace.frequencyHz[i]);
        put(columns->tuningWord, i, point.tuningWord);
        put(columns->s21Db, i, trace.s21Db[i]);
        put(columns->s21Deg, i, trace.s21Deg[i]);
        // The trace holds decibels and degrees; s21_at gives the same point as a complex number,
        // and ostrel_measure_gated_response uses it too.
        const std::complex<double> s21 = measure::s21_at(trace, i);
        put(columns->s21Real, i, s21.real());
        put(columns->s21Imag, i, s21.imag());
        put(columns->groupDelayNs, i, trace.groupDelayNs[i]);
        // The words, counts and microvolts come from the point as it was read, while the two range
        // columns come from the trace.
        put(columns->magnitudeWord, i, point.magnitude.lastWord);
        put(columns->magnitudeCounts, i, point.magnitude.counts);
        put(columns->magnitudeMicrovolts, i, point.magnitude.microvolts);
        put(columns->magnitudeRange, i, trace.magnitudeRange[i]);
        put(columns->phaseWord, i, point.phase.lastWord);
        put(columns->phaseCounts, i, point.phase.counts);
        put(columns->phaseMicrovolts, i, point.phase.microvolts);
        put(columns->phaseRange, i, trace.phaseRange[i]);
        put(columns->ddsStamp, i, point.ddsStamp);
        put(columns->startStamp, i, point.startStamp);
        put(columns->doneStamp, i, point.doneStamp);
        put(columns->attempts, i, point.attempts);
        // Without a reflection measurement the value is NaN and not 0, because a reflection of 0
        // would read as a perfect match. Checking first also keeps s11 from being indexed when the
        // sweep is not a reflection one.
        const measure::Complex reflection =
            measured.reflection() ? measured.s11()[i] : measure::Complex{nan, nan};
        // A reflection is only a ratio, so ohms need the reference resistance from the reference
        // plane. With 50 ohm, for example, a reflection of one third stands for a load of 100 ohm.
        const measure::ReflectionReadout readout =
            measure::reflection_readout(reflection, measured.reference_plane().referenceOhm);
        put(columns->s11Real, i, reflection.real());
        put(columns->s11Imag, i, reflection.imag());
        put(columns->s11Db, i, readout.s11Db);
        put(columns->s11Deg, i, readout.s11Degrees);
        put(columns->returnLossDb, i, readout.returnLossDb);
        put(columns->vswr, i, readout.vswr);
        put(columns->resistanceOhm, i, readout.resistanceOhm);
        put(columns->reactanceOhm, i, readout.reactanceOhm);
        put(columns->synthesisedHz, i, trace.synthesisedHz[i]);
    }
}

int32_t ostrel_measure_is_calibrated(const OstrelMeasureSweep* sweep) {
    return sweep->sweep.calibrated() ? 1 : 0;
}

int32_t ostrel_measure_is_complete(const OstrelMeasureSweep* sweep) {
    return sweep->sweep.complete() ? 1 : 0;
}

void ostrel_measure_markers(const OstrelMeasureSweep* sweep, OstrelMeasureMarkers* markers) {
    *markers = OstrelMeasureMarkers{};
    try {
        // The markers are computed in full before a field is written. If that throws, the record
        // keeps the zeros set above and each found flag reads 0.
        const measure::Markers found = sweep->sweep.markers();
        markers->peak = marker_record(found.peak);
        markers->lower3Db = marker_record(found.lower3Db);
        markers->upper3Db = marker_record(found.upper3Db);
        markers->bandFound = found.bandFound ? 1 : 0;
        // Width, centre and Q have a meaning only together with bandFound; otherwise they stay 0.
        if (found.bandFound) {
            markers->bandwidthHz = found.bandwidthHz;
            markers->centreHz = found.centreHz;
            markers->loadedQ = found.loadedQ;
        }
        markers->minimum = marker_record(found.minimum);
    } catch (const std::exception&) {
        // Out of memory: no marker found.
    }
}

void ostrel_measure_reflection_markers(const OstrelMeasureSweep* sweep,
                                       OstrelMeasureReflectionMarkers* markers) {
    *markers = OstrelMeasureReflectionMarkers{};
    try {
        // Here the values are copied whether or not their flag is set, unlike in
        // ostrel_measure_markers. The reader must test minimumFound and spanFound before using the
        // numbers that go with them.
        const measure::ReflectionMarkers found = sweep->sweep.reflection_markers();
        markers->minimumFound = found.minimumFound ? 1 : 0;
        markers->minimumHz = found.minimumHz;
        markers->minimumDb = found.minimumDb;
        markers->returnLossDb = found.returnLossDb;
        markers->vswr = found.vswr;
        markers->spanFound = found.spanFound ? 1 : 0;
        markers->spanLowHz = found.spanLowHz;
        markers->spanHighHz = found.spanHighHz;
        markers->lowEdgeOpen = found.lowEdgeOpen ? 1 : 0;
        markers->highEdgeOpen = found.highEdgeOpen ? 1 : 0;
    } catch (const std::exception&) {
        // Out of memory: no marker found.
    }
}

char* ostrel_measure_failure_text(const OstrelMeasureSweep* sweep) {
    try {
        return copy_text(sweep->sweep.failure_detail());
    } catch (const std::exception&) {
        return nullptr;
    }
}

// With no buffer for a reason, an exception is answered with 0.0.
double ostrel_measure_unambiguous_delay_ns(const OstrelMeasureSweep* sweep) {
    try {
        return sweep->sweep.unambiguous_delay_ns();
    } catch (const std::exception&) {
        return 0.0;
    }
}

char* ostrel_measure_warnings_text(const OstrelMeasureSweep* sweep) {
    try {
        std::string text;
        // Each warning becomes a line with its own newline, the last one included. A sweep without
        // warnings gives an empty string, not null, so null still means that the text could not be
        // made.
        for (const std::string& warning : sweep->sweep.warnings()) text += warning + "\n";
        return copy_text(text);
    } catch (const std::exception&) {
        return nullptr;
    }
}

char* ostrel_measure_csv_text(const OstrelMeasureSweep* sweep) {
    try {
        return copy_text(sweep->sweep.csv_text());
    } catch (const std::exception&) {
        return nullptr;
    }
}

char* ostrel_measure_touchstone_text(const OstrelMeasureSweep* sweep, const char* fileName,
                                     int32_t format, const char* date, char* why, size_t whySize) {
    try {
        // RI and MA are matched by name, and any other number is written as decibels and angle.
        // The format is therefore never a cause for refusal here.
        const measure::TouchstoneFormat chosen =
            format == OSTREL_MEASURE_TOUCHSTONE_MA   ? measure::TouchstoneFormat::Ma
            : format == OSTREL_MEASURE_TOUCHSTONE_RI ? measure::TouchstoneFormat::Ri
                                                     : measure::TouchstoneFormat::Db;
        std::string text, reason;
        // A null file name is replaced by an empty one, since a C++ string must not be built from
        // a null pointer.
        const bool made = sweep->sweep.touchstone_text(fileName != nullptr ? fileName : "", chosen,
                                                       date_or_now(date), &text, &reason);
        return text_or_refusal(made, text, reason, why, whySize);
    } catch (const std::exception& error) {
        refuse(why, whySize, error.what());
        return nullptr;
    }
}

// Reports the sweep's own markers; ostrel_measure_marker_readouts is the form that takes
// frequencies and levels from the caller.
char* ostrel_measure_markers_text(const OstrelMeasureSweep* sweep, char* why, size_t whySize) {
    try {
        std::string text, reason;
        const bool made = sweep->sweep.markers_text(&text, &reason);
        return text_or_refusal(made, text, reason, why, whySize);
    } catch (const std::exception& error) {
        refuse(why, whySize, error.what());
        return nullptr;
    }
}

char* ostrel_measure_marker_readouts(const OstrelMeasureSweep* sweep, const double* atHz,
                                     size_t atCount, int32_t deltaTo, const double* levelsDb,
                                     size_t levelCount, int32_t format, char* why, size_t whySize) {
    try {
        // The counts are checked before either array is read, so an absurd count never leads to
        // reading past its end. If both are too high, the markers are named: 9 markers and 12
        // levels give the message about 9 markers. The limit is written out in both messages, so
        // they must change along with the constants.
        if (atCount > measure::kMaxPlacedMarkers || levelCount > measure::kMaxBandwidthLevels) {
            refuse(why, whySize,
                   atCount > measure::kMaxPlacedMarkers
                       ? std::to_string(atCount) + " markers were asked for; at most 8 can be placed"
                       : std::to_string(levelCount) + " bandwidth levels were asked for; at most 8 can be read");
            return nullptr;
        }
        // A null array is fine as long as its count is 0; the two are judged separately, so a
        // caller may ask for markers without levels or the reverse.
        if ((atCount > 0 && atHz == nullptr) || (levelCount > 0 && levelsDb == nullptr)) {
            refuse(why, whySize, "a count of markers or levels was given without them");
            return nullptr;
        }
        if (format != OSTREL_MEASURE_MARKERS_TEXT && format != OSTREL_MEASURE_MARKERS_JSON) {
            refuse(why, whySize, "the format must be 0 (text) or 1 (JSON)");
            return nullptr;
        }
        measure::MarkerRequest request;
        // The values are copied into the request, and a count of 0 leaves the list empty without
        // touching its pointer.
        if (atCount > 0) request.atHz.assign(atHz, atHz + atCount);
        if (levelCount > 0) request.levelsDb.assign(levelsDb, levelsDb + levelCount);
        request.deltaTo = deltaTo;
        std::string text, reason;
        // Both formats are made from the same request and end the same way, so they differ in
        // layout and share the handling of refusals.
        const bool made = format == OSTREL_MEASURE_MARKERS_JSON
                              ? sweep->sweep.markers_json(request, &text, &reason)
                              : sweep->sweep.markers_text(request, &text, &reason);
        return text_or_refusal(made, text, reason, why, whySize);
    } catch (const std::exception& error) {
        refuse(why, whySize, error.what());
        return nullptr;
    }
}

char* ostrel_measure_calibration_text(const OstrelMeasureSweep* sweep, const char* name,
                                      const char* existing, const char* date, char* why,
                                      size_t whySize) {
    try {
        std::string text, reason;
        // A null existing text is passed on as an empty one, and a null date as the present time.
        // The result is returned as text; storing it is left to the caller, for instance with
        // ostrel_measure_write_file.
        const bool made = sweep->sweep.calibration_text(
            name, existing != nullptr ? existing : "", date_or_now(date), &text, &reason);
        return text_or_refusal(made, text, reason, why, whySize);
    } catch (const std::exception& error) {
        refuse(why, whySize, error.what());
        return nullptr;
    }
}

char* ostrel_measure_calibration_warnings(const OstrelMeasureSweep* sweep) {
    try {
        std::string text;
        for (const std::string& warning : sweep->sweep.calibration_warnings()) text += warning + "\n";
        return copy_text(text);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Works from the calibration text alone, so a calibration can be examined before any sweep exists.
// reflection picks the path whose standards are looked at, with any value but 0 meaning
// reflection.
char* ostrel_measure_standard_warnings(const char* calibrationText, int32_t reflection, char* why,
                                       size_t whySize) {
    try {
        measure::Calibration calibration;
        std::string reason;
        // The null test comes first and stops the evaluation, so the parser is never given a null
        // text. The line after the test supplies the reason the parser could not.
        const bool parsed = calibrationText != nullptr &&
                            measure::parse_calibration(calibrationText, &calibration, &reason);
        if (calibrationText == nullptr) reason = "no calibration text";
        std::string text;
        if (parsed) {
            for (const std::string& warning : measure::standard_warnings_for_path(calibration, reflection != 0)) {
                text += warning + "\n";
            }
        }
        // Parsing decides success, not the number of warnings: a calibration with nothing to warn
        // about gives an empty string, and one that could not be read gives null.
        return text_or_refusal(parsed, text, reason, why, whySize);
    } catch (const std::exception& error) {
        refuse(why, whySize, error.what());
        return nullptr;
    }
}

int32_t ostrel_measure_write_file(const char* path, const char* text, char* why, size_t whySize) {
    try {
        std::string reason;
        if (!measure::write_file_whole(path, text, &reason)) return refuse(why, whySize, reason);
        return 0;
    } catch (const std::exception& error) {
        return refuse(why, whySize, error.what());
    }
}

char* ostrel_measure_read_file(const char* path, char* why, size_t whySize) {
    try {
        std::string text, reason;
        const bool read = measure::read_text_file(path, &text, &reason);
        return text_or_refusal(read, text, reason, why, whySize);
    } catch (const std::exception& error) {
        refuse(why, whySize, error.what());
        return nullptr;
    }
}

// For memory that came from malloc: the texts and the frequency list. A sweep handle was made with
// new and must go to ostrel_measure_destroy instead. Null is allowed.
void ostrel_measure_free(void* memory) { std::free(memory); }

// Returns the number of rows, or -1 with the reason. A caller can ask with a capacity of 0 first,
// allocate that many rows and call again with the same settings. Each output pointer may be null.
int32_t ostrel_measure_time_domain(const OstrelMeasureSweep* sweep, int32_t mode, const char* window,
                                   double velocityFactor, double* timeNs, double* distanceM, double* impulse,
                                   double* step, double* stepOhm, uint32_t capacity, double* resolutionNs,
                                   double* rangeNs, char* why, size_t whySize) {
    try {
        if (sweep == nullptr) return refuse(why, whySize, "no sweep");
        measure::TimeDomainSettings settings;
        measure::TimeDomainResponse response;
        std::string reason;
        // The transform runs only if the settings were accepted, and whichever of the two fails
        // has filled in the reason.
        if (!time_settings(mode, window, velocityFactor, &settings, &reason) ||
            !sweep->sweep.time_domain(settings, &response, &reason)) {
            return refuse(why, whySize, reason);
        }
        // Resolution and range are written before the capacity is looked at, so a call that only
        // asks for the size gets them too.
        if (resolutionNs != nullptr) *resolutionNs = response.resolutionNs;
        if (rangeNs != nullptr) *rangeNs = response.rangeNs;
        const std::size_t rows = response.timeNs.size();
        // The rows are written all or not at all. With 512 rows and a capacity of 500 nothing is
        // written and 512 is returned, so a result above the capacity tells the caller that the
        // arrays are still untouched.
        if (capacity >= rows) {
            const double none = std::numeric_limits<double>::quiet_NaN();
            for (std::size_t i = 0; i < rows; ++i) {
                if (timeNs != nullptr) timeNs[i] = response.timeNs[i];
                if (distanceM != nullptr) distanceM[i] = response.distanceM[i];
                if (impulse != nullptr) impulse[i] = response.impulse[i];
                // A response may come without a step or its impedance, in which case that list is
                // empty. Its column is then filled with NaN, which keeps the rows aligned and
                // cannot be mistaken for a measured 0.
                if (step != nullptr) step[i] = response.step.empty() ? none : response.step[i];
                if (stepOhm != nullptr) stepOhm[i] = response.stepOhm.empty() ? none : response.stepOhm[i];
            }
        }
        return static_cast<int32_t>(rows);
    } catch (const std::exception&) {
        return refuse(why, whySize, "out of memory");
    }
}

// Goes through the same settings check and transform as ostrel_measure_time_domain, so equal
// arguments give the same response, here as a text the caller frees.
char* ostrel_measure_time_domain_csv(const OstrelMeasureSweep* sweep, int32_t mode, const char* window,
                                     double velocityFactor, const char* date, char* why, size_t whySize) {
    try {
        if (sweep == nullptr) return text_or_refusal(false, "", "no sweep", why, whySize);
        measure::TimeDomainSettings settings;
        measure::TimeDomainResponse response;
        std::string reason;
        const bool made = time_settings(mode, window, velocityFactor, &settings, &reason) &&
                          sweep->sweep.time_domain(settings, &response, &reason);
        if (!made) return text_or_refusal(false, "", reason, why, whySize);
        // The sweep's description goes in with the response, so the text also says which
        // measurement it came from and carries the date.
        return text_or_refusal(
            true, measure::time_domain_csv_text(response, sweep->sweep.description(date_or_now(date))), "", why,
            whySize);
    } catch (const std::exception&) {
        refuse(why, whySize, "out of memory");
        return nullptr;
    }
}

// Gives the sweep's response with the gate applied, one complex value for each measured point.
// real and imag need room for the measured count, and either may be null.
int32_t ostrel_measure_gated_response(const OstrelMeasureSweep* sweep, int32_t mode, const char* window,
                                      double velocityFactor, const char* gate, const char* gateWindow,
                                      double* real, double* imag, char* why, size_t whySize) {
    try {
        if (sweep == nullptr || gate == nullptr) return refuse(why, whySize, "no sweep or no gate");
        measure::TimeDomainSettings settings;
        std::string reason;
        if (!time_settings(mode, window, velocityFactor, &settings, &reason)) return refuse(why, whySize, reason);
        // Must come before parse_gate and apply_gate, because both are given these settings and
        // would otherwise work without knowing which kind of sweep this is.
        settings.reflection = sweep->sweep.reflection();
        measure::TimeGate shaped;
        // The gate has a window apart from the transform's, and null keeps the one a new TimeGate
        // starts with. The prefix in the refusal tells the caller which of the two names was
        // wrong.
        if (gateWindow != nullptr && !measure::parse_window(gateWindow, &shaped.window, &reason)) {
            return refuse(why, whySize, "the gate's window: " + reason);
        }
        if (!measure::parse_gate(gate, settings, &shaped, &reason)) return refuse(why, whySize, reason);
        // The gate is applied to a copy, so the caller's sweep keeps its ungated data. Calling
        // again with another gate therefore starts from the measurement, and gates do not pile up.
        measure::MeasuredSweep gated = sweep->sweep;
        if (!gated.apply_gate(settings, shaped, &reason)) return refuse(why, whySize, reason);
        for (std::size_t i = 0; i < gated.measured_count(); ++i) {
            // The value is s11 for a reflection sweep and s21 otherwise. Its ungated counterpart
            // is in the matching real and imaginary columns of ostrel_measure_columns, row for
            // row.
            const std::complex<double> value =
                gated.reflection() ? gated.s11()[i] : measure::s21_at(gated.trace(), i);
            if (real != nullptr) real[i] = value.real();
            if (imag != nullptr) imag[i] = value.imag();
        }
        return 0;
    } catch (const std::exception&) {
        return refuse(why, whySize, "out of memory");
    }
}

}  // extern "C"
