// The files d88pick leaves from each image, cut in memory through the one
// disk loop, and the byte ranges in which each pair differs.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/disk_run.h"
#include "diff/image_diff.h"

namespace {

static_assert(kPatchFileCount == 12, "a patch holds each of d88pick's files");

// Every name d88pick writes, in the order its files are written.
constexpr const char* kFileNames[] = {"DEMO", "P1", "P2", "M1", "M2", "M3",
                                      "M4",   "M5", "M6", "M7", "M8", "M9"};
constexpr int32_t kFileNameCount = static_cast<int32_t>(std::size(kFileNames));

int32_t NameIndex(const char* name) {
  for (int32_t i = 0; i < kFileNameCount; ++i) {
    if (std::strcmp(kFileNames[i], name) == 0) return i;
  }
  return -1;
}

// What a run leaves of each file: the last one written of each name, as in
// d88pick's folder at the end of a run.
struct LeftFile {
  bool left = false;
  int32_t disk = -1;  // the disk it was cut from
  int32_t length = 0;
  uint8_t data[kLongestFileLength] = {};
};

// What a run leaves, and each disk's kind and name as the run met them,
// which a patch tells of the image it is made on.
struct LeftFiles {
  const D88Image* image = nullptr;
  LeftFile files[kFileNameCount];
  PatchDisk disks[kMaxDisks];
  int32_t diskCount = 0;

  void OnDisk(const DiskStep& step) {
    if (diskCount >= kMaxDisks) return;
    PatchDisk& disk = disks[diskCount++];
    disk.index = step.index;
    std::snprintf(disk.kind, sizeof disk.kind, "%s", DiskKindName(step.kind));
    const char* name = step.selected ? image->GetDiskName() : "";
    disk.nameLength = static_cast<int32_t>(strnlen(name, kPatchDiskNameBytes - 1));
    std::memcpy(disk.name, name, static_cast<size_t>(disk.nameLength));
  }
  void OnFile(const FileStep& step) {
    const int32_t index = NameIndex(step.region.name);
    if (index < 0) return;
    LeftFile& file = files[index];
    file.left = true;
    file.disk = step.disk;
    file.length = step.region.length;
    std::memcpy(file.data, step.data, static_cast<size_t>(step.region.length));
  }
};

// Two runs' files, held at once while they are compared.
LeftFiles filesOfA;
LeftFiles filesOfB;

void CutInMemory(D88Image& image, DiskLoop& loop, LeftFiles& files) {
  files = LeftFiles{};
  files.image = &image;
  RunDisks(image, loop, files);
}

int32_t AsFileBytes(const LeftFiles& left, FileBytes (&files)[kPatchFileCount],
                    int32_t* disks = nullptr) {
  int32_t count = 0;
  for (int32_t i = 0; i < kFileNameCount; ++i) {
    const LeftFile& file = left.files[i];
    if (!file.left) continue;
    if (disks != nullptr) disks[count] = file.disk;
    files[count++] = {kFileNames[i], file.data, file.length};
  }
  return count;
}

// The runs of bytes that differ between two files of one length.
FileDiff CompareFile(const char* name, const LeftFile& a, const LeftFile& b) {
  FileDiff diff{name, Presence::kBoth, a.length, 0, {}};
  for (int32_t i = 0; i < a.length;) {
    if (a.data[i] == b.data[i]) {
      ++i;
      continue;
    }
    const int32_t start = i;
    while (i < a.length && a.data[i] != b.data[i]) ++i;
    diff.ranges.push_back({start, i - start});
    diff.differingBytes += i - start;
  }
  return diff;
}

}  // namespace

std::vector<FileDiff> CompareFiles(D88Image& a, D88Image& b, DiskLoop& loop) {
  CutInMemory(a, loop, filesOfA);
  CutInMemory(b, loop, filesOfB);
  std::vector<FileDiff> diffs;
  for (int32_t i = 0; i < kFileNameCount; ++i) {
    const LeftFile& fileA = filesOfA.files[i];
    const LeftFile& fileB = filesOfB.files[i];
    if (fileA.left && fileB.left) {
      diffs.push_back(CompareFile(kFileNames[i], fileA, fileB));
    } else if (fileA.left) {
      diffs.push_back({kFileNames[i], Presence::kOnlyInA, fileA.length, 0, {}});
    } else if (fileB.left) {
      diffs.push_back({kFileNames[i], Presence::kOnlyInB, fileB.length, 0, {}});
    }
  }
  return diffs;
}

MakeOutcome MakeFilesPatch(PatchContext& context, Patch& patch) {
  FileBytes before[kPatchFileCount];
  FileBytes after[kPatchFileCount];
  int32_t disks[kPatchFileCount];
  const int32_t beforeCount = AsFileBytes(filesOfA, before, disks);
  const int32_t afterCount = AsFileBytes(filesOfB, after);
  context.diskCount = filesOfA.diskCount;
  std::copy(filesOfA.disks, filesOfA.disks + filesOfA.diskCount, context.disks);
  return MakePatch(before, beforeCount, after, afterCount, disks, context, patch);
}
