/*
 * Keeps one entry per file name, in first-written order, and overwrites it in place when a later
 * disk cuts the same name. orderOf leads from a name's index to its entry, or holds -1 for none.
 */
#include "core/files_left.h"

#include <algorithm>
#include <cstring>
#include <iterator>

void FilesLeft::Clear() {
  // Old entries keep their contents; the zero count and the -1 orders hide them until OnFile
  // refills them.
  count = 0;
  std::fill(std::begin(orderOf), std::end(orderOf), -1);
  diskCount = 0;
}

void FilesLeft::OnDisk(const D88Image& image, const DiskStep& disk) {
  if (diskCount >= kMaxDisks) return;
  DiskMet& met = disks[diskCount++];
  met.kind = disk.kind;
  std::memset(met.name, 0, sizeof met.name);
  if (disk.selected) {
    const char* name = image.GetDiskName();
    // At most one byte less than the field is copied, so the zeroed last byte ends the name.
    std::memcpy(met.name, name, strnlen(name, sizeof met.name - 1));
  }
}

void FilesLeft::OnFile(const FileStep& step) {
  const int32_t index = FileIndex(step.region.name);
  if (index < 0) return;
  int32_t order = orderOf[index];
  if (order < 0) {
    order = count++;
    orderOf[index] = order;
    files[order].replacedCount = 0;
  } else if (files[order].replacedCount < kMaxDisks) {
    // The earlier file of the name is replaced where it stood.
    LeftFile& earlier = files[order];
    // Must come before disk is overwritten below: a name cut by disks 0, 2 and 5 ends with disk 5
    // and replaced 0, 2.
    earlier.replaced[earlier.replacedCount++] = earlier.disk;
  }
  LeftFile& file = files[order];
  file.index = index;
  file.disk = step.disk;
  file.region = step.region;
  file.read = step.read;
  file.run = step.run;
  file.placed = 0;
  const int32_t places = std::min(step.run.placeCount, kLongestFileSectors);
  for (int32_t k = 0; k < places; ++k) {
    file.places[k] = step.places[k];
    file.placed += step.places[k].length;
  }
  // Copied, since step.data holds only until the loop's next read.
  std::memcpy(file.data, step.data, static_cast<size_t>(step.region.length));
}

const LeftFile* FilesLeft::Find(int32_t index) const {
  if (index < 0 || index >= kFileCount || orderOf[index] < 0) return nullptr;
  return &files[orderOf[index]];
}

bool FilesLeft::AnyProgramFile() const {
  return std::any_of(begin(), end(), [](const LeftFile& file) { return !IsUserFile(file.index); });
}

bool FilesLeft::AnyUserFile() const {
  return std::any_of(begin(), end(), [](const LeftFile& file) { return IsUserFile(file.index); });
}
