// Replaces the global operator new and delete. Only the throwing forms are
// replaced: the standard library's nothrow forms call them, and a program that
// also replaces the nothrow form (allocation_faults.cpp) delegates to them,
// so every allocation passes through here exactly once.
#include "allocation_counter.h"

#include <cstdlib>
#include <new>

namespace ostrel_test {
namespace {
long g_allocations = 0;

// Over-aligned blocks: the Windows C runtime has no posix_memalign, and
// its aligned blocks must be released with _aligned_free.
#ifdef _WIN32
int aligned_block(void** memory, std::size_t align, std::size_t size) {
    *memory = _aligned_malloc(size, align);
    return *memory != nullptr ? 0 : 1;
}
void release_aligned_block(void* memory) { _aligned_free(memory); }
#else
int aligned_block(void** memory, std::size_t align, std::size_t size) {
    return posix_memalign(memory, align, size);
}
void release_aligned_block(void* memory) { std::free(memory); }
#endif

void* counted_allocation(std::size_t size) {
    ++g_allocations;
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

void* counted_aligned_allocation(std::size_t size, std::align_val_t alignment) {
    ++g_allocations;
    std::size_t align = static_cast<std::size_t>(alignment);
    if (align < sizeof(void*)) align = sizeof(void*);
    void* memory = nullptr;
    if (aligned_block(&memory, align, size == 0 ? 1 : size) != 0) throw std::bad_alloc();
    return memory;
}
}  // namespace

long global_allocations() { return g_allocations; }

}  // namespace ostrel_test

void* operator new(std::size_t size) { return ostrel_test::counted_allocation(size); }
void* operator new[](std::size_t size) { return ostrel_test::counted_allocation(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return ostrel_test::counted_aligned_allocation(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return ostrel_test::counted_aligned_allocation(size, alignment);
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept {
    ostrel_test::release_aligned_block(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
    ostrel_test::release_aligned_block(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    ostrel_test::release_aligned_block(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    ostrel_test::release_aligned_block(memory);
}
