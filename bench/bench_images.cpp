#include "bench/bench_images.h"

namespace {

constexpr uint32_t kFirstTrack = 0x2B0;  // right after the image header

SectorRecord ChainRecord(bool first) {
  SectorRecord record;
  record.c = 0xFF;  // no read asks for cylinder 255
  // Record i ends the walk only when its count is i + 1: 2 then 1s never do.
  record.count = first ? 2 : 1;
  return record;
}

SectorRecord Sector(int c, int h, int r) {
  SectorRecord record;
  record.c = static_cast<uint8_t>(c);
  record.h = static_cast<uint8_t>(h);
  record.r = static_cast<uint8_t>(r);
  record.count = 1;
  record.data.assign(256, static_cast<uint8_t>(c * 16 + r));
  return record;
}

}  // namespace

Bytes OrdinaryImage() { return Join({ProgramDisk(80).Build(), UserDisk(80).Build()}); }

Bytes CraftedImage(int chainRecords) {
  Disk chain;
  TrackRecords& records = chain.tracks[1];
  records.reserve(static_cast<size_t>(chainRecords) + 33);
  for (int i = 0; i < chainRecords; ++i) records.push_back(ChainRecord(i == 0));
  records.push_back(Sector(0, 1, 1));                                // identifying sector
  for (int r = 1; r <= 16; ++r) records.push_back(Sector(1, 0, r));  // DEMO
  for (int r = 8; r <= 15; ++r) records.push_back(Sector(0, 0, r));  // P1
  for (int r = 9; r <= 16; ++r) records.push_back(Sector(4, 1, r));  // P2
  for (int t : {0, 2, 9}) chain.trackOffsetOverrides[t] = kFirstTrack;
  const Bytes first = chain.Build();

  Disk repeated;
  repeated.sizeField = 0;
  const uint32_t back = kFirstTrack - static_cast<uint32_t>(first.size());  // negative offset
  for (int t : {0, 1, 2, 9}) repeated.trackOffsetOverrides[t] = back;
  return Join({first, repeated.Build()});
}
