// What a patch takes of a run of the disk loop: the files it leaves, and
// what it tells of the image they were cut from, each disk's kind and name
// as the run met them.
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

int32_t LeftFileBytes(const FilesLeft& left, FileBytes (&files)[kFileCount], int32_t* disks) {
  int32_t count = 0;
  for (const LeftFile& file : left) {
    if (disks != nullptr) disks[count] = file.disk;
    files[count++] = {file.Name(), file.data, file.Length()};
  }
  return count;
}
