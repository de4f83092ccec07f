/*
 * Derives the random generator for one sweep's noise by hashing settings and sweep number into a
 * seed. The device key is folded with the sweep number, and that result is folded into the user's
 * seed, so equal inputs give the same noise again. No state is kept between calls; the caller
 * supplies the sweep number.
 */
#include "sweep_noise.h"

#include <cstring>

namespace sim {
namespace {

// Differs from kFaultStream (2) in vna_device.cpp, the other stream number given to
// random_from_seed.
constexpr std::uint64_t kNoiseStream = 1;

// Folds `value` into `key` through one splitmix64 step, so that nearby
// values give unrelated keys.
std::uint64_t fold(std::uint64_t key, std::uint64_t value) {
    Random mixer{key ^ (value * 0x9E3779B97F4A7C15ull)};
    return random_next(mixer);
}

// Folds the bit pattern, not a rounded number, so even 0.0 and -0.0 count as different values.
std::uint64_t fold(std::uint64_t key, double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return fold(key, bits);
}

}  // namespace

std::uint64_t device_under_test_key(const Settings& settings) {
    // The order of the folds matters: reordering them or adding one changes the noise that a given
    // seed produces.
    std::uint64_t key = fold(0, static_cast<std::uint64_t>(settings.path));
    if (settings.path == SignalPath::Reflection) {
        const OnePortSettings& port = settings.onePort;
        key = fold(key, static_cast<std::uint64_t>(port.kind));
        key = fold(key, port.resistanceOhm);
        key = fold(key, port.inductanceHenry);
        key = fold(key, port.capacitanceFarad);
        return fold(key, static_cast<std::uint64_t>(settings.bridgeFixture ? 1 : 0));
    }
    const DutSettings& dut = settings.dut;
    key = fold(key, static_cast<std::uint64_t>(dut.kind));
    key = fold(key, dut.frequencyHz);
    key = fold(key, dut.q);
    key = fold(key, static_cast<std::uint64_t>(dut.stages));
    key = fold(key, dut.gainDb);
    key = fold(key, dut.delayNs);
    key = fold(key, settings.fixture.lossDbAt10MHz);
    return fold(key, settings.fixture.delayNs);
}

Random sweep_noise(const Settings& settings, std::uint64_t sweep) {
    const std::uint64_t key = fold(device_under_test_key(settings), sweep);
    return random_from_seed(fold(settings.seed, key), kNoiseStream);
}

}  // namespace sim
