// The one-port devices under test of the reflection path: their reflection
// coefficient against 50 ohm.
#ifndef OSTREL_SIM_ONE_PORT_H
#define OSTREL_SIM_ONE_PORT_H

#include <complex>

#include "settings.h"

namespace sim {

constexpr double kReferenceImpedanceOhm = 50.0;

// The standards are ideal: the open reflects +1, the short -1 and the load
// nothing. The others follow from their impedance Z as (Z - 50) / (Z + 50):
//   series-rlc    Z = R + j w L + 1 / (j w C)
//   parallel-rlc  1 / Z = 1 / R + 1 / (j w L) + j w C
//   resistor      Z = R
//   cable         the termination R (or an open end) seen through the line,
//                 the fault's shunt added on the way (settings.h)
std::complex<double> one_port_reflection(const OnePortSettings& device, double frequencyHz);

}  // namespace sim

#endif
