// libFuzzer target: the live view's settings form, as a hostile page would
// send it: the body decoded into fields and applied to the default settings.
// Either the fields are refused in words and the settings stay as they
// were, or the new settings make a plan.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "fuzz_check.h"
#include "measure/defaults.h"
#include "options.h"
#include "settings_form.h"

namespace {

// The live view's settings at start: its default sweep.
common::Options default_live_options() {
    common::Options options;
    std::string why;
    if (!measure::make_swept_plan(measure::Spacing::Linear, measure::kDefaultStartHz,
                                  measure::kDefaultStopHz, measure::kDefaultPoints,
                                  measure::kDefaultReferenceClockHz, &options.settings.plan, &why)) {
        ostrel_fuzz::violated("the default plan refused", why);
    }
    return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    std::multimap<std::string, std::string> fields;
    std::string why;
    const bool parsed = live::parse_form_fields(body, &fields, &why);
    ostrel_fuzz::check_refusal(parsed, why, ostrel_fuzz::kLongestReason);
    if (!parsed) return 0;
    static const common::Options current = default_live_options();
    common::Options next = current;
    const bool applied = live::apply_settings_form(fields, current, nullptr, &next, &why);
    ostrel_fuzz::check_refusal(applied, why, ostrel_fuzz::kLongestReason);
    if (applied && next.settings.plan.plannedHz.empty()) ostrel_fuzz::violated("no plan", body);
    live::settings_json(applied ? next : current);
    return 0;
}
