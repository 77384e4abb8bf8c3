// The image that the truncation sweep cuts, a program disk and a user disk of
// standard tracks, and the lengths it is cut at: every record boundary of its
// tracks and one byte either side, and a stride through the rest.
#ifndef D88PICK_TESTS_SUPPORT_SWEEP_CUTS_H
#define D88PICK_TESTS_SUPPORT_SWEEP_CUTS_H

#include <set>
#include <vector>

#include "builder/d88_builder.h"

namespace sweep {

constexpr int kProgramTracks = 10;
constexpr int kUserTracks = 5;

struct DiskLayout {
  size_t start;
  int tracks;
};

inline const std::vector<DiskLayout>& Disks() {
  static const std::vector<DiskLayout> disks = {
      {0, kProgramTracks}, {kDiskHeaderSize + kProgramTracks * kStandardTrackSize, kUserTracks}};
  return disks;
}

inline const Bytes& Image() {
  static const Bytes image =
      Join({ProgramDisk(kProgramTracks).Build(), UserDisk(kUserTracks).Build()});
  return image;
}

// Where a disk header ends, and where each record's header and data begin.
inline std::vector<size_t> Boundaries() {
  std::vector<size_t> boundaries;
  for (const DiskLayout& disk : Disks()) {
    boundaries.push_back(disk.start + kDiskHeaderSize);
    for (int t = 0; t < disk.tracks; ++t) {
      for (int r = 1; r <= 16; ++r) {
        boundaries.push_back(RecordOffset(disk.start, t, r));
        boundaries.push_back(RecordOffset(disk.start, t, r) + kRecordHeaderSize);
      }
    }
  }
  return boundaries;
}

// Every length the sweep cuts the image at, ascending.
inline std::vector<size_t> Cuts() {
  constexpr size_t kStride = 211;
  const size_t size = Image().size();
  std::set<size_t> cuts = {0, 1, size - 1, size};
  for (const size_t at : Boundaries()) {
    for (size_t cut = at == 0 ? 0 : at - 1; cut <= at + 1 && cut <= size; ++cut) cuts.insert(cut);
  }
  for (size_t at = 0; at < size; at += kStride) cuts.insert(at);
  return {cuts.begin(), cuts.end()};
}

inline Bytes CutAt(size_t length) {
  return Bytes(Image().begin(), Image().begin() + static_cast<long>(length));
}

}  // namespace sweep

#endif  // D88PICK_TESTS_SUPPORT_SWEEP_CUTS_H
