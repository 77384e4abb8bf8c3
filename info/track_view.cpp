#include "info/track_view.h"

#include <algorithm>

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

Found Cell(D88Image& image, const Listing& listing, int32_t t, int32_t r) {
  int32_t first = -1;
  bool numberListed = false;
  bool again = false;
  for (int32_t i = 0; i < listing.track.records; ++i) {
    const TrackRecord& record = listing.records[i];
    if (record.r != r) continue;
    // What lies past the record where the search stops, it never sees.
    if (i < listing.track.searchStop) numberListed = true;
    if (!IsSlotId(record, t)) continue;
    if (first < 0) {
      first = i;
    } else {
      again = true;
    }
  }
  if (first < 0) return {UnlistedCell(listing, numberListed), -1};
  if (first >= listing.track.searchStop) return {cell::kWalkEnds, -1};
  const int32_t got =
      image.ReadSector(t, t >> 1, t & 1, r, kSizeCode, listing.buffers->sector, kLargestSectorData);
  if (got < kSectorSize && !listing.records[first].dataWhole) return {cell::kCutOff, first};
  if (got != kSectorSize) return {cell::kOddSize, first};
  return {again ? cell::kDuplicate : cell::kAsExpected, first};
}

void FillCells(D88Image& image, const Listing& listing, TrackView& track) {
  for (int32_t r = kFirstSector; r <= kLastSector; ++r) {
    const Found found = Cell(image, listing, track.slot, r);
    char shown = found.read;
    if (found.record >= 0) {
      const DumpMark mark = MarkOf(listing.records[found.record]);
      track.found[r - kFirstSector] = mark;
      if (mark.Letter() != 0) shown = mark.Letter();
    }
    track.reads += found.read;
    track.cells += shown;
  }
}

// Records numbered outside 1..16 and IDs whose cylinder, head or size code
// differ from the slot's; records with a status or a deleted-data mark; and
// whether every record is single density.
void NoteRecords(const Listing& listing, TrackView& track) {
  bool allSingle = true;
  for (int32_t i = 0; i < listing.track.records; ++i) {
    const TrackRecord& record = listing.records[i];
    const RecordId id{record.c, record.h, record.r, record.n};
    if (record.r < kFirstSector || record.r > kLastSector || !IsSlotId(record, track.slot)) {
      if (track.oddIds.size() < kMaxNamedRecords) {
        track.oddIds.push_back(id);
      } else {
        ++track.oddIdsUnnamed;
      }
    }
    const DumpMark mark = MarkOf(record);
    if (mark.Marked()) {
      if (track.marked.size() < kMaxNamedRecords) {
        track.marked.push_back({id, mark});
      } else {
        ++track.markedUnnamed;
      }
    }
    allSingle = allSingle && record.density == density::kSingle;
  }
  track.singleDensity = allSingle;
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
        notes.push_back(MakeNote("count-ends-walk-early", "note:count-ends-walk-early",
                                 {Number("record", listed),
                                  Number("count", listing.records[listed - 1].count)}));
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
        notes.push_back(MakeNote("image-ends-before-records", "note:image-ends-before-records",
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
  Listing listing{&buffers, buffers.records,
                  image.ListTrackRecords(t, buffers.records, kMaxListedRecords), 0};
  for (int32_t i = 0; i < listing.track.records; ++i) {
    listing.mostClaimed = std::max(listing.mostClaimed, buffers.records[i].count);
  }
  return listing;
}

TrackView ViewTrack(D88Image& image, const Listing& listing, int32_t t) {
  TrackView track;
  track.slot = t;
  track.records = listing.track.records;
  track.end = listing.track.end;
  if (listing.track.records > 0) {
    FillCells(image, listing, track);
    NoteRecords(listing, track);
    track.notes = WalkNotes(listing);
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
