// Fuzz target for the readers of files from outside: the frequency list,
// the calibration file and the quoting of values in their messages. The
// first byte picks the reader, the rest is the file's text. Any input must
// be read or refused with a message of bounded length; what is read must
// hold what the reader promises, and a calibration read and written again
// must read back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "measure/calibration/calibration.h"
#include "measure/numbers/quoted_text.h"
#include "measure/plans/frequency_plan.h"

namespace {

// The longest message a refusal may be: a quoted value is cut, so a
// message never grows with its input.
constexpr std::size_t kLongestMessage = 1000;

void require(bool holds) {
    if (!holds) std::abort();
}

void frequency_list(const std::string& text) {
    std::vector<std::uint32_t> hertz;
    std::string why;
    if (!measure::parse_frequency_list(text, 180000000, &hertz, &why)) {
        require(!why.empty() && why.size() <= kLongestMessage);
        return;
    }
    require(!hertz.empty());
    for (const std::uint32_t f : hertz) require(f < 90000000);
}

void calibration_file(const std::string& text) {
    measure::Calibration read;
    std::string why;
    if (!measure::parse_calibration(text, &read, &why)) {
        require(!why.empty() && why.size() <= kLongestMessage);
        return;
    }
    const std::string written = measure::format_calibration(read);
    measure::Calibration again;
    require(measure::parse_calibration(written, &again, &why));
    require(measure::format_calibration(again) == written);
}

void quoted(const std::string& text) {
    const std::string shown = measure::quoted_value(text);
    require(shown.size() <= 4 * measure::kQuotedCharacters + 40);
    for (const char c : shown) require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0: frequency_list(text); break;
        case 1: calibration_file(text); break;
        default: quoted(text); break;
    }
    return 0;
}
