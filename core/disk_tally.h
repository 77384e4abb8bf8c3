// How the disks of an image count, as every command counts them: a header
// that the index leads back to (after a size field of 0) is no disk of its
// own, nor is the zero padding after the last disk; the disks that the
// image's end cuts into, the bytes after the last disk, and the disks past
// the ones that are read. Fed with each step of the disk loop, then
// finished once the loop has read what it reads.
#ifndef D88PICK_CORE_DISK_TALLY_H
#define D88PICK_CORE_DISK_TALLY_H

#include <cstdint>

#include "core/disk_run.h"
#include "image/d88_image.h"

class DiskTally {
 public:
  void Add(const DiskStep& disk);
  // What the index shows once the loop's reads have taken a stream's copy
  // as far as they go.
  void Finish(D88Image& image);

  // The disks at offsets of their own, without the zero padding after the
  // last of them: the index's first disks.
  int32_t Distinct() const { return distinct; }
  // Whether such padding follows them.
  bool ZeroPadding() const { return paddingRun > 0; }
  // Whether the image holds no disk to read: none is counted, or its first
  // header leads past the end to no record, as text's bytes do.
  bool NoDisk() const { return readsAsNoImage || distinct == 0; }

  // The disks d88pick says are cut off (kCutOff), each once.
  int32_t CutOffCount() const { return cutOffCount; }
  int32_t CutOff(int32_t i) const { return cutOff[i]; }

  // The counted disks inside which the image ends (their size field reaches
  // beyond it), in order; a stream whose end the reads did not reach has
  // none.
  int32_t EndsInsideCount() const { return endsInsideCount; }
  int32_t EndsInside(int32_t i) const { return endsInside[i]; }

  // The bytes after the last disk that make no whole header (of a file
  // without a disk, all its bytes).
  const TrailingBytes& Trailing() const { return trailing; }
  // The disk inside whose header the image ends: bytes too few for a
  // header follow the last disk, and not all of them zero; -1 for none.
  int32_t HeaderCutOff() const { return headerCutOff; }
  // The file is shorter than a header and not all zero: a dump cut off in
  // its first header, or no image at all (text, say).
  bool ShorterThanAHeader() const { return shorterThanAHeader; }
  // Disks follow the kMaxDisks that are read.
  bool DisksPastIndex() const { return disksPastIndex; }

 private:
  int32_t distinct = 0;
  int32_t paddingRun = 0;  // distinct headers of zero padding since the last other disk
  bool readsAsNoImage = false;
  int32_t cutOff[kMaxDisks] = {};
  int32_t cutOffCount = 0;
  int32_t endsInside[kMaxDisks] = {};
  int32_t endsInsideCount = 0;
  TrailingBytes trailing;
  int32_t headerCutOff = -1;
  bool shorterThanAHeader = false;
  bool disksPastIndex = false;
};

#endif  // D88PICK_CORE_DISK_TALLY_H
