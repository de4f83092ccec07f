/*
 * Simulates one conversion of both detectors, from the instrument's settings to two result words.
 * The signal path gives a gain and a phase, which measure turns into microvolts with noise added,
 * and word_for_microvolts then quantises them. The level decides more than the magnitude: it also
 * settles whether the phase means anything. Random numbers are drawn from the caller's generator
 * in a fixed order, so changing that order changes what a given seed produces.
 */
#include "detectors.h"

#include <cmath>

#include "conversion_time.h"
#include "device_under_test.h"
#include "protocol.h"
#include "reflection_bridge.h"

namespace sim {
namespace {

// What reaches the detectors at `frequencyHz`, relative to the incident wave.
Response path_response(const Settings& settings, double frequencyHz) {
    if (settings.path == SignalPath::Reflection) return reflection_response(settings, frequencyHz);
    return through_fixture(settings.fixture, dut_response(settings.dut, frequencyHz), frequencyHz);
}

}  // namespace

// The word is a fraction of 2^32 of the clock: 2^31 gives half the clock frequency.
double tuning_word_frequency(std::uint32_t tuningWord, double referenceClockHz) {
    return static_cast<double>(tuningWord) * referenceClockHz / 4294967296.0;
}

double detector_level_db(const Settings& settings, const Snapshot& snapshot) {
    if (powered_down(snapshot.firstControl)) return -HUGE_VAL;
    const double frequency = tuning_word_frequency(snapshot.firstTuningWord, settings.referenceClockHz);
    return path_response(settings, frequency).gainDb - kAttenuationStepDb * snapshot.attenuation;
}

std::uint32_t word_for_microvolts(double microvolts) {
    const double exact = microvolts / kMicrovoltsPerCount;
    const double count = std::floor(exact);
    // Range is settled before the casts, since converting a double that does not fit the integer
    // type is undefined.
    if (count > kCountMax) return kAboveRangeWord;
    if (count < kCountMin) return kBelowRangeWord;
    // The count was rounded down, so the remainder is never negative and gives 0 to 31
    // thirty-seconds: an exact value of -2.25 becomes count -3 and fine 24.
    const auto fine = static_cast<std::uint32_t>((exact - count) * 32.0);
    return result_word(static_cast<std::int32_t>(count), fine);
}

Reading measure(const Settings& settings, const Snapshot& snapshot, int speedCode,
                double unsyncedPhaseDeg, Random& noise) {
    const double sigma = settings.noiseMicrovolts * adc_timing::noise_factor(speedCode);
    const double level = detector_level_db(settings, snapshot);
    // Also turns the minus infinity of a powered-down source into a finite -80 dB, which is 1.6 V
    // before noise.
    const double detected = level > kDetectorFloorDb ? level : kDetectorFloorDb;
    const double magnitude = kMagnitudeMicrovoltsPerDb * detected + sigma * random_gaussian(noise);

    // Uses the level before the floor is applied, so a level under -70 dB is recognised however
    // low it is.
    const bool phaseUsable = level >= kPhaseDetectorMinimumDb &&
                             !powered_down(snapshot.secondControl) &&
                             snapshot.secondTuningWord == snapshot.firstTuningWord;
    double phase = 0.0;
    if (phaseUsable) {
        const double frequency =
            tuning_word_frequency(snapshot.firstTuningWord, settings.referenceClockHz);
        // Only the difference of the two phase codes counts: first 3 and second 1 add 22.5
        // degrees.
        phase = path_response(settings, frequency).phaseDeg +
                kDegreesPerPhaseCode *
                    (phase_code(snapshot.firstControl) - phase_code(snapshot.secondControl)) +
                (snapshot.synced ? 0.0 : unsyncedPhaseDeg);
    } else {
        phase = 360.0 * random_uniform(noise) - 180.0;
    }
    // Wrapping comes before the noise, so noise near 180 degrees can push the voltage slightly
    // past 900 mV instead of folding it round.
    const double phaseVolts =
        kPhaseMicrovoltsPerDegree * wrap_degrees(phase) + sigma * random_gaussian(noise);
    return Reading{word_for_microvolts(magnitude), word_for_microvolts(phaseVolts)};
}

}  // namespace sim
