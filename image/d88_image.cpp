#include "image/d88_image.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX  // std::min, not the macro
#endif
#include <windows.h>
#endif

namespace {

// Windows' fopen takes a path in the ANSI code page, which cannot spell every
// file name; there the path is UTF-8 and opens by its wide spelling.
std::FILE* OpenForReading(const char* path) {
#if defined(_WIN32)
  constexpr int kMaxWidePath = 32768;
  wchar_t wide[kMaxWidePath];
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, kMaxWidePath) == 0) {
    return nullptr;
  }
  return _wfopen(wide, L"rb");
#else
  return std::fopen(path, "rb");
#endif
}

// 128 << n must stay a positive 32-bit size.
constexpr int32_t kMaxSizeCode = 23;

// The values a byte of a record's ID can hold; nothing else ever matches.
constexpr int32_t kLargestIdByte = 0xFF;

bool IsIdByte(int32_t value) { return value >= 0 && value <= kLargestIdByte; }

// All of a record's ID but its sector number.
bool SameCylinderHeadAndSize(const uint8_t* header, int32_t c, int32_t h, int32_t n) {
  return header[SectorHeader::kCOffset] == c && header[SectorHeader::kHOffset] == h &&
         header[SectorHeader::kNOffset] == n;
}

int32_t RecordCount(const uint8_t* header) {
  return ReadLE16(header + SectorHeader::kSectorCountOffset);
}

int32_t DataSize(const uint8_t* header) { return ReadLE16(header + SectorHeader::kDataSizeOffset); }

int64_t NextRecord(int64_t position, const uint8_t* header) {
  return position + SectorHeader::kSize + DataSize(header);
}

}  // namespace

D88Image::D88Image() noexcept
    : file(nullptr),
      source(nullptr),
      copiedEnd(0),
      copyStretch(kDefaultCopyStretch),
      diskCount(0),
      firstSector(1),
      lastSector(16),
      diskOffsets(),
      diskSize(0),
      diskStart(0),
      trackOffsets(),
      mediaType(-1),
      diskName(),
      readError(false),
      systemError(0),
      copyFailed(false),
      fileIdentity(),
      memos(),
      nextMemo(0),
      recordsWalked(0),
      windowStart(0),
      windowLength(0),
      fileEnd(0),
      window() {}

D88Image::~D88Image() { Close(); }

bool D88Image::Open(const char* path) {
  Close();
  if (path == nullptr) return true;
  ResetToNewState();
  if (!OpenStream(path)) {
    Close();
    return false;
  }
  IndexDisks();
  return true;
}

// Everything an earlier image left behind goes, so that nothing of it can be
// read through the new file. The sector range is a setting, not image state.
void D88Image::ResetToNewState() {
  std::fill(std::begin(diskOffsets), std::end(diskOffsets), 0);
  std::fill(std::begin(trackOffsets), std::end(trackOffsets), 0);
  diskSize = 0;
  diskStart = 0;
  mediaType = -1;
  std::memset(diskName, 0, sizeof diskName);
  readError = false;
  systemError = 0;
  copyFailed = false;
  fileIdentity = FileIdentity();
  recordsWalked = 0;
}

// Opens path as a seekable stream whose first read works. A stream that
// cannot seek is read through a temporary copy of its bytes; a file whose
// first read fails with an error (a folder, a device that cannot be read) is
// no image at all.
bool D88Image::OpenStream(const char* path) {
  file = OpenForReading(path);
  if (file == nullptr) return NoteSystemError();
  // The window is the only buffer the image needs; a stdio buffer under it
  // would copy every byte twice.
  std::setvbuf(file, nullptr, _IONBF, 0);
  FileFacts facts;
  if (!DescribeOpenFile(DescriptorOf(file), facts)) return NoteSystemError();
  fileIdentity = facts.identity;
  // A device that can seek has no size to tell: it is read until a read finds
  // its end.
  fileEnd = facts.regular ? facts.size : INT64_MAX;
  if (!facts.regular && !CanSeek(file) && !StartCopy()) return false;
  FillWindow(0);
  return !readError;
}

bool D88Image::NoteSystemError() {
  systemError = errno;
  return false;
}

// The stream that cannot seek becomes the source of a temporary file, which
// the reads then read from. It is copied only as far as the reads reach (see
// CopyUpTo), so that a stream that never ends costs only what is read of it,
// and any position a walk can reach reads as from the same bytes in a file.
bool D88Image::StartCopy() {
  FILE* copy = OpenTemporaryFile();
  if (copy == nullptr) {
    copyFailed = true;
    return NoteSystemError();
  }
  std::setvbuf(copy, nullptr, _IONBF, 0);
  source = file;
  file = copy;
  copiedEnd = 0;
  fileEnd = INT64_MAX;  // until the stream ends
  return true;
}

// Copies the source on until the copy holds every byte before end, or the
// source ends, in whole stretches so that a walk forward costs few reads. The
// window is the copy's buffer: the caller refills it afterwards. A failed read
// of the source or write of the copy ends the copy where it stands, as a read
// error of the image.
void D88Image::CopyUpTo(int64_t end) {
  if (source == nullptr || copiedEnd >= end) return;
  // Pipes deliver 64 KiB at a time, which a chunk of that size takes in one read.
  constexpr int64_t kChunk = int64_t{64} * 1024;
  static_assert(kChunk <= kWindowSize, "a chunk of the copy passes through the window");
  const int64_t goal = (end + copyStretch - 1) / copyStretch * copyStretch;
  bool failed = false;
  bool ended = false;
  while (copiedEnd < goal && !failed && !ended) {
    const auto wanted = static_cast<size_t>(std::min<int64_t>(kChunk, goal - copiedEnd));
    const size_t got = std::fread(window, 1, wanted, source);
    const size_t kept = got > 0 ? std::fwrite(window, 1, got, file) : 0;
    copiedEnd += static_cast<int64_t>(kept);
    copyFailed = copyFailed || kept < got;
    failed = kept < got || (got < wanted && std::ferror(source));
    ended = got < wanted;
    if (failed) NoteSystemError();
  }
  if (!failed && !ended) return;
  readError = readError || failed;
  std::fclose(source);
  source = nullptr;
  fileEnd = copiedEnd;
}

void D88Image::Close() {
  if (file != nullptr) std::fclose(file);
  if (source != nullptr) std::fclose(source);
  file = nullptr;
  source = nullptr;
  copiedEnd = 0;
  diskCount = 0;
  mediaType = -1;
  windowLength = 0;
  fileEnd = 0;
  // What the walks found describes this file only.
  std::fill(std::begin(memos), std::end(memos), TrackMemo());
  nextMemo = 0;
}

// Disks follow each other with nothing in between; each header's size field
// leads to the next. Any whole header counts as a disk: nothing is checked.
void D88Image::IndexDisks() {
  int32_t offset = 0;
  uint8_t header[ImageHeader::kSize];
  while (diskCount < kMaxDisks && offset >= 0) {
    diskOffsets[diskCount] = offset;
    if (ReadAt(offset, header, ImageHeader::kSize) != ImageHeader::kSize) break;
    offset = AddWrapped32(offset, ReadLE32(header + ImageHeader::kDiskSizeOffset));
    ++diskCount;
  }
}

void D88Image::ResetSelection() {
  diskStart = -1;
  mediaType = -1;
  diskSize = 0;
  std::memset(diskName, 0, sizeof diskName);
}

bool D88Image::SelectDisk(int32_t index) {
  if (file == nullptr) return false;
  ResetSelection();
  if (index < 0 || index >= diskCount) return false;
  uint8_t header[ImageHeader::kSize];
  if (ReadAt(diskOffsets[index], header, ImageHeader::kSize) != ImageHeader::kSize) return false;
  const uint8_t* entry = header + ImageHeader::kTrackTableOffset;
  for (int32_t& offset : trackOffsets) {
    offset = ReadLE32(entry);
    entry += TrackTable::kEntrySize;
  }
  mediaType = header[ImageHeader::kMediaTypeOffset];
  diskSize = ReadLE32(header + ImageHeader::kDiskSizeOffset);
  const uint8_t* name = header + ImageHeader::kNameOffset;
  const uint8_t* nameEnd = std::find(name, name + ImageHeader::kNameLength, 0);
  std::copy(name, nameEnd, diskName);
  diskStart = diskOffsets[index];
  return true;
}

void D88Image::SetSectorRange(int32_t first, int32_t last) {
  firstSector = first;
  lastSector = last;
}

// File position of track t's first record, or -1 when the track cannot be
// read: no disk selected, slot out of range, no records, an offset beyond the
// disk, or a position that the 32-bit sum takes below zero.
int64_t D88Image::TrackPosition(int32_t t) const {
  if (file == nullptr || diskStart < 0 || t < 0 || t >= TrackTable::kTrackCount) return -1;
  const int32_t offset = trackOffsets[t];
  if (offset == 0 || offset > diskSize) return -1;
  const int32_t position = AddWrapped32(diskStart, offset);
  return position < 0 ? -1 : position;
}

DiskRecords D88Image::FindAnyRecord() {
  bool slotPastEnd = false;
  for (int32_t t = 0; t < TrackTable::kTrackCount; ++t) {
    const int64_t position = TrackPosition(t);
    if (position < 0) continue;
    if (BringIntoWindow(position, SectorHeader::kSize) == SectorHeader::kSize) {
      return DiskRecords::kSome;
    }
    slotPastEnd = true;
  }
  return slotPastEnd ? DiskRecords::kImageEnds : DiskRecords::kNone;
}

int32_t D88Image::ReadSector(int32_t t, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* buffer,
                             int32_t maxLength) {
  const int64_t track = TrackPosition(t);
  FoundSector found{};
  if (track < 0 || !FindSector(track, c, h, r, n, found)) return 0;
  const int32_t wanted = std::max(0, std::min(found.dataSize, maxLength));
  return ReadAt(found.dataPosition, buffer, wanted);
}

bool D88Image::TrackMemo::Holds(int64_t position, int32_t idC, int32_t idH, int32_t idR,
                                int32_t idN) const {
  return trackPosition == position && c == idC && h == idH && n == idN && idR >= firstR &&
         idR <= lastR;
}

void D88Image::TrackMemo::Begin(int64_t position, int32_t idC, int32_t idH, int32_t idN,
                                int32_t first, int32_t last) {
  trackPosition = position;
  c = static_cast<uint8_t>(idC);
  h = static_cast<uint8_t>(idH);
  n = static_cast<uint8_t>(idN);
  firstR = static_cast<uint8_t>(first);
  lastR = static_cast<uint8_t>(last);
  std::fill(std::begin(dataPositions), std::end(dataPositions), -1);
}

bool D88Image::TrackMemo::Find(int32_t r, FoundSector& found) const {
  found = {dataPositions[r - firstR], dataSizes[r - firstR]};
  return found.dataPosition >= 0;
}

// Finds the record that a search of the track at file position track for
// (c, h, r, n) stops at. The first search walks once for a whole span of
// sector numbers, and the searches after it take their records from that
// walk's memo.
bool D88Image::FindSector(int64_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                          FoundSector& found) {
  if (!IsIdByte(c) || !IsIdByte(h) || !IsIdByte(r) || !IsIdByte(n)) return false;
  const TrackMemo* known =
      std::find_if(std::begin(memos), std::end(memos),
                   [&](const TrackMemo& m) { return m.Holds(track, c, h, r, n); });
  if (known != std::end(memos)) return known->Find(r, found);
  int32_t first = r;
  int32_t last = r;
  SpanFor(r, first, last);
  TrackMemo& memo = memos[nextMemo];
  memo.Begin(track, c, h, n, first, last);
  const bool readCleanly = !readError;
  WalkTrack(memo);
  const bool located = memo.Find(r, found);
  if (readCleanly && !readError) {
    nextMemo = (nextMemo + 1) % kMemoTracks;
  } else {
    // A walk that met a read error may have stopped where the image goes on:
    // it answers this search, as a walk without a memo would, and is dropped.
    memo = TrackMemo();
  }
  return located;
}

// The sector numbers that one walk looks for: the sector range, which a run
// steps through, or the part of it from r on when it is wider than the memo;
// r alone when r lies outside it.
void D88Image::SpanFor(int32_t r, int32_t& first, int32_t& last) const {
  const int32_t rangeFirst = std::max(firstSector, 0);
  const int32_t rangeLast = std::min(lastSector, kLargestIdByte);
  if (r < rangeFirst || r > rangeLast) return;
  first = rangeLast - rangeFirst < kMemoSectors ? rangeFirst : r;
  last = std::min(rangeLast, first + kMemoSectors - 1);
}

// Walks the records from the memo's track position as a search for each ID of
// its span would, all at once, and notes the first record of each. A search
// ends at a count of 0 before the ID is compared, at a header the image does
// not hold whole, or after the record whose own count says it is the last;
// when a track's counts disagree the walk runs on past its records. The walk
// also stops once every ID of the span is found.
void D88Image::WalkTrack(TrackMemo& memo) {
  const int32_t c = memo.c, h = memo.h, n = memo.n, firstR = memo.firstR, lastR = memo.lastR;
  int32_t missing = lastR - firstR + 1;
  int64_t position = memo.trackPosition;
  for (int64_t i = 0; missing > 0; ++i) {
    const uint8_t* header = RecordHeaderAt(position);
    if (header == nullptr) return;
    const int32_t count = RecordCount(header);
    if (count == 0) return;
    const int32_t r = header[SectorHeader::kROffset];
    if (SameCylinderHeadAndSize(header, c, h, n) && r >= firstR && r <= lastR &&
        memo.dataPositions[r - firstR] < 0) {
      memo.dataPositions[r - firstR] = position + SectorHeader::kSize;
      memo.dataSizes[r - firstR] = static_cast<uint16_t>(DataSize(header));
      --missing;
    }
    position = NextRecord(position, header);
    if (i == count - 1) return;
  }
}

int32_t D88Image::ReadSectors(int32_t t, int32_t c, int32_t h, int32_t r, int32_t n,
                              uint8_t* buffer, int32_t length) {
  if (n < 0 || n > kMaxSizeCode) return 0;
  int32_t total = 0;
  int32_t chunk = 128 << n;
  while (total < length) {
    chunk = std::min(chunk, length - total);
    if (ReadSector(t, c, h, r, n, buffer + total, chunk) < chunk) return total;
    total += chunk;
    if (r == lastSector) {
      ++t;
      if (h == 0) {
        h = 1;
      } else {
        h = 0;
        ++c;
      }
      r = firstSector;
    } else {
      ++r;
    }
  }
  return total;
}

// The listing walk behind ReadTrackIds and ListTrackRecords: take(i, header,
// next) sees record i, whose successor starts at next, and may read the image
// (the header is not used after it). A count of 0 never ends the listing.
template <typename Take>
int32_t D88Image::ListRecords(int32_t t, int32_t maxRecords, ListingEnd& end, Take take) {
  int64_t position = TrackPosition(t);
  if (position < 0) {
    const bool listed = file != nullptr && diskStart >= 0 && t >= 0 &&
                        t < TrackTable::kTrackCount && trackOffsets[t] != 0;
    end = listed ? ListingEnd::kOutsideDisk : ListingEnd::kNoTrack;
    return 0;
  }
  for (int32_t i = 0;; ++i) {
    if (i >= maxRecords) {
      end = ListingEnd::kFull;
      return i;
    }
    const uint8_t* header = RecordHeaderAt(position);
    if (header == nullptr) {
      end = ListingEnd::kImageEnds;
      return i;
    }
    const int32_t count = RecordCount(header);
    const int64_t next = NextRecord(position, header);
    take(i, header, next);
    position = next;
    if (i == count - 1) {
      end = ListingEnd::kLastRecord;
      return i + 1;
    }
  }
}

int32_t D88Image::ReadTrackIds(int32_t t, uint8_t* buffer, int32_t bufferLength) {
  ListingEnd end = ListingEnd::kNoTrack;
  const int32_t listed =
      ListRecords(t, bufferLength / SectorHeader::kIdSize, end,
                  [buffer](int32_t i, const uint8_t* header, int64_t) {
                    std::memcpy(buffer + static_cast<ptrdiff_t>(i) * SectorHeader::kIdSize,
                                header + SectorHeader::kCOffset, SectorHeader::kIdSize);
                  });
  return listed * SectorHeader::kIdSize;
}

int32_t D88Image::ListTrackRecords(int32_t t, TrackRecord* records, int32_t maxRecords,
                                   ListingEnd& end) {
  return ListRecords(t, maxRecords, end,
                     [this, records](int32_t i, const uint8_t* header, int64_t next) {
                       TrackRecord& record = records[i];
                       record.c = header[SectorHeader::kCOffset];
                       record.h = header[SectorHeader::kHOffset];
                       record.r = header[SectorHeader::kROffset];
                       record.n = header[SectorHeader::kNOffset];
                       record.count = RecordCount(header);
                       record.dataSize = DataSize(header);
                       // The last data byte is there exactly when all of them are.
                       uint8_t last = 0;
                       record.dataWhole = record.dataSize == 0 || ReadAt(next - 1, &last, 1) == 1;
                     });
}

// The whole 16-byte record header at position, or nullptr when the image ends
// before it. The pointer is valid until the next read of the image.
const uint8_t* D88Image::RecordHeaderAt(int64_t position) {
  if (BringIntoWindow(position, SectorHeader::kSize) < SectorHeader::kSize) return nullptr;
  ++recordsWalked;
  return window + (position - windowStart);
}

// Copies up to length bytes of the image from position on; returns how many
// the file holds there. Every read the reader makes fits in the window.
int32_t D88Image::ReadAt(int64_t position, uint8_t* destination, int32_t length) {
  if (file == nullptr || position < 0 || length <= 0 || length > kWindowSize) return 0;
  const int32_t held = BringIntoWindow(position, length);
  if (held <= 0) return 0;
  std::memcpy(destination, window + (position - windowStart), static_cast<size_t>(held));
  return held;
}

// Refills the window from position on unless it already holds the length
// bytes from there; returns how many of those bytes it then holds.
int32_t D88Image::BringIntoWindow(int64_t position, int32_t length) {
  if (position < windowStart || position + length > windowStart + windowLength) {
    FillWindow(position);
  }
  const int64_t held = windowStart + windowLength - position;
  return static_cast<int32_t>(std::min<int64_t>(held, length));
}

// Positions reaching here are never negative, so a read that reports an error
// is a fault of the file, not the end of the image: it is remembered, and the
// window holds whatever did arrive. A read goes to the position it names, so
// that a refill is one system call. A read that stops short of filling the
// window is followed by another unless it reached the end the file had when
// it was opened, where another would only find that end.
void D88Image::FillWindow(int64_t position) {
  windowStart = position;
  windowLength = 0;
  CopyUpTo(position + kWindowSize);
  const int descriptor = DescriptorOf(file);
  do {
    const int64_t got = ReadAtOffset(descriptor, position + windowLength, window + windowLength,
                                     kWindowSize - windowLength);
    if (got < 0) {
      readError = true;
      NoteSystemError();
    }
    if (got <= 0) return;
    windowLength += static_cast<int32_t>(got);
  } while (windowLength < kWindowSize && position + windowLength < fileEnd);
}
