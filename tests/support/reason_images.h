// Small damaged or foreign images, each built to show one reason why d88pick
// reads what it reads: d88info's tests check that it says so, and the
// property test that its report agrees with what d88pick does on them.
#ifndef D88PICK_TESTS_SUPPORT_REASON_IMAGES_H
#define D88PICK_TESTS_SUPPORT_REASON_IMAGES_H

#include <string>
#include <utility>
#include <vector>

#include "builder/d88_builder.h"
#include "support/packed_images.h"

namespace reason {

// What a dump records of a sector beside its bytes: the status that the
// drive reported, the deleted-data mark and the density.
constexpr uint8_t kIdCrcError = 0xA0;
constexpr uint8_t kDataCrcError = 0xB0;
constexpr uint8_t kNoAddressMark = 0xE0;
constexpr uint8_t kNoDataMark = 0xF0;
constexpr uint8_t kControlMark = 0x10;
constexpr uint8_t kDeletedData = 0x10;
constexpr uint8_t kSingleDensity = 0x40;

// Slot 2's fifth record has count 0: the search ends there, the listing not.
inline Disk CountZeroTrack() {
  Disk disk = ProgramDisk(3);
  disk.tracks[2][4].count = 0;
  return disk;
}

// CountZeroTrack's disk cut off inside the header of slot 2's last record:
// the search still ends at the count of 0, before the image does.
inline Bytes CountZeroThenCut() {
  Bytes image = CountZeroTrack().Build();
  image.resize(RecordOffset(0, 2, 16) + kRecordHeaderSize / 2);
  return image;
}

// Slot 2 starts with 600 empty records that never end the walk; the sectors
// that DEMO reads follow them, past the 512 records listed.
inline Disk FullListing() {
  Disk disk = ProgramDisk(3);
  TrackRecords chain(600);
  for (SectorRecord& record : chain) {
    record.c = 1;
    record.r = 0;
    record.count = 0xFFFF;
  }
  TrackRecords& track = disk.tracks[2];
  for (SectorRecord& record : track) record.count = 0xFFFF;
  track.back().count = static_cast<uint16_t>(chain.size() + track.size());
  track.insert(track.begin(), chain.begin(), chain.end());
  return disk;
}

// A user disk without its slot 1: the identifying sector is gone, so d88pick
// takes it for a program disk.
inline Disk MissingIdentifyingSector() {
  Disk disk = UserDisk(3);
  disk.tracks.erase(1);
  return disk;
}

// Eight 512-byte sectors a track.
inline Disk Sectors512() {
  Disk disk;
  disk.name = "512";
  for (int t = 0; t < 2; ++t) {
    TrackRecords track = StandardTrack(t, 8);
    for (SectorRecord& record : track) {
      record.n = 2;
      record.data.resize(512);
    }
    disk.tracks[t] = track;
  }
  return disk;
}

// Records on even slots only, as a one-sided disk laid out in slot order.
inline Disk OneSided() {
  Disk disk;
  disk.name = "1D";
  disk.mediaType = 0x30;
  for (int t = 0; t <= 6; t += 2) disk.tracks[t] = StandardTrack(t);
  return disk;
}

// A disk with no tracks at all: a program disk whose files read nothing.
inline Disk Blank() {
  Disk disk;
  disk.name = "BLANK";
  return disk;
}

// The same header 64 times over.
inline Disk SizeFieldZero() {
  Disk disk = ProgramDisk(3);
  disk.sizeField = 0;
  return disk;
}

// Slot 2's count says 16; the image ends inside its second record's header.
inline Bytes CutInsideHeader() {
  Bytes image = ProgramDisk(3).Build();
  image.resize(RecordOffset(0, 2, 2) + 8);
  return image;
}

// The same, with the header one byte short of whole.
inline Bytes CutOneByteInsideHeader() {
  Bytes image = ProgramDisk(3).Build();
  image.resize(RecordOffset(0, 2, 2) + kRecordHeaderSize - 1);
  return image;
}

// The image ends inside the data of slot 2's third record.
inline Bytes CutInsideData() {
  Bytes image = ProgramDisk(3).Build();
  image.resize(RecordOffset(0, 2, 3) + kRecordHeaderSize + 100);
  return image;
}

// DEMO's track with a record of each status and mark that the dump can
// give, one of them a second record of its number that no search reaches;
// P2's first sector deleted data; slot 0 all single density.
inline Disk MarkedRecords() {
  Disk disk = ProgramDisk(10);
  TrackRecords& demo = disk.tracks[2];
  demo[0].status = kIdCrcError;
  demo[1].status = kDataCrcError;
  demo[2].status = kNoAddressMark;
  demo[3].status = kNoDataMark;
  demo[4].status = kControlMark;
  demo[5].deleted = kDeletedData;
  demo[6].status = 0x42;  // no status that the format names
  demo[7].status = kDataCrcError;
  demo[7].deleted = kDeletedData;
  SectorRecord again = demo[11];
  again.status = kDataCrcError;
  demo.push_back(again);
  disk.tracks[9][8].deleted = kDeletedData;
  for (SectorRecord& record : disk.tracks[0]) record.density = kSingleDensity;
  return disk;
}

// An 80-track program disk whose slot 39 R6 the dump marks as a data CRC
// error: the one row that matters among clean ones.
inline Disk OneMarkedSector() {
  Disk disk = ProgramDisk();
  disk.tracks[39][5].status = kDataCrcError;
  return disk;
}

// A program disk whose identifying byte is value.
inline Disk IdentifyingByte(uint8_t value) {
  Disk disk = ProgramDisk(10);
  disk.tracks[1][0].data[0] = value;
  return disk;
}

// A disk whose identifying sector holds only dataSize bytes, the first of
// them value.
inline Disk ShortIdentifyingSector(uint8_t value, size_t dataSize) {
  Disk disk = UserDisk(5);
  SectorRecord& sector = disk.tracks[1][0];
  sector.data[0] = value;
  sector.data.resize(dataSize);
  return disk;
}

// The older form of the format: a track table of 160 slots, with the first
// track right after it, at offset 672, where the last four entries of
// today's table would be.
inline Bytes OlderTableForm(const Disk& disk) {
  constexpr size_t kOlderSlots = 160;
  constexpr size_t kDropped = kDiskHeaderSize - (kTrackTableStart + 4 * kOlderSlots);
  Bytes image = disk.Build();
  image.erase(image.begin() + static_cast<long>(kDiskHeaderSize - kDropped),
              image.begin() + static_cast<long>(kDiskHeaderSize));
  const auto shift = [&](size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | image[at + static_cast<size_t>(i)];
    if (value == 0) return;
    value -= static_cast<uint32_t>(kDropped);
    for (size_t i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  for (size_t slot = 0; slot < kOlderSlots; ++slot) shift(kTrackTableStart + 4 * slot);
  shift(kDiskSizeField);
  return image;
}

// Every image above, by name, for tests that run over all of them.
inline std::vector<std::pair<std::string, Bytes>> All() {
  return {
      {"count-zero-track", CountZeroTrack().Build()},
      {"count-zero-then-cut", CountZeroThenCut()},
      {"full-listing", FullListing().Build()},
      {"missing-identifying-sector", MissingIdentifyingSector().Build()},
      {"sectors-512", Sectors512().Build()},
      {"one-sided", OneSided().Build()},
      {"program-then-blank", Join({ProgramDisk(10).Build(), Blank().Build()})},
      {"size-field-zero", SizeFieldZero().Build()},
      {"cut-inside-header", CutInsideHeader()},
      {"cut-one-byte-inside-header", CutOneByteInsideHeader()},
      {"cut-inside-data", CutInsideData()},
      {"marked-records", MarkedRecords().Build()},
      {"one-marked-sector", OneMarkedSector().Build()},
      {"identifying-byte-02", IdentifyingByte(0x02).Build()},
      {"identifying-byte-00", IdentifyingByte(0x00).Build()},
      {"short-identifying-sector-2", ShortIdentifyingSector('2', 128).Build()},
      {"short-identifying-sector-02", ShortIdentifyingSector(0x02, 128).Build()},
      {"empty-identifying-sector", ShortIdentifyingSector('2', 0).Build()},
      {"older-table-form", OlderTableForm(ProgramDisk(10))},
      {"zip-of-an-image", packed::Zip("game.d88", ProgramDisk(10).Build())},
      {"gzip-of-an-image", packed::Gzip(ProgramDisk(10).Build())},
      {"text-file", packed::Text()},
      {"noise", packed::Noise(5000)},
      {"empty-file", Bytes()},
  };
}

}  // namespace reason

#endif  // D88PICK_TESTS_SUPPORT_REASON_IMAGES_H
