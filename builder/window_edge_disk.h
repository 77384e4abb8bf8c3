// A disk laid out against the reader's read window (64 KiB and one record
// header), which formatted tracks never cross in the middle of a record:
// 272-byte records tile it exactly. Shared by the reader test and the fuzz
// corpus. The window's size is the reader's; the layout is the builder's.
#ifndef D88PICK_BUILDER_WINDOW_EDGE_DISK_H
#define D88PICK_BUILDER_WINDOW_EDGE_DISK_H

#include <cstdint>

#include "builder/d88_builder.h"
#include "image/d88_image.h"

// Track 0 holds sectors 1 to 16. With a window filled at the start of the
// file, the header of sector 2 lies across its end (8 bytes inside); with the
// window filled there, the data of sector 16 lies across its end.
inline Disk WindowEdgeDisk() {
  constexpr size_t kSecondHeader = D88Image::kReadWindowSize - kRecordHeaderSize / 2;
  constexpr size_t kSmallData = 100;
  constexpr size_t kLastData = 65000;
  Disk disk;
  disk.name = "EDGE";
  TrackRecords& records = disk.tracks[0];
  for (int r = 1; r <= 16; ++r) {
    const size_t size = r == 1    ? kSecondHeader - kDiskHeaderSize - kRecordHeaderSize
                        : r == 16 ? kLastData
                                  : kSmallData;
    SectorRecord record;
    record.r = static_cast<uint8_t>(r);
    for (size_t i = 0; i < size; ++i) record.data.push_back(static_cast<uint8_t>(r * 13 + i));
    records.push_back(record);
  }
  return disk;
}

#endif  // D88PICK_BUILDER_WINDOW_EDGE_DISK_H
