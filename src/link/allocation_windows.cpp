// Ostrel.dll's own allocation functions. The library allocates with the
// nothrow operator new alone and releases with operator delete. The C++
// runtime's nothrow new wraps the throwing one in a try block, which would
// link the exception machinery into the DLL, and with it a constructor that
// runs when the DLL is loaded and a thread library. Defined here on the C
// runtime's malloc and free, they keep the DLL free of both; the replacement
// holds inside Ostrel.dll only, as its C++ runtime is its own.
#include <cstdlib>
#include <new>

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size != 0 ? size : 1);
}

void operator delete(void* block) noexcept { std::free(block); }

void operator delete(void* block, std::size_t) noexcept { std::free(block); }
