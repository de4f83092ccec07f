/*
 * Holds a calibration as the text of its file and keeps a JSON description beside it. The text is
 * the one source: store(), load(), clear() and start_from() replace it, and describe() parses it
 * again to rebuild the JSON. Each method that changes the text, the warnings or the changed flag
 * must therefore end with describe(), or the page is shown an old state.
 */
#include "calibration_bench.h"

#include "json_text.h"
#include "options.h"

namespace live {

std::vector<std::string> standards_of_path(bool reflection) {
    if (reflection) return {"open", "short", "load"};
    return {"thru", "isolation"};
}

void CalibrationBench::start_from(const std::string& text) {
    text_ = text;
    warnings_.clear();
    changed_ = false;
    describe();
}

void CalibrationBench::mark_applied() {
    changed_ = false;
    describe();
}

bool CalibrationBench::store(const std::string& name, const measure::MeasuredSweep& sweep,
                             const std::string& date, std::string* why) {
    // The new text is built apart from text_, which is also an input, so a refused sweep leaves
    // the bench untouched.
    std::string text;
    if (!sweep.calibration_text(name, text_, date, &text, why)) return false;
    text_ = std::move(text);
    changed_ = true;
    std::string warning;
    if (const std::size_t missing = sweep.points_without_value()) {
        warning = std::to_string(missing) + " of " + std::to_string(sweep.planned_count()) +
                  " points without a whole value (out of the converters' range): sweeps calibrated with it "
                  "have none there either";
    }
    for (auto it = warnings_.begin(); it != warnings_.end();) {
        // Measuring a standard again replaces its entry; erase() returns the next position, so the
        // loop must not step on as well.
        it = it->name == name ? warnings_.erase(it) : it + 1;
    }
    warnings_.push_back(StandardState{name, date, warning});
    describe();
    return true;
}

bool CalibrationBench::load(const std::string& text, std::string* why) {
    measure::Calibration calibration;
    if (!measure::parse_calibration(text, &calibration, why)) return false;
    // Keeps the writer's form of what was parsed, not the text as it was sent.
    text_ = measure::format_calibration(calibration);
    // The warnings were about the sweeps measured here, which the loaded text has replaced.
    warnings_.clear();
    changed_ = true;
    describe();
    return true;
}

void CalibrationBench::clear() {
    text_.clear();
    warnings_.clear();
    // Emptying counts as a change too, as the bench may now differ from what was last applied.
    changed_ = true;
    describe();
}

bool CalibrationBench::calibration(measure::Calibration* out, std::string* why) const {
    if (text_.empty()) {
        *why = "no standard is measured yet";
        return false;
    }
    return measure::parse_calibration(text_, out, why);
}

void CalibrationBench::describe() {
    measure::Calibration held;
    std::string why;
    // Text that does not parse is described as if nothing were held; the reason is dropped.
    const bool has = !text_.empty() && measure::parse_calibration(text_, &held, &why);
    // The path's standards first, in their order, then any other the file holds.
    std::vector<std::string> names = standards_of_path(reflection_);
    if (has) {
        for (const measure::CalibrationStandard& standard : held.standards) {
            bool known = false;
            // `names` grows as the loop runs, so a name that occurs twice in the file is listed
            // once.
            for (const std::string& name : names) known = known || name == standard.name;
            if (!known) names.push_back(standard.name);
        }
    }
    std::vector<std::string> standards;
    for (const std::string& name : names) {
        const measure::CalibrationStandard* standard = has ? measure::find_standard(held, name) : nullptr;
        std::string warning;
        for (const StandardState& state : warnings_) {
            if (state.name == name) warning = state.warning;
        }
        // A standard that the text does not hold shows an empty time and no warning, even if
        // warnings_ has an entry for it.
        standards.push_back("{\"name\":" + json_string(name) + ",\"measured\":" +
                            json_string(standard != nullptr ? standard->measuredAt : "") +
                            ",\"warning\":" + json_string(standard != nullptr ? warning : "") + "}");
    }
    std::string out = "{\"standards\":" + json_array(standards) + ",\"changed\":" + (changed_ ? "true" : "false");
    // The plan's members are left out entirely when nothing is held, so a reader of the JSON must
    // not count on them.
    if (has) {
        const measure::FrequencyPlan& plan = held.settings.plan;
        out += ",\"points\":" + std::to_string(plan.plannedHz.size()) +
               ",\"start\":" + std::to_string(common::lowest_planned_hz(plan)) +
               ",\"stop\":" + std::to_string(common::highest_planned_hz(plan));
    }
    json_ = out + "}";
}

}  // namespace live
