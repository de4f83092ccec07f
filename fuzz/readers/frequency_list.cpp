// libFuzzer target: the frequency-list reader, with a reference clock taken
// from the input's first byte. A list it accepts has frequencies, each below
// half the clock, and makes a plan or is refused in words; a refusal says why.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "measure/plans/frequency_plan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static constexpr std::uint32_t kClocks[] = {100000000u, 200000000u, 1u, 0u};
    const std::uint32_t clock = kClocks[data[0] % 4];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::uint32_t> planned;
    std::string why;
    const bool accepted = measure::parse_frequency_list(text, clock, &planned, &why);
    ostrel_fuzz::check_refusal(accepted, why, ostrel_fuzz::kLongestReason);
    if (!accepted) return 0;
    if (planned.empty()) ostrel_fuzz::violated("an empty list accepted", text);
    for (std::uint32_t hertz : planned) {
        if (2 * static_cast<std::uint64_t>(hertz) >= clock) ostrel_fuzz::violated("a frequency at or above half the clock", text);
    }
    measure::FrequencyPlan plan;
    const bool planMade = measure::make_list_plan(planned, clock, &plan, &why);
    ostrel_fuzz::check_refusal(planMade, why, ostrel_fuzz::kLongestReason);
    if (planMade && plan.plannedHz.size() != planned.size()) {
        ostrel_fuzz::violated("a plan of another size than its list", text);
    }
    return 0;
}
