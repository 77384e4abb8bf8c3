#include "image/d88_image.h"

#include <algorithm>
#include <climits>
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

bool SameId(const uint8_t* header, int32_t c, int32_t h, int32_t r, int32_t n) {
  return header[SectorHeader::kCOffset] == c && header[SectorHeader::kHOffset] == h &&
         header[SectorHeader::kROffset] == r && header[SectorHeader::kNOffset] == n;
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
      fileIdentity(),
      windowStart(0),
      windowLength(0),
      filePosition(-1),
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
  fileIdentity = FileIdentity();
}

// Opens path as a seekable stream whose first read works. A stream that
// cannot seek is replaced by a temporary copy of its bytes; a file whose first
// read fails with an error (a folder, a device that cannot be read) is no
// image at all.
bool D88Image::OpenStream(const char* path) {
  file = OpenForReading(path);
  if (file == nullptr) return false;
  // The window is the only buffer the image needs; a stdio buffer under it
  // would copy every byte twice.
  std::setvbuf(file, nullptr, _IONBF, 0);
  FileFacts facts;
  if (!DescribeOpenFile(DescriptorOf(file), facts)) return false;
  fileIdentity = facts.identity;
  filePosition = 0;
  if (!facts.regular && !CanSeek(file) && !CopyToTemporaryFile()) return false;
  return FillWindow(0) && !readError;
}

bool D88Image::CopyToTemporaryFile() {
  // The most bytes of a stream that the reader can ever reach: a header,
  // track or record position is a signed 32-bit value, and a read from there
  // takes at most one window.
  constexpr int64_t kMaxReachableBytes = int64_t{INT32_MAX} + 1 + kWindowSize;
  FILE* copy = OpenTemporaryFile();
  if (copy == nullptr) return false;
  std::setvbuf(copy, nullptr, _IONBF, 0);
  bool copied = true;
  for (int64_t total = 0; total < kMaxReachableBytes;) {
    const size_t wanted =
        static_cast<size_t>(std::min<int64_t>(kWindowSize, kMaxReachableBytes - total));
    const size_t got = std::fread(window, 1, wanted, file);
    if (got > 0 && std::fwrite(window, 1, got, copy) != got) copied = false;
    total += static_cast<int64_t>(got);
    if (got < wanted || !copied) {
      if (std::ferror(file)) copied = false;
      break;
    }
  }
  std::fclose(file);
  file = copy;
  filePosition = -1;
  return copied;
}

void D88Image::Close() {
  if (file != nullptr) std::fclose(file);
  file = nullptr;
  diskCount = 0;
  mediaType = -1;
  windowLength = 0;
  filePosition = -1;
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

int32_t D88Image::ReadSector(int32_t t, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* buffer,
                             int32_t maxLength) {
  int64_t position = TrackPosition(t);
  if (position < 0) return 0;
  for (int64_t i = 0;; ++i) {
    const uint8_t* header = RecordHeaderAt(position);
    if (header == nullptr) return 0;
    const int32_t count = RecordCount(header);
    // A count of 0 ends the search before the ID is looked at.
    if (count == 0) return 0;
    if (SameId(header, c, h, r, n)) {
      const int32_t wanted = std::max(0, std::min(DataSize(header), maxLength));
      return ReadAt(position + SectorHeader::kSize, buffer, wanted);
    }
    position = NextRecord(position, header);
    // Only the record whose own count says it is the last one ends the walk;
    // when a track's counts disagree the walk runs on past its records.
    if (i == count - 1) return 0;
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

int32_t D88Image::ReadTrackIds(int32_t t, uint8_t* buffer, int32_t bufferLength) {
  int64_t position = TrackPosition(t);
  if (position < 0) return 0;
  int32_t stored = 0;
  for (int64_t i = 0; bufferLength - stored >= SectorHeader::kIdSize; ++i) {
    const uint8_t* header = RecordHeaderAt(position);
    if (header == nullptr) break;
    std::memcpy(buffer + stored, header + SectorHeader::kCOffset, SectorHeader::kIdSize);
    stored += SectorHeader::kIdSize;
    position = NextRecord(position, header);
    // A count of 0 never ends the listing (i is never -1).
    if (i == RecordCount(header) - 1) break;
  }
  return stored;
}

// The whole 16-byte record header at position, or nullptr when the image ends
// before it. The pointer is valid until the next read of the image.
const uint8_t* D88Image::RecordHeaderAt(int64_t position) {
  const int64_t end = position + SectorHeader::kSize;
  if (position < windowStart || end > windowStart + windowLength) {
    if (!FillWindow(position) || windowLength < SectorHeader::kSize) return nullptr;
  }
  return window + (position - windowStart);
}

// Copies up to length bytes of the image from position on; returns how many
// the file holds there. Every read the reader makes fits in the window.
int32_t D88Image::ReadAt(int64_t position, uint8_t* destination, int32_t length) {
  if (file == nullptr || position < 0 || length <= 0 || length > kWindowSize) return 0;
  const int64_t end = position + length;
  if (position < windowStart || end > windowStart + windowLength) {
    if (!FillWindow(position)) return 0;
  }
  const int64_t available = std::min<int64_t>(end, windowStart + windowLength) - position;
  if (available <= 0) return 0;
  std::memcpy(destination, window + (position - windowStart), static_cast<size_t>(available));
  return static_cast<int32_t>(available);
}

// Positions reaching here are never negative, so a failed seek or a read that
// reports an error is a fault of the stream, not the end of the image: it is
// remembered, and the window holds whatever did arrive.
bool D88Image::FillWindow(int64_t position) {
  windowStart = position;
  windowLength = 0;
  if (!SeekTo(position)) {
    readError = true;
    return false;
  }
  const size_t got = std::fread(window, 1, sizeof window, file);
  windowLength = static_cast<int32_t>(got);
  filePosition = position + static_cast<int64_t>(got);
  if (std::ferror(file)) {
    readError = true;
    filePosition = -1;  // where a failed read leaves the stream is not known
  }
  // A short read leaves the stream at its end or in error; clear that so that
  // a later seek and read work as usual.
  std::clearerr(file);
  return true;
}

bool D88Image::SeekTo(int64_t position) {
  if (position == filePosition) return true;
#if defined(_WIN32)
  const bool moved = _fseeki64(file, position, SEEK_SET) == 0;
#else
  const bool moved = fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0;
#endif
  filePosition = moved ? position : -1;
  return moved;
}
