#include "heap_count.h"

#include <cstdlib>
#include <new>

namespace ostrel_test {
namespace {
long g_allocations = 0;
long g_live = 0;

void* allocate(std::size_t size) {
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr) throw std::bad_alloc();
    ++g_allocations;
    ++g_live;
    return block;
}

void release(void* block) {
    if (block == nullptr) return;
    --g_live;
    std::free(block);
}
}  // namespace

long heap_allocations() { return g_allocations; }
long heap_live_blocks() { return g_live; }

}  // namespace ostrel_test

// The nothrow form is replaced by allocation_faults.cpp, which counts and
// fails it and then calls the plain form below.
void* operator new(std::size_t size) { return ostrel_test::allocate(size); }
void* operator new[](std::size_t size) { return ostrel_test::allocate(size); }
void operator delete(void* block) noexcept { ostrel_test::release(block); }
void operator delete[](void* block) noexcept { ostrel_test::release(block); }
void operator delete(void* block, std::size_t) noexcept { ostrel_test::release(block); }
void operator delete[](void* block, std::size_t) noexcept { ostrel_test::release(block); }
