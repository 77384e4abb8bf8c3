// What one walk of a track found, kept for the reads that follow it: for
// each sector number of a span, where the first record with the ID
// (c, h, R, n) lies on the walk from the track's first record, which is the
// record a search for that ID stops at. The facts belong to the file
// position where the walk starts, not to a disk or a track slot: every slot
// that leads there shares them.
#ifndef D88PICK_IMAGE_TRACK_MEMO_H
#define D88PICK_IMAGE_TRACK_MEMO_H

#include <cstdint>

// Where a search found its record's data.
struct FoundSector {
  int64_t dataPosition;
  int32_t dataSize;
  bool marked;  // the dump marks the record: an error status or deleted data
};

class TrackMemo {
 public:
  // The most sector numbers one walk notes.
  static constexpr int32_t kSectors = 32;

  // Whether the memo answers a search from position for (c, h, r, n).
  bool Holds(int64_t position, int32_t c, int32_t h, int32_t r, int32_t n) const;

  // Starts a memo of a walk from position for the IDs (c, h, first..last, n),
  // with none of them found yet; last - first < kSectors.
  void Begin(int64_t position, int32_t c, int32_t h, int32_t n, int32_t first, int32_t last);

  // Notes the record of sector r (within the span) unless an earlier one on
  // the walk was noted; true when this one is the first.
  bool NoteFirst(int32_t r, int64_t dataPosition, int32_t dataSize, bool marked);

  // Notes that the walk ended where the image ends (or could not be read),
  // so that a sector it did not meet may lie past that end.
  void NoteImageEnd() { reachedImageEnd = true; }
  bool ReachedImageEnd() const { return reachedImageEnd; }

  // The record of sector r (within the span); false when the walk met none.
  bool Find(int32_t r, FoundSector& found) const;

  void Clear() { trackPosition = -1; }

  int64_t TrackPosition() const { return trackPosition; }
  int32_t C() const { return c; }
  int32_t H() const { return h; }
  int32_t N() const { return n; }
  int32_t FirstR() const { return firstR; }
  int32_t LastR() const { return lastR; }

 private:
  int64_t trackPosition = -1;  // -1: holds nothing
  uint8_t c = 0, h = 0, n = 0, firstR = 0, lastR = 0;
  bool reachedImageEnd = false;
  int64_t dataPositions[kSectors] = {};  // -1: no such record on the walk
  uint16_t dataSizes[kSectors] = {};
  uint32_t markedBits = 0;  // bit i: the record of sector firstR + i is marked
  static_assert(kSectors <= 32, "one bit a sector");
};

#endif  // D88PICK_IMAGE_TRACK_MEMO_H
