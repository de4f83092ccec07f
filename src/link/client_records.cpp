#include "link/client_records.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "link/spin_lock.h"

namespace ostrel {
namespace {

constexpr std::uintptr_t kEmpty = 0;
constexpr std::size_t kStaticCapacity = 64;

// Under g_lock: the table (a power of two of entries), and its count.
SpinLock g_lock;
std::uintptr_t g_static_table[kStaticCapacity];
std::uintptr_t* g_table = nullptr;  // null: g_static_table
std::size_t g_capacity = kStaticCapacity;
// Read without the lock: no lookup needs the lock while it is 0.
std::atomic<std::size_t> g_count{0};

std::uintptr_t* table() { return g_table != nullptr ? g_table : g_static_table; }

std::size_t home(std::uintptr_t address, std::size_t capacity) {
    const std::uint64_t mixed = static_cast<std::uint64_t>(address >> 2) * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(mixed >> 32) & (capacity - 1);
}

// The entry holding the address, or the empty entry where it would go.
std::size_t find(const std::uintptr_t* entries, std::size_t capacity, std::uintptr_t address) {
    std::size_t i = home(address, capacity);
    while (entries[i] != kEmpty && entries[i] != address) i = (i + 1) & (capacity - 1);
    return i;
}

// Moves every entry into a table twice the size.
bool grow() {
    const std::size_t capacity = g_capacity * 2;
    if (capacity > static_cast<std::size_t>(-1) / sizeof(std::uintptr_t)) return false;
    void* storage = ::operator new(capacity * sizeof(std::uintptr_t), std::nothrow);
    if (storage == nullptr) return false;
    std::uintptr_t* entries = static_cast<std::uintptr_t*>(storage);
    for (std::size_t i = 0; i < capacity; ++i) entries[i] = kEmpty;
    std::uintptr_t* old = table();
    for (std::size_t i = 0; i < g_capacity; ++i) {
        if (old[i] != kEmpty) entries[find(entries, capacity, old[i])] = old[i];
    }
    if (g_table != nullptr) ::operator delete(static_cast<void*>(g_table));
    g_table = entries;
    g_capacity = capacity;
    return true;
}

std::uintptr_t address_of(const VNADeviceHelper* record) {
    return reinterpret_cast<std::uintptr_t>(record);
}

}  // namespace

bool client_records_add(const VNADeviceHelper* record) {
    const std::uintptr_t address = address_of(record);
    SpinLockHolder hold(g_lock);
    std::size_t i = find(table(), g_capacity, address);
    if (table()[i] == address) return true;
    const std::size_t count = g_count.load(std::memory_order_relaxed);
    if (2 * (count + 1) > g_capacity) {
        if (!grow()) return false;
        i = find(table(), g_capacity, address);
    }
    table()[i] = address;
    g_count.store(count + 1, std::memory_order_relaxed);
    return true;
}

void client_records_remove(const VNADeviceHelper* record) {
    const std::uintptr_t address = address_of(record);
    SpinLockHolder hold(g_lock);
    std::uintptr_t* entries = table();
    const std::size_t mask = g_capacity - 1;
    std::size_t hole = find(entries, g_capacity, address);
    if (entries[hole] != address) return;
    // Every entry after the hole, up to the next empty one, moves into the
    // hole unless its home lies cyclically after the hole, where a lookup
    // still reaches it.
    for (std::size_t next = (hole + 1) & mask; entries[next] != kEmpty; next = (next + 1) & mask) {
        const std::size_t wanted = home(entries[next], g_capacity);
        const bool reachable = hole <= next ? (hole < wanted && wanted <= next)
                                            : (hole < wanted || wanted <= next);
        if (reachable) continue;
        entries[hole] = entries[next];
        hole = next;
    }
    entries[hole] = kEmpty;
    g_count.store(g_count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
}

bool client_records_contains(const VNADeviceHelper* record) {
    // A record that is live was added before this call on its thread, or
    // before whatever handed its address here: the count then shows it.
    if (g_count.load(std::memory_order_acquire) == 0) return false;
    const std::uintptr_t address = address_of(record);
    if (address == kEmpty) return false;
    SpinLockHolder hold(g_lock);
    return table()[find(table(), g_capacity, address)] == address;
}

}  // namespace ostrel
