// The set of live instrument records. The record's constructor adds itself
// and its destructor removes itself, so that the handle check can refuse a
// stale or made-up handle without reading memory behind it.
//
// Lookups take no lock: the set is a fixed open-addressed table of atomic
// slots in static storage (zero-initialised, nothing runs at load time).
// A slot goes from empty to a record, from a record to removed, and from
// removed to another record; it never becomes empty again, so a probe that
// stops at the first empty slot never misses a live record.
#ifndef OSTREL_LINK_LIVE_RECORDS_H
#define OSTREL_LINK_LIVE_RECORDS_H

#include <cstddef>

struct VNADeviceHelper;

namespace ostrel {

// How many records can be live at once; a record constructed beyond that is
// not live, and OstrelOpen then answers 103.
constexpr std::size_t kLiveRecordCapacity = 4096;

bool live_records_add(const VNADeviceHelper* record);
void live_records_remove(const VNADeviceHelper* record);
bool live_records_contains(const VNADeviceHelper* record);

// Marks a live record as allocated by OstrelOpen, and asks whether it was:
// only such records may be released by OstrelClose.
void live_records_mark_opened(const VNADeviceHelper* record);
bool live_records_is_opened(const VNADeviceHelper* record);

}  // namespace ostrel

#endif
