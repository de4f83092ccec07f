// The out-parameters a caller can hand an instrument function, each filled
// with a marker beforehand, so that a test can tell whether anything was
// written through them.
#ifndef OSTREL_TEST_OUT_PARAMETERS_H
#define OSTREL_TEST_OUT_PARAMETERS_H

#include <cstdint>

namespace ostrel_test {

constexpr std::uint32_t kUnset = 0xA5A5A5A5u;

struct Outs {
    std::uint32_t timeStamp = kUnset;
    std::uint32_t first = kUnset;
    std::uint32_t second = kUnset;
    std::int32_t value = static_cast<std::int32_t>(kUnset);
    std::int32_t width = static_cast<std::int32_t>(kUnset);

    bool untouched() const {
        return timeStamp == kUnset && first == kUnset && second == kUnset &&
               value == static_cast<std::int32_t>(kUnset) && width == static_cast<std::int32_t>(kUnset);
    }
};

}  // namespace ostrel_test

#endif
