// The image whose d88info report is the largest that a few kilobytes make:
// 64 disks whose 164 slots all lead to one chain of 600 records that d88pick
// never asks for, each with an odd ID and a mark of the dump, so that every
// slot of every disk lists the most records a listing takes and names the
// most odd IDs and marked records a view names. Its JSON report runs to over
// a hundred megabytes from 53,632 bytes. Shared by the test that the report
// is written whole in bounded memory and by the benchmark that measures it.
#ifndef D88PICK_BUILDER_HEAVY_REPORT_IMAGE_H
#define D88PICK_BUILDER_HEAVY_REPORT_IMAGE_H

#include <cstdint>
#include <vector>

#include "builder/d88_builder.h"

namespace heavy_report {

constexpr int kDisks = 64;
constexpr int kSlots = 164;
constexpr int kChainRecords = 600;
constexpr uint32_t kChainStart = kDiskHeaderSize;  // right after disk 0's header

// Record i of the chain: a cylinder no slot asks for, a count that no walk
// of fewer than 65,535 records ends at, no data, and a mark of the dump.
inline SectorRecord ChainRecord(int i) {
  SectorRecord record;
  record.c = 0xFF;
  record.r = static_cast<uint8_t>(1 + i % 16);
  record.count = 0xFFFF;
  // Every other record a data CRC error, the ones between deleted data.
  record.status = i % 2 == 0 ? 0xB0 : 0x00;
  record.deleted = i % 2 == 0 ? 0x00 : 0x10;
  return record;
}

// Disk 0 holds the chain; disks 1 to 63 are a header each, whose slots lead
// back to it through offsets that are negative as signed values.
inline Bytes HeavyReportImage() {
  Disk chain;
  TrackRecords& records = chain.tracks[0];
  for (int i = 0; i < kChainRecords; ++i) records.push_back(ChainRecord(i));
  for (int t = 1; t < kSlots; ++t) chain.trackOffsetOverrides[t] = kChainStart;
  std::vector<Bytes> disks = {chain.Build()};
  auto start = static_cast<uint32_t>(disks[0].size());
  for (int k = 1; k < kDisks; ++k) {
    Disk header;
    for (int t = 0; t < kSlots; ++t) header.trackOffsetOverrides[t] = kChainStart - start;
    disks.push_back(header.Build());
    start += kDiskHeaderSize;
  }
  return Join(disks);
}

}  // namespace heavy_report

#endif  // D88PICK_BUILDER_HEAVY_REPORT_IMAGE_H
