/*
 * Turns the page's form fields into a marker request, or refuses them with a reason naming the
 * field at fault. Fields come in the multimap's key order, and values of one name in the order
 * they were added. Each list is split at its commas and parsed part by part. Checks that need the
 * whole request wait until every field has been read.
 */
#include "marker_form.h"

#include <cstdint>
#include <vector>

#include "measure/numbers/number_text.h"
#include "measure/plans/frequency_text.h"

namespace live {
namespace {

// "a,b,c" as its parts; an empty part stays, so that it is refused.
std::vector<std::string> parts_of(const std::string& text) {
    // "10M,,20M" has commas at 3 and 4 and gives "10M", "" and "20M". Text without a comma is one
    // part, so an empty value gives one empty part.
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (true) {
        const std::size_t comma = text.find(',', at);
        parts.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) return parts;
        at = comma + 1;
    }
}

}  // namespace

bool marker_request_from_form(const std::multimap<std::string, std::string>& fields, bool reflection,
                              measure::MarkerRequest* request, std::string* why) {
    // Built apart from *request, which is assigned only after the last check, so a refusal leaves
    // the caller's request as it was.
    measure::MarkerRequest made;
    bool deltaGiven = false;
    for (const auto& [name, value] : fields) {
        if (name == "at") {
            for (const std::string& part : parts_of(value)) {
                // Bounded before it is read: the layer refuses the count.
                if (made.atHz.size() > measure::kMaxPlacedMarkers) break;
                std::uint32_t hertz = 0;
                std::string problem;
                if (!measure::parse_frequency(part, &hertz, &problem)) {
                    *why = "at: '" + part + "' " + problem;
                    return false;
                }
                made.atHz.push_back(hertz);
            }
        } else if (name == "levels") {
            for (const std::string& part : parts_of(value)) {
                // One level past the maximum is let in, so that marker_request_problem sees a
                // count that is too large. The parts after it are not parsed.
                if (made.levelsDb.size() > measure::kMaxBandwidthLevels) break;
                double level = 0.0;
                std::string problem;
                if (!measure::parse_real(part, &level, &problem)) {
                    *why = "levels: '" + part + "' " + problem;
                    return false;
                }
                made.levelsDb.push_back(level);
            }
        } else if (name == "delta_to") {
            std::uint64_t number = 0;
            std::string problem;
            // A second delta_to is refused before its value is parsed. Zero is tested apart
            // because it can parse without a problem to report.
            if (deltaGiven || !measure::parse_whole(value, 1000, &number, &problem) || number == 0) {
                *why = "delta_to: '" + value + "' " +
                       (deltaGiven ? "is given twice" : problem.empty() ? "is not a marker's number (from 1)" : problem);
                return false;
            }
            deltaGiven = true;
            made.deltaTo = static_cast<int>(number);
        } else {
            *why = "'" + name + "' is not a marker field: at, delta_to and levels are";
            return false;
        }
    }
    if (reflection && !made.levelsDb.empty()) {
        *why = "levels read a transmission filter's shape, and this is a reflection sweep";
        return false;
    }
    // Runs after the loop because delta_to can only be checked against the complete list of
    // markers.
    const std::string problem = measure::marker_request_problem(made);
    if (!problem.empty()) {
        *why = problem;
        return false;
    }
    *request = made;
    return true;
}

}  // namespace live
