// A small deterministic random source (splitmix64): the same seed gives the
// same sequence on every platform and compiler, which the standard library's
// distributions do not promise.
#ifndef OSTREL_SIM_RANDOM_H
#define OSTREL_SIM_RANDOM_H

#include <cmath>
#include <cstdint>

namespace sim {

struct Random {
    std::uint64_t state = 0;
};

inline Random random_from_seed(std::uint64_t seed, std::uint64_t stream) {
    return Random{seed ^ (stream * 0xD1B54A32D192ED03ull)};
}

inline std::uint64_t random_next(Random& random) {
    std::uint64_t z = (random.state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Uniform in [0, 1).
inline double random_uniform(Random& random) {
    return static_cast<double>(random_next(random) >> 11) * 0x1.0p-53;
}

// Standard normal (Box-Muller; one value per call keeps the sequence simple).
inline double random_gaussian(Random& random) {
    const double u1 = 1.0 - random_uniform(random);  // (0, 1]
    const double u2 = random_uniform(random);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

}  // namespace sim

#endif
