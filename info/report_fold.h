// How the views fold what is alike, so that a long image takes few lines:
// a run of clean map rows as one line, and a run of disks that repeat one
// header with the same outcome as one block. The text view and the page
// both fold by these, so that they show the same lines.
#ifndef D88PICK_INFO_REPORT_FOLD_H
#define D88PICK_INFO_REPORT_FOLD_H

#include <cstdint>
#include <vector>

#include "info/report_model.h"

// A group of a disk's map rows (its slots with records, in order): one row
// alone, or a run of clean rows whose slots step evenly, by 1 (both heads)
// or by 2 (one head: the slots between hold no records).
struct RowGroup {
  int32_t first = 0;  // of the rows, by their place among them
  int32_t last = 0;
  int32_t step = 0;  // between their slots; 0 for one row alone
  bool Folded() const { return last > first; }
};

// The disk's slots with records, and how they fold; every row alone where
// every row is asked for.
std::vector<const TrackView*> MapRows(const DiskView& disk);
std::vector<RowGroup> FoldRows(const std::vector<const TrackView*>& rows, bool everyRow);

// Whether disk joins the run of disks that first starts: it repeats first's
// header (a size field of 0 leads back to it) and gave d88pick the same
// verdict and the same reads.
bool JoinsRun(const DiskView& first, const DiskView& disk);

#endif  // D88PICK_INFO_REPORT_FOLD_H
