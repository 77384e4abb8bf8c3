// What a patch tells of the image it was made on: each disk's kind and name,
// as the run that cut its files met them.
#include <cstdio>
#include <cstring>

#include "core/files_left.h"
#include "patch/patch.h"

void AddDisksMet(const FilesLeft& files, PatchContext& context) {
  context.diskCount = 0;
  for (int32_t d = 0; d < files.DiskCount() && d < kMaxDisks; ++d) {
    const DiskMet& met = files.Disk(d);
    PatchDisk& disk = context.disks[context.diskCount++];
    disk = PatchDisk();
    disk.index = d;
    std::snprintf(disk.kind, sizeof disk.kind, "%s", DiskKindName(met.kind));
    disk.nameLength = static_cast<int32_t>(strnlen(met.name, kPatchDiskNameBytes - 1));
    std::memcpy(disk.name, met.name, static_cast<size_t>(disk.nameLength));
  }
}
