#include "allocation_faults.h"

#include <new>

namespace ostrel_test {
namespace {
long g_count = 0;
long g_fail_at = 0;
}  // namespace

long nothrow_allocations() { return g_count; }

void fail_nothrow_allocation_at(long n) {
    g_count = 0;
    g_fail_at = n;
}

}  // namespace ostrel_test

// Delegates to the ordinary operator new, so that the ordinary delete that
// the library releases with stays its match.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++ostrel_test::g_count;
    if (ostrel_test::g_fail_at != 0 && ostrel_test::g_count == ostrel_test::g_fail_at) {
        return nullptr;
    }
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
