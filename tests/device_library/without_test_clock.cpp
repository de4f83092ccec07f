// The test device built as a device library of its own runs under the real
// timing services of libostrel.so: there is no test clock to advance, and
// the test device's clock advance per read stays 0.
#include "test_clock.h"

namespace ostrel_test {
namespace {
TestClock g_unused_clock;
}

TestClock& test_clock() { return g_unused_clock; }

}  // namespace ostrel_test
