#include "link/record_pool.h"

#include <new>

#include "link/spin_lock.h"

// Under AddressSanitizer the record of a slot that holds none is poisoned,
// so that a sanitised test still sees any read of a closed record, although
// its memory is never freed.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OSTREL_POOL_POISONS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define OSTREL_POOL_POISONS 1
#endif

#ifdef OSTREL_POOL_POISONS
extern "C" void __asan_poison_memory_region(void const volatile* address, std::size_t size);
extern "C" void __asan_unpoison_memory_region(void const volatile* address, std::size_t size);
#endif

namespace ostrel {

PoolSlot g_first_pool_chunk[kFirstPoolSlots];

namespace {

// Chunk k's first slot (k >= 1); the first chunk is g_first_pool_chunk.
// Written once, under the lock, after its slots are initialised.
std::atomic<PoolSlot*> g_later_chunks[kPoolChunks];

// Under the lock: the newest chunk and how many of its slots were ever
// handed out, and the closed slots in the order they were closed.
SpinLock g_lock;
std::size_t g_newest_chunk = 0;
std::size_t g_handed_out = 0;
PoolSlot* g_free_first = nullptr;
PoolSlot* g_free_last = nullptr;

constexpr std::size_t slots_in_chunk(std::size_t chunk) { return kFirstPoolSlots << chunk; }

void poison(PoolSlot* slot) {
#ifdef OSTREL_POOL_POISONS
    __asan_poison_memory_region(slot->record, sizeof slot->record);
#else
    (void)slot;
#endif
}

void unpoison(PoolSlot* slot) {
#ifdef OSTREL_POOL_POISONS
    __asan_unpoison_memory_region(slot->record, sizeof slot->record);
#else
    (void)slot;
#endif
}

PoolSlot* chunk_start(std::size_t chunk) {
    return chunk == 0 ? g_first_pool_chunk : g_later_chunks[chunk].load(std::memory_order_relaxed);
}

// Under the lock: allocates the chunk after the newest and makes it the
// newest, every slot's live flag clear. False when there is no room.
bool add_chunk() {
    const std::size_t chunk = g_newest_chunk + 1;
    if (chunk == kPoolChunks) return false;
    const std::size_t slots = slots_in_chunk(chunk);
    if (slots > static_cast<std::size_t>(-1) / sizeof(PoolSlot)) return false;
    void* storage = ::operator new(slots * sizeof(PoolSlot), std::nothrow);
    if (storage == nullptr) return false;
    PoolSlot* first = static_cast<PoolSlot*>(storage);
    for (std::size_t i = 0; i < slots; ++i) {
        new (&first[i].live) std::atomic<std::uint32_t>(0);
        poison(&first[i]);
    }
    g_later_chunks[chunk].store(first, std::memory_order_release);
    g_newest_chunk = chunk;
    g_handed_out = 0;
    return true;
}

}  // namespace

PoolSlot* pool_slot_in_later_chunks(std::uintptr_t address) {
    for (std::size_t chunk = 1; chunk < kPoolChunks; ++chunk) {
        PoolSlot* first = g_later_chunks[chunk].load(std::memory_order_acquire);
        if (first == nullptr) return nullptr;
        const std::uintptr_t offset = address - reinterpret_cast<std::uintptr_t>(first);
        if (offset < slots_in_chunk(chunk) * kPoolSlotBytes) {
            return offset % kPoolSlotBytes == 0 ? &first[offset / kPoolSlotBytes] : nullptr;
        }
    }
    return nullptr;
}

PoolSlot* pool_acquire() {
    PoolSlot* slot = nullptr;
    {
        SpinLockHolder hold(g_lock);
        // Slots never used come first, then the longest-closed one; a new
        // chunk only when every slot holds a record.
        if (g_handed_out == 0 && g_newest_chunk == 0) {
            // The static chunk, on its first use: poisoned here, since
            // nothing runs when the library is loaded.
            for (PoolSlot& unused : g_first_pool_chunk) poison(&unused);
        }
        if (g_handed_out < slots_in_chunk(g_newest_chunk)) {
            slot = &chunk_start(g_newest_chunk)[g_handed_out++];
        } else if (g_free_first != nullptr) {
            slot = g_free_first;
            g_free_first = slot->nextFree;
            if (g_free_first == nullptr) g_free_last = nullptr;
        } else if (add_chunk()) {
            slot = &chunk_start(g_newest_chunk)[g_handed_out++];
        }
    }
    if (slot != nullptr) unpoison(slot);
    return slot;
}

void pool_release(PoolSlot* slot) {
    poison(slot);
    SpinLockHolder hold(g_lock);
    slot->nextFree = nullptr;
    if (g_free_last != nullptr) {
        g_free_last->nextFree = slot;
    } else {
        g_free_first = slot;
    }
    g_free_last = slot;
}

}  // namespace ostrel
