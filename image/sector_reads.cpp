// The walks over a track's records: the search for one sector, with the memo
// that lets one walk answer many searches, the run of consecutive sectors,
// and the listing of a track's records.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "image/d88_image.h"

namespace {

// 128 << n must stay a positive 32-bit size.
constexpr int32_t kMaxSizeCode = 23;

// The values a byte of a record's ID can hold; nothing else ever matches.
constexpr int32_t kLargestIdByte = 0xFF;

bool IsIdByte(int32_t value) { return value >= 0 && value <= kLargestIdByte; }

// All of a record's ID but its sector number.
bool SameCylinderHeadAndSize(const uint8_t* header, int32_t c, int32_t h, int32_t n) {
  return header[SectorHeader::kCOffset] == c && header[SectorHeader::kHOffset] == h &&
         header[SectorHeader::kNOffset] == n;
}

int32_t RecordCount(const uint8_t* header) {
  return ReadLE16(header + SectorHeader::kSectorCountOffset);
}

int32_t DataSize(const uint8_t* header) { return ReadLE16(header + SectorHeader::kDataSizeOffset); }

// The record header at position where the window, as a walk last looked at
// it, holds it whole; nullptr where the walk must read it the ordinary way.
const uint8_t* HeaderInHeld(const ImageFile::Held& held, int64_t position) {
  if (position < held.start || position + SectorHeader::kSize > held.end) return nullptr;
  return held.bytes + (position - held.start);
}

int64_t NextRecord(int64_t position, const uint8_t* header) {
  return position + SectorHeader::kSize + DataSize(header);
}

// Whether two record headers hold the same bytes, compared as two words each.
bool SameHeader(const uint8_t* a, const uint8_t* b) {
  uint64_t x[2];
  uint64_t y[2];
  static_assert(sizeof x == SectorHeader::kSize, "a header is two words");
  std::memcpy(x, a, sizeof x);
  std::memcpy(y, b, sizeof y);
  return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
}

}  // namespace

int32_t D88Image::ReadSector(int32_t t, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* buffer,
                             int32_t maxLength) {
  FoundSector found{};
  if (FindSector(t, c, h, r, n, found) != Search::kFound) return 0;
  const int32_t wanted = std::max(0, std::min(found.dataSize, maxLength));
  return file.ReadAt(found.dataPosition, buffer, wanted);
}

D88Image::Search D88Image::FindSector(int32_t t, int32_t c, int32_t h, int32_t r, int32_t n,
                                      FoundSector& found) {
  const int64_t track = TrackPosition(t);
  return track >= 0 ? FindSector(t, track, c, h, r, n, found) : Search::kNotFound;
}

// Finds the record that a search of slot t's track, at file position track, for
// (c, h, r, n) stops at. The first search walks once for a whole span of
// sector numbers, and the searches after it take their records from that
// walk's memo. A search that finds nothing says whether its walk ended at
// the image's end, where the record may have been cut off.
D88Image::Search D88Image::FindSector(int32_t t, int64_t track, int32_t c, int32_t h, int32_t r,
                                      int32_t n, FoundSector& found) {
  if (!IsIdByte(c) || !IsIdByte(h) || !IsIdByte(r) || !IsIdByte(n)) return Search::kNotFound;
  const auto answer = [&](const TrackMemo& memo) {
    if (memo.Find(r, found)) return Search::kFound;
    return memo.ReachedImageEnd() ? Search::kImageEnds : Search::kNotFound;
  };
  const TrackMemo* known =
      std::find_if(std::begin(memos), std::end(memos),
                   [&](const TrackMemo& m) { return m.Holds(track, c, h, r, n); });
  if (known != std::end(memos)) return answer(*known);
  int32_t first = r;
  int32_t last = r;
  SpanFor(r, first, last);
  TrackMemo& memo = memos[nextMemo];
  memo.Begin(track, c, h, n, first, last);
  const bool readCleanly = !file.HasReadError();
  // A planned track that the window does not hold comes in with the planned
  // tracks after it, and no further.
  if (plannedSlots.Has(t) && !file.Holds(track, SectorHeader::kSize)) {
    const int64_t end = PlannedStretchEnd(t);
    if (end > track) file.LimitNextFill(end);
  }
  WalkTrack(memo);
  const Search located = answer(memo);
  if (readCleanly && !file.HasReadError()) {
    nextMemo = (nextMemo + 1) % kMemoTracks;
  } else {
    // A walk that met a read error may have stopped where the image goes on:
    // it answers this search, as a walk without a memo would, and is dropped.
    memo.Clear();
  }
  return located;
}

// The sector numbers that one walk looks for: the sector range, which a run
// steps through, or the part of it from r on when it is wider than the memo;
// r alone when r lies outside it.
void D88Image::SpanFor(int32_t r, int32_t& first, int32_t& last) const {
  const int32_t rangeFirst = std::max(firstSector, 0);
  const int32_t rangeLast = std::min(lastSector, kLargestIdByte);
  if (r < rangeFirst || r > rangeLast) return;
  first = rangeLast - rangeFirst < TrackMemo::kSectors ? rangeFirst : r;
  last = std::min(rangeLast, first + TrackMemo::kSectors - 1);
}

// Walks the records from the memo's track position as a search for each ID of
// its span would, all at once, and notes the first record of each. A search
// ends at a count of 0 before the ID is compared, at a header the image does
// not hold whole, or after the record whose own count says it is the last;
// when a track's counts disagree the walk runs on past its records. The walk
// also stops once every ID of the span is found.
void D88Image::WalkTrack(TrackMemo& memo) { recordsWalked += WalkRecords(memo); }

// WalkTrack's loop; returns how many record headers it read. It steps
// through the bytes that the window holds with nothing but arithmetic, and
// goes to the file only for a header that lies outside them; a watcher of
// structure reads takes the ordinary way for every header.
int64_t D88Image::WalkRecords(TrackMemo& memo) {
  const int32_t c = memo.C(), h = memo.H(), n = memo.N();
  const int32_t firstR = memo.FirstR(), lastR = memo.LastR();
  int32_t missing = lastR - firstR + 1;
  int64_t position = memo.TrackPosition();
  const bool watched = structureWatcher != nullptr;
  ImageFile::Held held = file.HeldBytes();
  int64_t i = 0;
  for (; missing > 0; ++i) {
    const uint8_t* header = watched ? nullptr : HeaderInHeld(held, position);
    if (header == nullptr) {
      header = RecordHeaderAt(position);
      held = file.HeldBytes();
    }
    if (header == nullptr) {
      memo.NoteImageEnd();
      return i;
    }
    const int32_t count = RecordCount(header);
    if (count == 0) return i + 1;
    const int32_t r = header[SectorHeader::kROffset];
    if (SameCylinderHeadAndSize(header, c, h, n) && r >= firstR && r <= lastR &&
        memo.NoteFirst(r, position + SectorHeader::kSize, DataSize(header),
                       MarkedByDump(header[SectorHeader::kStatusOffset],
                                    header[SectorHeader::kDeletedMarkOffset]))) {
      --missing;
    }
    position = NextRecord(position, header);
    if (i == count - 1) return i + 1;
  }
  return i;
}

int32_t D88Image::ReadSectors(int32_t t, int32_t c, int32_t h, int32_t r, int32_t n,
                              uint8_t* buffer, int32_t length) {
  return ReadRun(t, c, h, r, n, buffer, length).bytes;
}

RunResult D88Image::ReadRun(int32_t t, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* buffer,
                            int32_t length, SectorPlace* places, int32_t maxPlaces) {
  RunResult run;
  const auto stopHere = [&](RunStop why) {
    run.stop = why;
    run.stopT = t;
    run.stopC = c;
    run.stopH = h;
    run.stopR = r;
    return run;
  };
  if (length <= 0) return run;
  if (n < 0 || n > kMaxSizeCode) return stopHere(RunStop::kNotFound);
  int32_t chunk = 128 << n;
  while (run.bytes < length) {
    chunk = std::min(chunk, length - run.bytes);
    FoundSector found{};
    const Search search = FindSector(t, c, h, r, n, found);
    if (search != Search::kFound) {
      return stopHere(search == Search::kImageEnds ? RunStop::kImageEnds : RunStop::kNotFound);
    }
    const int32_t wanted = std::max(0, std::min(found.dataSize, chunk));
    const int32_t got = file.ReadAt(found.dataPosition, buffer + run.bytes, wanted);
    run.delivered = run.bytes + got;
    if (got > 0 && run.placeCount < maxPlaces) {
      places[run.placeCount++] = {found.dataPosition, got};
    }
    // A marked record that the run found counts, whatever it gave: the one
    // that ends a run with no data is the file's sector all the same.
    if (found.marked) ++run.markedSectors;
    if (got < chunk) return stopHere(got < wanted ? RunStop::kCutOff : RunStop::kShort);
    run.bytes += chunk;
    const RunSector next = NextRunSector({t, c, h, r});
    t = next.t;
    c = next.c;
    h = next.h;
    r = next.r;
  }
  return run;
}

RunSector D88Image::NextRunSector(const RunSector& sector) const {
  if (sector.r != lastSector) return {sector.t, sector.c, sector.h, sector.r + 1};
  if (sector.h == 0) return {sector.t + 1, sector.c, 1, firstSector};
  return {sector.t + 1, sector.c + 1, 0, firstSector};
}

// The listing walk behind ReadTrackIds and ListTrackRecords: take(i, header,
// next, held) sees record i, whose successor starts at next, with held the
// bytes the window holds, and may read the image, telling held of it (the
// header is not used after it). A count of 0 never ends the listing. As
// WalkRecords does, it steps through the bytes that the window holds with
// arithmetic alone, and a watcher of structure reads sees every header.
template <typename Take>
int32_t D88Image::ListRecords(int32_t t, int32_t maxRecords, ListingEnd& end, Take take) {
  int64_t position = TrackPosition(t);
  if (position < 0) {
    const bool listed = file.IsOpen() && diskStart >= 0 && t >= 0 && t < TrackTable::kTrackCount &&
                        trackOffsets[t] != 0;
    end = listed ? ListingEnd::kOutsideDisk : ListingEnd::kNoTrack;
    return 0;
  }
  const bool watched = structureWatcher != nullptr;
  ImageFile::Held held = file.HeldBytes();
  int32_t i = 0;
  for (;; ++i) {
    if (i >= maxRecords) {
      end = ListingEnd::kLimitReached;
      break;
    }
    const uint8_t* header = watched ? nullptr : HeaderInHeld(held, position);
    if (header == nullptr) {
      header = RecordHeaderAt(position);
      held = file.HeldBytes();
    }
    if (header == nullptr) {
      end = ListingEnd::kImageEnds;
      break;
    }
    const int32_t count = RecordCount(header);
    const int64_t next = NextRecord(position, header);
    take(i, header, next, held);
    position = next;
    if (i == count - 1) {
      end = ListingEnd::kLastRecord;
      ++i;
      break;
    }
  }
  recordsWalked += i;
  return i;
}

int32_t D88Image::ReadTrackIds(int32_t t, uint8_t* buffer, int32_t bufferLength) {
  ListingEnd end = ListingEnd::kNoTrack;
  const int32_t listed =
      ListRecords(t, bufferLength / SectorHeader::kIdSize, end,
                  [buffer](int32_t i, const uint8_t* header, int64_t, const ImageFile::Held&) {
                    std::memcpy(buffer + static_cast<ptrdiff_t>(i) * SectorHeader::kIdSize,
                                header + SectorHeader::kCOffset, SectorHeader::kIdSize);
                  });
  return listed * SectorHeader::kIdSize;
}

TrackListing D88Image::ListTrackRecords(int32_t t, TrackRecord* records, int32_t maxRecords) {
  TrackListing listing;
  listing.searchStop = -1;
  listing.records =
      ListRecords(t, maxRecords, listing.end,
                  [&](int32_t i, const uint8_t* header, int64_t next, ImageFile::Held& held) {
                    // Made here and stored whole: its byte fields would otherwise be
                    // stores that may alias the window's bounds.
                    TrackRecord record;
                    record.c = header[SectorHeader::kCOffset];
                    record.h = header[SectorHeader::kHOffset];
                    record.r = header[SectorHeader::kROffset];
                    record.n = header[SectorHeader::kNOffset];
                    record.count = RecordCount(header);
                    record.dataSize = DataSize(header);
                    record.density = header[SectorHeader::kDensityOffset];
                    record.deletedMark = header[SectorHeader::kDeletedMarkOffset];
                    record.status = header[SectorHeader::kStatusOffset];
                    record.dataPosition = next - record.dataSize;
                    // A search stops at a count of 0 before it looks at the ID.
                    if (record.count == 0 && listing.searchStop < 0) listing.searchStop = i;
                    // The last data byte is there exactly when all of them are; the
                    // window holds it already for most records, after the header it
                    // holds, and then costs no read.
                    if (record.dataSize == 0 || next <= held.end) {
                      record.dataWhole = true;
                    } else {
                      record.dataWhole = file.BytesAt(next - 1, 1) != nullptr;
                      held = file.HeldBytes();
                    }
                    records[i] = record;
                  });
  if (listing.searchStop < 0) listing.searchStop = listing.records;
  return listing;
}

// A listing reads nothing but its records one after another, and what ends
// it, a record's own count or the limit, lies in those bytes or in the
// caller's ask.
int64_t D88Image::ListedBytes(const TrackListing& listing, const TrackRecord* records) {
  if (listing.records == 0) return -1;
  if (listing.end != ListingEnd::kLastRecord && listing.end != ListingEnd::kLimitReached) return -1;
  const TrackRecord& last = records[listing.records - 1];
  return last.dataPosition + last.dataSize - (records[0].dataPosition - SectorHeader::kSize);
}

// A listing takes nothing of a record but its header and where its data
// lies: the same headers at the same distances walk the same way.
bool D88Image::HoldsListedHeaders(const TrackListing& listing, const TrackRecord* records,
                                  const uint8_t* listed, const uint8_t* bytes) {
  if (listing.records == 0) return false;
  const int64_t track = records[0].dataPosition - SectorHeader::kSize;
  for (int32_t i = 0; i < listing.records; ++i) {
    const int64_t header = records[i].dataPosition - SectorHeader::kSize - track;
    if (!SameHeader(listed + header, bytes + header)) return false;
  }
  return true;
}

int32_t D88Image::ReadRecordData(const TrackRecord& record, uint8_t* buffer, int32_t maxLength) {
  const int32_t wanted = std::max(0, std::min(record.dataSize, maxLength));
  return file.ReadAt(record.dataPosition, buffer, wanted);
}
