/*
 * Builds the frequencies a sweep visits, computed from start, stop and count or taken from a list,
 * together with the tuning words that produce them. Both makers check their input, fill a local
 * plan, derive the words and the resulting frequencies from the planned ones, and only then
 * replace *plan, so a refusal leaves it unchanged. Text lists are parsed separately into
 * frequencies that the list maker accepts. Points that share a tuning word do not stop a plan from
 * being made; a separate check reports them.
 */
#include "measure/plans/frequency_plan.h"

#include <cmath>

#include "measure/numbers/quoted_text.h"
#include "measure/plans/frequency_text.h"
#include "measure/plans/synthesised_frequency.h"
#include "ostrel.h"

namespace measure {
namespace {

bool refuse(std::string* why, const std::string& message) {
    *why = message;
    return false;
}

// Half the reference clock, the first frequency a synthesiser cannot make.
std::string clock_limit(std::uint32_t referenceClockHz) {
    return "not below half the reference clock (" + format_frequency(referenceClockHz / 2) + ")";
}

// The half is rounded down for an odd clock: at 101 Hz the limit is 50 and the highest accepted
// frequency is 49.
bool below_limit(std::uint32_t hertz, std::uint32_t referenceClockHz) {
    return hertz < referenceClockHz / 2;
}

// Needs plannedHz and referenceClockHz set first. Keeps the three derived vectors parallel to
// plannedHz, index for index.
void fill_words(FrequencyPlan* plan) {
    plan->tuningWords.clear();
    plan->frequencyHz.clear();
    plan->synthesisedHz.clear();
    for (const std::uint32_t hertz : plan->plannedHz) {
        const std::uint32_t word = nearest_tuning_word(plan->referenceClockHz, hertz);
        plan->tuningWords.push_back(word);
        plan->frequencyHz.push_back(OstrelTWToFreq(plan->referenceClockHz, word));
        plan->synthesisedHz.push_back(synthesised_hz(plan->referenceClockHz, word));
    }
}

// Lines are split at \n alone, so the \r of a CRLF ending is removed here.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

const char* spacing_name(Spacing spacing) {
    switch (spacing) {
        case Spacing::Logarithmic: return "log";
        case Spacing::List: return "list";
        case Spacing::Harmonic: return "harmonic";
        case Spacing::Linear: break;
    }
    return "lin";
}

// Compares with spacing_name, so the spellings live in one place, but a new Spacing must also join
// this list to be readable.
bool spacing_from_name(const std::string& name, Spacing* spacing) {
    for (const Spacing candidate : {Spacing::Linear, Spacing::Logarithmic, Spacing::List, Spacing::Harmonic}) {
        if (name == spacing_name(candidate)) {
            *spacing = candidate;
            return true;
        }
    }
    return false;
}

std::uint32_t nearest_tuning_word(std::uint32_t referenceClockHz, std::uint32_t hertz) {
    const std::uint32_t below = OstrelFreqToTW(referenceClockHz, hertz);
    // The all-ones word has no successor: adding 1 would wrap to 0.
    if (below == 0xFFFFFFFFu || referenceClockHz == 0) return below;
    // Distances from the wanted frequency, in units of 1 / 2^32 Hz: the
    // word's frequency is word * clock / 2^32.
    const std::uint64_t wanted = static_cast<std::uint64_t>(hertz) << 32;
    // With a 100 Hz clock, 1 Hz wanted and 42949672 as the lower word, the distances are 96 below
    // and 4 above, so the next word wins. A tie keeps the lower one.
    const std::uint64_t lower = static_cast<std::uint64_t>(below) * referenceClockHz;
    const std::uint64_t upper = lower + referenceClockHz;
    if (lower > wanted) return below;  // the word wrapped: hertz is beyond the clock
    return upper - wanted < wanted - lower ? below + 1 : below;
}

bool make_swept_plan(Spacing spacing, std::uint32_t startHz, std::uint32_t stopHz,
                     std::uint32_t points, std::uint32_t referenceClockHz, FrequencyPlan* plan,
                     std::string* why) {
    if (points == 0) return refuse(why, "a sweep needs at least one point");
    // Harmonic plans never use startHz, so its order against the stop does not matter.
    if (spacing != Spacing::Harmonic && stopHz < startHz) {
        return refuse(why, "the stop frequency lies below the start");
    }
    if (referenceClockHz == 0) return refuse(why, "the reference clock must not be 0");
    // Checking the stop is enough, as no planned point lies above it.
    if (!below_limit(stopHz, referenceClockHz)) {
        return refuse(why, "the stop frequency is " + clock_limit(referenceClockHz));
    }
    if (spacing == Spacing::Logarithmic && startHz == 0) {
        return refuse(why, "a logarithmic sweep needs a start frequency above 0");
    }
    if (spacing == Spacing::List) return refuse(why, "a list plan is made from its frequencies");
    // Keeps the harmonic step at 1 Hz or more, so the first point cannot round to 0 and no two
    // points coincide.
    if (spacing == Spacing::Harmonic && stopHz < points) {
        return refuse(why, "a harmonic plan of " + std::to_string(points) +
                               " points needs a stop of at least " + std::to_string(points) + " Hz");
    }

    FrequencyPlan made;
    made.spacing = spacing;
    made.referenceClockHz = referenceClockHz;
    for (std::uint32_t index = 0; index < points; ++index) {
        made.plannedHz.push_back(swept_frequency(spacing, startHz, stopHz, points, index));
    }
    fill_words(&made);
    *plan = std::move(made);
    return true;
}

std::uint32_t swept_frequency(Spacing spacing, std::uint32_t startHz, std::uint32_t stopHz,
                              std::uint32_t points, std::uint32_t index) {
    if (spacing == Spacing::Harmonic) {
        if (points == 0) return 0;
        const std::uint64_t stop = stopHz;
        // Rounds to the nearest hertz in 64 bits, as the product can exceed 32. A stop of 1000
        // with 3 points gives 333, 667 and 1000.
        return static_cast<std::uint32_t>((stop * (index + 1) + points / 2) / points);
    }
    const std::uint64_t steps = points > 0 ? points - 1 : 0;
    // These two returns make both ends exact, give a one-point sweep its start, and keep a steps
    // of 0 away from the divisions below.
    if (index == 0) return startHz;
    if (index >= steps) return stopHz;
    if (spacing == Spacing::Linear) {
        const std::uint64_t span = stopHz - startHz;
        // From 0 to 10 Hz in 5 points, steps is 4 and the results are 0, 3, 5, 8 and 10.
        return startHz + static_cast<std::uint32_t>((span * index + steps / 2) / steps);
    }
    // Needs a start above 0, which make_swept_plan ensures. From 100 to 10000 Hz in 3 points the
    // ratio is 100, and the middle point is 100 * 100^0.5 = 1000.
    const double ratio = static_cast<double>(stopHz) / static_cast<double>(startHz);
    const double exact = startHz * std::pow(ratio, static_cast<double>(index) / static_cast<double>(steps));
    return static_cast<std::uint32_t>(std::llround(exact));
}

bool make_list_plan(const std::vector<std::uint32_t>& plannedHz, std::uint32_t referenceClockHz,
                    FrequencyPlan* plan, std::string* why) {
    if (plannedHz.empty()) return refuse(why, "the frequency list holds no frequency");
    if (referenceClockHz == 0) return refuse(why, "the reference clock must not be 0");
    for (std::size_t index = 0; index < plannedHz.size(); ++index) {
        if (!below_limit(plannedHz[index], referenceClockHz)) {
            return refuse(why, "frequency " + std::to_string(index + 1) + " (" +
                                   format_frequency(plannedHz[index]) + ") is " +
                                   clock_limit(referenceClockHz));
        }
    }
    FrequencyPlan made;
    made.spacing = Spacing::List;
    made.referenceClockHz = referenceClockHz;
    // Order and duplicates are kept as given.
    made.plannedHz = plannedHz;
    fill_words(&made);
    *plan = std::move(made);
    return true;
}

bool parse_frequency_list(const std::string& text, std::uint32_t referenceClockHz,
                          std::vector<std::uint32_t>* plannedHz, std::string* why) {
    std::vector<std::uint32_t> read;
    std::size_t lineStart = 0;
    // The count also advances on blank and comment lines, so messages give the line's real
    // position in the text.
    for (std::size_t lineNumber = 1; lineStart < text.size(); ++lineNumber) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        std::string line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        const std::size_t comment = line.find('#');
        if (comment != std::string::npos) line.erase(comment);
        line = trimmed(line);
        if (line.empty()) continue;

        const std::string where = "line " + std::to_string(lineNumber) + ": " + quoted_value(line) + " ";
        std::uint32_t hertz = 0;
        std::string problem;
        if (!parse_frequency(line, &hertz, &problem)) return refuse(why, where + problem);
        if (!below_limit(hertz, referenceClockHz)) {
            return refuse(why, where + "is " + clock_limit(referenceClockHz));
        }
        // Tested before adding, so a list of exactly kMostListedFrequencies is accepted.
        if (read.size() == kMostListedFrequencies) {
            return refuse(why, "line " + std::to_string(lineNumber) + ": more than " +
                                   std::to_string(kMostListedFrequencies) + " frequencies");
        }
        read.push_back(hertz);
    }
    if (read.empty()) return refuse(why, "the frequency list holds no frequency");
    *plannedHz = std::move(read);
    return true;
}

// Compares neighbours only and reports the first equal pair, numbering points from 1. In a list,
// equal words that are not adjacent go unreported. An empty result means no such pair.
std::string repeated_word_problem(const FrequencyPlan& plan) {
    for (std::size_t i = 1; i < plan.tuningWords.size(); ++i) {
        if (plan.tuningWords[i] != plan.tuningWords[i - 1]) continue;
        return "points " + std::to_string(i) + " and " + std::to_string(i + 1) + " (" +
               format_frequency(plan.plannedHz[i - 1]) + " and " + format_frequency(plan.plannedHz[i]) +
               ") round to the same tuning word " + std::to_string(plan.tuningWords[i]) +
               ": use fewer points or a wider span";
    }
    return "";
}

}  // namespace measure
