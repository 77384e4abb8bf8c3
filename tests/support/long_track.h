// A track longer than any real one, for the comparisons of many records: count
// records of 16 bytes of data each, told apart by C and R, whose counts end
// its walk at its last record.
#ifndef D88PICK_TESTS_SUPPORT_LONG_TRACK_H
#define D88PICK_TESTS_SUPPORT_LONG_TRACK_H

#include <cstddef>
#include <cstdint>

#include "builder/d88_builder.h"

inline TrackRecords LongTrack(int count) {
  TrackRecords track(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    SectorRecord& record = track[static_cast<size_t>(i)];
    record.c = static_cast<uint8_t>(i >> 8);
    record.h = 1;
    record.r = static_cast<uint8_t>(i & 0xFF);
    record.n = 0;
    record.data.assign(16, static_cast<uint8_t>(i));
  }
  return track;
}

#endif  // D88PICK_TESTS_SUPPORT_LONG_TRACK_H
