// The instrument record's constants and the handle check that every
// instrument function begins with.
#ifndef OSTREL_LINK_RECORD_H
#define OSTREL_LINK_RECORD_H

#include <cstdint>

#include "ostrel.h"
#include "link/live_records.h"

namespace ostrel {

constexpr std::uint32_t kHandleMagic = 0x5A6B;

// Returns the record behind a handle, or null when the handle is null, the
// all-ones value, not a live record, or a record with a wrong magic. Memory
// behind a handle that is not a live record is never read.
inline VNADeviceHelper* checked_record(VNADeviceHelper* handle) {
    if (handle == nullptr) return nullptr;
    if (reinterpret_cast<std::uintptr_t>(handle) == ~std::uintptr_t{0}) return nullptr;
    if (!live_records_contains(handle)) return nullptr;
    if (handle->magic != kHandleMagic) return nullptr;
    return handle;
}

}  // namespace ostrel

#endif
