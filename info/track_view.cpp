#include "info/track_view.h"

#include <algorithm>
#include <iterator>

#include "core/text_format.h"

namespace {

bool LastRecordCutOff(const Listing& listing) {
  const int32_t count = listing.track.records;
  return count > 0 && !listing.records[count - 1].dataWhole;
}

// Whether the walk stops before the records that the track's counts promise.
bool EndsEarly(const Listing& listing) {
  return listing.track.records < listing.mostClaimed ||
         (listing.track.end == ListingEnd::kImageEnds && LastRecordCutOff(listing));
}

// Whether a record carries the cylinder, head and size code that d88pick asks
// for in slot t.
bool IsSlotId(const TrackRecord& record, int32_t t) {
  return record.c == (t >> 1) && record.h == (t & 1) && record.n == kSizeCode;
}

bool SearchStopsWithin(const Listing& listing) {
  return listing.track.searchStop < listing.track.records;
}

DumpMark MarkOf(const TrackRecord& record) {
  return {record.status, IsDeletedData(record.deletedMark), record.density};
}

char UnlistedCell(const Listing& listing, bool numberListed) {
  if (listing.track.end == ListingEnd::kLimitReached) {
    // A search that stops among the records listed ends wherever the sector
    // may lie beyond them.
    return SearchStopsWithin(listing) ? cell::kWalkEnds : cell::kNotListed;
  }
  if (numberListed) return cell::kOtherId;
  // A count of 0 ends the search before the walk's own end, whatever ends
  // the walk later: the image's end, say.
  if (SearchStopsWithin(listing)) return cell::kWalkEnds;
  if (EndsEarly(listing)) {
    return listing.track.end == ListingEnd::kImageEnds ? cell::kCutOff : cell::kWalkEnds;
  }
  return cell::kMissing;
}

// What d88pick finds as sector r of slot t, and the record it finds (-1 for
// none). The sector is read only when the listing holds its ID before the
// record where every search stops, so the search ends within the records
// listed however long the track's walk would run.
struct Found {
  char read;
  int32_t record;
};

// What one pass over a listing finds of each sector number 1 to 16 of slot
// t: whether a record before the search's stop has the number, the first
// with the slot's whole ID, and whether a later one has that ID too.
struct Numbered {
  int32_t first = -1;
  bool listed = false;
  bool again = false;
};

// Returns how many records have the slot's whole ID and a number 1 to 16.
int32_t NumberRecords(const Listing& listing, int32_t t, Numbered (&numbers)[kSectorsPerTrack]) {
  int32_t slotIds = 0;
  for (int32_t i = 0; i < listing.track.records; ++i) {
    const TrackRecord& record = listing.records[i];
    if (record.r < kFirstSector || record.r > kLastSector) continue;
    Numbered& number = numbers[record.r - kFirstSector];
    // What lies past the record where the search stops, it never sees.
    if (i < listing.track.searchStop) number.listed = true;
    if (!IsSlotId(record, t)) continue;
    ++slotIds;
    if (number.first < 0) {
      number.first = i;
    } else {
      number.again = true;
    }
  }
  return slotIds;
}

Found Cell(D88Image& image, const Listing& listing, int32_t t, int32_t r, const Numbered& number) {
  if (number.first < 0) return {UnlistedCell(listing, number.listed), -1};
  if (number.first >= listing.track.searchStop) return {cell::kWalkEnds, -1};
  const int32_t got =
      image.ReadSector(t, t >> 1, t & 1, r, kSizeCode, listing.buffers->sector, kLargestSectorData);
  if (got < kSectorSize && !listing.records[number.first].dataWhole) {
    return {cell::kCutOff, number.first};
  }
  if (got != kSectorSize) return {cell::kOddSize, number.first};
  return {number.again ? cell::kDuplicate : cell::kAsExpected, number.first};
}

// Returns how many records have the slot's whole ID and a number 1 to 16.
int32_t FillCells(D88Image& image, const Listing& listing, TrackView& track) {
  Numbered numbers[kSectorsPerTrack];
  const int32_t slotIds = NumberRecords(listing, track.slot, numbers);
  for (int32_t r = kFirstSector; r <= kLastSector; ++r) {
    const Found found = Cell(image, listing, track.slot, r, numbers[r - kFirstSector]);
    char shown = found.read;
    if (found.record >= 0) {
      const DumpMark mark = MarkOf(listing.records[found.record]);
      track.found[r - kFirstSector] = mark;
      if (mark.Letter() != 0) shown = mark.Letter();
    }
    track.reads += found.read;
    track.cells += shown;
  }
  return slotIds;
}

// Records numbered outside 1..16 and IDs whose cylinder, head or size code
// differ from the slot's, of which slotIds are not; with the records that the
// dump marks and whether every record is single density, which the listing
// holds whatever the slot.
void NoteRecords(const Listing& listing, int32_t slotIds, TrackView& track) {
  for (int32_t i = 0; i < listing.track.records && track.oddIds.size() < kMaxNamedRecords; ++i) {
    const TrackRecord& record = listing.records[i];
    if (record.r < kFirstSector || record.r > kLastSector || !IsSlotId(record, track.slot)) {
      track.oddIds.push_back({record.c, record.h, record.r, record.n});
    }
  }
  track.oddIdsUnnamed = listing.track.records - slotIds - static_cast<int32_t>(track.oddIds.size());
  track.marked = listing.facts->marked;
  track.markedUnnamed = listing.facts->markedUnnamed;
  track.singleDensity = listing.facts->singleDensity;
}

// What the listing holds whatever slot it is seen from; the facts' lists
// keep their room from the listing before.
void FindFacts(const TrackRecord* records, int32_t count, ListingFacts& facts) {
  facts.marked.clear();
  facts.markedUnnamed = 0;
  facts.numbered = 0;
  facts.sizeCodes.Clear();
  facts.dataSizes.Clear();
  facts.highestNumber = 0;
  facts.numberedBeyond = false;
  bool allSingle = true;
  for (int32_t i = 0; i < count; ++i) {
    const TrackRecord& record = records[i];
    const DumpMark mark = MarkOf(record);
    if (mark.Marked()) {
      if (facts.marked.size() < kMaxNamedRecords) {
        facts.marked.push_back({{record.c, record.h, record.r, record.n}, mark});
      } else {
        ++facts.markedUnnamed;
      }
    }
    allSingle = allSingle && record.density == density::kSingle;
    if (record.r > kLastSector) {
      facts.numberedBeyond = true;
      facts.highestNumber = std::max<int32_t>(facts.highestNumber, record.r);
    }
    // Sizes are taken from the sectors d88pick may ask for, not from filler
    // records numbered 0 or from whatever a runaway walk meets.
    if (record.r < kFirstSector || record.r > kLastSector) continue;
    ++facts.numbered;
    facts.sizeCodes.Add(record.n);
    facts.dataSizes.Add(record.dataSize);
  }
  facts.singleDensity = allSingle;
}

Note WalkRunsPast(const Listing& listing, int32_t trackCount) {
  if (listing.track.end == ListingEnd::kImageEnds) {
    return MakeNote("walk-runs-past-to-image-end", "note:walk-runs-past-to-image-end",
                    {Number("records", trackCount)});
  }
  return MakeNote("walk-runs-past", "note:walk-runs-past", {Number("records", trackCount)});
}

void NoteWhereTheWalkEnds(const Listing& listing, Notes& notes) {
  const int32_t listed = listing.track.records;
  const int32_t trackCount = listed > 0 ? listing.records[0].count : 0;
  const bool runsPast = trackCount > 0 && listed > trackCount;
  switch (listing.track.end) {
    case ListingEnd::kLastRecord:
      if (listed < listing.mostClaimed) {
        notes.push_back(MakeNote(
            "count-ends-walk-early", "note:count-ends-walk-early",
            {Number("record", listed), Number("count", listing.records[listed - 1].count)}));
      } else if (runsPast) {
        notes.push_back(WalkRunsPast(listing, trackCount));
      }
      break;
    case ListingEnd::kLimitReached:
      if (runsPast) notes.push_back(WalkRunsPast(listing, trackCount));
      notes.push_back(
          MakeNote("listing-limit", "note:listing-limit", {Number("records", kMaxListedRecords)}));
      break;
    case ListingEnd::kImageEnds:
      if (LastRecordCutOff(listing)) {
        notes.push_back(MakeNote("image-ends-inside-record", "note:image-ends-inside-record",
                                 {Number("record", listed)}));
      } else if (listed < listing.mostClaimed) {
        notes.push_back(
            MakeNote("image-ends-before-records", "note:image-ends-before-records",
                     {Number("record", listed), Number("records", listing.mostClaimed)}));
      } else if (runsPast) {
        notes.push_back(WalkRunsPast(listing, trackCount));
      } else {
        notes.push_back(MakeNote("walk-runs-to-image-end", "note:walk-runs-to-image-end"));
      }
      break;
    case ListingEnd::kNoTrack:
    case ListingEnd::kOutsideDisk: break;
  }
}

Notes WalkNotes(const Listing& listing) {
  Notes notes;
  if (SearchStopsWithin(listing)) {
    notes.push_back(MakeNote("count-zero", "note:count-zero",
                             {Number("record", listing.track.searchStop + 1)}));
  }
  NoteWhereTheWalkEnds(listing, notes);
  return notes;
}

}  // namespace

char DumpMark::Letter() const {
  if (StatusReportsError(status)) return cell::kMarkedError;
  if (deleted || status == sector_status::kControlMark) return cell::kMarked;
  return 0;
}

Note EndNote(ListingEnd end) {
  switch (end) {
    case ListingEnd::kNoTrack: return MakeNote("no-track", "note:no-track");
    case ListingEnd::kOutsideDisk: return MakeNote("outside-disk", "note:outside-disk");
    case ListingEnd::kLastRecord: return MakeNote("last-record", "note:last-record");
    case ListingEnd::kLimitReached: return MakeNote("limit-reached", "note:limit-reached");
    case ListingEnd::kImageEnds: return MakeNote("image-ends", "note:image-ends.listing");
  }
  return {};
}

bool TrackView::Clean() const {
  return cells == std::string(kSectorsPerTrack, cell::kAsExpected) && oddIds.empty() &&
         marked.empty() && notes.empty();
}

Listing ListTrack(D88Image& image, TrackBuffers& buffers, int32_t t) {
  const int64_t position = image.GetTrackPosition(t);
  const auto found = std::find_if(
      std::begin(buffers.kept), std::end(buffers.kept),
      [position](const TrackBuffers::Kept& kept) { return kept.position == position; });
  if (position >= 0 && found != std::end(buffers.kept)) {
    return {&buffers, found->records, found->track, found->mostClaimed, &found->facts};
  }
  TrackBuffers::Kept& kept = buffers.kept[buffers.nextKept];
  buffers.nextKept = (buffers.nextKept + 1) % TrackBuffers::kKeptTracks;
  const bool readCleanly = !image.HasReadError();
  kept.track = image.ListTrackRecords(t, kept.records, kMaxListedRecords);
  kept.mostClaimed = 0;
  for (int32_t i = 0; i < kept.track.records; ++i) {
    kept.mostClaimed = std::max(kept.mostClaimed, kept.records[i].count);
  }
  FindFacts(kept.records, kept.track.records, kept.facts);
  // A listing that met a read error may have stopped where the track goes
  // on: it serves this slot alone.
  kept.position = readCleanly && !image.HasReadError() ? position : -1;
  return {&buffers, kept.records, kept.track, kept.mostClaimed, &kept.facts};
}

TrackView NoteTrack(const Listing& listing, int32_t t) {
  TrackView track;
  track.slot = t;
  track.records = listing.track.records;
  track.end = listing.track.end;
  if (listing.track.records > 0) {
    track.singleDensity = listing.facts->singleDensity;
    track.notes = WalkNotes(listing);
  }
  return track;
}

TrackView ViewTrack(D88Image& image, const Listing& listing, int32_t t) {
  TrackView track = NoteTrack(listing, t);
  if (listing.track.records > 0) {
    const int32_t slotIds = FillCells(image, listing, track);
    NoteRecords(listing, slotIds, track);
  }
  return track;
}

Note CellReason(char letter) {
  switch (letter) {
    case cell::kMissing: return MakeNote("no-record", "note:no-record");
    case cell::kOtherId: return MakeNote("other-id", "note:other-id");
    case cell::kOddSize: return MakeNote("data-size-not-256", "note:data-size-not-256");
    case cell::kWalkEnds: return MakeNote("walk-ends", "note:walk-ends");
    case cell::kCutOff: return MakeNote("image-ends", "note:image-ends");
    case cell::kNotListed: return MakeNote("not-listed", "note:not-listed");
    default: return MakeNote("not-read", "note:not-read");
  }
}
