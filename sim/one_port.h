// The one-port devices under test of the reflection path: their reflection
// coefficient against 50 ohm.
#ifndef OSTREL_SIM_ONE_PORT_H
#define OSTREL_SIM_ONE_PORT_H

#include <complex>

#include "settings.h"

namespace sim {

constexpr double kReferenceImpedanceOhm = 50.0;

// The standards are ideal unless their settings say otherwise: the open
// reflects +1, the short -1 and the load nothing; behind an offset of delay
// t each is turned by exp(-j 2 w t), the open's capacitance C makes it
// (1 - j w C 50) / (1 + j w C 50) and the short's inductance L
// (j w L - 50) / (j w L + 50). The others follow from their impedance Z as (Z - 50) / (Z + 50):
//   series-rlc    Z = R + j w L + 1 / (j w C)
//   parallel-rlc  1 / Z = 1 / R + 1 / (j w L) + j w C
//   resistor      Z = R
std::complex<double> one_port_reflection(const OnePortSettings& device, double frequencyHz);

}  // namespace sim

#endif
