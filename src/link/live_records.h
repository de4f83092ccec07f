// Which addresses are live instrument records: the question the handle
// check asks before it reads anything behind a handle. A record is live from
// the end of its constructor to the start of its destructor. Records that
// OstrelOpen makes live in the library's own pool (record_pool.h), where the
// answer is a range test and a flag; records that callers construct
// themselves are kept in a set of addresses (client_records.h). Neither
// reads memory behind an address that is not a live record, and neither
// costs more after many records have come and gone.
#ifndef OSTREL_LINK_LIVE_RECORDS_H
#define OSTREL_LINK_LIVE_RECORDS_H

#include <atomic>

#include "link/client_records.h"
#include "link/record_pool.h"

namespace ostrel {

// Every address but a record of the pool's first chunk: out of line, so that
// the check of those records, the ones a measuring program has, is short.
bool live_records_contains_elsewhere(const VNADeviceHelper* record);

inline bool live_records_contains(const VNADeviceHelper* record) {
    if (const PoolSlot* slot = pool_slot_in_first_chunk(record)) {
        return slot->live.load(std::memory_order_acquire) != 0;
    }
    return live_records_contains_elsewhere(record);
}

// Whether a live record is one OstrelOpen made, and so OstrelClose's to end.
inline bool live_records_is_opened(const VNADeviceHelper* record) {
    return pool_slot_of(record) != nullptr;
}

// Called by the record's constructor at its end and by its destructor at its
// start. Adding fails only when a caller's record needs the set to grow and
// the allocation fails; the record is then no handle.
bool live_records_add(const VNADeviceHelper* record);
void live_records_remove(const VNADeviceHelper* record);

}  // namespace ostrel

#endif
