// The detectors and the two converters: what one conversion reads.
//
// The first ADC reads the magnitude detector, the second the phase
// detector. Both detectors' outputs fall as their quantity rises:
//   magnitude  -20 mV per dB of the level at the detector (0 V at 0 dB),
//              the level being the device under test's gain (on the
//              reflection path: the bridge's reading, reflection_bridge.h)
//              minus 10 dB per attenuator step; the detector bottoms out at
//              -80 dB
//   phase      -5 mV per degree of the phase of that wave against the
//              second DDS, the reference (-180..180)
// The converters span -1.25 V to +1.25 V, so levels above +62.5 dB read as
// above the range and levels below -62.5 dB (a powered-down first DDS
// included) as below it. The phase detector needs a signal of at least
// -70 dB, a running reference (second DDS powered up) and the reference at
// the first DDS's frequency (the same tuning word); otherwise it reads an
// arbitrary phase. Each phase code step of either DDS moves the phase by
// 11.25 degrees; until the reset sequence has run the two synthesisers are
// not aligned and the phase carries a fixed unknown offset.
//
// Noise: gaussian, `noiseMicrovolts` rms at speed code 0, growing with the
// square root of the conversion rate (see conversion_time.h).
#ifndef OSTREL_SIM_DETECTORS_H
#define OSTREL_SIM_DETECTORS_H

#include <cstdint>

#include "random.h"
#include "settings.h"

namespace sim {

constexpr double kMagnitudeMicrovoltsPerDb = -20000.0;
constexpr double kPhaseMicrovoltsPerDegree = -5000.0;
constexpr double kAttenuationStepDb = 10.0;
constexpr double kDetectorFloorDb = -80.0;
constexpr double kPhaseDetectorMinimumDb = -70.0;
constexpr double kDegreesPerPhaseCode = 360.0 / 32.0;

// The instrument's settings a conversion measures.
struct Snapshot {
    std::uint32_t firstTuningWord = 0;
    std::uint32_t secondTuningWord = 0;
    std::uint8_t firstControl = 0;
    std::uint8_t secondControl = 0;
    std::uint8_t attenuation = 0;
    bool synced = false;
};

struct Reading {
    std::uint32_t magnitudeWord;
    std::uint32_t phaseWord;
};

double tuning_word_frequency(std::uint32_t tuningWord, double referenceClockHz);

// The level at the magnitude detector, in dB (before the detector's floor).
double detector_level_db(const Settings& settings, const Snapshot& snapshot);

// Both converters' words for one conversion at `speedCode`. `unsyncedPhase`
// is the offset between synthesisers that have not been reset.
Reading measure(const Settings& settings, const Snapshot& snapshot, int speedCode,
                double unsyncedPhaseDeg, Random& noise);

// The result word for a converter input of `microvolts`.
std::uint32_t word_for_microvolts(double microvolts);

}  // namespace sim

#endif
