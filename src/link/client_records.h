// The set of live records that callers constructed in storage of their own
// through the exported constructor. Such a record can stand anywhere, so the
// set holds addresses: an open-addressed table kept at most half full, whose
// removals shift the entries after them back (no removed-entry markers), so
// a lookup costs the same however many records came and went before.
//
// The table starts in static storage and is replaced by one twice the size
// when it would be more than half full; growing is the one allocation here,
// and it happens only in the constructor. Every access holds a lock: the
// records OstrelOpen makes never come here, so the lock is taken only for
// callers' own records and handles that are no record at all.
#ifndef OSTREL_LINK_CLIENT_RECORDS_H
#define OSTREL_LINK_CLIENT_RECORDS_H

struct VNADeviceHelper;

namespace ostrel {

// False only when the table had to grow and could not be allocated: the
// record is then no handle.
bool client_records_add(const VNADeviceHelper* record);
void client_records_remove(const VNADeviceHelper* record);
bool client_records_contains(const VNADeviceHelper* record);

}  // namespace ostrel

#endif
