/*
 * The measurement layer through a C interface (libostrelmeasure.so), for
 * callers that cannot use its C++ headers: the Python package loads it with
 * ctypes. It is a thin wrapper: every number it hands out is computed by
 * the layer's own code: a sweep object is a handle to the layer's measured
 * sweep (measure/measured_sweep.h), the object the sweep tool and the live
 * view measure with, so all of them give the same numbers, the same files
 * and the same refusals for the same sweep.
 *
 * A sweep object holds one sweep's plan and settings, an optional
 * calibration (a thru for a transmission sweep; an open, a short and a load
 * for a reflection sweep), and what has been measured:
 *
 *   ostrel_measure_create       plan and settings (refused with a reason)
 *   ostrel_measure_set_kit      the reflection standards' kit (optional)
 *   ostrel_measure_set_calibration  a calibration file's text to apply
 *   ostrel_measure_set_reference_plane  delay, port extension, impedance
 *   ostrel_measure_run          the measuring loop on an open instrument
 *   ostrel_measure_columns      the measured points as arrays
 *   ostrel_measure_*_text       CSV, Touchstone, markers, calibration text
 *   ostrel_measure_destroy
 *
 * Functions that can fail return 0 on success and -1 otherwise, with the
 * reason written as a NUL-terminated string into `why` (at most `whySize`
 * bytes, cut short if needed) when `why` is not null. Texts are returned in
 * memory from malloc that the caller gives back with ostrel_measure_free.
 * One sweep object must not be used from two threads at once.
 */
#ifndef OSTREL_MEASURE_C_API_H
#define OSTREL_MEASURE_C_API_H

#include <signal.h>
#include <stddef.h>
#include <stdint.h>

#include "ostrel.h"

#if defined(__GNUC__)
#define OSTREL_MEASURE_API __attribute__((visibility("default")))
#else
#define OSTREL_MEASURE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Raised whenever a record below or a function's meaning changes. */
#define OSTREL_MEASURE_API_VERSION 3

#define OSTREL_MEASURE_SPACING_LIN 0
#define OSTREL_MEASURE_SPACING_LOG 1
#define OSTREL_MEASURE_SPACING_LIST 2
#define OSTREL_MEASURE_SPACING_HARMONIC 3 /* stop/points, 2 stop/points, ... stop; start unused */

/* Time-domain modes: low-pass (impulse and step; harmonic plans), band-pass
 * (the impulse's magnitude; any lin plan). */
#define OSTREL_MEASURE_TIME_LOWPASS 0
#define OSTREL_MEASURE_TIME_BANDPASS 1

#define OSTREL_MEASURE_TOUCHSTONE_DB 0
#define OSTREL_MEASURE_TOUCHSTONE_MA 1
#define OSTREL_MEASURE_TOUCHSTONE_RI 2

/* How a sweep stopped (ostrel_measure_run). */
#define OSTREL_MEASURE_DONE 0        /* every point measured */
#define OSTREL_MEASURE_FAILED 1      /* a library call failed after the retries */
#define OSTREL_MEASURE_REQUESTED 2   /* the stop request was seen */
#define OSTREL_MEASURE_CALLER 3      /* the point callback asked to stop */

typedef struct OstrelMeasureSweep OstrelMeasureSweep;

/* Everything a sweep is measured and converted with. Fill it from
 * ostrel_measure_default_settings and change what differs. */
typedef struct OstrelMeasureSettings {
    uint32_t referenceClockHz;
    int32_t speedCode;
    uint32_t settleMicroseconds;
    int32_t selector; /* OSTREL_ADC_FIRST, _SECOND or _BOTH */
    int32_t attenuation;
    uint32_t averages;
    uint32_t timeoutMilliseconds;
    uint32_t retries;
    double magnitudeMicrovoltsPerDb;
    double magnitudeMicrovoltsAt0Db;
    double phaseMicrovoltsPerDegree;
    double phaseMicrovoltsAt0Degrees;
    double attenuationStepDb;
    int32_t reflection; /* 1: the detectors read S11 through the bridge */
    int32_t allowRepeats; /* 1: neighbours may share a tuning word */
    /* The points group delay is taken over, between neighbours in
     * frequency: odd, 3 (the central difference) to 1001. */
    uint32_t groupDelayAperture;
} OstrelMeasureSettings;

/* Where the caller wants the measured points: each pointer (null to skip)
 * to an array of ostrel_measure_measured_count elements. Values that could
 * not be measured are NaN. */
typedef struct OstrelMeasureColumns {
    uint32_t* plannedHz;
    uint32_t* frequencyHz; /* the whole hertz below synthesisedHz (OstrelTWToFreq) */
    uint32_t* tuningWord;
    double* s21Db;
    double* s21Deg;
    double* s21Real; /* S21 as a complex ratio */
    double* s21Imag;
    double* groupDelayNs;
    uint32_t* magnitudeWord;
    int32_t* magnitudeCounts;
    int32_t* magnitudeMicrovolts;
    int32_t* magnitudeRange;
    uint32_t* phaseWord;
    int32_t* phaseCounts;
    int32_t* phaseMicrovolts;
    int32_t* phaseRange;
    uint32_t* ddsStamp;
    uint32_t* startStamp;
    uint32_t* doneStamp;
    uint32_t* attempts;
    /* A reflection sweep's S11 (corrected when a calibration is applied)
     * and its readouts; NaN in a transmission sweep. */
    double* s11Real;
    double* s11Imag;
    double* s11Db;
    double* s11Deg;
    double* returnLossDb;
    double* vswr;
    double* resistanceOhm;
    double* reactanceOhm;
    /* The frequency the synthesisers make of the tuning word, exactly
     * (word x reference clock / 2^32): the CSV's frequency_hz. */
    double* synthesisedHz;
} OstrelMeasureColumns;

/* Why a sweep stopped early. */
typedef struct OstrelMeasureFailure {
    int32_t beforeFirstPoint; /* 1: during the set-up */
    uint32_t index;           /* the point (0-based) */
    uint32_t frequencyHz;
    uint32_t reading;         /* 1-based; 0 when not collecting */
    int32_t code;             /* the failed call's result */
    uint32_t attempts;
    char call[64];            /* the failed call, e.g. "OstrelGetADCResult" */
} OstrelMeasureFailure;

/* The markers of the measured |S21|; a marker that is not found has found
 * 0 and its value fields 0 (ostrel_measure_markers_text says why). */
typedef struct OstrelMeasureMarker {
    int32_t found;
    double frequencyHz;
    double db;
} OstrelMeasureMarker;

typedef struct OstrelMeasureMarkers {
    OstrelMeasureMarker peak;
    OstrelMeasureMarker lower3Db;
    OstrelMeasureMarker upper3Db;
    int32_t bandFound;
    double bandwidthHz;
    double centreHz;  /* the midpoint of the -3 dB points (from version 3) */
    double loadedQ;
    OstrelMeasureMarker minimum;
} OstrelMeasureMarkers;

/* The markers of a reflection sweep's S11: its minimum, and the span around
 * it where the VSWR stays below 2 (an open edge: the sweep ends there). */
typedef struct OstrelMeasureReflectionMarkers {
    int32_t minimumFound;
    double minimumHz;
    double minimumDb;
    double returnLossDb;
    double vswr;
    int32_t spanFound;
    double spanLowHz;
    double spanHighHz;
    int32_t lowEdgeOpen;
    int32_t highEdgeOpen;
} OstrelMeasureReflectionMarkers;

/* Answers OSTREL_MEASURE_API_VERSION. */
OSTREL_MEASURE_API int32_t ostrel_measure_api_version(void);

/* The front ends' defaults (measure/defaults.h). */
OSTREL_MEASURE_API void ostrel_measure_default_settings(OstrelMeasureSettings* settings);

/* One reading in RF terms by the settings' detector model and attenuation:
 * |S21| in dB and its phase in degrees, NaN for a reading out of range. */
OSTREL_MEASURE_API void ostrel_measure_convert(const OstrelMeasureSettings* settings,
                                               int32_t magnitudeMicrovolts, int32_t magnitudeRange,
                                               int32_t phaseMicrovolts, int32_t phaseRange,
                                               double* db, double* degrees);

/* A sweep from start to stop (spacing LIN or LOG), or of the `listCount`
 * frequencies in `list` (spacing LIST; start, stop and points unused).
 * Null, with why, for a plan or settings that cannot be used, and for a
 * plan whose neighbours share a tuning word unless allowRepeats is set. */
OSTREL_MEASURE_API OstrelMeasureSweep* ostrel_measure_create(
    const OstrelMeasureSettings* settings, int32_t spacing, uint32_t startHz, uint32_t stopHz,
    uint32_t points, const uint32_t* list, uint32_t listCount, char* why, size_t whySize);

/* Parses a frequency list's text (one frequency a line, '#' comments) into
 * `*hertz` (malloc'd, `*count` values; free with ostrel_measure_free). */
OSTREL_MEASURE_API int32_t ostrel_measure_parse_frequency_list(const char* text,
                                                               uint32_t referenceClockHz,
                                                               uint32_t** hertz, uint32_t* count,
                                                               char* why, size_t whySize);

OSTREL_MEASURE_API void ostrel_measure_destroy(OstrelMeasureSweep* sweep);

/* The plan's number of points, and how many have been measured. */
OSTREL_MEASURE_API uint32_t ostrel_measure_point_count(const OstrelMeasureSweep* sweep);
OSTREL_MEASURE_API uint32_t ostrel_measure_measured_count(const OstrelMeasureSweep* sweep);

/* The plan: planned frequencies, tuning words and the frequencies those
 * produce, each array of ostrel_measure_point_count elements (null skips). */
OSTREL_MEASURE_API void ostrel_measure_plan(const OstrelMeasureSweep* sweep, uint32_t* plannedHz,
                                            uint32_t* tuningWords, uint32_t* frequencyHz);

/* Applies a calibration file's text to the sweeps run from now on: its thru
 * (and its isolation, when it holds one) to a transmission sweep, the error
 * terms of its open, short and load to a reflection sweep. A calibration
 * made over a wider plan is interpolated to this one. Refused with the
 * first difference between the calibration's settings and the sweep's, the
 * first frequency outside its span, or when it lacks the standards. */
OSTREL_MEASURE_API int32_t ostrel_measure_set_calibration(OstrelMeasureSweep* sweep,
                                                          const char* text, char* why,
                                                          size_t whySize);

/* The kit file's text (measure/calibration/kit_file.h) whose standards a
 * reflection calibration set from now on is solved against, and that
 * ostrel_measure_calibration_text records. Refused, naming the line, for a
 * text that is not a kit file. */
OSTREL_MEASURE_API int32_t ostrel_measure_set_kit(OstrelMeasureSweep* sweep, const char* text,
                                                  char* why, size_t whySize);

/* Moves the results of the sweeps run from now on: an electrical delay
 * taken out (ns), a port extension (ns and dB, one way; twice for
 * reflection) and, for reflection, the real impedance S11 is referred to
 * (ohm; 50 for none). Refused for values out of range, or an impedance
 * other than 50 ohm on a transmission sweep. */
OSTREL_MEASURE_API int32_t ostrel_measure_set_reference_plane(OstrelMeasureSweep* sweep,
                                                              double electricalDelayNs,
                                                              double portExtensionNs,
                                                              double portExtensionLossDb,
                                                              double referenceOhm, char* why,
                                                              size_t whySize);

/* The calibration in words, as the files' heads say it ("uncalibrated",
 * "calibrated with the thru of ..., interpolated from 201 calibration
 * points"); null when memory ran out. */
OSTREL_MEASURE_API char* ostrel_measure_calibration_state(const OstrelMeasureSweep* sweep);

/* How many calibration points the applied calibration was interpolated
 * from; 0 when it was made on this very plan, or none is applied. */
OSTREL_MEASURE_API uint32_t ostrel_measure_interpolated_from(const OstrelMeasureSweep* sweep);

/* Sets the instrument up and measures every point of the plan (what was
 * measured before is dropped). After each point `onPoint(context, index)`
 * is called; a 0 from it stops the sweep. `stopRequest` (may be null) is
 * looked at before every point and every reading. Returns one of
 * OSTREL_MEASURE_DONE, _FAILED (with `failure` filled), _REQUESTED,
 * _CALLER; the points measured before a stop are kept. The instrument is
 * never closed. */
typedef int32_t (*OstrelMeasurePointCallback)(void* context, uint32_t index);
OSTREL_MEASURE_API int32_t ostrel_measure_run(OstrelMeasureSweep* sweep,
                                              VNADeviceHelper* instrument,
                                              OstrelMeasurePointCallback onPoint, void* context,
                                              const volatile sig_atomic_t* stopRequest,
                                              OstrelMeasureFailure* failure);

/* After OSTREL_MEASURE_FAILED: where the sweep stopped and what the failed
 * call's result means there, in the sweep tool's words, e.g. "the sweep
 * stopped at point 4 of 21 (9.85 MHz), reading 1 of 1 (no reading within
 * 1000 ms, a failed read, or the device not usable)"; empty otherwise.
 * Null when memory ran out. */
OSTREL_MEASURE_API char* ostrel_measure_failure_text(const OstrelMeasureSweep* sweep);

/* Copies the measured points out. */
OSTREL_MEASURE_API void ostrel_measure_columns(const OstrelMeasureSweep* sweep,
                                               const OstrelMeasureColumns* columns);

/* 1 when the sweep is calibrated; 1 when every point of its last run was
 * measured. */
OSTREL_MEASURE_API int32_t ostrel_measure_is_calibrated(const OstrelMeasureSweep* sweep);
OSTREL_MEASURE_API int32_t ostrel_measure_is_complete(const OstrelMeasureSweep* sweep);

/* The markers of the measured points: of |S21| for a transmission sweep,
 * of S11 for a reflection sweep. */
OSTREL_MEASURE_API void ostrel_measure_markers(const OstrelMeasureSweep* sweep,
                                               OstrelMeasureMarkers* markers);
OSTREL_MEASURE_API void ostrel_measure_reflection_markers(const OstrelMeasureSweep* sweep,
                                                          OstrelMeasureReflectionMarkers* markers);

/* The group delay the plan's steps leave unambiguous: +/- this many
 * nanoseconds, 1 / (2 x the largest step between neighbours in frequency);
 * 0 for a single point. */
OSTREL_MEASURE_API double ostrel_measure_unambiguous_delay_ns(const OstrelMeasureSweep* sweep);

/* The warnings about the measured points, one a line (each ending in a
 * line break; empty when there are none), as the sweep tool gives them: a
 * group delay that may be folded back where the phase steps more than 90
 * degrees between neighbours. Null when memory ran out. */
OSTREL_MEASURE_API char* ostrel_measure_warnings_text(const OstrelMeasureSweep* sweep);

/* Texts, as the sweep tool writes them. The csv is null only when memory
 * ran out; the others are null with why when the sweep has no such file.
 *   csv         header and one row a measured point
 *   touchstone  the Touchstone file in `format`, to be written under
 *               `fileName` (null: not checked); refused for a name that
 *               does not fit the path (.s2p for transmission, .s1p for
 *               reflection), frequencies that do not rise, or a sweep that
 *               is not complete. `date` (UTC, e.g. "2026-12-18T17:40:00Z")
 *               goes into its head, null: now
 *   markers     one marker a line, with the reason for any not found;
 *               refused for a sweep that is not complete
 *   calibration the calibration file that stores the measured points as
 *               the standard `name` ("thru" or "isolation", or for a
 *               reflection sweep "open", "short", "load"; a kit set is
 *               recorded with them): `existing` (the file's text,
 *               may be null for a new file) with the standard stored in
 *               it; refused for another name, a sweep that is not complete
 *               or is calibrated, or a file that is not a calibration or
 *               was made with other settings (its first difference named). */
OSTREL_MEASURE_API char* ostrel_measure_csv_text(const OstrelMeasureSweep* sweep);
OSTREL_MEASURE_API char* ostrel_measure_touchstone_text(const OstrelMeasureSweep* sweep,
                                                        const char* fileName, int32_t format,
                                                        const char* date, char* why,
                                                        size_t whySize);
OSTREL_MEASURE_API char* ostrel_measure_markers_text(const OstrelMeasureSweep* sweep, char* why,
                                                     size_t whySize);
OSTREL_MEASURE_API char* ostrel_measure_calibration_text(const OstrelMeasureSweep* sweep,
                                                         const char* name,
                                                         const char* existing, const char* date,
                                                         char* why, size_t whySize);

/* Warnings about standards that cannot be right (a thru far below 0 dB, an
 * open or short that hardly reflects, a load not well below them, an open
 * and a short that are not opposite), one a line, each naming the
 * frequencies; an empty text when there are none. Version 3.
 *   calibration_warnings  of the calibration applied to `sweep`, for its
 *                         path
 *   standard_warnings     of the calibration file `calibrationText`, for a
 *                         sweep of that path (`reflection` 1: the open,
 *                         short and load; 0: the thru); null with why when
 *                         the text is not a calibration.
 * Null when memory ran out. */
OSTREL_MEASURE_API char* ostrel_measure_calibration_warnings(const OstrelMeasureSweep* sweep);
OSTREL_MEASURE_API char* ostrel_measure_standard_warnings(const char* calibrationText, int32_t reflection,
                                                          char* why, size_t whySize);

/* The markers with what a request adds to them (from version 3): markers
 * placed at `atHz` (`atCount` of them, at most 8; null when 0), each read
 * between the points around it; every one read relative to marker
 * `deltaTo` (1 to atCount; 0: none); and for a transmission sweep the
 * filter's shape at `levelsDb` (`levelCount` levels below the peak, at most
 * 8, each below 0 dB and not below -200 dB; null when 0). The searches of
 * the path (the notch; the series and parallel resonances) always come.
 * `format` 0: the markers' text, the fixed searches' lines and then the
 * request's; 1: the request's readouts as one JSON object (a number that
 * is not finite is null). Refused for a sweep that is not complete or a
 * request that cannot be read (why names it). */
#define OSTREL_MEASURE_MARKERS_TEXT 0
#define OSTREL_MEASURE_MARKERS_JSON 1
OSTREL_MEASURE_API char* ostrel_measure_marker_readouts(const OstrelMeasureSweep* sweep,
                                                        const double* atHz, size_t atCount,
                                                        int32_t deltaTo, const double* levelsDb,
                                                        size_t levelCount, int32_t format,
                                                        char* why, size_t whySize);

/* Writes `text` to the file `path` as the sweep tool writes its files: a
 * plain file (or a new name) through a new file beside it, renamed into
 * place, so that the file is the old one or the whole new one, with the
 * mode it had; a link's target so, the link kept; a stream (a FIFO, a
 * character device, /dev/stdout) in place. -1, with why, when it cannot be
 * written (a folder, say), the name as it was. */
OSTREL_MEASURE_API int32_t ostrel_measure_write_file(const char* path, const char* text, char* why,
                                                     size_t whySize);

/* The time-domain view of a complete sweep (S11 for reflection, S21 for
 * transmission). `mode` OSTREL_MEASURE_TIME_*; `window` "rect", "hann",
 * "hamming", "kaiser" or "kaiser:BETA" (null: "kaiser:6"); `velocityFactor`
 * above 0, at most 1, for the distances.
 *   ostrel_measure_time_domain  the rows: with `capacity` at least the
 *       number of rows it copies them into the arrays (each may be null;
 *       `step` and `stepOhm` are NaN where the mode has none) and answers
 *       the number of rows; with a smaller capacity (0 and nulls to ask)
 *       it answers the number without copying. `resolutionNs` and
 *       `rangeNs` (may be null) receive the resolution and the alias-free
 *       range. -1, with why, for a sweep that is not complete, a plan the
 *       mode cannot use (what to change named), a point without a value,
 *       a bad window or velocity factor.
 *   ostrel_measure_time_domain_csv  the sweep tool's --time-domain file.
 *   ostrel_measure_gated_response  the response gated to `gate` ("10:20"
 *       in ns, "1.5m:3m" in metres) with edges shaped by `gateWindow`
 *       (null: "hann"), at each point into `real` and `imag`
 *       (ostrel_measure_point_count elements). The sweep is left as it is.
 *       0, or -1 with why. */
OSTREL_MEASURE_API int32_t ostrel_measure_time_domain(const OstrelMeasureSweep* sweep, int32_t mode,
                                                      const char* window, double velocityFactor,
                                                      double* timeNs, double* distanceM, double* impulse,
                                                      double* step, double* stepOhm, uint32_t capacity,
                                                      double* resolutionNs, double* rangeNs, char* why,
                                                      size_t whySize);
OSTREL_MEASURE_API char* ostrel_measure_time_domain_csv(const OstrelMeasureSweep* sweep, int32_t mode,
                                                        const char* window, double velocityFactor,
                                                        const char* date, char* why, size_t whySize);
OSTREL_MEASURE_API int32_t ostrel_measure_gated_response(const OstrelMeasureSweep* sweep, int32_t mode,
                                                         const char* window, double velocityFactor,
                                                         const char* gate, const char* gateWindow,
                                                         double* real, double* imag, char* why,
                                                         size_t whySize);
/* The text of the input file `path` (a frequency list, a calibration
 * file), to be freed with ostrel_measure_free; null, with why, when it
 * cannot be read, is larger than the layer reads (512 MiB) or is not text
 * (a NUL byte in it; /dev/zero is refused at once). Version 3. */
OSTREL_MEASURE_API char* ostrel_measure_read_file(const char* path, char* why, size_t whySize);

/* Files read back, references and smoothing (version 3).
 *
 * A network read from a file: `count` frequencies (rising, hertz) and at
 * each `ports * ports` complex values as (real, imaginary) pairs, S at 50
 * ohms in the order 11 [, 21, 12, 22]. A reference read with
 * ostrel_measure_read_reference has one value a frequency (ports 1), S11
 * when `reflection` is 1, else S21; NaN where the file had no value. Free
 * its arrays with ostrel_measure_free_network. */
typedef struct OstrelMeasureNetwork {
    int32_t ports;
    int32_t reflection;
    uint32_t count;
    double fileReferenceOhms; /* the file's R; the values are at 50 ohms */
    double* frequencyHz;
    double* values;
} OstrelMeasureNetwork;

#define OSTREL_MEASURE_MATH_NONE 0
#define OSTREL_MEASURE_MATH_DIVIDE 1   /* data/reference */
#define OSTREL_MEASURE_MATH_SUBTRACT 2 /* data-reference */

/* Reads a Touchstone file's text (`size` bytes) of `ports` ports (1 or 2):
 * versions 1.x and 2.0, S, Y or Z in DB, MA or RI. -1, with why naming the
 * line, for text that is not one. */
OSTREL_MEASURE_API int32_t ostrel_measure_read_touchstone(const char* text, size_t size, int32_t ports,
                                                          OstrelMeasureNetwork* network, char* why,
                                                          size_t whySize);
/* Reads a reference for a sweep on the path `reflection` says from the
 * text of the file `fileName` (.s1p, .s2p, or a CSV the layer wrote). */
OSTREL_MEASURE_API int32_t ostrel_measure_read_reference(const char* fileName, const char* text, size_t size,
                                                         int32_t reflection, OstrelMeasureNetwork* network,
                                                         char* why, size_t whySize);
OSTREL_MEASURE_API void ostrel_measure_free_network(OstrelMeasureNetwork* network);
/* A reference (`count` rising frequencies, the values' real and imaginary
 * parts; `name` for files, may be null) interpolated onto the sweep's plan;
 * the CSV then ends with its columns. Refused for the other parameter or a
 * reference that does not cover the plan (the first frequency outside
 * named). */
OSTREL_MEASURE_API int32_t ostrel_measure_set_reference(OstrelMeasureSweep* sweep, const char* name,
                                                        int32_t reflection, uint32_t count,
                                                        const double* frequencyHz, const double* real,
                                                        const double* imag, char* why, size_t whySize);
/* The maths shown beside the sweep: OSTREL_MEASURE_MATH_*; any but NONE
 * needs a reference. */
OSTREL_MEASURE_API int32_t ostrel_measure_set_math(OstrelMeasureSweep* sweep, int32_t math, char* why,
                                                   size_t whySize);
/* Smooths the sweeps run from now on over `percent` % of the span, in
 * complex form after calibration (0: not). Refused for an aperture outside
 * (0, 100] or a plan whose frequencies do not rise. */
OSTREL_MEASURE_API int32_t ostrel_measure_set_smoothing(OstrelMeasureSweep* sweep, double percent, char* why,
                                                        size_t whySize);
/* At each measured point (arrays of ostrel_measure_measured_count, null
 * skips): the reference and the maths as complex values, NaN where there
 * is none. */
OSTREL_MEASURE_API void ostrel_measure_trace_columns(const OstrelMeasureSweep* sweep, double* referenceReal,
                                                     double* referenceImag, double* mathReal,
                                                     double* mathImag);

OSTREL_MEASURE_API void ostrel_measure_free(void* memory);

#ifdef __cplusplus
}
#endif

#endif /* OSTREL_MEASURE_C_API_H */
