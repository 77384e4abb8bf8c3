// The order in which the records of a slot are taken as content, whatever
// order the track holds them in: by C, H, R and N, a repeated ID in the
// order listed, so that the second record of an ID is taken with the second
// of the other side. d88diff matches two slots' records in it, and d88info's
// content digest hashes them in it, so that two disks have the same digest
// exactly when d88diff finds the same content in them.
#ifndef D88PICK_CORE_RECORD_ORDER_H
#define D88PICK_CORE_RECORD_ORDER_H

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "image/d88_image.h"

// The most records of a slot that are taken as content, more than any real
// track holds; a walk that never ends stops there.
constexpr int32_t kMostContentRecords = 65535;

// A record's ID as one number, in the order of its C, H, R and N.
inline uint32_t RecordIdKey(const TrackRecord& record) {
  return (uint32_t{record.c} << 24) | (uint32_t{record.h} << 16) | (uint32_t{record.r} << 8) |
         record.n;
}

// The records of a listing, each by its key and its place in the listing, in
// the order of their IDs and, within one ID, of the listing.
using KeyedRecord = std::pair<uint32_t, int32_t>;

inline std::vector<KeyedRecord> InIdOrder(const TrackRecord* records, int32_t count) {
  std::vector<KeyedRecord> keyed(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) keyed[static_cast<size_t>(i)] = {RecordIdKey(records[i]), i};
  std::sort(keyed.begin(), keyed.end());
  return keyed;
}

#endif  // D88PICK_CORE_RECORD_ORDER_H
