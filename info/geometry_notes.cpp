#include "info/geometry_notes.h"

#include <algorithm>

#include "core/disk_plan.h"
#include "core/text_format.h"

namespace {

// The value that more than half of the tallied records hold, if it is not the
// one d88pick reads.
bool MostlyOther(const ValueCounts& tally, int32_t records, int32_t expected, int32_t& value) {
  for (const auto& [candidate, count] : tally) {
    if (candidate != expected && count * 2 > records) {
      value = candidate;
      return true;
    }
  }
  return false;
}

// So many slots with records, all on one side, make a one-sided disk rather
// than a damaged one.
constexpr int32_t kSidesPattern = 4;

// Size codes up to 7 name sectors of up to 16 KiB; beyond, no size is given.
constexpr int32_t kLargestNamedSizeCode = 7;

}  // namespace

void Tally(Geometry& geometry, const Listing& listing, int32_t t) {
  if (listing.track.records == 0) return;
  const ListingFacts& facts = *listing.facts;
  ++geometry.slotsWithRecords;
  if (t % 2 == 0) ++geometry.evenSlots;
  if (facts.singleDensity) geometry.singleDensitySlots.push_back(t);
  if (facts.numberedBeyond) {
    ++geometry.slotsNumberedBeyond;
    geometry.highestNumber = std::max(geometry.highestNumber, facts.highestNumber);
  }
  geometry.records += facts.numbered;
  for (const auto& [code, count] : facts.sizeCodes) geometry.sizeCodes.Add(code, count);
  for (const auto& [size, count] : facts.dataSizes) geometry.dataSizes.Add(size, count);
}

Notes GeometryNotes(const Geometry& geometry) {
  Notes notes;
  int32_t value = 0;
  if (MostlyOther(geometry.sizeCodes, geometry.records, kSizeCode, value)) {
    const int32_t bytes = value <= kLargestNamedSizeCode ? 128 << value : 0;
    notes.push_back(MakeNote("other-size-code", "note:other-size-code",
                             {Number("bytes", bytes), Number("n", value)}));
  } else if (MostlyOther(geometry.dataSizes, geometry.records, kSectorSize, value)) {
    notes.push_back(MakeNote("other-data-size", "note:other-data-size", {Number("bytes", value)}));
  }
  if (geometry.slotsNumberedBeyond * 2 > geometry.slotsWithRecords) {
    notes.push_back(MakeNote("numbered-beyond-16", "note:numbered-beyond-16",
                             {Number("highest", geometry.highestNumber)}));
  }
  const int32_t oddSlots = geometry.slotsWithRecords - geometry.evenSlots;
  if (geometry.slotsWithRecords >= kSidesPattern && (geometry.evenSlots == 0 || oddSlots == 0)) {
    notes.push_back(
        MakeNote("one-side", oddSlots == 0 ? "note:one-side.even" : "note:one-side.odd"));
  }
  if (!geometry.singleDensitySlots.empty()) {
    const bool one = geometry.singleDensitySlots.size() == 1;
    notes.push_back(MakeNote("single-density",
                             one ? "note:single-density.one" : "note:single-density.many",
                             {SlotList("slots", geometry.singleDensitySlots)}));
  }
  return notes;
}
