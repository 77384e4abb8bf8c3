// d88info's view of one track: a cell for each of the sectors 1 to 16 that
// says what d88pick's search finds there, the records that d88pick would
// never ask for, the records that the dump marks, and where and why the walk
// of the track ends, all from the reader's own listing of the track and its
// own searches.
#ifndef D88PICK_INFO_TRACK_VIEW_H
#define D88PICK_INFO_TRACK_VIEW_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/disk_plan.h"
#include "image/d88_image.h"
#include "info/report_note.h"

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
// The record found is one that the dump marks, whatever else holds of it:
constexpr char kMarkedError = 'x';  // a status that reports an error
constexpr char kMarked = 'm';       // a deleted-data mark, or the control-mark status
}  // namespace cell

// The most records listed for one track; a walk that never ends stops here.
constexpr int32_t kMaxListedRecords = 512;

// The most odd IDs and marked records that a track's view names; the rest are
// counted.
constexpr int32_t kMaxNamedRecords = 32;

// The largest data that one record can give a sector.
constexpr int32_t kLargestSectorData = 0xFFFF;

struct RecordId {
  int32_t c = 0;
  int32_t h = 0;
  int32_t r = 0;
  int32_t n = 0;
};

// What the dump recorded of a sector besides its bytes.
struct DumpMark {
  int32_t status = 0;
  bool deleted = false;
  int32_t density = 0;

  bool Marked() const { return status != 0 || deleted; }
  // The cell that shows the record when a search finds it, or 0 for none.
  char Letter() const;
};

struct MarkedRecord {
  RecordId id;
  DumpMark mark;
};

// How many records hold each value of a field, the values in the order
// first met: a track's records hold one or a few, which a search of a short
// list finds sooner than a tree.
class ValueCounts {
 public:
  void Add(int32_t value, int32_t count = 1) {
    for (auto& [known, counted] : counts) {
      if (known == value) {
        counted += count;
        return;
      }
    }
    counts.emplace_back(value, count);
  }
  void Clear() { counts.clear(); }
  std::vector<std::pair<int32_t, int32_t>>::const_iterator begin() const { return counts.begin(); }
  std::vector<std::pair<int32_t, int32_t>>::const_iterator end() const { return counts.end(); }

 private:
  std::vector<std::pair<int32_t, int32_t>> counts;
};

// What a listing holds whatever slot it is seen from: the records that the
// dump marks, whether all of them are single density, and what the geometry
// notes tally of those numbered 1 to 16 (their size codes and data sizes)
// and beyond.
struct ListingFacts {
  std::vector<MarkedRecord> marked;  // the first kMaxNamedRecords
  int32_t markedUnnamed = 0;
  bool singleDensity = false;
  int32_t numbered = 0;  // records numbered 1 to 16
  ValueCounts sizeCodes;
  ValueCounts dataSizes;
  int32_t highestNumber = 0;  // of a record numbered beyond 16
  bool numberedBeyond = false;
};

// What the track views read into: the records of the tracks listed last, by
// where each starts in the image, so that a track that several slots lead to
// is listed once for them; and a sector's bytes as a search finds them.
// Whoever lists the tracks of one image keeps one.
struct TrackBuffers {
  struct Kept {
    int64_t position = -1;  // of the track's first record; -1 for none kept
    TrackListing track;
    int32_t mostClaimed = 0;
    ListingFacts facts;
    TrackRecord records[kMaxListedRecords];
  };
  static constexpr int32_t kKeptTracks = 4;
  Kept kept[kKeptTracks];
  int32_t nextKept = 0;
  uint8_t sector[kLargestSectorData];
};

// One track's records as the walk meets them, in the buffers it was listed
// into; valid until the next ListTrack into them.
struct Listing {
  TrackBuffers* buffers;
  const TrackRecord* records;
  TrackListing track;
  int32_t mostClaimed;  // the largest count that a record gives the track
  const ListingFacts* facts;
};

Listing ListTrack(D88Image& image, TrackBuffers& buffers, int32_t t);

struct TrackView {
  int32_t slot = 0;
  int32_t records = 0;  // records listed
  ListingEnd end = ListingEnd::kNoTrack;
  // One cell for each of the sectors 1 to 16: what the search finds, as
  // shown (cells) and without the dump's marks (reads), which says why a
  // sector is not read in full.
  std::string cells;
  std::string reads;
  // For each of the sectors 1 to 16, the mark of the record the search finds
  // (none where it finds none).
  DumpMark found[kSectorsPerTrack];
  // Records numbered outside 1..16 or with another C/H/N, and records that
  // the dump marks: the first kMaxNamedRecords of each, and how many more.
  std::vector<RecordId> oddIds;
  int32_t oddIdsUnnamed = 0;
  std::vector<MarkedRecord> marked;
  int32_t markedUnnamed = 0;
  bool singleDensity = false;  // every record listed is single density
  Notes notes;                 // where and why the walk of the track ends

  // Whether all 16 sectors read as d88pick reads them and nothing else is to
  // be said of the track.
  bool Clean() const;
};

// The view of slot t of the selected disk from its listing.
TrackView ViewTrack(D88Image& image, const Listing& listing, int32_t t);

// The view of slot t from its listing without what d88pick's search finds of
// its sectors: its records, where and why their walk ends (its notes), and
// whether they are all single density; no cells, odd IDs or marked records.
// What ViewTrack gives of those fields is the same.
TrackView NoteTrack(const Listing& listing, int32_t t);

// Why the listing of a track ended, as a note.
Note EndNote(ListingEnd end);

// Why a cell's sector (a letter of TrackView::reads) cannot be read in full,
// as a verdict says it.
Note CellReason(char letter);

#endif  // D88PICK_INFO_TRACK_VIEW_H
