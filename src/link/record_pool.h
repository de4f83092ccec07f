// Storage of the library's own for the records OstrelOpen makes. The pool is
// a list of chunks that are never given back: the first lies in static
// storage, each later one is allocated when the ones before are full and
// holds twice as many slots as the chunk before it. A record's slot is
// reused once it is closed, the longest-closed first, so a stale handle
// meets a new record at its address as late as possible.
//
// Because the chunks outlive every record in them, a handle can be tested
// for membership without trusting anything it points to: an address is a
// pool record when it lies inside a chunk at a slot's start and that slot's
// live flag is set. Looking up the chunk is a range test; nothing behind a
// handle outside the chunks is ever read.
#ifndef OSTREL_LINK_RECORD_POOL_H
#define OSTREL_LINK_RECORD_POOL_H

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "ostrel.h"

namespace ostrel {

// Slots are 512 bytes apart, so that finding the slot of an address takes
// a mask and a shift; the record and the two fields after it take some 300.
constexpr std::size_t kPoolSlotBytes = 512;

struct PoolSlotFields {
    // The record, at the slot's start: its address is the slot's.
    alignas(VNADeviceHelper) unsigned char record[sizeof(VNADeviceHelper)];
    // 1 from the end of the record's construction to the start of its
    // destruction; the handle check's answer for this address.
    std::atomic<std::uint32_t> live;
    struct PoolSlot* nextFree;
};

struct PoolSlot : PoolSlotFields {
    unsigned char padding[kPoolSlotBytes - sizeof(PoolSlotFields)];
};
static_assert(sizeof(PoolSlot) == kPoolSlotBytes, "pool slot size");

// Slots in the first chunk, the static one (128 KiB): far more than any
// measuring program has instruments open at once, so that the pool never
// allocates for one, and its every handle is checked on the inlined path.
constexpr std::size_t kFirstPoolSlots = 256;
// Chunk k holds kFirstPoolSlots << k slots; with 24 chunks the pool could
// hold more records than any address space has room for, so the limit is
// the memory the records' devices take.
constexpr std::size_t kPoolChunks = 24;

extern PoolSlot g_first_pool_chunk[kFirstPoolSlots];

// The slot of the chunks after the first whose record stands at address,
// or null.
PoolSlot* pool_slot_in_later_chunks(std::uintptr_t address);

// The slot of the first chunk whose record stands at the address, or null.
inline PoolSlot* pool_slot_in_first_chunk(const void* record) {
    const std::uintptr_t offset =
        reinterpret_cast<std::uintptr_t>(record) - reinterpret_cast<std::uintptr_t>(g_first_pool_chunk);
    return offset < sizeof g_first_pool_chunk && offset % kPoolSlotBytes == 0
               ? &g_first_pool_chunk[offset / kPoolSlotBytes]
               : nullptr;
}

// The slot whose record stands at the address, or null when the address is
// not the start of a slot in any chunk.
inline PoolSlot* pool_slot_of(const void* record) {
    if (PoolSlot* slot = pool_slot_in_first_chunk(record)) return slot;
    return pool_slot_in_later_chunks(reinterpret_cast<std::uintptr_t>(record));
}

// A slot for a new record, its live flag clear; null when the pool is full
// and a new chunk cannot be allocated.
PoolSlot* pool_acquire();
// Gives back a slot whose record has been destroyed.
void pool_release(PoolSlot* slot);

}  // namespace ostrel

#endif
