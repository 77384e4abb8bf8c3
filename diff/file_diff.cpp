// The files d88pick leaves from each image, cut in memory through the one
// disk loop, and the byte ranges in which each pair differs.
#include <cstring>
#include <iterator>

#include "core/disk_run.h"
#include "diff/image_diff.h"

namespace {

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
  int32_t length = 0;
  uint8_t data[kLongestFileLength] = {};
};

struct LeftFiles {
  LeftFile files[kFileNameCount];

  void OnDisk(const DiskStep&) {}
  void OnFile(const FileStep& step) {
    const int32_t index = NameIndex(step.region.name);
    if (index < 0) return;
    LeftFile& file = files[index];
    file.left = true;
    file.length = step.region.length;
    std::memcpy(file.data, step.data, static_cast<size_t>(step.region.length));
  }
};

// Two runs' files, held at once while they are compared.
LeftFiles filesOfA;
LeftFiles filesOfB;

void CutInMemory(D88Image& image, DiskLoop& loop, LeftFiles& files) {
  files = LeftFiles{};
  RunDisks(image, loop, files);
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
