/*
 * Begin sets the key and empties the slots, NoteFirst fills them as the walk goes, and Find reads
 * them back; the last two index by r - firstR unchecked, so r must lie in the span.
 */
#include "image/track_memo.h"

#include <algorithm>
#include <iterator>

bool TrackMemo::Holds(int64_t position, int32_t idC, int32_t idH, int32_t idR, int32_t idN) const {
  return trackPosition == position && c == idC && h == idH && n == idN && idR >= firstR &&
         idR <= lastR;
}

void TrackMemo::Begin(int64_t position, int32_t idC, int32_t idH, int32_t idN, int32_t first,
                      int32_t last) {
  trackPosition = position;
  c = static_cast<uint8_t>(idC);
  h = static_cast<uint8_t>(idH);
  n = static_cast<uint8_t>(idN);
  firstR = static_cast<uint8_t>(first);
  lastR = static_cast<uint8_t>(last);
  reachedImageEnd = false;
  // NoteFirst only sets bits, so an earlier walk's marks must go here.
  markedBits = 0;
  std::fill(std::begin(dataPositions), std::end(dataPositions), -1);
}

bool TrackMemo::NoteFirst(int32_t r, int64_t dataPosition, int32_t dataSize, bool marked) {
  const int32_t i = r - firstR;
  if (dataPositions[i] >= 0) return false;
  dataPositions[i] = dataPosition;
  dataSizes[i] = static_cast<uint16_t>(dataSize);
  // With firstR 1, sector 3 sets bit 2 (mask 4).
  if (marked) markedBits |= uint32_t{1} << i;
  return true;
}

bool TrackMemo::Find(int32_t r, FoundSector& found) const {
  const int32_t i = r - firstR;
  // A miss overwrites found too, with position -1 and perhaps an earlier walk's size.
  found = {dataPositions[i], dataSizes[i], (markedBits >> i & 1U) != 0};
  return found.dataPosition >= 0;
}
