// d88info's view of one track: a cell for each of the sectors 1 to 16 that
// says what d88pick's search finds there, the records that d88pick would
// never ask for, and where and why the walk of the track ends, all from the
// reader's own listing of the track and its own searches.
#ifndef D88PICK_TOOL_TRACK_VIEW_H
#define D88PICK_TOOL_TRACK_VIEW_H

#include <cstdint>
#include <string>
#include <vector>

#include "image/d88_image.h"

// The cells of a sector map: what ReadSector finds as sector r of a slot, and
// when it finds nothing whole, why.
namespace cell {
constexpr char kAsExpected = '#';  // a 256-byte sector, read in full
constexpr char kDuplicate = 'd';   // read in full; a later record has the same ID
constexpr char kOddSize = 's';     // found, with a data size other than 256
constexpr char kMissing = '.';     // no record has that number
constexpr char kOtherId = 'c';     // that number only with another C, H or N
constexpr char kWalkEnds = 'w';    // the walk ends before it: a count of 0 or an earlier count
constexpr char kCutOff = 'e';      // the image ends before it is whole
constexpr char kNotListed = '?';   // past the records listed
}  // namespace cell

// The most records listed for one track; a walk that never ends stops here.
constexpr int32_t kMaxListedRecords = 512;

// One track's records as the walk meets them. The records are the listing's
// own buffer, valid until the next ListTrack.
struct Listing {
  const TrackRecord* records;
  TrackListing track;
  int32_t mostClaimed;  // the largest count that a record gives the track
};

Listing ListTrack(D88Image& image, int32_t t);

struct TrackView {
  int32_t slot = 0;
  int32_t records = 0;  // records listed
  ListingEnd end = ListingEnd::kNoTrack;
  std::string cells;                // one cell for each of the sectors 1 to 16
  std::vector<std::string> oddIds;  // records numbered outside 1..16 or with another C/H/N
  std::vector<std::string> notes;   // where and why the walk of the track ends
};

// The view of slot t of the selected disk from its listing.
TrackView ViewTrack(D88Image& image, const Listing& listing, int32_t t);

// Why a cell's sector cannot be read in full, as a verdict says it.
const char* CellReason(char letter);

#endif  // D88PICK_TOOL_TRACK_VIEW_H
