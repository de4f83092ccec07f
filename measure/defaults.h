// What a sweep is measured with unless its caller says otherwise: the one
// place the front ends (the sweep tool, the live view, the C interface and
// through it the Python package) take their defaults from.
#ifndef OSTREL_MEASURE_DEFAULTS_H
#define OSTREL_MEASURE_DEFAULTS_H

#include <cstdint>

namespace measure {

// The plan.
constexpr std::uint32_t kDefaultStartHz = 5000000;
constexpr std::uint32_t kDefaultStopHz = 15000000;
constexpr std::uint32_t kDefaultPoints = 101;
// The instrument's synthesiser clock.
constexpr std::uint32_t kDefaultReferenceClockHz = 180000000;

// Each point.
constexpr int kDefaultSpeedCode = 4;
constexpr std::uint32_t kDefaultSettleMicroseconds = 1000;
constexpr std::uint32_t kDefaultAverages = 1;
constexpr std::uint32_t kDefaultTimeoutMilliseconds = 1000;
// Further attempts at a point whose send, read or wait failed.
constexpr std::uint32_t kDefaultRetries = 2;

// The detector model and the attenuator.
constexpr double kDefaultMagnitudeMicrovoltsPerDb = -20000.0;
constexpr double kDefaultMagnitudeMicrovoltsAt0Db = 0.0;
constexpr double kDefaultPhaseMicrovoltsPerDegree = -5000.0;
constexpr double kDefaultPhaseMicrovoltsAt0Degrees = 0.0;
constexpr double kDefaultAttenuationStepDb = 10.0;

// Group delay: the points it is taken over (3: the central difference).
constexpr std::uint32_t kDefaultGroupDelayAperture = 3;

}  // namespace measure

#endif
