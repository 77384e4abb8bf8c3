// Builds D88 images byte by byte for the tests, the fuzz corpus, the
// benchmarks and the sample image. Every header field can be set, including
// the ones a well-formed image would never hold, so that damaged and crafted
// images are as easy to write as good ones.
#ifndef D88PICK_BUILDER_D88_BUILDER_H
#define D88PICK_BUILDER_D88_BUILDER_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// The layout that Build writes, for callers that name positions in its
// images. These are the builder's own figures, kept apart from the reader's
// on purpose: a test built on them checks the reader rather than repeating it.
constexpr size_t kDiskHeaderSize = 0x2B0;
constexpr size_t kDiskSizeField = 0x1C;
constexpr size_t kTrackTableStart = 0x20;
constexpr size_t kRecordHeaderSize = 16;
constexpr size_t kStandardSectorSize = 256;
// A record and a track of StandardTrack: 16 sectors of 256 bytes.
constexpr size_t kStandardRecordSize = kRecordHeaderSize + kStandardSectorSize;
constexpr size_t kStandardTrackSize = 16 * kStandardRecordSize;

// Where record r (1 to 16) of slot t begins, in a disk at diskStart whose
// slots from 0 on all hold standard tracks (ProgramDisk, UserDisk).
constexpr size_t RecordOffset(size_t diskStart, int t, int r) {
  return diskStart + kDiskHeaderSize + static_cast<size_t>(t) * kStandardTrackSize +
         static_cast<size_t>(r - 1) * kStandardRecordSize;
}

struct SectorRecord {
  uint8_t c = 0;
  uint8_t h = 0;
  uint8_t r = 1;
  uint8_t n = 1;
  std::optional<uint16_t> count;  // default: the number of records in the track
  uint8_t density = 0;
  uint8_t deleted = 0;
  uint8_t status = 0;
  std::optional<uint16_t> dataSize;  // default: data.size()
  Bytes data;
};

using TrackRecords = std::vector<SectorRecord>;

struct Disk {
  std::string name;  // raw bytes of the name field, cut at 17
  uint8_t writeProtect = 0;
  uint8_t mediaType = 0;
  std::optional<uint32_t> sizeField;             // default: the built disk's length
  std::map<int, TrackRecords> tracks;            // laid out in slot order
  std::map<int, uint32_t> trackOffsetOverrides;  // table entries to force
  Bytes tail;                                    // bytes after the last track

  Bytes Build() const;

  // Data of the first record in slot t with sector number r, or empty.
  Bytes SectorData(int t, int r) const;
  // What a run of count sectors from (t, r) holds, wrapping after sector 16
  // to sector 1 of the next slot, on a disk whose IDs follow the slots.
  Bytes Run(int t, int r, int count) const;
};

// The data byte that the standard tracks hold at offset i of sector r of slot t.
uint8_t PatternByte(int t, int r, int i);

// A track as a formatter writes it: sectors 1 to sectors of 256 bytes, IDs
// matching the slot (C = t / 2, H = t % 2, N = 1), pattern data.
TrackRecords StandardTrack(int t, int sectors = 16);

// Whole disks of the two kinds the tool tells apart: the identifying byte
// (slot 1, sector 1, byte 0) is '2' on a user disk and something else on a
// program disk. tracks: how many slots from 0 on are formatted.
Disk ProgramDisk(int tracks = 80);
Disk UserDisk(int tracks = 80);

Bytes Join(const std::vector<Bytes>& parts);
bool WriteBytes(const std::string& path, const Bytes& bytes);
Bytes ReadBytes(const std::string& path);

#endif  // D88PICK_BUILDER_D88_BUILDER_H
