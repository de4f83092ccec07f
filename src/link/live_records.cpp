/*
 * Routes each liveness test or update by address: a pool slot answers through its atomic flag,
 * anything else through the client set.
 */
#include "link/live_records.h"

namespace ostrel {

bool live_records_contains_elsewhere(const VNADeviceHelper* record) {
    if (const PoolSlot* slot = pool_slot_of(record)) {
        return slot->live.load(std::memory_order_acquire) != 0;
    }
    return client_records_contains(record);
}

bool live_records_add(const VNADeviceHelper* record) {
    if (PoolSlot* slot = pool_slot_of(record)) {
        // Pairs with the acquire loads, so a thread that reads 1 also sees the constructed record.
        slot->live.store(1, std::memory_order_release);
        return true;
    }
    return client_records_add(record);
}

void live_records_remove(const VNADeviceHelper* record) {
    if (PoolSlot* slot = pool_slot_of(record)) {
        slot->live.store(0, std::memory_order_release);
        return;
    }
    client_records_remove(record);
}

}  // namespace ostrel
