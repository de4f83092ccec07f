// The C interface's files read back, references, trace maths and
// smoothing. As everywhere in it, no exception leaves an entry point.
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "measure/formats/reference_file.h"
#include "measure/formats/touchstone_reader.h"
#include "ostrel_measure.h"
#include "refusal.h"
#include "sweep_handle.h"

namespace {


// Fills `network` with malloc'd copies; false when memory ran out.
bool fill_network(const std::vector<double>& hertz, const std::vector<const std::vector<std::complex<double>>*>& values,
                  int32_t ports, int32_t reflection, double ohms, OstrelMeasureNetwork* network) {
    // Each vector that `values` points to must hold one entry per frequency: the loop below
    // indexes them up to n without checking their lengths.
    const std::size_t n = hertz.size();
    const std::size_t perPoint = values.size();
    // The extra byte keeps the request above zero when there are no points: malloc(0) may return
    // null, which would be taken here for memory running out.
    double* frequencies = static_cast<double*>(std::malloc(n * sizeof(double) + 1));
    double* pairs = static_cast<double*>(std::malloc(n * perPoint * 2 * sizeof(double) + 1));
    if (frequencies == nullptr || pairs == nullptr) {
        // free accepts null, so one path serves whether one allocation failed or both. The network
        // is not touched until both have succeeded.
        std::free(frequencies);
        std::free(pairs);
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        frequencies[i] = hertz[i];
        for (std::size_t v = 0; v < perPoint; ++v) {
            // Values lie point by point, each as a real and imaginary pair. With four values a
            // point, the second (v = 1) of the third point (i = 2) goes to (2 * 4 + 1) * 2 = 18
            // and 19.
            pairs[(i * perPoint + v) * 2] = (*values[v])[i].real();
            pairs[(i * perPoint + v) * 2 + 1] = (*values[v])[i].imag();
        }
    }
    *network = OstrelMeasureNetwork{};
    network->ports = ports;
    network->reflection = reflection;
    network->count = static_cast<uint32_t>(n);
    network->fileReferenceOhms = ohms;
    // The network owns both arrays from here until ostrel_measure_free_network. Pointers it held
    // before were overwritten, not freed, so a filled network must be freed before it is filled
    // again.
    network->frequencyHz = frequencies;
    network->values = pairs;
    return true;
}

}  // namespace

extern "C" {

// The text is taken by its size and needs no terminating zero. The network is written only once
// the text has been read and both arrays allocated, so a refusal leaves it as it was.
int32_t ostrel_measure_read_touchstone(const char* text, size_t size, int32_t ports, OstrelMeasureNetwork* network,
                                       char* why, size_t whySize) {
    if (text == nullptr || network == nullptr) return refuse(why, whySize, "no text, or no network to fill");
    try {
        measure::NetworkData data;
        std::string problem;
        if (!measure::read_touchstone_text(std::string(text, size), ports, &data, &problem)) {
            return refuse(why, whySize, problem);
        }
        // These pointers lead into `data`, which must stay alive until fill_network has copied the
        // values.
        std::vector<const std::vector<std::complex<double>>*> values = {&data.s11};
        // Two ports give four values a point, in the order Touchstone uses for two-port data: S21
        // comes before S12. For other port counts S11 alone is passed on.
        if (ports == 2) values = {&data.s11, &data.s21, &data.s12, &data.s22};
        if (!fill_network(data.frequencyHz, values, ports, 0, data.fileReferenceOhms, network)) {
            return refuse(why, whySize, "out of memory");
        }
        return 0;
    } catch (const std::exception& error) {
        return refuse(why, whySize, error.what());
    }
}

int32_t ostrel_measure_read_reference(const char* fileName, const char* text, size_t size, int32_t reflection,
                                      OstrelMeasureNetwork* network, char* why, size_t whySize) {
    if (fileName == nullptr || text == nullptr || network == nullptr) {
        return refuse(why, whySize, "no file name, text or network to fill");
    }
    try {
        measure::ReferenceTrace trace;
        std::string problem;
        if (!measure::reference_from_text(fileName, std::string(text, size), reflection != 0, &trace, &problem)) {
            return refuse(why, whySize, problem);
        }
        // A reference has one value a point, so it goes out as a one-port network. The reflection
        // flag comes from the trace that was read, not from the argument, and the impedance is a
        // fixed 50 ohms.
        if (!fill_network(trace.frequencyHz, {&trace.values}, 1, trace.reflection ? 1 : 0, 50.0, network)) {
            return refuse(why, whySize, "out of memory");
        }
        return 0;
    } catch (const std::exception& error) {
        return refuse(why, whySize, error.what());
    }
}

// Frees what fill_network allocated, then empties the struct, so that a second call on the same
// network frees only null pointers.
void ostrel_measure_free_network(OstrelMeasureNetwork* network) {
    if (network == nullptr) return;
    std::free(network->frequencyHz);
    std::free(network->values);
    *network = OstrelMeasureNetwork{};
}

int32_t ostrel_measure_set_reference(OstrelMeasureSweep* sweep, const char* name, int32_t reflection, uint32_t count,
                                     const double* frequencyHz, const double* real, const double* imag, char* why,
                                     size_t whySize) {
    // Null arrays are accepted when count is 0: the loop then reads nothing, and it is left to
    // set_reference to take or refuse the empty trace.
    if (sweep == nullptr || (count > 0 && (frequencyHz == nullptr || real == nullptr || imag == nullptr))) {
        return refuse(why, whySize, "no sweep, or no arrays of the reference");
    }
    try {
        measure::ReferenceTrace trace;
        // A std::string must not be built from a null pointer, so a missing name becomes an empty
        // one.
        trace.name = name != nullptr ? name : "";
        trace.reflection = reflection != 0;
        for (uint32_t i = 0; i < count; ++i) {
            // Equal neighbours are refused as well as falling ones: 1, 2, 2 MHz stops at i = 2 and
            // is reported as point 3, counted from 1. The sweep has not been touched by then.
            if (!std::isfinite(frequencyHz[i]) || (i > 0 && !(frequencyHz[i] > frequencyHz[i - 1]))) {
                return refuse(why, whySize, "the reference's frequencies must rise, and point " +
                                                std::to_string(i + 1) + " does not");
            }
            trace.frequencyHz.push_back(frequencyHz[i]);
            trace.values.emplace_back(real[i], imag[i]);
        }
        std::string problem;
        if (!sweep->sweep.set_reference(trace, &problem)) return refuse(why, whySize, problem);
        return 0;
    } catch (const std::exception& error) {
        return refuse(why, whySize, error.what());
    }
}

int32_t ostrel_measure_set_math(OstrelMeasureSweep* sweep, int32_t math, char* why, size_t whySize) {
    if (sweep == nullptr) return refuse(why, whySize, "no sweep");
    // The range check works because the three constants are consecutive, 0 to 2. A new kind of
    // maths must extend both this check and the mapping below.
    if (math < OSTREL_MEASURE_MATH_NONE || math > OSTREL_MEASURE_MATH_SUBTRACT) {
        return refuse(why, whySize, "the maths is none (0), data/reference (1) or data-reference (2)");
    }
    // None is let through without a reference, so the maths can be switched off when there is
    // nothing to compare with.
    if (math != OSTREL_MEASURE_MATH_NONE && !sweep->sweep.has_reference()) {
        return refuse(why, whySize, "the maths needs a reference");
    }
    sweep->sweep.set_math(math == OSTREL_MEASURE_MATH_DIVIDE     ? measure::TraceMath::Divide
                          : math == OSTREL_MEASURE_MATH_SUBTRACT ? measure::TraceMath::Subtract
                                                                 : measure::TraceMath::None);
    return 0;
}

int32_t ostrel_measure_set_smoothing(OstrelMeasureSweep* sweep, double percent, char* why, size_t whySize) {
    if (sweep == nullptr) return refuse(why, whySize, "no sweep");
    try {
        std::string problem;
        // The percentage is passed on unchecked: which values are accepted, and the reason given
        // for a refusal, are the sweep's to decide.
        if (!sweep->sweep.set_smoothing(percent, &problem)) return refuse(why, whySize, problem);
        return 0;
    } catch (const std::exception& error) {
        return refuse(why, whySize, error.what());
    }
}

// Writes one row per measured point, so each array given must have room for measured_count()
// entries. A null array skips that column, and a null sweep writes nothing.
void ostrel_measure_trace_columns(const OstrelMeasureSweep* sweep, double* referenceReal, double* referenceImag,
                                  double* mathReal, double* mathImag) {
    if (sweep == nullptr) return;
    const measure::MeasuredSweep& s = sweep->sweep;
    for (std::size_t i = 0; i < s.measured_count(); ++i) {
        // The reference is looked up by the point's own index, not by the row: if row 2 holds the
        // point with index 5, it takes reference()[5]. Without a reference both parts are NaN.
        const std::complex<double> reference =
            s.has_reference() ? s.reference()[s.points()[i].index] : std::complex<double>(NAN, NAN);
        // Unlike the reference, math_at takes the row number i.
        const std::complex<double> math = s.math_at(i);
        if (referenceReal != nullptr) referenceReal[i] = reference.real();
        if (referenceImag != nullptr) referenceImag[i] = reference.imag();
        if (mathReal != nullptr) mathReal[i] = math.real();
        if (mathImag != nullptr) mathImag[i] = math.imag();
    }
}

}  // extern "C"
