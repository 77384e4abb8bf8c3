// Small damaged or foreign images, each built to show one reason why d88pick
// reads what it reads: d88info's tests check that it says so, and the
// property test that its report agrees with what d88pick does on them.
#ifndef D88PICK_TESTS_SUPPORT_REASON_IMAGES_H
#define D88PICK_TESTS_SUPPORT_REASON_IMAGES_H

#include <string>
#include <utility>
#include <vector>

#include "builder/d88_builder.h"

namespace reason {

// Slot 2's fifth record has count 0: the search ends there, the listing not.
inline Disk CountZeroTrack() {
  Disk disk = ProgramDisk(3);
  disk.tracks[2][4].count = 0;
  return disk;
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

// Every image above, by name, for tests that run over all of them.
inline std::vector<std::pair<std::string, Bytes>> All() {
  return {
      {"count-zero-track", CountZeroTrack().Build()},
      {"full-listing", FullListing().Build()},
      {"missing-identifying-sector", MissingIdentifyingSector().Build()},
      {"sectors-512", Sectors512().Build()},
      {"one-sided", OneSided().Build()},
      {"program-then-blank", Join({ProgramDisk(10).Build(), Blank().Build()})},
      {"size-field-zero", SizeFieldZero().Build()},
      {"cut-inside-header", CutInsideHeader()},
      {"cut-one-byte-inside-header", CutOneByteInsideHeader()},
      {"cut-inside-data", CutInsideData()},
  };
}

}  // namespace reason

#endif  // D88PICK_TESTS_SUPPORT_REASON_IMAGES_H
