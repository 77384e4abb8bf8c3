#include "tool/report_model.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "tool/disk_run.h"

namespace {

constexpr int32_t kLargestSectorData = 0xFFFF;
constexpr int32_t kIdNotesWidth = 48;

TrackRecord listedRecords[kMaxListedRecords];
uint8_t sectorBuffer[kLargestSectorData];

template <typename... Numbers>
std::string Format(const char* format, Numbers... numbers) {
  char text[160];
  std::snprintf(text, sizeof text, format, numbers...);
  return text;
}

// One track's records as the walk meets them.
struct Listing {
  const TrackRecord* records;
  int32_t count;
  ListingEnd end;
  int32_t firstCountZero;  // index of the first record with count 0; count when none has
  int32_t mostClaimed;     // the largest count that a record gives the track
};

Listing ListTrack(D88Image& image, int32_t t) {
  Listing listing{listedRecords, 0, ListingEnd::kNoTrack, 0, 0};
  listing.count = image.ListTrackRecords(t, listedRecords, kMaxListedRecords, listing.end);
  listing.firstCountZero = listing.count;
  for (int32_t i = listing.count - 1; i >= 0; --i) {
    if (listedRecords[i].count == 0) listing.firstCountZero = i;
    listing.mostClaimed = std::max(listing.mostClaimed, listedRecords[i].count);
  }
  return listing;
}

bool LastRecordCutOff(const Listing& listing) {
  return listing.count > 0 && !listing.records[listing.count - 1].dataWhole;
}

// Whether the walk stops before the records that the track's counts promise.
bool EndsEarly(const Listing& listing) {
  return listing.count < listing.mostClaimed ||
         (listing.end == ListingEnd::kImageEnds && LastRecordCutOff(listing));
}

// Whether a record carries the cylinder, head and size code that d88pick asks
// for in slot t.
bool IsSlotId(const TrackRecord& record, int32_t t) {
  return record.c == (t >> 1) && record.h == (t & 1) && record.n == kSizeCode;
}

char UnlistedCell(const Listing& listing, bool numberListed) {
  if (listing.end == ListingEnd::kFull) {
    // A count of 0 among the records listed ends the search wherever the
    // sector may lie beyond them.
    return listing.firstCountZero < listing.count ? cell::kWalkEnds : cell::kNotListed;
  }
  if (numberListed) return cell::kOtherId;
  if (EndsEarly(listing)) {
    return listing.end == ListingEnd::kImageEnds ? cell::kCutOff : cell::kWalkEnds;
  }
  return cell::kMissing;
}

// What d88pick finds as sector r of slot t. The sector is read only when the
// listing holds its ID, so the search ends within the records listed however
// long the track's walk would run.
char Cell(D88Image& image, const Listing& listing, int32_t t, int32_t r) {
  int32_t first = -1;
  bool numberListed = false;
  bool again = false;
  for (int32_t i = 0; i < listing.count; ++i) {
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
  if (first >= listing.firstCountZero) return cell::kWalkEnds;
  const int32_t got =
      image.ReadSector(t, t >> 1, t & 1, r, kSizeCode, sectorBuffer, kLargestSectorData);
  if (got < kSectorSize && !listing.records[first].dataWhole) return cell::kCutOff;
  if (got != kSectorSize) return cell::kOddSize;
  return again ? cell::kDuplicate : cell::kAsExpected;
}

// Records numbered outside 1..16, and IDs whose cylinder, head or size code
// differ from the slot's, up to a line's width.
std::vector<std::string> OddIds(const Listing& listing, int32_t t) {
  std::vector<std::string> odd;
  int32_t width = 0;
  for (int32_t i = 0; i < listing.count; ++i) {
    const TrackRecord& id = listing.records[i];
    std::string note;
    if (id.r < kFirstSector || id.r > kLastSector) {
      note = Format("R%d", id.r);
    } else if (!IsSlotId(id, t)) {
      note = Format("R%d=C%dH%dN%d", id.r, id.c, id.h, id.n);
    } else {
      continue;
    }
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
  const int32_t trackCount = listing.count > 0 ? listing.records[0].count : 0;
  const bool runsPast = trackCount > 0 && listing.count > trackCount;
  switch (listing.end) {
    case ListingEnd::kLastRecord:
      if (listing.count < listing.mostClaimed) {
        notes.push_back(Format("record %d's count of %d ends the walk early", listing.count,
                               listing.records[listing.count - 1].count));
      } else if (runsPast) {
        notes.push_back(Format("the walk runs past the track's %d records", trackCount));
      }
      break;
    case ListingEnd::kFull:
      if (runsPast)
        notes.push_back(Format("the walk runs past the track's %d records", trackCount));
      notes.push_back(Format("only the first %d records are listed", kMaxListedRecords));
      break;
    case ListingEnd::kImageEnds:
      if (LastRecordCutOff(listing)) {
        notes.push_back(Format("the image ends inside record %d", listing.count));
      } else if (listing.count < listing.mostClaimed) {
        notes.push_back(
            Format("the image ends after record %d, before the %d records the counts give",
                   listing.count, listing.mostClaimed));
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
  if (listing.firstCountZero < listing.count) {
    notes.push_back(
        Format("record %d has count 0: d88pick's search ends there", listing.firstCountZero + 1));
  }
  NoteWhereTheWalkEnds(listing, notes);
  return notes;
}

// Tallies of a disk's records, for the notes on its geometry.
struct Geometry {
  int32_t records = 0;
  std::map<int32_t, int32_t> sizeCodes;
  std::map<int32_t, int32_t> dataSizes;
  int32_t slotsWithRecords = 0;
  int32_t slotsNumberedBeyond = 0;  // slots holding a record numbered beyond 16
  int32_t highestNumber = 0;
  int32_t evenSlots = 0;
};

void Tally(Geometry& geometry, const Listing& listing, int32_t t) {
  if (listing.count == 0) return;
  ++geometry.slotsWithRecords;
  if (t % 2 == 0) ++geometry.evenSlots;
  bool beyond = false;
  for (int32_t i = 0; i < listing.count; ++i) {
    const TrackRecord& record = listing.records[i];
    if (record.r > kLastSector) {
      beyond = true;
      geometry.highestNumber = std::max<int32_t>(geometry.highestNumber, record.r);
    }
    // Sizes are taken from the sectors d88pick may ask for, not from filler
    // records numbered 0 or from whatever a runaway walk meets.
    if (record.r < kFirstSector || record.r > kLastSector) continue;
    ++geometry.records;
    ++geometry.sizeCodes[record.n];
    ++geometry.dataSizes[record.dataSize];
  }
  if (beyond) ++geometry.slotsNumberedBeyond;
}

// The value that more than half of the tallied records hold, if it is not the
// one d88pick reads.
bool MostlyOther(const std::map<int32_t, int32_t>& tally, int32_t records, int32_t expected,
                 int32_t& value) {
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

constexpr char kWhatIsRead[] = "; d88pick reads 256-byte sectors numbered 1 to 16";

std::vector<std::string> GeometryNotes(const Geometry& geometry) {
  std::vector<std::string> notes;
  int32_t value = 0;
  if (MostlyOther(geometry.sizeCodes, geometry.records, kSizeCode, value)) {
    const int32_t bytes = value <= 7 ? 128 << value : 0;
    notes.push_back(Format("sectors are %d bytes (N=%d)", bytes, value) + kWhatIsRead);
  } else if (MostlyOther(geometry.dataSizes, geometry.records, kSectorSize, value)) {
    notes.push_back(Format("sectors hold %d bytes of data", value) + kWhatIsRead);
  }
  if (geometry.slotsNumberedBeyond * 2 > geometry.slotsWithRecords) {
    notes.push_back(Format("sectors are numbered up to %d", geometry.highestNumber) + kWhatIsRead);
  }
  const int32_t oddSlots = geometry.slotsWithRecords - geometry.evenSlots;
  if (geometry.slotsWithRecords >= kSidesPattern && (geometry.evenSlots == 0 || oddSlots == 0)) {
    notes.push_back(std::string("records on ") + (oddSlots == 0 ? "even" : "odd") +
                    " slots only (one side); d88pick reads both sides, slot = 2 x cylinder + head");
  }
  return notes;
}

void MapTracks(D88Image& image, DiskView& disk) {
  Geometry geometry;
  disk.slots.reserve(TrackTable::kTrackCount);
  for (int32_t t = 0; t < TrackTable::kTrackCount; ++t) {
    const Listing listing = ListTrack(image, t);
    TrackView track;
    track.slot = t;
    track.records = listing.count;
    track.end = listing.end;
    if (listing.count > 0) {
      for (int32_t r = kFirstSector; r <= kLastSector; ++r)
        track.cells += Cell(image, listing, t, r);
      track.oddIds = OddIds(listing, t);
      track.notes = WalkNotes(listing);
    }
    Tally(geometry, listing, t);
    disk.slots.push_back(track);
  }
  disk.notes = GeometryNotes(geometry);
}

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

// Why d88pick cannot read sector r of slot t of a disk in full.
std::string WhyUnread(const DiskView& disk, int32_t t, int32_t r) {
  if (!disk.selected) return "the disk's header cannot be read";
  if (t < 0 || t >= TrackTable::kTrackCount) return Format("there is no slot %d", t);
  const TrackView& track = disk.slots[static_cast<size_t>(t)];
  if (track.records == 0) {
    switch (track.end) {
      case ListingEnd::kOutsideDisk: return Format("slot %d lies beyond the disk's size field", t);
      case ListingEnd::kImageEnds: return Format("slot %d lies past the end of the image", t);
      default: return Format("slot %d holds no records", t);
    }
  }
  if (r < kFirstSector || r > kLastSector) return Format("sector %d is outside 1 to 16", r);
  return CellReason(track.cells[static_cast<size_t>(r - kFirstSector)]);
}

DiskView ViewDisk(D88Image& image, const DiskStep& step, const std::vector<DiskView>& before) {
  DiskView disk;
  disk.index = step.index;
  disk.selected = step.selected;
  disk.kind = step.kind;
  disk.identifyingRead = step.identifyingRead;
  disk.imageEndsInside = step.imageEndsInside;
  if (step.selected) {
    disk.offset = image.GetDiskStart();
    disk.size = image.GetDiskSize();
    disk.media = image.GetMediaType();
    disk.name = image.GetDiskName();
    const auto earlier = std::find_if(before.begin(), before.end(), [&](const DiskView& other) {
      return other.selected && other.offset == disk.offset;
    });
    if (earlier != before.end()) disk.sameOffsetAs = earlier->index;
  }
  MapTracks(image, disk);
  if (!disk.identifyingRead) {
    disk.identifyingReason = WhyUnread(disk, kIdentifyingSector.t, kIdentifyingSector.r);
  }
  return disk;
}

// Where a run stops: the sector after the whole ones read, stepped as
// ReadSectors steps with the range 1 to 16.
void StopPosition(const Region& region, int32_t read, int32_t& t, int32_t& r) {
  t = region.t;
  r = region.r;
  for (int32_t done = 0; done < read / kSectorSize; ++done) {
    if (r == kLastSector) {
      ++t;
      r = kFirstSector;
    } else {
      ++r;
    }
  }
}

FileView ViewFile(const DiskView& disk, const FileStep& step) {
  FileView file;
  file.region = step.region;
  file.read = step.read;
  if (step.read < step.region.length) {
    StopPosition(step.region, step.read, file.stopSlot, file.stopR);
    file.stopReason = WhyUnread(disk, file.stopSlot, file.stopR);
  }
  return file;
}

void RecordResult(ImageReport& report, const FileStep& step) {
  const Region& region = step.region;
  if (step.read < region.length) report.status = 2;
  for (ResultFile& file : report.files) {
    if (std::string(file.name) != region.name) continue;
    file.replaced.push_back(file.disk);
    file.disk = step.disk;
    file.length = region.length;
    file.read = step.read;
    return;
  }
  ResultFile file;
  file.name = region.name;
  file.disk = step.disk;
  file.length = region.length;
  file.read = step.read;
  report.files.push_back(file);
}

// Records what the disk loop does: each disk with its map, each file read.
struct ReportRecorder {
  D88Image& image;
  ImageReport& report;

  void OnDisk(const DiskStep& step) {
    report.disks.push_back(ViewDisk(image, step, report.disks));
    if (step.imageEndsInside) report.status = 2;
  }

  void OnFile(const FileStep& step) {
    DiskView& disk = report.disks.back();
    disk.files.push_back(ViewFile(disk, step));
    RecordResult(report, step);
  }
};

}  // namespace

ImageReport BuildImageReport(D88Image& image) {
  ImageReport report;
  report.disks.reserve(static_cast<size_t>(image.GetDiskCount()));
  ReportRecorder recorder{image, report};
  RunDisks(image, recorder);
  report.readError = image.HasReadError();
  if (report.readError) report.status = 2;
  return report;
}

const char* MediaName(int32_t mediaType) {
  switch (mediaType) {
    case 0x00: return "2D";
    case 0x10: return "2DD";
    case 0x20: return "2HD";
    case 0x30: return "1D";
    case 0x40: return "1DD";
    default: return "unknown";
  }
}

const char* KindName(DiskKind kind) {
  switch (kind) {
    case DiskKind::kProgram: return "program";
    case DiskKind::kUser: return "user";
    case DiskKind::kSecondUser: return "second-user";
    case DiskKind::kBlank: return "blank";
  }
  return "";
}

std::string NumberRanges(const std::vector<int32_t>& numbers) {
  std::string ranges;
  for (size_t i = 0; i < numbers.size();) {
    size_t last = i;
    while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1) ++last;
    if (!ranges.empty()) ranges += ", ";
    ranges += std::to_string(numbers[i]);
    if (last > i) ranges += "-" + std::to_string(numbers[last]);
    i = last + 1;
  }
  return ranges;
}
