// The out-parameters a caller can hand an instrument function, each filled
// with a marker beforehand, so that a test can tell whether anything was
// written through them.
#ifndef OSTREL_TEST_OUT_PARAMETERS_H
#define OSTREL_TEST_OUT_PARAMETERS_H

#include <cstdint>

namespace ostrel_test {

// What an out-parameter holds until something writes through it: the one
// marker of every test, whatever the parameter's type.
constexpr std::uint32_t kUnset = 0xA5A5A5A5u;
constexpr std::int32_t kUnsetInt = static_cast<std::int32_t>(kUnset);

struct Outs {
    std::uint32_t timeStamp = kUnset;
    std::uint32_t first = kUnset;
    std::uint32_t second = kUnset;
    std::int32_t value = kUnsetInt;
    std::int32_t width = kUnsetInt;

    bool untouched() const {
        return timeStamp == kUnset && first == kUnset && second == kUnset &&
               value == kUnsetInt && width == kUnsetInt;
    }
};

}  // namespace ostrel_test

#endif
