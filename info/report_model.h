// d88info's record of an image: what the disk loop does on each disk, what the
// reader finds on its tracks, and why. The text view and the JSON document are
// both drawn from it, so that they never tell two stories. It is handed out a
// disk at a time, as the loop leaves each, so that a view holds one disk's
// record at most, whatever the image holds.
#ifndef D88PICK_INFO_REPORT_MODEL_H
#define D88PICK_INFO_REPORT_MODEL_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/disk_plan.h"
#include "core/disk_run.h"
#include "core/exit_status.h"
#include "image/d88_image.h"
#include "info/report_digest.h"
#include "info/report_note.h"
#include "info/track_view.h"

// A sector of a file's run whose record the dump marks.
struct MarkedSector {
  int32_t slot = 0;
  int32_t r = 0;
  DumpMark mark;
};

struct FileView {
  Region region{};
  int32_t read = 0;  // bytes of the whole sectors read
  // For a file not read in full: the first sector that was not, and why.
  int32_t stopSlot = -1;
  int32_t stopR = -1;
  Note stop;
  // The sectors of its run that the dump marks, and a note for each kind of
  // mark among them.
  std::vector<MarkedSector> marked;
  Notes notes;
  // The SHA-256 of the bytes d88pick writes, in hex, when the report hashes
  // (empty otherwise, or when the digest could not be made).
  std::string sha256;
};

struct DiskView {
  int32_t index = 0;
  bool selected = false;  // its header could be read
  int32_t offset = -1;
  int32_t size = 0;
  int32_t media = -1;
  int32_t writeProtect = -1;
  std::string name;  // the raw bytes of the name
  // The first of the disks before this one that start at the same offset (a
  // size field of 0 leads back to the same header), or -1.
  int32_t sameOffsetAs = -1;
  DiskKind kind = DiskKind::kProgram;
  bool identifyingRead = false;
  bool imageEndsInside = false;  // the image ends inside it: cut off
  // Of a later program disk: the files (bit k for kFileNames[k]) whose runs
  // the image's end cuts short, so that d88pick cuts none of its files.
  uint32_t filesCutByEnd = 0;
  bool anyRecordWhole = false;               // some slot leads to a whole record header
  DiskRecords records = DiskRecords::kSome;  // as the disk loop found them
  // Byte 0 of the identifying sector as the image holds it, or -1 when the
  // image gives no byte of it (d88pick then reads it as 0).
  int32_t identifyingValue = -1;
  Note identifyingReason;  // why the identifying sector is not read in full, if it is not
  Note kindReason;         // why the disk is of its kind
  Note passedOver;         // why d88pick passes the disk over, if it does
  int32_t tableSlots = TrackTable::kTrackCount;
  // The SHA-256 of the disk's bytes, as HashDisk takes them, in hex, when
  // the report hashes and the header could be read (empty otherwise); and
  // of its content alone, the records of its slots as d88diff compares
  // them, which two dumps of the same disks share whatever their headers.
  std::string sha256;
  std::string contentSha256;
  Notes notes;                   // the disk's table and geometry, where not what d88pick reads
  std::vector<TrackView> slots;  // every slot of the table, with records or not
  std::vector<FileView> files;
};

// A file as it stands after the whole run.
struct ResultFile {
  const char* name = "";
  int32_t disk = 0;
  int32_t length = 0;
  int32_t read = 0;
  std::vector<int32_t> replaced;  // disks whose file of this name it replaced
  std::string sha256;             // as its FileView has it
};

// What the report says of the image as a whole; its disks go to a
// DiskReceiver one by one.
struct ImageReport {
  std::string path;   // as the command line gives it
  int64_t size = -1;  // of the file; -1 for a stream not read to its end
  Notes notes;        // on the file as a whole: whether it is a D88 image at all
  int32_t diskCount = 0;
  // Disks at offsets of their own, not counting the zero padding after the
  // last of them (blank headers whose size field of 0 repeats them).
  int32_t distinctDisks = 0;
  bool zeroPadding = false;
  std::vector<ResultFile> files;  // in the order in which they are first written
  bool readError = false;
  // d88pick's exit status on these bytes, every file writable.
  ExitStatus status = ExitStatus::kDone;
};

// Takes each disk of a report, whole with its map and its files, once the
// disk loop has left it. The disk is valid during the call only.
class DiskReceiver {
 public:
  virtual void OnDisk(const DiskView& disk) = 0;

 protected:
  ~DiskReceiver() = default;
};

// How much of each disk's map a report works out: every slot's view in
// full, or what a line of the summary shows of it. The summary's map has
// every slot's records and notes, and the geometry's notes, but the cells,
// odd IDs and marked records only of the slots that the disk's identifying
// sector and files lie on, which the files' marks and reasons are drawn
// from: every other field of the report is the same.
enum class MapDetail { kFull, kSummary };

// Runs the disk loop over an open image, named path, hands each disk's record
// to disks, and returns the rest of the report. Given a digest, it hashes
// each disk and each file.
ImageReport BuildImageReport(D88Image& image, DiskLoop& loop, const char* path, DiskReceiver& disks,
                             ReportDigest* digest = nullptr, MapDetail detail = MapDetail::kFull);

// The file's facts as BuildImageReport gives them after its disk loop (path,
// size and notes; no disk and no file), before any disk is reported. A
// stream's size is known only once the loop's reads have taken its copy as
// far as they go: while no read has reached a stream's end, the loop is run
// here once, its disks let go, so that a view can give the size first.
ImageReport ReportHead(D88Image& image, DiskLoop& loop, const char* path);

// The SHA-256, in hex, of every byte of the image file, as far as it goes;
// "" when the digest could not be made.
std::string HashImage(D88Image& image, ReportDigest& digest);

#endif  // D88PICK_INFO_REPORT_MODEL_H
