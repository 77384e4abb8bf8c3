// Images whose files d88put must handle with care: tracks that two disks
// share, and a record header that lies inside a file's data. The end-to-end
// rows refuse their edits one by one; the round trip draws edits over them.
#ifndef D88PICK_TESTS_SUPPORT_PUT_IMAGES_H
#define D88PICK_TESTS_SUPPORT_PUT_IMAGES_H

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "builder/d88_builder.h"

namespace put_images {

constexpr int kProgramTracks = 10;
constexpr int kUserTracks = 5;

inline size_t ProgramSize() { return ProgramDisk(kProgramTracks).Build().size(); }

// A program disk, then a user disk whose slot 2 leads back to the program
// disk's slot 2 (a table entry that the 32-bit sum takes below the disk's
// start): DEMO's sixteen sectors are also M3's last five, M4's seven and M5's
// first four, the same bytes of the image.
inline Bytes SharedTrack() {
  Disk user = UserDisk(kUserTracks);
  user.trackOffsetOverrides[2] = static_cast<uint32_t>(RecordOffset(0, 2, 1) - ProgramSize());
  return Join({ProgramDisk(kProgramTracks).Build(), user.Build()});
}

// Where DEMO's fifth sector's data begins, in the image and in DEMO.
constexpr size_t kFakeHeaderPosition = RecordOffset(0, 2, 5) + kRecordHeaderSize;
constexpr int kFakeHeaderInDemo = 4 * 256;

// A program disk whose slot 9 leads into the data of DEMO's fifth sector,
// which starts with the header of P2's first sector (its count ends the
// walk there). DEMO's bytes 1024 to 1039 are then a record header that P2's
// walk reads, P2's 240 first bytes are DEMO's next ones, and P2's last 16
// bytes are the record header of DEMO's sixth sector.
inline Bytes HeaderInsideDemo() {
  Disk disk = ProgramDisk(kProgramTracks);
  Bytes& data = disk.tracks[2][4].data;
  const uint8_t header[kRecordHeaderSize] = {4, 1, 9, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  std::copy(std::begin(header), std::end(header), data.begin());
  disk.trackOffsetOverrides[9] = static_cast<uint32_t>(kFakeHeaderPosition);
  return disk.Build();
}

// Where M2's first sector's data begins, in a user disk at the image's start.
constexpr size_t kM2Data = RecordOffset(0, 1, 8) + kRecordHeaderSize;

// A user disk whose M2 holds, from its byte at on, the header of the next
// disk's identifying sector, then that disk, whose slot 1 leads there. The
// identifying byte is M2's byte at + 16, set to mark when one is given.
inline Bytes IdentifiedInM2(Disk next, size_t at, std::optional<uint8_t> mark = std::nullopt) {
  Disk user = UserDisk(kUserTracks);
  Bytes& data = user.tracks[1][7].data;
  const uint8_t header[kRecordHeaderSize] = {0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  std::copy(std::begin(header), std::end(header), data.begin() + static_cast<long>(at));
  if (mark) data.at(at + kRecordHeaderSize) = *mark;
  const Bytes first = user.Build();
  next.trackOffsetOverrides[1] = static_cast<uint32_t>(kM2Data + at - first.size());
  return Join({first, next.Build()});
}

// A user disk, then a program disk whose slot 1 leads into the data of M2's
// first sector, which starts with the header of that disk's identifying
// sector: M2's bytes 0 to 15 are a record header that the program disk's
// classification reads, and M2's byte 16 is its identifying byte (not '2').
inline Bytes IdentifiedInsideM2() { return IdentifiedInM2(ProgramDisk(kProgramTracks), 0); }

// The same with a second user disk: M2's byte 16 is '2', the mark of a disk
// that d88pick passes over, and would make it a program disk if changed.
inline Bytes SecondUserInsideM2() { return IdentifiedInM2(UserDisk(kUserTracks), 0, '2'); }

// The header in M2's last 16 bytes: the program disk's identifying byte is
// the first byte of the next record header, right where M2's first part ends.
inline Bytes IdentifiedAfterM2Part() { return IdentifiedInM2(ProgramDisk(kProgramTracks), 240); }

// Where P2's and P1's sectors begin in DEMO, in ShortSectorsInsideDemo.
constexpr int kShortP2InDemo = kFakeHeaderInDemo + static_cast<int>(kRecordHeaderSize);
constexpr int kShortP1InDemo = kFakeHeaderInDemo + 150 + static_cast<int>(kRecordHeaderSize);

// A program disk whose slots 9 and 0 lead into the data of DEMO's fifth
// sector, to the headers of P2's first sector (100 bytes) and P1's (50
// bytes), each a short sector that ends its run: both parts lie inside one
// part of DEMO, and end before it does.
inline Bytes ShortSectorsInsideDemo() {
  Disk disk = ProgramDisk(kProgramTracks);
  Bytes& data = disk.tracks[2][4].data;
  const uint8_t p2[kRecordHeaderSize] = {4, 1, 9, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0};
  const uint8_t p1[kRecordHeaderSize] = {0, 0, 8, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50, 0};
  std::copy(std::begin(p2), std::end(p2), data.begin());
  std::copy(std::begin(p1), std::end(p1), data.begin() + 150);
  disk.trackOffsetOverrides[9] = static_cast<uint32_t>(kFakeHeaderPosition);
  disk.trackOffsetOverrides[0] = static_cast<uint32_t>(kFakeHeaderPosition + 150);
  return disk.Build();
}

// The images above and a few plain sets, for tests that run over them all.
inline std::vector<std::pair<std::string, Bytes>> All() {
  return {
      {"shared-track", SharedTrack()},
      {"header-inside-demo", HeaderInsideDemo()},
      {"identified-inside-m2", IdentifiedInsideM2()},
      {"second-user-inside-m2", SecondUserInsideM2()},
      {"identified-after-m2-part", IdentifiedAfterM2Part()},
      {"short-sectors-inside-demo", ShortSectorsInsideDemo()},
      {"program-user", Join({ProgramDisk(kProgramTracks).Build(), UserDisk(kUserTracks).Build()})},
      {"user-program-user",
       Join({UserDisk(kUserTracks).Build(), ProgramDisk(kProgramTracks).Build(),
             UserDisk(kUserTracks).Build()})},
      {"two-programs",
       Join({ProgramDisk(kProgramTracks).Build(), ProgramDisk(kProgramTracks).Build()})},
  };
}

}  // namespace put_images

#endif  // D88PICK_TESTS_SUPPORT_PUT_IMAGES_H
