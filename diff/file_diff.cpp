// The files d88pick leaves from each image, as the disk loop's run over each
// leaves them (core/files_left.h), and the byte ranges in which each pair
// differs.
#include <algorithm>
#include <cstring>

#include "diff/image_diff.h"

namespace {

// A file that one side alone leaves.
FileDiff OnlyIn(const LeftFile& file, Presence presence) {
  FileDiff diff;
  diff.name = file.Name();
  diff.presence = presence;
  diff.length = file.Length();
  int32_t& read = presence == Presence::kOnlyInA ? diff.readA : diff.readB;
  ShortRead& why = presence == Presence::kOnlyInA ? diff.shortA : diff.shortB;
  read = file.read;
  why = ShortReadOf(file.run.stop);
  return diff;
}

// Two files of one name: the runs of bytes that differ among those both
// read.
FileDiff CompareFile(const LeftFile& a, const LeftFile& b) {
  FileDiff diff;
  diff.name = a.Name();
  diff.length = a.Length();
  diff.readA = a.read;
  diff.readB = b.read;
  diff.shortA = ShortReadOf(a.run.stop);
  diff.shortB = ShortReadOf(b.run.stop);
  const int32_t compared = diff.Compared();
  for (int32_t i = 0; i < compared;) {
    if (a.data[i] == b.data[i]) {
      ++i;
      continue;
    }
    const int32_t start = i;
    while (i < compared && a.data[i] != b.data[i]) ++i;
    diff.ranges.push_back({start, i - start});
    diff.differingBytes += i - start;
  }
  return diff;
}

}  // namespace

std::vector<FileDiff> CompareFiles(const FilesLeft& a, const FilesLeft& b) {
  std::vector<FileDiff> diffs;
  for (const LeftFile& fileA : a) {
    const LeftFile* fileB = b.Find(fileA.index);
    diffs.push_back(fileB != nullptr ? CompareFile(fileA, *fileB)
                                     : OnlyIn(fileA, Presence::kOnlyInA));
  }
  for (const LeftFile& fileB : b) {
    if (a.Find(fileB.index) == nullptr) diffs.push_back(OnlyIn(fileB, Presence::kOnlyInB));
  }
  return diffs;
}

MakeOutcome MakeFilesPatch(const FilesLeft& a, const FilesLeft& b, PatchContext& context,
                           Patch& patch) {
  FileBytes before[kFileCount];
  FileBytes after[kFileCount];
  int32_t disks[kFileCount];
  const int32_t beforeCount = LeftFileBytes(a, before, disks);
  const int32_t afterCount = LeftFileBytes(b, after);
  AddDisksMet(a, context);
  return MakePatch(before, beforeCount, after, afterCount, disks, context, patch);
}
