#include "tool/report_model.h"

#include <algorithm>

#include "tool/disk_run.h"
#include "tool/geometry_notes.h"
#include "tool/text_format.h"

namespace {

void MapTracks(D88Image& image, DiskView& disk) {
  Geometry geometry;
  disk.slots.reserve(TrackTable::kTrackCount);
  for (int32_t t = 0; t < TrackTable::kTrackCount; ++t) {
    const Listing listing = ListTrack(image, t);
    disk.slots.push_back(ViewTrack(image, listing, t));
    Tally(geometry, listing, t);
  }
  disk.notes = GeometryNotes(geometry);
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

// Where the run stopped is the reader's to say; why, the map's.
FileView ViewFile(const DiskView& disk, const FileStep& step) {
  FileView file;
  file.region = step.region;
  file.read = step.read;
  if (step.run.stop != RunStop::kNone) {
    file.stopSlot = step.run.stopT;
    file.stopR = step.run.stopR;
    file.stopReason = WhyUnread(disk, file.stopSlot, file.stopR);
  }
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
    if (step.imageEndsInside) report.status = ExitStatus::kIncomplete;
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
  if (report.readError) report.status = ExitStatus::kIncomplete;
  return report;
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
