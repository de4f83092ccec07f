// The plot's time-domain panel: the impulse response against the distance
// along the cable (and the time, on the top axis), with the step as an
// impedance for a low-pass reflection (or as a coefficient for a low-pass
// transmission) on the right axis, the gate shaded when there is one, and
// the mode, window, resolution and alias-free range in its title.
#ifndef OSTREL_SWEEP_TIME_DOMAIN_PLOT_H
#define OSTREL_SWEEP_TIME_DOMAIN_PLOT_H

#include <cstdio>

#include "measure/timedomain/gate.h"
#include "measure/timedomain/transform.h"

namespace sweep {

// gnuplot's commands for the panel, drawn where the multiplot's origin and
// size put it. `gate` may be null.
void write_time_domain_panel(std::FILE* gnuplot, const measure::TimeDomainResponse& response,
                             const measure::TimeGate* gate);

}  // namespace sweep

#endif
