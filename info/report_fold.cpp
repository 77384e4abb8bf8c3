/*
 * Groups a disk's evenly spaced clean rows greedily from the front, and separately tests whether a
 * disk repeats the outcome of its run's first.
 */
#include "info/report_fold.h"

// The pointers lead into disk.slots, so they hold only while disk lives and its slots stay
// unmoved.
std::vector<const TrackView*> MapRows(const DiskView& disk) {
  std::vector<const TrackView*> rows;
  for (const TrackView& track : disk.slots) {
    if (track.records > 0) rows.push_back(&track);
  }
  return rows;
}

std::vector<RowGroup> FoldRows(const std::vector<const TrackView*>& rows, bool everyRow) {
  std::vector<RowGroup> groups;
  const auto count = static_cast<int32_t>(rows.size());
  for (int32_t i = 0; i < count;) {
    int32_t end = i + 1;
    // The first gap sets the run's step: clean slots 0, 1, 2, 4 give a run 0-2 with step 1, then 4
    // alone.
    const int32_t step = end < count ? rows[end]->slot - rows[i]->slot : 0;
    if (!everyRow && step <= 2 && rows[i]->Clean()) {
      while (end < count && rows[end]->Clean() && rows[end]->slot - rows[end - 1]->slot == step) {
        ++end;
      }
    }
    groups.push_back({i, end - 1, end - i > 1 ? step : 0});
    i = end;
  }
  return groups;
}

namespace {

// Whether two disks gave d88pick the same verdict and the same reads.
bool SameOutcome(const DiskView& a, const DiskView& b) {
  if (a.kind != b.kind || a.identifyingRead != b.identifyingRead ||
      a.files.size() != b.files.size()) {
    return false;
  }
  // The sizes are equal by here, which keeps the index within b.files too.
  for (size_t i = 0; i < a.files.size(); ++i) {
    if (a.files[i].read != b.files[i].read) return false;
  }
  return true;
}

}  // namespace

bool JoinsRun(const DiskView& first, const DiskView& disk) {
  return disk.sameOffsetAs >= 0 && disk.offset == first.offset && SameOutcome(disk, first);
}
