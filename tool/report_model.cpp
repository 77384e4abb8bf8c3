#include "tool/report_model.h"

#include <algorithm>

#include "tool/disk_run.h"
#include "tool/geometry_notes.h"
#include "tool/report_reasons.h"
#include "tool/text_format.h"

namespace {

void MapTracks(D88Image& image, DiskView& disk) {
  Geometry geometry;
  disk.slots.reserve(static_cast<size_t>(disk.tableSlots));
  for (int32_t t = 0; t < disk.tableSlots; ++t) {
    const Listing listing = ListTrack(image, t);
    disk.slots.push_back(ViewTrack(image, listing, t));
    Tally(geometry, listing, disk.slots.back());
  }
  const Notes notes = GeometryNotes(geometry);
  disk.notes.insert(disk.notes.end(), notes.begin(), notes.end());
}

// Byte 0 of the identifying sector, read again as the disk loop read it; the
// run says whether the image gave any of the sector's bytes.
int32_t IdentifyingByte(D88Image& image) {
  const Region& sector = kIdentifyingSector;
  uint8_t bytes[kSectorSize] = {};
  SectorPlace place{};
  const RunResult run = image.ReadRun(sector.t, sector.c, sector.h, sector.r, sector.n, bytes,
                                      sector.length, &place, 1);
  return run.placeCount > 0 ? bytes[0] : -1;
}

void ReadHeader(D88Image& image, const std::vector<DiskView>& before, DiskView& disk) {
  disk.offset = image.GetDiskStart();
  disk.size = image.GetDiskSize();
  disk.media = image.GetMediaType();
  disk.writeProtect = image.GetWriteProtect();
  disk.name = image.GetDiskName();
  disk.tableSlots = image.GetTableSlots();
  if (disk.tableSlots != TrackTable::kTrackCount) disk.notes.push_back(OlderTableNote());
  const auto earlier = std::find_if(before.begin(), before.end(), [&](const DiskView& other) {
    return other.selected && other.offset == disk.offset;
  });
  if (earlier != before.end()) disk.sameOffsetAs = earlier->index;
}

DiskView ViewDisk(D88Image& image, const DiskStep& step, const std::vector<DiskView>& before) {
  DiskView disk;
  disk.index = step.index;
  disk.selected = step.selected;
  disk.kind = step.kind;
  disk.identifyingRead = step.identifyingRead;
  disk.imageEndsInside = step.imageEndsInside;
  disk.anyRecordWhole = step.records == DiskRecords::kSome || step.records == DiskRecords::kShutOut;
  disk.records = step.records;
  if (step.selected) ReadHeader(image, before, disk);
  MapTracks(image, disk);
  disk.identifyingByte = IdentifyingByte(image);
  if (!disk.identifyingRead) {
    disk.identifyingReason = WhyUnread(disk, kIdentifyingSector.t, kIdentifyingSector.r);
  }
  disk.kindReason = KindReason(disk);
  disk.passedOver = PassedOverReason(disk);
  return disk;
}

// The sectors of the file's run that gave it bytes: those read in full, and
// the one the run stopped at when it found it. The reader says how a run
// steps from one sector to the next.
void FindMarkedSectors(const D88Image& image, const DiskView& disk, const FileStep& step,
                       FileView& file) {
  const bool stopFound = step.run.stop == RunStop::kShort || step.run.stop == RunStop::kCutOff;
  const int32_t sectors = step.read / kSectorSize + (stopFound ? 1 : 0);
  RunSector sector{step.region.t, step.region.c, step.region.h, step.region.r};
  for (int32_t i = 0; i < sectors; ++i, sector = image.NextRunSector(sector)) {
    if (sector.t < 0 || sector.t >= static_cast<int32_t>(disk.slots.size())) break;
    if (sector.r < kFirstSector || sector.r > kLastSector) break;
    const DumpMark& mark = disk.slots[static_cast<size_t>(sector.t)].found[sector.r - kFirstSector];
    if (mark.Letter() != 0) file.marked.push_back({sector.t, sector.r, mark});
  }
}

// Where the run stopped is the reader's to say; why, the map's.
FileView ViewFile(const D88Image& image, const DiskView& disk, const FileStep& step) {
  FileView file;
  file.region = step.region;
  file.read = step.read;
  if (step.run.stop != RunStop::kNone) {
    file.stopSlot = step.run.stopT;
    file.stopR = step.run.stopR;
    file.stop = WhyUnread(disk, file.stopSlot, file.stopR);
  }
  FindMarkedSectors(image, disk, step, file);
  file.notes = MarkedSectorNotes(file.region.name, file.marked);
  return file;
}

void RecordResult(ImageReport& report, const FileStep& step) {
  const Region& region = step.region;
  if (step.read < region.length) report.status = ExitStatus::kIncomplete;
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
    const bool damaged = step.kind == DiskKind::kCutOff || step.kind == DiskKind::kShutOut;
    if (damaged) report.status = ExitStatus::kIncomplete;
  }

  void OnFile(const FileStep& step) {
    DiskView& disk = report.disks.back();
    disk.files.push_back(ViewFile(image, disk, step));
    RecordResult(report, step);
  }
};

bool IsZeroPadding(const DiskView& disk) {
  return disk.kind == DiskKind::kBlank && disk.size == 0 && disk.name.empty();
}

void CountDistinctDisks(ImageReport& report) {
  size_t end = report.disks.size();
  while (end > 0 && IsZeroPadding(report.disks[end - 1])) --end;
  report.zeroPadding = end < report.disks.size();
  report.distinctDisks = 0;
  for (size_t i = 0; i < end; ++i) {
    if (report.disks[i].sameOffsetAs < 0) ++report.distinctDisks;
  }
}

// What the set as a whole shows beyond its first disk: every later disk
// that the image's end cuts into, bytes after the last disk too few for
// another, and disks past the ones that are read.
void AddSetNotes(D88Image& image, ImageReport& report) {
  for (const DiskView& disk : report.disks) {
    if (disk.index == 0 || disk.sameOffsetAs >= 0 || !disk.selected || report.size < 0) continue;
    const int64_t end = int64_t{disk.offset} + disk.size;
    if (disk.size <= 0 || end <= report.size) continue;
    report.notes.push_back(
        {"disk-cut-off",
         Format("the image ends inside disk %d: its size field gives it %d bytes, "
                "the image holds %lld of them",
                disk.index, disk.size, static_cast<long long>(report.size - disk.offset))});
  }
  const TrailingBytes trailing = image.DescribeTrailingBytes();
  if (trailing.count > 0) {
    report.notes.push_back(
        {"trailing-bytes",
         Format("%d bytes follow the last disk, too few for another disk's header%s",
                trailing.count, trailing.allZero ? "; all are zero" : "")});
  }
  if (image.HasDiskPastIndex()) {
    report.notes.push_back(
        {"disks-past-64", Format("more disks follow the first %d, which no command reads; "
                                 "d88pick says so",
                                 kMaxDisks)});
    report.status = Worse(report.status, ExitStatus::kIncomplete);
  }
}

}  // namespace

ImageReport BuildImageReport(D88Image& image, const char* path) {
  ImageReport report;
  report.path = path;
  report.disks.reserve(static_cast<size_t>(image.GetDiskCount()));
  ReportRecorder recorder{image, report};
  RunDisks(image, recorder);
  // After the disk loop, whose reads take a stream's copy as far as it goes.
  const ImageFileFacts facts = image.DescribeFile();
  report.size = facts.size;
  report.notes = FileNotes(facts);
  CountDistinctDisks(report);
  AddSetNotes(image, report);
  // d88pick refuses an archive whose first disk gives no record, and reads
  // no disk past the index.
  const bool noDisk = report.disks.empty() || !report.disks[0].identifyingRead;
  if (facts.packed != PackedFormat::kNone && noDisk) {
    report.files.clear();
    report.status = ExitStatus::kNothingDone;
  }
  report.readError = image.HasReadError();
  if (report.readError) report.status = Worse(report.status, ExitStatus::kIncomplete);
  return report;
}

const char* KindName(DiskKind kind) {
  switch (kind) {
    case DiskKind::kProgram: return "program";
    case DiskKind::kUser:
    case DiskKind::kSecondUser: return "user";
    case DiskKind::kBlank: return "blank";
    case DiskKind::kCutOff: return "cut-off";
    case DiskKind::kShutOut: return "shut-out";
  }
  return "";
}
