/*
 * Words the limit that the frequency step sets on group delay, and the warning for phase steps
 * that come near it. Both texts take their range from delay_range_words, so a warning quotes the
 * same limit as the rest of the output.
 */
#include "measure/readouts/delay_words.h"

#include <cmath>

#include "measure/formats/file_numbers.h"
#include "measure/plans/frequency_text.h"

namespace measure {
namespace {

std::vector<double> planned_hertz(const FrequencyPlan& plan) {
    return std::vector<double>(plan.plannedHz.begin(), plan.plannedHz.end());
}

std::string significant(double value, int digits) {
    std::string text;
    append_significant(&text, value, digits);
    return text;
}

}  // namespace

std::string delay_range_words(const FrequencyPlan& plan, const FrequencyOrder& order) {
    const double step = largest_step_hz(planned_hertz(plan), order);
    // No step means no limit to state, and stopping here also keeps a zero step out of the delay
    // calculation.
    if (step <= 0.0) return "";
    const std::string stepText = format_frequency(static_cast<std::uint32_t>(step));
    return "+/-" + significant(unambiguous_delay_ns(step), 5) + " ns (1 / (2 x " +
           (plan.spacing == Spacing::Linear ? "the " + stepText + " step" : "the largest step, " + stepText) +
           "))";
}

std::string folding_warning(const FrequencyPlan& plan, const FrequencyOrder& order,
                            const std::vector<PhaseStep>& steps) {
    if (steps.empty()) return "";
    // lower and upper are indices into plannedHz. The text names the first step in full and the
    // last only by its upper frequency, so steps must come in sweep order.
    const PhaseStep& first = steps.front();
    std::string text = "group delay may be folded back: the phase steps more than 90 degrees between "
                       "neighbours from " + format_frequency(plan.plannedHz[first.lower]) + " to " +
                       format_frequency(plan.plannedHz[first.upper]) + " (" +
                       significant(std::round(first.degrees), 4) + " degrees)";
    if (steps.size() > 1) {
        text += " and at " + std::to_string(steps.size() - 1) + " more step" + (steps.size() > 2 ? "s" : "") +
                " up to " + format_frequency(plan.plannedHz[steps.back().upper]);
    }
    // A 90 degree step is half of the 180 degrees at which phase becomes ambiguous: over 500 kHz
    // it means 500 ns, half of the 1000 ns limit.
    return text + "; there the delay lies within a factor of two of the unambiguous " +
           delay_range_words(plan, order) + ", or beyond it and folded back: use smaller steps";
}

}  // namespace measure
