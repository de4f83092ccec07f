// The detector model: what the converters' microvolts mean in RF terms.
//
// The magnitude detector's output is a straight line in dB, the phase
// detector's a straight line in degrees, each given by its slope and its
// output at 0 dB (0 degrees). The level the magnitude detector sees is the
// device's |S21| less the attenuator's loss, which is taken back off:
//   |S21| dB  = (uV - magnitudeMicrovoltsAt0Db) / magnitudeMicrovoltsPerDb
//               + attenuationStepDb * attenuation code
//   phase deg = (uV - phaseMicrovoltsAt0Degrees) / phaseMicrovoltsPerDegree,
//               wrapped into (-180, 180]
#ifndef OSTREL_MEASURE_DETECTOR_MODEL_H
#define OSTREL_MEASURE_DETECTOR_MODEL_H

#include <cstdint>
#include <string>

#include "measure/defaults.h"

namespace measure {

struct DetectorModel {
    double magnitudeMicrovoltsPerDb = kDefaultMagnitudeMicrovoltsPerDb;
    double magnitudeMicrovoltsAt0Db = kDefaultMagnitudeMicrovoltsAt0Db;
    double phaseMicrovoltsPerDegree = kDefaultPhaseMicrovoltsPerDegree;
    double phaseMicrovoltsAt0Degrees = kDefaultPhaseMicrovoltsAt0Degrees;
    double attenuationStepDb = kDefaultAttenuationStepDb;
};

// Empty when the model can be used, else why not (a zero or non-finite
// slope, a non-finite intercept or step).
std::string check_detector_model(const DetectorModel& model);

// One converter's reading at a point: the mean microvolts of its readings
// within the range and the range flag (-1 below, 0 within, +1 above).
// `read` is false for a converter the sweep did not read.
struct ConverterReading {
    bool read = false;
    std::int32_t microvolts = 0;
    std::int32_t range = 0;
};

// |S21| in dB, or NaN when the converter was not read or was out of range.
double magnitude_db(const DetectorModel& model, const ConverterReading& reading,
                    int attenuationCode);

// The phase of S21 in degrees, or NaN as for magnitude_db.
double phase_degrees(const DetectorModel& model, const ConverterReading& reading);

// An angle wrapped into (-180, 180].
double wrap_degrees(double degrees);

}  // namespace measure

#endif
