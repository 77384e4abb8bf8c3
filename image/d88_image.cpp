#include "image/d88_image.h"

#include <algorithm>
#include <cstring>
#include <iterator>

D88Image::D88Image() noexcept
    : diskCount(0),
      indexComplete(true),
      firstSector(1),
      lastSector(16),
      diskOffsets(),
      offsetPastIndex(-1),
      diskSize(0),
      diskStart(0),
      trackOffsets(),
      mediaType(-1),
      writeProtect(-1),
      diskName(),
      memos(),
      nextMemo(0),
      recordsWalked(0),
      structureWatcher(nullptr),
      watcherContext(nullptr) {}

bool D88Image::Open(const char* path) {
  Close();
  if (path == nullptr) return true;
  ResetToNewState();
  if (!file.Open(path)) return false;
  indexComplete = false;
  return true;
}

bool D88Image::OpenDescriptor(int descriptor) {
  Close();
  ResetToNewState();
  if (!file.OpenDescriptor(descriptor)) return false;
  indexComplete = false;
  return true;
}

// Everything an earlier image left behind goes, so that nothing of it can be
// read through the new file. The sector range is a setting, not image state.
void D88Image::ResetToNewState() {
  std::fill(std::begin(diskOffsets), std::end(diskOffsets), 0);
  offsetPastIndex = 0;
  std::fill(std::begin(trackOffsets), std::end(trackOffsets), 0);
  diskSize = 0;
  diskStart = 0;
  mediaType = -1;
  writeProtect = -1;
  std::memset(diskName, 0, sizeof diskName);
  recordsWalked = 0;
}

void D88Image::Close() {
  file.Close();
  diskCount = 0;
  indexComplete = true;
  mediaType = -1;
  // What the walks found describes this file only.
  ForgetWalks();
}

void D88Image::ForgetWalks() {
  for (TrackMemo& memo : memos) memo.Clear();
  nextMemo = 0;
}

void D88Image::WatchStructure(StructureWatcher watcher, void* context) {
  structureWatcher = watcher;
  watcherContext = context;
  ForgetWalks();
}

// Reads the whole header of the disk at offset; false when the image does
// not hold it whole. Only a selection's read is the structure that the disk
// loop reads: the index's reads are its own, whenever they are made.
bool D88Image::ReadDiskHeader(int32_t offset, uint8_t (&header)[ImageHeader::kSize],
                              HeaderRead how) {
  const int32_t got = how == HeaderRead::kIndexAside
                          ? file.ReadAside(offset, header, ImageHeader::kSize)
                          : file.ReadAt(offset, header, ImageHeader::kSize);
  if (got > 0 && how == HeaderRead::kSelection && structureWatcher != nullptr) {
    structureWatcher(watcherContext, StructureRead::kDiskHeader, offset, got);
  }
  return got == ImageHeader::kSize;
}

// One step of the index: the header where the last indexed disk's size field
// leads, which is a disk when it is whole; nothing in it is checked. False
// once the index has found its end. A header read through the window is
// read with what the planned reads of its disk take after it.
bool D88Image::IndexNextDisk(HeaderRead how) {
  if (indexComplete) return false;
  const int32_t offset = offsetPastIndex;
  if (diskCount >= kMaxDisks || offset < 0) {
    indexComplete = true;
    return false;
  }
  diskOffsets[diskCount] = offset;
  if (how == HeaderRead::kIndexNext && !file.Holds(offset, ImageHeader::kSize)) {
    const int64_t end = PlannedLeadEnd(offset);
    if (end > offset) file.LimitNextFill(end);
  }
  uint8_t header[ImageHeader::kSize];
  if (!ReadDiskHeader(offset, header, how)) {
    indexComplete = true;
    return false;
  }
  offsetPastIndex = AddWrapped32(offset, ReadLE32(header + ImageHeader::kDiskSizeOffset));
  ++diskCount;
  return true;
}

void D88Image::CompleteIndex() {
  while (IndexNextDisk(HeaderRead::kIndexAside)) {
  }
}

int32_t D88Image::GetDiskCount() {
  CompleteIndex();
  return diskCount;
}

bool D88Image::IndexThrough(int32_t index) {
  while (index >= diskCount && IndexNextDisk(HeaderRead::kIndexNext)) {
  }
  return index >= 0 && index < diskCount;
}

TrailingBytes D88Image::DescribeTrailingBytes() {
  CompleteIndex();
  TrailingBytes trailing;
  if (!file.IsOpen() || diskCount >= kMaxDisks || offsetPastIndex < 0) return trailing;
  // Fewer bytes than a header are left there, or the index would have gone on.
  uint8_t rest[ImageHeader::kSize];
  trailing.count = file.ReadAside(offsetPastIndex, rest, ImageHeader::kSize);
  trailing.allZero =
      std::all_of(rest, rest + std::max(trailing.count, 0), [](uint8_t byte) { return byte == 0; });
  return trailing;
}

namespace {

void ReadTrackTable(const uint8_t (&header)[ImageHeader::kSize],
                    int32_t (&offsets)[TrackTable::kTrackCount]) {
  const uint8_t* entry = header + ImageHeader::kTrackTableOffset;
  for (int32_t& offset : offsets) {
    offset = ReadLE32(entry);
    entry += TrackTable::kEntrySize;
  }
}

}  // namespace

// Each disk's start is the one before's plus its size field, in 32 bits:
// the difference gives the field back without a read.
int32_t D88Image::GetIndexedSize(int32_t index) {
  if (index >= diskCount) CompleteIndex();
  if (index < 0 || index >= diskCount) return 0;
  const int32_t next = index + 1 < diskCount ? diskOffsets[index + 1] : offsetPastIndex;
  return static_cast<int32_t>(static_cast<uint32_t>(next) -
                              static_cast<uint32_t>(diskOffsets[index]));
}

// A size field of 0 leads back to the same header, and the index then holds
// its repeats rather than kMaxDisks disks: only distinct ones count here.
bool D88Image::HasDiskPastIndex() {
  CompleteIndex();
  if (diskCount < kMaxDisks || offsetPastIndex < 0) return false;
  int32_t sorted[kMaxDisks];
  std::copy(std::begin(diskOffsets), std::end(diskOffsets), std::begin(sorted));
  std::sort(std::begin(sorted), std::end(sorted));
  if (std::adjacent_find(std::begin(sorted), std::end(sorted)) != std::end(sorted)) return false;
  uint8_t header[ImageHeader::kSize];
  if (file.ReadAside(offsetPastIndex, header, ImageHeader::kSize) != ImageHeader::kSize) {
    return false;
  }
  int32_t offsets[TrackTable::kTrackCount];
  ReadTrackTable(header, offsets);
  const int32_t size = ReadLE32(header + ImageHeader::kDiskSizeOffset);
  const DiskRecords records = FindRecordFrom(offsetPastIndex, size, offsets);
  // Zero padding has no entry; a disk whose tracks the end cuts off is a
  // disk all the same.
  return records != DiskRecords::kNone;
}

void D88Image::ResetSelection() {
  diskStart = -1;
  mediaType = -1;
  writeProtect = -1;
  diskSize = 0;
  std::memset(diskName, 0, sizeof diskName);
}

bool D88Image::SelectDisk(int32_t index) {
  if (!file.IsOpen()) return false;
  ResetSelection();
  if (!HasDisk(index)) return false;
  uint8_t header[ImageHeader::kSize];
  if (!ReadDiskHeader(diskOffsets[index], header, HeaderRead::kSelection)) return false;
  ReadTrackTable(header, trackOffsets);
  mediaType = header[ImageHeader::kMediaTypeOffset];
  writeProtect = header[ImageHeader::kWriteProtectOffset];
  diskSize = ReadLE32(header + ImageHeader::kDiskSizeOffset);
  const uint8_t* name = header + ImageHeader::kNameOffset;
  const uint8_t* nameEnd = std::find(name, name + ImageHeader::kNameLength, 0);
  std::copy(name, nameEnd, diskName);
  diskStart = diskOffsets[index];
  // Of a disk that the image cuts off, what the image holds.
  if (diskSize > 0) {
    const int64_t held = file.KnownSize() < 0 ? diskSize : file.KnownSize() - diskStart;
    file.TakeIntoWindow(diskStart, std::min<int64_t>(diskSize, held));
  }
  return true;
}

// A table of the older form is known by its lowest offset: the first track
// starts where its 160 entries end.
int32_t D88Image::GetTableSlots() const {
  int32_t lowest = 0;
  for (int32_t t = 0; t < TrackTable::kOlderTrackCount; ++t) {
    const int32_t offset = trackOffsets[t];
    if (offset != 0 && (lowest == 0 || offset < lowest)) lowest = offset;
  }
  return lowest == TrackTable::kOlderFirstTrackOffset ? TrackTable::kOlderTrackCount
                                                      : TrackTable::kTrackCount;
}

void D88Image::SetSectorRange(int32_t first, int32_t last) {
  firstSector = first;
  lastSector = last;
}

// Where the planned tracks from slot t's on end, when the table lays them
// out one after another in slot order: at the start of the first track after
// them; -1 when that cannot be told from the table (a track that does not
// start after the one before it, or no track after them).
int64_t D88Image::PlannedStretchEnd(int32_t t) const {
  int64_t position = TrackPosition(t);
  for (int32_t u = t + 1; u < TrackTable::kTrackCount; ++u) {
    const int64_t next = TrackPosition(u);
    if (next <= position) return -1;
    if (!plannedSlots.Has(u)) return next;
    position = next;
  }
  return -1;
}

// Where the reads of a disk starting at start end, at first, when it is laid
// out as the selected disk is: its header and the planned tracks that follow
// it from slot 0 on; -1 when the selected disk does not show it (none is
// selected, slot 0 is not planned or does not start with the header's end).
int64_t D88Image::PlannedLeadEnd(int32_t start) const {
  if (diskStart < 0 || !plannedSlots.Has(0) || trackOffsets[0] != ImageHeader::kSize) return -1;
  const int64_t end = PlannedStretchEnd(0);
  return end < 0 ? -1 : start + (end - diskStart);
}

// File position of track t's first record, or -1 when the track cannot be
// read: no disk selected, slot out of range, no records, an offset beyond the
// disk, or a position that the 32-bit sum takes below zero.
int64_t D88Image::TrackPosition(int32_t t) const {
  if (!file.IsOpen() || diskStart < 0 || t < 0 || t >= TrackTable::kTrackCount) return -1;
  const int32_t offset = trackOffsets[t];
  if (offset == 0 || offset > diskSize) return -1;
  const int32_t position = AddWrapped32(diskStart, offset);
  return position < 0 ? -1 : position;
}

DiskRecords D88Image::FindAnyRecord() {
  if (!file.IsOpen() || diskStart < 0) return DiskRecords::kNone;
  return FindRecordFrom(diskStart, diskSize, trackOffsets);
}

// Each entry is looked at twice: as the reads take it (bounded by the size
// field, summed in 32 bits, as TrackPosition does) and as the offset it
// spells, an unsigned distance from the disk's start.
DiskRecords D88Image::FindRecordFrom(int32_t start, int32_t size, const int32_t* entries) {
  bool shutOut = false;
  bool anyEntry = false;
  for (int32_t t = 0; t < TrackTable::kTrackCount; ++t) {
    const int32_t entry = entries[t];
    if (entry == 0) continue;
    anyEntry = true;
    const bool usable = entry <= size && AddWrapped32(start, entry) >= 0;
    const int64_t meant = int64_t{start} + static_cast<uint32_t>(entry);
    if (file.BytesAt(meant, SectorHeader::kSize) == nullptr) continue;
    if (usable) return DiskRecords::kSome;
    shutOut = true;
  }
  if (shutOut) return DiskRecords::kShutOut;
  return anyEntry ? DiskRecords::kImageEnds : DiskRecords::kNone;
}
