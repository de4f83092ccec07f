// The simulator reads its settings from the environment when a device is
// constructed. SimEnvironment starts every test from the defaults, in
// instant time (nothing sleeps) and without noise, and clears what the test
// set when it ends.
#ifndef OSTREL_TESTS_SIM_ENVIRONMENT_H
#define OSTREL_TESTS_SIM_ENVIRONMENT_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace sim_test {

#ifdef _WIN32
// The Windows C runtime has no setenv or unsetenv: _putenv_s sets a
// variable, and an empty value removes it.
inline int setenv(const char* name, const char* value, int) { return _putenv_s(name, value); }
inline int unsetenv(const char* name) { return _putenv_s(name, ""); }
#endif

inline void clear_simulator_settings() {
    std::vector<std::string> names;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (std::strncmp(*entry, "OSTREL_SIM_", 11) == 0 && equals != nullptr) {
            names.emplace_back(*entry, static_cast<std::size_t>(equals - *entry));
        }
    }
    for (const std::string& name : names) unsetenv(name.c_str());
}

inline void set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

class SimEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        clear_simulator_settings();
        set("OSTREL_SIM_TIME", "instant");
        set("OSTREL_SIM_NOISE", "0");
    }
    void TearDown() override { clear_simulator_settings(); }
};

// The library's decoding of a result word within the range: microvolts.
inline long long word_microvolts(std::uint32_t word) {
    std::int32_t count = static_cast<std::int32_t>((word >> 5) & 0xFFFFFF);
    if ((word & 0x20000000) == 0) count = static_cast<std::int32_t>(static_cast<std::uint32_t>(count) | 0xFF000000u);
    const long long product = static_cast<long long>(count) * -2500000LL;
    return product >= 0 ? product / 16777216 : -((-product + 16777215) / 16777216);
}

// -1 below the range, 0 within, +1 above.
inline int word_range(std::uint32_t word) {
    const std::uint32_t top = (word >> 28) & 3;
    return top == 0 ? -1 : top == 3 ? 1 : 0;
}

}  // namespace sim_test

#endif
