// d88info's notes on a disk's geometry where most of its sectors are not what
// d88pick reads: another size code or data size, numbers beyond 16, records
// on one side only; and the tracks that are recorded in single density.
#ifndef D88PICK_INFO_GEOMETRY_NOTES_H
#define D88PICK_INFO_GEOMETRY_NOTES_H

#include <cstdint>
#include <vector>

#include "info/report_note.h"
#include "info/track_view.h"

// Tallies of a disk's records, slot by slot.
struct Geometry {
  int32_t records = 0;
  ValueCounts sizeCodes;
  ValueCounts dataSizes;
  int32_t slotsWithRecords = 0;
  int32_t slotsNumberedBeyond = 0;  // slots holding a record numbered beyond 16
  int32_t highestNumber = 0;
  int32_t evenSlots = 0;
  std::vector<int32_t> singleDensitySlots;  // whose records are all single density
};

// Adds the records of slot t, as its listing holds them, to the tallies.
void Tally(Geometry& geometry, const Listing& listing, int32_t t);

// The notes that the tallies of a whole disk call for.
Notes GeometryNotes(const Geometry& geometry);

#endif  // D88PICK_INFO_GEOMETRY_NOTES_H
