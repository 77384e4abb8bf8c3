// The files d88pick leaves from each image, as the disk loop's run over each
// leaves them (core/files_left.h), and the byte ranges in which each pair
// differs.
#include <algorithm>
#include <cstring>

#include "diff/image_diff.h"

namespace {

// The runs of bytes that differ between two files of one length.
FileDiff CompareFile(const LeftFile& a, const LeftFile& b) {
  FileDiff diff{a.Name(), Presence::kBoth, a.Length(), 0, {}};
  for (int32_t i = 0; i < a.Length();) {
    if (a.data[i] == b.data[i]) {
      ++i;
      continue;
    }
    const int32_t start = i;
    while (i < a.Length() && a.data[i] != b.data[i]) ++i;
    diff.ranges.push_back({start, i - start});
    diff.differingBytes += i - start;
  }
  return diff;
}

int32_t AsFileBytes(const FilesLeft& left, FileBytes (&files)[kFileCount],
                    int32_t* disks = nullptr) {
  int32_t count = 0;
  for (const LeftFile& file : left) {
    if (disks != nullptr) disks[count] = file.disk;
    files[count++] = {file.Name(), file.data, file.Length()};
  }
  return count;
}

}  // namespace

std::vector<FileDiff> CompareFiles(const FilesLeft& a, const FilesLeft& b) {
  std::vector<FileDiff> diffs;
  for (const LeftFile& fileA : a) {
    const LeftFile* fileB = b.Find(fileA.index);
    if (fileB != nullptr) {
      diffs.push_back(CompareFile(fileA, *fileB));
    } else {
      diffs.push_back({fileA.Name(), Presence::kOnlyInA, fileA.Length(), 0, {}});
    }
  }
  for (const LeftFile& fileB : b) {
    if (a.Find(fileB.index) == nullptr) {
      diffs.push_back({fileB.Name(), Presence::kOnlyInB, fileB.Length(), 0, {}});
    }
  }
  return diffs;
}

MakeOutcome MakeFilesPatch(const FilesLeft& a, const FilesLeft& b, PatchContext& context,
                           Patch& patch) {
  FileBytes before[kFileCount];
  FileBytes after[kFileCount];
  int32_t disks[kFileCount];
  const int32_t beforeCount = AsFileBytes(a, before, disks);
  const int32_t afterCount = AsFileBytes(b, after);
  AddDisksMet(a, context);
  return MakePatch(before, beforeCount, after, afterCount, disks, context, patch);
}
