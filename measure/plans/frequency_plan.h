// Sweep plans: the frequencies a sweep visits, each rounded to the
// synthesisers' tuning-word grid.
//
// Every point keeps the frequency that was planned (whole hertz), the
// tuning word nearest to it (so the point lies within half a word step of
// its plan), the frequency that word makes exactly (synthesisedHz), and the
// whole hertz below it that the library reports for the word
// (OstrelTWToFreq; kept in calibration files).
#ifndef OSTREL_MEASURE_FREQUENCY_PLAN_H
#define OSTREL_MEASURE_FREQUENCY_PLAN_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace measure {

// Harmonic: evenly spaced from one step above 0 Hz, f, 2f, ... Nf with
// f = stop / points: the grid a low-pass time-domain transform needs.
enum class Spacing { Linear, Logarithmic, List, Harmonic };

struct FrequencyPlan {
    Spacing spacing = Spacing::Linear;
    std::uint32_t referenceClockHz = 0;
    std::vector<std::uint32_t> plannedHz;
    std::vector<std::uint32_t> tuningWords;
    std::vector<std::uint32_t> frequencyHz;
    std::vector<double> synthesisedHz;
};

// "lin", "log", "list", "harmonic".
const char* spacing_name(Spacing spacing);
bool spacing_from_name(const std::string& name, Spacing* spacing);

// The tuning word whose frequency lies nearest to `hertz`.
std::uint32_t nearest_tuning_word(std::uint32_t referenceClockHz, std::uint32_t hertz);

// `points` frequencies from start to stop inclusive: evenly spaced
// (Linear) or in a constant ratio (Logarithmic, which needs a start above
// 0), each to the nearest hertz; Harmonic takes no start: stop * (i + 1) /
// points, to the nearest hertz, and needs a stop of at least `points` Hz. False, with *why set, for a plan that
// cannot be made: no points, stop below start, a zero clock, or a stop
// frequency not below half the reference clock.
bool make_swept_plan(Spacing spacing, std::uint32_t startHz, std::uint32_t stopHz,
                     std::uint32_t points, std::uint32_t referenceClockHz, FrequencyPlan* plan,
                     std::string* why);

// Point `index` of such a plan, planned (before the grid): the same
// frequency make_swept_plan gives it. The arguments must make a plan.
std::uint32_t swept_frequency(Spacing spacing, std::uint32_t startHz, std::uint32_t stopHz,
                              std::uint32_t points, std::uint32_t index);

// A plan of the given frequencies in their order (Spacing::List).
bool make_list_plan(const std::vector<std::uint32_t>& plannedHz, std::uint32_t referenceClockHz,
                    FrequencyPlan* plan, std::string* why);

// Empty when no two neighbours of the plan share a tuning word (the same
// frequency measured twice); otherwise the first pair, e.g. "points 4 and 5
// (10 MHz and 10 MHz) round to the same tuning word 238609294: use fewer
// points or a wider span".
std::string repeated_word_problem(const FrequencyPlan& plan);

// The text of a frequency list: one frequency a line in the frequency
// syntax (10000, 10k, 1.5M), blank lines and '#' comments (whole lines or
// after a value) ignored. Every value must lie below half the reference
// clock. False, with *why naming the first bad line ("line 4: ..."), and
// nothing stored; also when it holds more than kMostListedFrequencies,
// which is found at the first frequency too many, before more is read.
constexpr std::size_t kMostListedFrequencies = 1000000;
bool parse_frequency_list(const std::string& text, std::uint32_t referenceClockHz,
                          std::vector<std::uint32_t>* plannedHz, std::string* why);

}  // namespace measure

#endif
