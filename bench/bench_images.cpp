#include "bench/bench_images.h"

#include <utility>
#include <vector>

namespace {

constexpr uint32_t kFirstTrack = 0x2B0;  // right after the image header
constexpr uint32_t kHeaderSize = 0x2B0;
constexpr uint32_t kChainRecordSize = 16;  // a header without data
constexpr int kStarts = 64;
constexpr int kTracksRead[] = {0, 1, 2, 9};  // the slots a program disk is cut from

SectorRecord ChainRecord(uint16_t count) {
  SectorRecord record;
  record.c = 0xFF;  // no read asks for cylinder 255
  record.count = count;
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

// A disk whose tracks all start at a chain of records of the given counts,
// followed by the 33 sectors a program disk is cut from.
Bytes ChainDisk(int chainRecords, uint16_t (*countOf)(int)) {
  Disk chain;
  TrackRecords& records = chain.tracks[1];
  records.reserve(static_cast<size_t>(chainRecords) + 33);
  for (int i = 0; i < chainRecords; ++i) records.push_back(ChainRecord(countOf(i)));
  records.push_back(Sector(0, 1, 1));                                // identifying sector
  for (int r = 1; r <= 16; ++r) records.push_back(Sector(1, 0, r));  // DEMO
  for (int r = 8; r <= 15; ++r) records.push_back(Sector(0, 0, r));  // P1
  for (int r = 9; r <= 16; ++r) records.push_back(Sector(4, 1, r));  // P2
  for (int t : kTracksRead) chain.trackOffsetOverrides[t] = kFirstTrack;
  return chain.Build();
}

// A header alone, as disk start, whose tracks lead back to file position
// target (through an offset that is negative as a signed value).
Bytes HeaderLeadingTo(uint32_t start, uint32_t target, std::optional<uint32_t> sizeField) {
  Disk header;
  header.sizeField = sizeField;
  for (int t : kTracksRead) header.trackOffsetOverrides[t] = target - start;
  return header.Build();
}

}  // namespace

Bytes OrdinaryImage() { return Join({ProgramDisk(80).Build(), UserDisk(80).Build()}); }

Bytes OrdinarySet(int pairs) {
  std::vector<Bytes> disks;
  for (int i = 0; i < pairs; ++i) {
    disks.push_back(ProgramDisk(80).Build());
    disks.push_back(UserDisk(80).Build());
  }
  return Join(disks);
}

// Record i of a walk ends it only when its count is i + 1: a count of 2 and
// then 1s never do from the chain's start.
Bytes CraftedImage(int chainRecords) {
  const Bytes first = ChainDisk(chainRecords, [](int i) -> uint16_t { return i == 0 ? 2 : 1; });
  const auto start = static_cast<uint32_t>(first.size());
  return Join({first, HeaderLeadingTo(start, kFirstTrack, 0)});
}

// From start k a record j ends the walk when its count is j - k + 1. The
// starts have counts no walk of 64 records reaches, and every record after
// them a count of 1, which only a walk starting there could end on.
Bytes CraftedStartsImage(int chainRecords) {
  std::vector<Bytes> disks = {
      ChainDisk(chainRecords, [](int i) -> uint16_t { return i < kStarts ? 0xFFFF : 1; })};
  auto start = static_cast<uint32_t>(disks[0].size());
  for (int k = 1; k < kStarts; ++k) {
    disks.push_back(HeaderLeadingTo(start, kFirstTrack + kChainRecordSize * k, kHeaderSize));
    start += kHeaderSize;
  }
  return Join(disks);
}

Bytes OrdinaryImageTimes(int count) {
  const Bytes once = OrdinaryImage();
  return Join(std::vector<Bytes>(static_cast<size_t>(count), once));
}

Bytes OrdinaryImageTimesChanged(int count) {
  std::vector<Bytes> once;
  for (Disk disk : {ProgramDisk(80), UserDisk(80)}) {
    for (auto& [slot, records] : disk.tracks) {
      for (SectorRecord& record : records) {
        for (size_t i = 1; i < record.data.size(); ++i) record.data[i] ^= 0xA5;
      }
    }
    once.push_back(disk.Build());
  }
  const Bytes pair = Join(once);
  return Join(std::vector<Bytes>(static_cast<size_t>(count), pair));
}

Bytes SharedTrackImage() {
  constexpr int kRecords = 512;
  constexpr int kSlots = 164;
  Disk disk;
  TrackRecords& records = disk.tracks[0];
  records.reserve(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    SectorRecord record;
    record.r = static_cast<uint8_t>(1 + i % 16);
    record.h = static_cast<uint8_t>(i / 16 % 2);
    record.data.assign(0xFFFF, static_cast<uint8_t>(i));
    records.push_back(std::move(record));
  }
  for (int t = 1; t < kSlots; ++t) disk.trackOffsetOverrides[t] = kDiskHeaderSize;
  return disk.Build();
}

Bytes LongTracksImage(int fillers) {
  Disk program = ProgramDisk(80);
  for (int t : kTracksRead) {
    TrackRecords& records = program.tracks[t];
    TrackRecords led(static_cast<size_t>(fillers));
    for (SectorRecord& filler : led) {
      filler.c = 0xFF;
      filler.data.assign(256, 0xE5);
    }
    records.insert(records.begin(), led.begin(), led.end());
  }
  return Join({program.Build(), UserDisk(80).Build()});
}
