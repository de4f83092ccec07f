// libFuzzer target: the readers of reference files. The first byte picks a
// one-port or two-port Touchstone file or the sweep's CSV, the rest is the
// file's text. What a reader accepts has rising, finite frequencies and a
// value at each; a refusal says why.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "measure/formats/sweep_csv_reader.h"
#include "measure/formats/touchstone_reader.h"

namespace {

void check_rising(const std::vector<double>& hertz, std::size_t values, const std::string& text) {
    if (hertz.empty()) ostrel_fuzz::violated("a file without frequencies accepted", text);
    if (values != hertz.size()) ostrel_fuzz::violated("another number of values than of frequencies", text);
    for (std::size_t i = 0; i < hertz.size(); ++i) {
        if (!std::isfinite(hertz[i]) || (i > 0 && !(hertz[i] > hertz[i - 1]))) {
            ostrel_fuzz::violated("frequencies that are not finite and rising", text);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string why;
    if (data[0] % 3 < 2) {
        const int ports = data[0] % 3 + 1;
        measure::NetworkData network;
        const bool accepted = measure::read_touchstone_text(text, ports, &network, &why);
        ostrel_fuzz::check_refusal(accepted, why, ostrel_fuzz::kLongestReason);
        if (!accepted) return 0;
        check_rising(network.frequencyHz, network.s11.size(), text);
        if (ports == 2) check_rising(network.frequencyHz, network.s21.size(), text);
        return 0;
    }
    measure::ReferenceTrace trace;
    const bool accepted = measure::read_sweep_csv_text(text, &trace, &why);
    ostrel_fuzz::check_refusal(accepted, why, ostrel_fuzz::kLongestReason);
    if (accepted) check_rising(trace.frequencyHz, trace.values.size(), text);
    return 0;
}
