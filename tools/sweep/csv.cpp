#include "csv.h"

#include "measure/csv_format.h"
#include "measure/rf_sweep.h"

namespace sweep {

std::string csv_header(const Options& options) { return measure::csv_header(options.selector); }

std::string csv_row(const Options& options, const PointResult& point) {
    const measure::FrequencyPlan plan = plan_of(options);
    measure::Trace trace;
    measure::PointResult alone = point;
    alone.index = 0;
    measure::FrequencyPlan one;
    one.referenceClockHz = plan.referenceClockHz;
    const std::size_t i = point.index < plan.plannedHz.size() ? point.index : 0;
    one.plannedHz = {plan.plannedHz.empty() ? point.frequencyHz : plan.plannedHz[i]};
    one.tuningWords = {point.tuningWord};
    one.frequencyHz = {plan.frequencyHz.empty() ? point.frequencyHz : plan.frequencyHz[i]};
    measure::add_loop_point(&trace, one, alone, options.selector, options.detector, options.attenuation,
                            nullptr);
    return measure::csv_row(options.selector, alone, trace);
}

}  // namespace sweep
