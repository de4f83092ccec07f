// The fuzz target of the layer's file readers: the first byte picks the
// reader (a one-port or two-port Touchstone file, or the sweep's CSV), the
// rest is the file's text. Whatever the text, a reader either fills its
// result with rising, finite frequencies or refuses with a reason, and
// never crashes, leaks or reads out of bounds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "measure/formats/sweep_csv_reader.h"
#include "measure/formats/touchstone_reader.h"

namespace {

void check_rising(const std::vector<double>& hertz) {
    for (std::size_t i = 0; i < hertz.size(); ++i) {
        if (!std::isfinite(hertz[i]) || (i > 0 && !(hertz[i] > hertz[i - 1]))) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string why;
    switch (data[0] % 3) {
        case 0:
        case 1: {
            const int ports = data[0] % 3 + 1;
            measure::NetworkData network;
            if (measure::read_touchstone_text(text, ports, &network, &why)) {
                check_rising(network.frequencyHz);
                if (network.s11.size() != network.frequencyHz.size()) std::abort();
                if (ports == 2 && network.s21.size() != network.frequencyHz.size()) std::abort();
            } else if (why.empty()) {
                std::abort();
            }
            break;
        }
        default: {
            measure::ReferenceTrace trace;
            if (measure::read_sweep_csv_text(text, &trace, &why)) {
                check_rising(trace.frequencyHz);
                if (trace.values.size() != trace.frequencyHz.size()) std::abort();
            } else if (why.empty()) {
                std::abort();
            }
            break;
        }
    }
    return 0;
}
