/*
 * Lists the records of a slot, then judges each of the sectors 1 to 16 by that listing and by a
 * real read, and puts the reasons into notes. ListTrack comes first and ViewTrack works on its
 * result. Both use static buffers shared by all calls, so a Listing must be viewed before the next
 * track is listed, and two threads cannot do this at once.
 */
#include "tool/track_view.h"

#include <algorithm>

#include "tool/disk_plan.h"
#include "tool/text_format.h"

namespace {

constexpr int32_t kLargestSectorData = 0xFFFF;
constexpr int32_t kIdNotesWidth = 48;

TrackRecord listedRecords[kMaxListedRecords];
uint8_t sectorBuffer[kLargestSectorData];

// The count test keeps an empty listing from indexing record -1.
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

// The order of the tests decides the letter. A full listing says nothing about what lies beyond
// it, so that comes first; a number seen under another ID is a closer reason than an early end.
// With 10 records listed, a largest count of 16 and no record 12, sector 12 is 'w', or 'e' if the
// image ended; had 16 been listed, it would be '.'.
char UnlistedCell(const Listing& listing, bool numberListed) {
  if (listing.track.end == ListingEnd::kLimitReached) {
    // A search that stops among the records listed ends wherever the sector
    // may lie beyond them.
    return SearchStopsWithin(listing) ? cell::kWalkEnds : cell::kNotListed;
  }
  if (numberListed) return cell::kOtherId;
  if (EndsEarly(listing)) {
    return listing.track.end == ListingEnd::kImageEnds ? cell::kCutOff : cell::kWalkEnds;
  }
  return cell::kMissing;
}

// What d88pick finds as sector r of slot t. The sector is read only when the
// listing holds its ID before the record where every search stops, so the
// search ends within the records listed however long the track's walk would
// run.
char Cell(D88Image& image, const Listing& listing, int32_t t, int32_t r) {
  int32_t first = -1;
  bool numberListed = false;
  bool again = false;
  for (int32_t i = 0; i < listing.track.records; ++i) {
    const TrackRecord& record = listing.records[i];
    if (record.r != r) continue;
    numberListed = true;
    if (!IsSlotId(record, t)) continue;
    if (first < 0) {
      first = i;
    } else {
      again = true;
    }
  }
  if (first < 0) return UnlistedCell(listing, numberListed);
  // searchStop is an index from 0, and a match at that very record is already out of the search's
  // reach.
  if (first >= listing.track.searchStop) return cell::kWalkEnds;
  const int32_t got =
      image.ReadSector(t, t >> 1, t & 1, r, kSizeCode, sectorBuffer, kLargestSectorData);
  // Tested before the size, or a 256-byte sector cut short by the image's end would pass for an
  // odd size. A read of 100 bytes from a record that is not whole gives 'e'; 128 bytes from a
  // whole one give 's'.
  if (got < kSectorSize && !listing.records[first].dataWhole) return cell::kCutOff;
  if (got != kSectorSize) return cell::kOddSize;
  return again ? cell::kDuplicate : cell::kAsExpected;
}

// Records numbered outside 1..16, and IDs whose cylinder, head or size code
// differ from the slot's, up to a line's width.
std::vector<std::string> OddIds(const Listing& listing, int32_t t) {
  std::vector<std::string> odd;
  int32_t width = 0;
  for (int32_t i = 0; i < listing.track.records; ++i) {
    const TrackRecord& id = listing.records[i];
    std::string note;
    // A number out of range is noted alone, even when its C, H or N differ as well.
    if (id.r < kFirstSector || id.r > kLastSector) {
      note = Format("R%d", id.r);
    } else if (!IsSlotId(id, t)) {
      note = Format("R%d=C%dH%dN%d", id.r, id.c, id.h, id.n);
    } else {
      continue;
    }
    // Checked before adding, so the last note may overrun the width, and "..." appears only when
    // another odd record follows. Twelve notes of "R17" count 4 each and reach 48; a thirteenth
    // becomes "...".
    if (width >= kIdNotesWidth) {
      odd.emplace_back("...");
      break;
    }
    width += static_cast<int32_t>(note.size()) + 1;
    odd.push_back(note);
  }
  return odd;
}

void NoteWhereTheWalkEnds(const Listing& listing, std::vector<std::string>& notes) {
  const int32_t listed = listing.track.records;
  // The first record's count stands for the track's own; the walk runs past it when, say, that
  // count is 16 and 20 records are listed.
  const int32_t trackCount = listed > 0 ? listing.records[0].count : 0;
  const bool runsPast = trackCount > 0 && listed > trackCount;
  switch (listing.track.end) {
    case ListingEnd::kLastRecord:
      // With counts 16, 16, 16, 16, 5 the walk lists 5 records, fewer than the 16 claimed, and the
      // note blames record 5. An empty listing has mostClaimed 0, so the index cannot be -1 here.
      if (listed < listing.mostClaimed) {
        notes.push_back(Format("record %d's count of %d ends the walk early", listed,
                               listing.records[listed - 1].count));
      } else if (runsPast) {
        notes.push_back(Format("the walk runs past the track's %d records", trackCount));
      }
      break;
    case ListingEnd::kLimitReached:
      if (runsPast)
        notes.push_back(Format("the walk runs past the track's %d records", trackCount));
      notes.push_back(Format("only the first %d records are listed", kMaxListedRecords));
      break;
    case ListingEnd::kImageEnds:
      // A record cut off is itself among those listed, so this comes before the test for records
      // that were never reached.
      if (LastRecordCutOff(listing)) {
        notes.push_back(Format("the image ends inside record %d", listed));
      } else if (listed < listing.mostClaimed) {
        notes.push_back(
            Format("the image ends after record %d, before the %d records the counts give", listed,
                   listing.mostClaimed));
      } else if (runsPast) {
        notes.push_back(Format("the walk runs past the track's %d records to the end of the image",
                               trackCount));
      } else {
        notes.emplace_back("the walk runs on to the end of the image");
      }
      break;
    case ListingEnd::kNoTrack:
    case ListingEnd::kOutsideDisk: break;
  }
}

std::vector<std::string> WalkNotes(const Listing& listing) {
  std::vector<std::string> notes;
  if (SearchStopsWithin(listing)) {
    notes.push_back(
        Format("record %d has count 0: d88pick's search ends there", listing.track.searchStop + 1));
  }
  NoteWhereTheWalkEnds(listing, notes);
  return notes;
}

}  // namespace

Listing ListTrack(D88Image& image, int32_t t) {
  // The initialiser fills listedRecords through the call, so the loop below can read the counts
  // from it.
  Listing listing{listedRecords, image.ListTrackRecords(t, listedRecords, kMaxListedRecords), 0};
  for (int32_t i = 0; i < listing.track.records; ++i) {
    listing.mostClaimed = std::max(listing.mostClaimed, listedRecords[i].count);
  }
  return listing;
}

TrackView ViewTrack(D88Image& image, const Listing& listing, int32_t t) {
  TrackView track;
  track.slot = t;
  track.records = listing.track.records;
  track.end = listing.track.end;
  // A slot without records keeps empty cells and notes; end alone tells why.
  if (listing.track.records > 0) {
    for (int32_t r = kFirstSector; r <= kLastSector; ++r) track.cells += Cell(image, listing, t, r);
    track.oddIds = OddIds(listing, t);
    track.notes = WalkNotes(listing);
  }
  return track;
}

// Sectors read in full need no reason, so '#' and 'd' have no case of their own and would get the
// default.
const char* CellReason(char letter) {
  switch (letter) {
    case cell::kMissing: return "no record has that number";
    case cell::kOtherId: return "that number is there only with another C/H/N";
    case cell::kOddSize: return "its data size is not 256";
    case cell::kWalkEnds: return "the walk of its track ends before it";
    case cell::kCutOff: return "the image ends before it is whole";
    case cell::kNotListed: return "it is not among the records listed";
    default: return "it cannot be read in full";
  }
}
