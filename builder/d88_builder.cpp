/*
 * Lays out a disk image in memory: a zeroed header first, then the tracks' records in slot order,
 * then the tail. Offsets and the disk size are patched into the header once the bytes they
 * describe are in place, and forced values go in after the derived ones. The standard tracks give
 * whole disks a predictable content, which the lookups by slot and sector return from the same
 * description that the image is built from. Finished images are plain byte vectors that can be
 * joined, written and read back.
 */
#include "builder/d88_builder.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

// Fields of the disk header and of a record header that Build fills in.
constexpr size_t kNameFieldSize = 17;
constexpr size_t kWriteProtectField = 0x1A;
constexpr size_t kMediaTypeField = 0x1B;

// Overwrites two bytes that must already exist, low byte first; bits above 16 are dropped.
void PutLE16(Bytes& out, size_t at, uint32_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void PutLE32(Bytes& out, size_t at, uint32_t value) {
  PutLE16(out, at, value & 0xFFFF);
  PutLE16(out, at + 2, value >> 16);
}

// The header's bytes 9 to 13 stay zero from the resize. A forced count or data size changes only
// its field, not the bytes that follow, and a derived one keeps its low 16 bits: 65,536 data bytes
// would be recorded as 0.
void AppendRecord(Bytes& out, const SectorRecord& record, size_t recordsInTrack) {
  const size_t at = out.size();
  out.resize(at + kRecordHeaderSize, 0);
  out[at + 0] = record.c;
  out[at + 1] = record.h;
  out[at + 2] = record.r;
  out[at + 3] = record.n;
  PutLE16(out, at + 4, record.count.value_or(static_cast<uint16_t>(recordsInTrack)));
  out[at + 6] = record.density;
  out[at + 7] = record.deleted;
  out[at + 8] = record.status;
  PutLE16(out, at + 14, record.dataSize.value_or(static_cast<uint16_t>(record.data.size())));
  out.insert(out.end(), record.data.begin(), record.data.end());
}

}  // namespace

Bytes Disk::Build() const {
  Bytes out(kDiskHeaderSize, 0);
  // A shorter name is padded by the header's zeros.
  std::copy_n(name.begin(), std::min<size_t>(name.size(), kNameFieldSize), out.begin());
  out[kWriteProtectField] = writeProtect;
  out[kMediaTypeField] = mediaType;
  for (const auto& [slot, records] : tracks) {
    // The offset is taken before the records are appended, so it is where the slot's first record
    // begins, counted from the disk's start: 688 for the first track laid out. Slots must be 0 to
    // 163 to stay inside the header; a slot not in the map keeps offset 0.
    PutLE32(out, kTrackTableStart + 4 * static_cast<size_t>(slot),
            static_cast<uint32_t>(out.size()));
    for (const SectorRecord& record : records) AppendRecord(out, record, records.size());
  }
  // Runs after the tracks are laid out, so a forced offset replaces the real one while the track's
  // bytes stay in the image.
  for (const auto& [slot, offset] : trackOffsetOverrides) {
    PutLE32(out, kTrackTableStart + 4 * static_cast<size_t>(slot), offset);
  }
  out.insert(out.end(), tail.begin(), tail.end());
  // Comes last so that the default length includes the tail.
  PutLE32(out, kDiskSizeField, sizeField.value_or(static_cast<uint32_t>(out.size())));
  return out;
}

// Matches on the sector number alone; the record's cylinder and head are not compared.
Bytes Disk::SectorData(int t, int r) const {
  const auto track = tracks.find(t);
  if (track == tracks.end()) return {};
  for (const SectorRecord& record : track->second) {
    if (record.r == r) return record.data;
  }
  return {};
}

// Run(1, 15, 3) joins sectors 15 and 16 of slot 1 and sector 1 of slot 2. A sector that isn't
// there adds nothing, so the result is then shorter than count sectors.
Bytes Disk::Run(int t, int r, int count) const {
  Bytes out;
  for (int i = 0; i < count; ++i) {
    const Bytes data = SectorData(t, r);
    out.insert(out.end(), data.begin(), data.end());
    if (r == 16) {
      ++t;
      r = 1;
    } else {
      ++r;
    }
  }
  return out;
}

// i * 3 repeats every 256 offsets as a byte; the i >> 8 term makes later blocks differ. Slot 1,
// sector 2, offset 3 gives 31 + 14 + 9 = 54.
uint8_t PatternByte(int t, int r, int i) {
  return static_cast<uint8_t>(t * 31 + r * 7 + i * 3 + (i >> 8));
}

TrackRecords StandardTrack(int t, int sectors) {
  TrackRecords records;
  for (int r = 1; r <= sectors; ++r) {
    SectorRecord record;
    record.c = static_cast<uint8_t>(t >> 1);
    record.h = static_cast<uint8_t>(t & 1);
    record.r = static_cast<uint8_t>(r);
    record.n = 1;
    record.data.resize(256);
    for (int i = 0; i < 256; ++i) record.data[static_cast<size_t>(i)] = PatternByte(t, r, i);
    records.push_back(record);
  }
  return records;
}

namespace {

Disk FormattedDisk(const char* name, int tracks, uint8_t identifyingByte) {
  Disk disk;
  disk.name = name;
  for (int t = 0; t < tracks; ++t) disk.tracks[t] = StandardTrack(t);
  // With fewer than two slots there is no slot 1 to mark, and indexing it would add an empty track
  // and read past its end.
  if (tracks > 1) disk.tracks[1][0].data[0] = identifyingByte;
  return disk;
}

}  // namespace

Disk ProgramDisk(int tracks) { return FormattedDisk("PROGRAM", tracks, 'P'); }

Disk UserDisk(int tracks) { return FormattedDisk("USER", tracks, '2'); }

Bytes Join(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

bool WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Flushing here brings out errors still held back by buffering; a file that did not open also
  // ends as false.
  return static_cast<bool>(out.flush());
}

// In one read of the file's length: the fuzz target reads every image it
// writes back, and a byte at a time through a stream iterator was most of its
// time.
Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff length = in.tellg();
  // An empty file and one that cannot be read both give an empty result.
  if (length <= 0 || !in.seekg(0)) return {};
  Bytes bytes(static_cast<size_t>(length));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
  // Keeps only what was really read, should the file yield less than its measured length.
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}
