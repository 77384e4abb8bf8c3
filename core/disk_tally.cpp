/*
 * Tallies disks as the loop meets them; Finish then measures the counted ones against the image's
 * size, so it needs every Add done first.
 */
#include "core/disk_tally.h"

void DiskTally::Add(const DiskStep& disk) {
  if (disk.repeat) return;
  if (ReadsAsNoImage(disk)) readsAsNoImage = true;
  if (disk.kind == DiskKind::kCutOff && cutOffCount < kMaxDisks) cutOff[cutOffCount++] = disk.index;
  // Padding waits in paddingRun: a disk, two paddings and a disk make distinct 1, then 1 + 2 + 1 =
  // 4.
  if (disk.zeroPadding) {
    ++paddingRun;
    return;
  }
  // Padding that another disk follows was disks of the set after all.
  distinct += paddingRun + 1;
  paddingRun = 0;
}

void DiskTally::Finish(D88Image& image) {
  endsInsideCount = 0;
  const int64_t size = image.GetFileSize();
  for (int32_t j = 0; j < distinct && size >= 0; ++j) {
    const int64_t offset = image.GetIndexedOffset(j);
    const int32_t field = image.GetIndexedSize(j);
    // The sum is 64-bit, and a disk ending exactly at size is not cut.
    if (field > 0 && offset + field > size) endsInside[endsInsideCount++] = j;
  }
  trailing = image.DescribeTrailingBytes();
  const bool cutHeader = trailing.count > 0 && !trailing.allZero;
  const int32_t disks = image.GetDiskCount();
  headerCutOff = cutHeader && disks > 0 ? disks : -1;
  shorterThanAHeader = cutHeader && disks == 0;
  disksPastIndex = image.HasDiskPastIndex();
}
