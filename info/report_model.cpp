#include "info/report_model.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "core/disk_run.h"
#include "core/disk_tally.h"
#include "core/files_left.h"
#include "core/record_order.h"
#include "core/text_format.h"
#include "info/geometry_notes.h"
#include "info/report_reasons.h"

namespace {

// The bytes of a disk are hashed a piece at a time through this.
constexpr int32_t kHashPiece = 64 * 1024;
static_assert(kHashPiece <= D88Image::kReadWindowSize, "a piece is one read");

std::string DigestHex(ReportDigest& digest) {
  uint8_t bytes[kDigestSize];
  return digest.Finish(bytes) ? Hex(bytes, sizeof bytes) : "";
}

// length bytes of the image from start on, as far as the image goes,
// hashed a piece at a time through the reader's window.
std::string HashBytes(D88Image& image, ReportDigest& digest, int64_t start, int64_t length) {
  std::vector<uint8_t> piece(kHashPiece);
  int64_t at = start;
  int64_t left = length;
  while (left > 0) {
    const int32_t asked = static_cast<int32_t>(std::min<int64_t>(left, kHashPiece));
    const int32_t got = image.ReadFileBytes(at, piece.data(), asked);
    digest.Add(piece.data(), static_cast<size_t>(got));
    if (got < asked) break;
    at += got;
    left -= got;
  }
  return DigestHex(digest);
}

// The selected disk's bytes as the image holds them: from its start for
// its size field, taken as the unsigned 32-bit count it is.
std::string HashDisk(D88Image& image, ReportDigest& digest) {
  return HashBytes(image, digest, image.GetDiskStart(), static_cast<uint32_t>(image.GetDiskSize()));
}

// The selected disk's content as d88diff compares it, hashed: for each slot
// of its table that lists records, the slot's number and count, then each
// record in the order of its ID (core/record_order.h) with its C, H, R, N,
// status, deleted mark, density, data size and the data bytes the image
// holds of it. What only the container holds (the header, where the tracks
// and records lie, their order in a slot) is left out.
std::string HashContent(D88Image& image, ReportDigest& digest) {
  std::vector<TrackRecord> records(static_cast<size_t>(kMostContentRecords));
  std::vector<uint8_t> data(0xFFFF);
  const int32_t slots = image.GetTableSlots();
  for (int32_t t = 0; t < slots; ++t) {
    if (image.GetTrackPosition(t) < 0) continue;
    const TrackListing listing = image.ListTrackRecords(t, records.data(), kMostContentRecords);
    if (listing.records == 0) continue;
    uint8_t slot[6];
    PutLE16(slot, t);
    PutLE32(slot + 2, listing.records);
    digest.Add(slot, sizeof slot);
    for (const KeyedRecord& keyed : InIdOrder(records.data(), listing.records)) {
      const TrackRecord& record = records[static_cast<size_t>(keyed.second)];
      uint8_t head[9] = {record.c,      record.h,           record.r,      record.n,
                         record.status, record.deletedMark, record.density};
      PutLE16(head + 7, record.dataSize);
      digest.Add(head, sizeof head);
      const int32_t held = image.ReadRecordData(record, data.data(), record.dataSize);
      digest.Add(data.data(), static_cast<size_t>(held));
    }
  }
  return DigestHex(digest);
}

// The slots whose views a summary's map works out in full: those that the
// disk's identifying sector and its files lie on.
SlotSet SlotsRead(DiskKind kind) {
  SlotSet slots;
  AddRegionSlots(kIdentifyingSector, slots);
  Region files[kMaxFilesPerDisk];
  const int32_t count = PlanFiles(kind, files);
  for (int32_t i = 0; i < count; ++i) AddRegionSlots(files[i], slots);
  return slots;
}

void MapTracks(D88Image& image, TrackBuffers& buffers, MapDetail detail, DiskView& disk) {
  Geometry geometry;
  const SlotSet read = SlotsRead(disk.kind);
  disk.slots.reserve(static_cast<size_t>(disk.tableSlots));
  for (int32_t t = 0; t < disk.tableSlots; ++t) {
    const Listing listing = ListTrack(image, buffers, t);
    const bool full = detail == MapDetail::kFull || read.Has(t);
    disk.slots.push_back(full ? ViewTrack(image, listing, t) : NoteTrack(listing, t));
    Tally(geometry, listing, t);
  }
  const Notes notes = GeometryNotes(geometry);
  disk.notes.insert(disk.notes.end(), notes.begin(), notes.end());
}

// A disk that repeats an earlier header names the first disk of that header.
void ReadHeader(D88Image& image, const DiskStep& step, DiskView& disk) {
  disk.offset = image.GetDiskStart();
  disk.size = image.GetDiskSize();
  disk.media = image.GetMediaType();
  disk.writeProtect = image.GetWriteProtect();
  disk.name = image.GetDiskName();
  disk.tableSlots = image.GetTableSlots();
  if (disk.tableSlots != TrackTable::kTrackCount) disk.notes.push_back(OlderTableNote());
  for (int32_t k = 0; k < step.index && step.repeat && disk.sameOffsetAs < 0; ++k) {
    if (image.GetIndexedOffset(k) == disk.offset) disk.sameOffsetAs = k;
  }
}

DiskView ViewDisk(D88Image& image, TrackBuffers& buffers, const DiskStep& step,
                  ReportDigest* digest, MapDetail detail) {
  DiskView disk;
  disk.index = step.index;
  disk.selected = step.selected;
  disk.kind = step.kind;
  disk.identifyingRead = step.identifyingRead;
  disk.imageEndsInside = step.imageEndsInside;
  disk.filesCutByEnd = step.filesCutByEnd;
  disk.anyRecordWhole = step.records == DiskRecords::kSome || step.records == DiskRecords::kShutOut;
  disk.records = step.records;
  if (step.selected) ReadHeader(image, step, disk);
  if (step.selected && digest != nullptr) {
    disk.sha256 = HashDisk(image, *digest);
    disk.contentSha256 = HashContent(image, *digest);
  }
  MapTracks(image, buffers, detail, disk);
  disk.identifyingValue = step.identifyingValue;
  if (!disk.identifyingRead) {
    disk.identifyingReason = WhyUnread(disk, kIdentifyingSector.t, kIdentifyingSector.r);
  }
  disk.kindReason = KindReason(disk);
  disk.passedOver = PassedOverReason(disk);
  // Its files are moved in as they are read: room for the most a disk gives
  // moves none twice.
  disk.files.reserve(kMaxFilesPerDisk);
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
FileView ViewFile(const D88Image& image, const DiskView& disk, const FileStep& step,
                  ReportDigest* digest) {
  FileView file;
  if (digest != nullptr) {
    digest->Add(step.data, static_cast<size_t>(step.region.length));
    file.sha256 = DigestHex(*digest);
  }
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

// The files as the run leaves them, each with the digest of the last file
// of its name.
void RecordResult(const FilesLeft& left, const std::string (&digests)[kFileCount],
                  ImageReport& report) {
  report.files.clear();
  report.files.reserve(static_cast<size_t>(left.Count()));
  for (const LeftFile& file : left) {
    ResultFile result;
    result.name = file.Name();
    result.disk = file.disk;
    result.length = file.Length();
    result.read = file.read;
    result.replaced.assign(file.replaced, file.replaced + file.replacedCount);
    result.sha256 = digests[file.index];
    report.files.push_back(std::move(result));
  }
}

// Records what the disk loop does: each disk with its map, each file read.
// A disk goes to the receiver when the loop leaves it, for the next disk or
// at the end of the loop, with all its files.
class ReportRecorder {
 public:
  ReportRecorder(D88Image& image, ImageReport& report, DiskReceiver& receiver, ReportDigest* digest,
                 MapDetail detail)
      : image(image), report(report), receiver(receiver), digest(digest), detail(detail) {}

  void OnDisk(const DiskStep& step) {
    Finish();
    disk = ViewDisk(image, *trackBuffers, step, digest, detail);
    started = true;
    ++report.diskCount;
    if (report.diskCount == 1) firstIdentifyingRead = step.identifyingRead;
    tally.Add(step);
    left->OnDisk(image, step);
    const bool damaged = step.kind == DiskKind::kCutOff || step.kind == DiskKind::kShutOut;
    if (damaged) report.status = ExitStatus::kIncomplete;
  }

  void OnFile(const FileStep& step) {
    disk.files.push_back(ViewFile(image, disk, step, digest));
    if (step.read < step.region.length) report.status = ExitStatus::kIncomplete;
    left->OnFile(step);
    const int32_t index = FileIndex(step.region.name);
    if (index >= 0) digests[index] = disk.files.back().sha256;
  }

  bool FirstIdentifyingRead() const { return firstIdentifyingRead; }

  // Hands the last disk over, and gives the report what the whole run
  // leaves.
  void Finish() {
    if (started) receiver.OnDisk(disk);
    started = false;
  }
  void Conclude() {
    Finish();
    tally.Finish(image);
    report.distinctDisks = tally.Distinct();
    report.zeroPadding = tally.ZeroPadding();
    // d88pick says where the image ends inside a header, as it is damage.
    if (tally.HeaderCutOff() >= 0 || tally.ShorterThanAHeader()) {
      report.status = ExitStatus::kIncomplete;
    }
    RecordResult(*left, digests, report);
  }

 private:
  D88Image& image;
  ImageReport& report;
  DiskReceiver& receiver;
  ReportDigest* digest;  // nullptr: no hashing
  MapDetail detail;
  // One set of buffers for every track that the report lists, left as they
  // are (a listing fills in what it holds): 150 kB that every image would
  // otherwise have zeroed.
  std::unique_ptr<TrackBuffers> trackBuffers{new TrackBuffers};
  std::unique_ptr<FilesLeft> left = std::make_unique<FilesLeft>();
  std::string digests[kFileCount];  // of the last file of each name
  DiskTally tally;
  DiskView disk;
  bool started = false;
  bool firstIdentifyingRead = false;
};

// What the set as a whole shows beyond its first disk, from the index alone:
// every later disk that the image's end cuts into, bytes after the last disk
// too few for another, and disks past the ones that are read.
void AddSetNotes(D88Image& image, ImageReport& report) {
  const int32_t count = image.GetDiskCount();
  for (int32_t j = 1; j < count && report.size >= 0; ++j) {
    const int32_t offset = image.GetIndexedOffset(j);
    const int32_t size = image.GetIndexedSize(j);
    bool repeat = false;
    for (int32_t k = 0; k < j && !repeat; ++k) repeat = image.GetIndexedOffset(k) == offset;
    if (repeat || size <= 0 || int64_t{offset} + size <= report.size) continue;
    report.notes.push_back(
        MakeNote("disk-cut-off", "note:disk-cut-off",
                 {Number("disk", j), Number("size", size), Number("held", report.size - offset)}));
  }
  const TrailingBytes trailing = image.DescribeTrailingBytes();
  // A file shorter than a header is said to be so, rather than to hold bytes
  // after a disk.
  if (trailing.count > 0 && image.GetDiskCount() > 0) {
    const bool one = trailing.count == 1;
    const char* key =
        one ? (trailing.allZero ? "note:trailing-bytes.one-zero" : "note:trailing-bytes.one-cut")
            : (trailing.allZero ? "note:trailing-bytes.many-zero" : "note:trailing-bytes.many-cut");
    report.notes.push_back(
        MakeNote("trailing-bytes", key,
                 {Number("count", trailing.count), Number("disk", image.GetDiskCount())}));
  }
  if (image.HasDiskPastIndex()) {
    report.notes.push_back(
        MakeNote("disks-past-64", "note:disks-past-64", {Number("disks", kMaxDisks)}));
  }
}

// The file as a whole, after the disk loop, whose reads take a stream's copy
// as far as it goes; firstDiskReads: whether its first disk's identifying
// sector is read in full, as the loop found it.
void DescribeImage(D88Image& image, bool firstDiskReads, ImageReport& report) {
  const ImageFileFacts facts = image.DescribeFile();
  report.size = facts.size;
  report.notes = FileNotes(facts, firstDiskReads);
  AddSetNotes(image, report);
}

// A receiver that lets every disk go.
class NoDisks final : public DiskReceiver {
 public:
  void OnDisk(const DiskView&) override {}
};

}  // namespace

ImageReport BuildImageReport(D88Image& image, DiskLoop& loop, const char* path, DiskReceiver& disks,
                             ReportDigest* digest, MapDetail detail) {
  ImageReport report;
  report.path = path;
  ReportRecorder recorder(image, report, disks, digest, detail);
  RunDisks(image, loop, recorder);
  recorder.Conclude();
  DescribeImage(image, recorder.FirstIdentifyingRead(), report);
  // d88pick refuses an archive whose first disk gives no record, and reads
  // no disk past the index.
  if (image.RecognisePacked() != PackedFormat::kNone && !recorder.FirstIdentifyingRead()) {
    report.files.clear();
    report.status = ExitStatus::kNothingDone;
  }
  if (image.HasDiskPastIndex()) report.status = Worse(report.status, ExitStatus::kIncomplete);
  report.readError = image.HasReadError();
  if (report.readError) report.status = Worse(report.status, ExitStatus::kIncomplete);
  return report;
}

std::string HashImage(D88Image& image, ReportDigest& digest) {
  return HashBytes(image, digest, 0, INT64_MAX);
}

ImageReport ReportHead(D88Image& image, DiskLoop& loop, const char* path) {
  if (image.DescribeFile().size < 0) {
    NoDisks none;
    BuildImageReport(image, loop, path, none);
  }
  ImageReport head;
  head.path = path;
  DescribeImage(image, FirstIdentifyingSectorWhole(image, loop), head);
  return head;
}
