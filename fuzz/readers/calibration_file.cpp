// libFuzzer target: the calibration file's reader. A file it accepts is
// written back by the layer and read again to the same text (nothing it
// accepted is lost or changed by a round trip); a refusal says why.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "measure/calibration/calibration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    measure::Calibration calibration;
    std::string why;
    const bool accepted = measure::parse_calibration(text, &calibration, &why);
    ostrel_fuzz::check_refusal(accepted, why, ostrel_fuzz::kLongestReason);
    if (!accepted) return 0;
    const std::string written = measure::format_calibration(calibration);
    measure::Calibration again;
    if (!measure::parse_calibration(written, &again, &why)) {
        ostrel_fuzz::violated("the layer's own file refused", why);
    }
    if (measure::format_calibration(again) != written) {
        ostrel_fuzz::violated("a round trip changed the file", written);
    }
    return 0;
}
