#include "link/live_records.h"

#include <atomic>
#include <cstdint>

namespace ostrel {
namespace {

// Slot values: 0 empty, kRemoved a record that was removed, otherwise the
// record's address with bit 0 set when OstrelOpen allocated it. Records are
// at least 4-byte aligned, so no address collides with these values.
constexpr std::uintptr_t kEmpty = 0;
constexpr std::uintptr_t kRemoved = 2;
constexpr std::uintptr_t kOpenedBit = 1;

std::atomic<std::uintptr_t> g_slots[kLiveRecordCapacity];

std::size_t home_slot(std::uintptr_t address) {
    std::uint64_t mixed = static_cast<std::uint64_t>(address >> 3) * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(mixed >> 40) % kLiveRecordCapacity;
}

std::uintptr_t address_of(const VNADeviceHelper* record) {
    return reinterpret_cast<std::uintptr_t>(record);
}

// The slot that holds the record, or null.
std::atomic<std::uintptr_t>* find_slot(std::uintptr_t address) {
    std::size_t index = home_slot(address);
    for (std::size_t probe = 0; probe < kLiveRecordCapacity; ++probe) {
        std::uintptr_t value = g_slots[index].load(std::memory_order_acquire);
        if (value == kEmpty) return nullptr;
        if ((value & ~kOpenedBit) == address) return &g_slots[index];
        index = (index + 1) % kLiveRecordCapacity;
    }
    return nullptr;
}

}  // namespace

bool live_records_add(const VNADeviceHelper* record) {
    std::uintptr_t address = address_of(record);
    std::size_t index = home_slot(address);
    for (std::size_t probe = 0; probe < kLiveRecordCapacity; ++probe) {
        std::uintptr_t value = g_slots[index].load(std::memory_order_relaxed);
        while (value == kEmpty || value == kRemoved) {
            if (g_slots[index].compare_exchange_weak(value, address, std::memory_order_acq_rel,
                                                     std::memory_order_relaxed)) {
                return true;
            }
        }
        index = (index + 1) % kLiveRecordCapacity;
    }
    return false;
}

void live_records_remove(const VNADeviceHelper* record) {
    if (std::atomic<std::uintptr_t>* slot = find_slot(address_of(record))) {
        slot->store(kRemoved, std::memory_order_release);
    }
}

bool live_records_contains(const VNADeviceHelper* record) {
    return find_slot(address_of(record)) != nullptr;
}

void live_records_mark_opened(const VNADeviceHelper* record) {
    if (std::atomic<std::uintptr_t>* slot = find_slot(address_of(record))) {
        slot->fetch_or(kOpenedBit, std::memory_order_acq_rel);
    }
}

bool live_records_is_opened(const VNADeviceHelper* record) {
    std::atomic<std::uintptr_t>* slot = find_slot(address_of(record));
    return slot != nullptr && (slot->load(std::memory_order_acquire) & kOpenedBit) != 0;
}

}  // namespace ostrel
