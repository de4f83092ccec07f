// The noise of each sweep. Every sweep of the simulated instrument draws
// noise of its own: the stream is made from the seed, the device under test
// and the number of the sweep (counted from 0 since the instrument was
// opened; a sweep begins with the reset sequence that every sweep sends
// first). So a calibration's standards, the device measured after them and
// the sweeps after the first are separate measurements, as on a real bench,
// and never share noise a calibration would take out as if the instrument had
// made it; the seed still fixes the whole sequence, so a run is reproducible.
#ifndef OSTREL_SIM_SWEEP_NOISE_H
#define OSTREL_SIM_SWEEP_NOISE_H

#include <cstdint>

#include "random.h"
#include "settings.h"

namespace sim {

// A number that differs between devices under test (their kind and every
// value of their model, the path and its fixture).
std::uint64_t device_under_test_key(const Settings& settings);

// The noise source of sweep number `sweep` (0 for the first).
Random sweep_noise(const Settings& settings, std::uint64_t sweep);

}  // namespace sim

#endif
