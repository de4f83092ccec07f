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

#include "measure/calibration.h"
#include "measure/csv_format.h"
#include "measure/frequency_plan.h"
#include "measure/markers.h"
#include "measure/one_port_calibration.h"
#include "measure/reflection_markers.h"
#include "measure/reflection_readouts.h"
#include "measure/reflection_sweep.h"
#include "measure/rf_sweep.h"
#include "measure/sweep_description.h"
#include "measure/sweep_loop.h"
#include "measure/touchstone.h"
#include "measure/trace.h"

struct OstrelMeasureSweep {
    measure::LoopSettings loop;
    measure::CalibrationSettings settings;  // plan, detector model, attenuation
    bool reflection = false;
    bool hasThru = false;
    measure::CalibrationStandard thru;
    bool hasTerms = false;
    std::vector<measure::OnePortErrorTerms> terms;  // a reflection calibration's
    measure::Calibration reflectionCalibration;     // what they came from
    measure::Trace trace;
    std::vector<measure::PointResult> points;
};

namespace {

int32_t refuse(char* why, size_t whySize, const std::string& reason) {
    if (why != nullptr && whySize > 0) {
        const size_t n = reason.size() < whySize - 1 ? reason.size() : whySize - 1;
        std::memcpy(why, reason.data(), n);
        why[n] = '\0';
    }
    return -1;
}

char* copy_text(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

std::string date_or_now(const char* date) {
    return date != nullptr ? std::string(date) : measure::utc_timestamp(measure::sweep_time());
}

const measure::CalibrationStandard* thru_of(const OstrelMeasureSweep* sweep) {
    return sweep->hasThru ? &sweep->thru : nullptr;
}

// S11 at every measured point of a reflection sweep (corrected when a
// calibration is applied); none for a transmission sweep.
std::vector<measure::Complex> s11_of(const OstrelMeasureSweep* sweep) {
    std::vector<measure::Complex> s11;
    if (!sweep->reflection) return s11;
    s11.reserve(sweep->points.size());
    for (std::size_t i = 0; i < sweep->points.size(); ++i) {
        s11.push_back(measure::reflection_at(sweep->trace, i,
                                             sweep->hasTerms ? &sweep->terms : nullptr));
    }
    return s11;
}

measure::ReflectionMarkers reflection_markers_of(const OstrelMeasureSweep* sweep) {
    const std::vector<double> hertz(sweep->trace.frequencyHz.begin(), sweep->trace.frequencyHz.end());
    return measure::find_reflection_markers(hertz, s11_of(sweep));
}

measure::Markers markers_of(const OstrelMeasureSweep* sweep) {
    return measure::find_markers(sweep->trace.frequencyHz, sweep->trace.s21Db);
}

OstrelMeasureMarker marker_record(const measure::Marker& marker) {
    OstrelMeasureMarker record{};
    record.found = marker.found ? 1 : 0;
    if (marker.found) {
        record.frequencyHz = marker.frequencyHz;
        record.db = marker.db;
    }
    return record;
}

measure::DetectorModel model_of(const OstrelMeasureSettings* settings) {
    measure::DetectorModel model;
    model.magnitudeMicrovoltsPerDb = settings->magnitudeMicrovoltsPerDb;
    model.magnitudeMicrovoltsAt0Db = settings->magnitudeMicrovoltsAt0Db;
    model.phaseMicrovoltsPerDegree = settings->phaseMicrovoltsPerDegree;
    model.phaseMicrovoltsAt0Degrees = settings->phaseMicrovoltsAt0Degrees;
    model.attenuationStepDb = settings->attenuationStepDb;
    return model;
}

template <typename T, typename Value>
void put(T* column, std::size_t index, Value value) {
    if (column != nullptr) column[index] = static_cast<T>(value);
}

}  // namespace

extern "C" {

int32_t ostrel_measure_api_version(void) { return OSTREL_MEASURE_API_VERSION; }

void ostrel_measure_default_settings(OstrelMeasureSettings* settings) {
    const measure::LoopSettings loop;
    const measure::DetectorModel model;
    settings->referenceClockHz = measure::kDefaultReferenceClockHz;
    settings->speedCode = loop.speedCode;
    settings->settleMicroseconds = loop.settleMicroseconds;
    settings->selector = loop.selector;
    settings->attenuation = loop.attenuation;
    settings->averages = loop.averages;
    settings->timeoutMilliseconds = loop.timeoutMilliseconds;
    settings->retries = measure::kDefaultRetries;
    settings->magnitudeMicrovoltsPerDb = model.magnitudeMicrovoltsPerDb;
    settings->magnitudeMicrovoltsAt0Db = model.magnitudeMicrovoltsAt0Db;
    settings->phaseMicrovoltsPerDegree = model.phaseMicrovoltsPerDegree;
    settings->phaseMicrovoltsAt0Degrees = model.phaseMicrovoltsAt0Degrees;
    settings->attenuationStepDb = model.attenuationStepDb;
    settings->reflection = 0;
}

void ostrel_measure_convert(const OstrelMeasureSettings* settings, int32_t magnitudeMicrovolts,
                            int32_t magnitudeRange, int32_t phaseMicrovolts, int32_t phaseRange,
                            double* db, double* degrees) {
    const measure::DetectorModel model = model_of(settings);
    *db = measure::magnitude_db(model, {true, magnitudeMicrovolts, magnitudeRange},
                                settings->attenuation);
    *degrees = measure::phase_degrees(model, {true, phaseMicrovolts, phaseRange});
}

OstrelMeasureSweep* ostrel_measure_create(const OstrelMeasureSettings* settings, int32_t spacing,
                                          uint32_t startHz, uint32_t stopHz, uint32_t points,
                                          const uint32_t* list, uint32_t listCount, char* why,
                                          size_t whySize) {
    try {
        if (settings->selector != OSTREL_ADC_FIRST && settings->selector != OSTREL_ADC_SECOND &&
            settings->selector != OSTREL_ADC_BOTH) {
            refuse(why, whySize, "the ADC selector must be 0, 2 or 3");
            return nullptr;
        }
        if (settings->reflection != 0 && settings->selector != OSTREL_ADC_BOTH) {
            refuse(why, whySize, "a reflection sweep reads magnitude and phase: selector both");
            return nullptr;
        }
        if (settings->averages < 1) {
            refuse(why, whySize, "averages must be at least 1");
            return nullptr;
        }
        auto sweep = std::make_unique<OstrelMeasureSweep>();
        sweep->loop.speedCode = settings->speedCode;
        sweep->loop.settleMicroseconds = settings->settleMicroseconds;
        sweep->loop.selector = settings->selector;
        sweep->loop.attenuation = settings->attenuation;
        sweep->loop.averages = settings->averages;
        sweep->loop.timeoutMilliseconds = settings->timeoutMilliseconds;
        sweep->loop.retries = settings->retries;
        sweep->reflection = settings->reflection != 0;
        sweep->settings.detector = model_of(settings);
        const measure::DetectorModel& model = sweep->settings.detector;
        sweep->settings.attenuationCode = settings->attenuation;

        std::string reason = measure::check_detector_model(model);
        bool planned = false;
        if (reason.empty()) {
            if (spacing == OSTREL_MEASURE_SPACING_LIST) {
                const std::vector<uint32_t> hertz(list, list + listCount);
                planned = measure::make_list_plan(hertz, settings->referenceClockHz,
                                                  &sweep->settings.plan, &reason);
            } else if (spacing == OSTREL_MEASURE_SPACING_LIN || spacing == OSTREL_MEASURE_SPACING_LOG) {
                planned = measure::make_swept_plan(
                    spacing == OSTREL_MEASURE_SPACING_LOG ? measure::Spacing::Logarithmic
                                                          : measure::Spacing::Linear,
                    startHz, stopHz, points, settings->referenceClockHz, &sweep->settings.plan,
                    &reason);
            } else {
                reason = "the spacing must be lin, log or a list";
            }
        }
        if (!planned) {
            refuse(why, whySize, reason);
            return nullptr;
        }
        return sweep.release();
    } catch (const std::exception& error) {
        refuse(why, whySize, error.what());
        return nullptr;
    }
}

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
        if (*hertz == nullptr) return refuse(why, whySize, "out of memory");
        std::memcpy(*hertz, parsed.data(), parsed.size() * sizeof(uint32_t));
        *count = static_cast<uint32_t>(parsed.size());
        return 0;
    } catch (const std::exception& error) {
        return refuse(why, whySize, error.what());
    }
}

void ostrel_measure_destroy(OstrelMeasureSweep* sweep) { delete sweep; }

uint32_t ostrel_measure_point_count(const OstrelMeasureSweep* sweep) {
    return static_cast<uint32_t>(sweep->settings.plan.tuningWords.size());
}

uint32_t ostrel_measure_measured_count(const OstrelMeasureSweep* sweep) {
    return static_cast<uint32_t>(sweep->points.size());
}

void ostrel_measure_plan(const OstrelMeasureSweep* sweep, uint32_t* plannedHz,
                         uint32_t* tuningWords, uint32_t* frequencyHz) {
    const measure::FrequencyPlan& plan = sweep->settings.plan;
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
        if (!measure::parse_calibration(text, &calibration, &reason)) {
            return refuse(why, whySize, reason);
        }
        reason = measure::first_difference(calibration.settings, sweep->settings);
        if (!reason.empty()) return refuse(why, whySize, reason);
        if (sweep->reflection) {
            std::vector<measure::OnePortErrorTerms> terms;
            if (!measure::reflection_terms(calibration, &terms, &reason)) {
                return refuse(why, whySize, reason);
            }
            sweep->terms = std::move(terms);
            sweep->reflectionCalibration = std::move(calibration);
            sweep->hasTerms = true;
            return 0;
        }
        const measure::CalibrationStandard* thru = measure::find_standard(calibration, "thru");
        if (thru == nullptr) return refuse(why, whySize, "the calibration holds no thru");
        sweep->thru = *thru;
        sweep->hasThru = true;
        return 0;
    } catch (const std::exception& error) {
        return refuse(why, whySize, error.what());
    }
}

int32_t ostrel_measure_run(OstrelMeasureSweep* sweep, VNADeviceHelper* instrument,
                           OstrelMeasurePointCallback onPoint, void* context,
                           const volatile sig_atomic_t* stopRequest,
                           OstrelMeasureFailure* failure) {
    sweep->trace = measure::Trace{};
    // A reflection sweep's trace holds the bridge's readings; it is
    // calibrated when error terms correct them (a thru marks it as it divides).
    sweep->trace.calibrated = sweep->reflection && sweep->hasTerms;
    sweep->points.clear();
    const std::size_t count = sweep->settings.plan.tuningWords.size();
    sweep->points.reserve(count);
    measure::Failure stopped;
    bool done = false;
    try {
        const std::vector<measure::PlannedPoint> points = measure::loop_points(sweep->settings.plan);
        done = measure::run_sweep_loop(
            instrument, sweep->loop, points,
            [&](const measure::PointResult& point) {
                measure::add_loop_point(&sweep->trace, sweep->settings.plan, point,
                                        sweep->loop.selector, sweep->settings.detector,
                                        sweep->settings.attenuationCode,
                                        sweep->reflection ? nullptr : thru_of(sweep));
                sweep->points.push_back(point);
                return onPoint == nullptr || onPoint(context, point.index) != 0;
            },
            stopRequest, &stopped);
        measure::update_group_delay(&sweep->trace);
    } catch (const std::exception& error) {
        stopped.reason = measure::StopReason::Device;
        stopped.call = error.what();
        stopped.code = OSTREL_DEVICE_ERROR;
    }
    if (done) return OSTREL_MEASURE_DONE;
    if (failure != nullptr) {
        *failure = OstrelMeasureFailure{};
        failure->beforeFirstPoint = stopped.beforeFirstPoint ? 1 : 0;
        failure->index = stopped.index;
        failure->frequencyHz = stopped.frequencyHz;
        failure->reading = stopped.reading;
        failure->code = stopped.code;
        failure->attempts = stopped.attempts;
        std::strncpy(failure->call, stopped.call.c_str(), sizeof failure->call - 1);
    }
    switch (stopped.reason) {
        case measure::StopReason::Requested: return OSTREL_MEASURE_REQUESTED;
        case measure::StopReason::Caller: return OSTREL_MEASURE_CALLER;
        default: return OSTREL_MEASURE_FAILED;
    }
}

void ostrel_measure_columns(const OstrelMeasureSweep* sweep, const OstrelMeasureColumns* columns) {
    const measure::Trace& trace = sweep->trace;
    const std::vector<measure::Complex> s11 = s11_of(sweep);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t i = 0; i < sweep->points.size(); ++i) {
        const measure::PointResult& point = sweep->points[i];
        put(columns->plannedHz, i, trace.plannedHz[i]);
        put(columns->frequencyHz, i, trace.frequencyHz[i]);
        put(columns->tuningWord, i, point.tuningWord);
        put(columns->s21Db, i, trace.s21Db[i]);
        put(columns->s21Deg, i, trace.s21Deg[i]);
        const std::complex<double> s21 = measure::s21_at(trace, i);
        put(columns->s21Real, i, s21.real());
        put(columns->s21Imag, i, s21.imag());
        put(columns->groupDelayNs, i, trace.groupDelayNs[i]);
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
        const measure::Complex reflection = sweep->reflection ? s11[i] : measure::Complex{nan, nan};
        const measure::ReflectionReadout readout = measure::reflection_readout(reflection);
        put(columns->s11Real, i, reflection.real());
        put(columns->s11Imag, i, reflection.imag());
        put(columns->s11Db, i, readout.s11Db);
        put(columns->s11Deg, i, readout.s11Degrees);
        put(columns->returnLossDb, i, readout.returnLossDb);
        put(columns->vswr, i, readout.vswr);
        put(columns->resistanceOhm, i, readout.resistanceOhm);
        put(columns->reactanceOhm, i, readout.reactanceOhm);
    }
}

int32_t ostrel_measure_is_calibrated(const OstrelMeasureSweep* sweep) {
    return (sweep->reflection ? sweep->hasTerms : sweep->trace.calibrated) ? 1 : 0;
}

void ostrel_measure_markers(const OstrelMeasureSweep* sweep, OstrelMeasureMarkers* markers) {
    const measure::Markers found = markers_of(sweep);
    *markers = OstrelMeasureMarkers{};
    markers->peak = marker_record(found.peak);
    markers->lower3Db = marker_record(found.lower3Db);
    markers->upper3Db = marker_record(found.upper3Db);
    markers->bandFound = found.bandFound ? 1 : 0;
    if (found.bandFound) {
        markers->bandwidthHz = found.bandwidthHz;
        markers->centreHz = found.centreHz;
        markers->loadedQ = found.loadedQ;
    }
    markers->minimum = marker_record(found.minimum);
}

void ostrel_measure_reflection_markers(const OstrelMeasureSweep* sweep,
                                       OstrelMeasureReflectionMarkers* markers) {
    *markers = OstrelMeasureReflectionMarkers{};
    try {
        const measure::ReflectionMarkers found = reflection_markers_of(sweep);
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

char* ostrel_measure_csv_text(const OstrelMeasureSweep* sweep) {
    try {
        const int selector = sweep->loop.selector;
        if (sweep->reflection) {
            const std::vector<measure::Complex> s11 = s11_of(sweep);
            std::string text = measure::reflection_csv_header(selector);
            for (const measure::PointResult& point : sweep->points) {
                text += measure::reflection_csv_row(selector, point, sweep->trace, s11[point.index]);
            }
            return copy_text(text);
        }
        std::string text = measure::csv_header(selector);
        for (const measure::PointResult& point : sweep->points) {
            text += measure::csv_row(selector, point, sweep->trace);
        }
        return copy_text(text);
    } catch (const std::exception&) {
        return nullptr;
    }
}

char* ostrel_measure_touchstone_text(const OstrelMeasureSweep* sweep, int32_t format,
                                     const char* date) {
    try {
        const measure::TouchstoneFormat chosen =
            format == OSTREL_MEASURE_TOUCHSTONE_MA   ? measure::TouchstoneFormat::Ma
            : format == OSTREL_MEASURE_TOUCHSTONE_RI ? measure::TouchstoneFormat::Ri
                                                     : measure::TouchstoneFormat::Db;
        const std::string when = date_or_now(date);
        if (sweep->reflection) {
            const std::string state = measure::reflection_calibration_state(
                sweep->hasTerms ? &sweep->reflectionCalibration : nullptr);
            return copy_text(measure::touchstone_s1p_text(
                sweep->trace, s11_of(sweep), chosen,
                measure::describe_sweep(sweep->settings, state, when)));
        }
        return copy_text(measure::touchstone_text(
            sweep->trace, chosen, measure::describe_sweep(sweep->settings, thru_of(sweep), when)));
    } catch (const std::exception&) {
        return nullptr;
    }
}

char* ostrel_measure_markers_text(const OstrelMeasureSweep* sweep) {
    try {
        if (sweep->reflection) {
            return copy_text(measure::describe_reflection_markers(reflection_markers_of(sweep)));
        }
        return copy_text(measure::format_markers(markers_of(sweep)));
    } catch (const std::exception&) {
        return nullptr;
    }
}

char* ostrel_measure_calibration_text(const OstrelMeasureSweep* sweep, const char* name,
                                      const char* existing, const char* date, char* why,
                                      size_t whySize) {
    try {
        if (sweep->points.size() != sweep->settings.plan.tuningWords.size()) {
            refuse(why, whySize, "a calibration needs every point of the plan measured");
            return nullptr;
        }
        if (sweep->trace.calibrated || sweep->hasTerms) {
            refuse(why, whySize, "a standard must be measured without a calibration applied");
            return nullptr;
        }
        if (measure::is_reflection_standard(name) != sweep->reflection) {
            refuse(why, whySize, sweep->reflection
                                     ? "a reflection sweep measures the open, short or load"
                                     : "a transmission sweep measures the thru");
            return nullptr;
        }
        const std::string when = date_or_now(date);
        std::string text, reason;
        if (!measure::calibration_with_standard(
                existing != nullptr ? existing : "", sweep->settings,
                measure::standard_from_trace(name, when, sweep->trace), when, &text, &reason)) {
            refuse(why, whySize, reason);
            return nullptr;
        }
        return copy_text(text);
    } catch (const std::exception& error) {
        refuse(why, whySize, error.what());
        return nullptr;
    }
}

void ostrel_measure_free(void* memory) { std::free(memory); }

}  // extern "C"
