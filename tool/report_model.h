// d88info's record of an image: what the disk loop does on each disk, what the
// reader finds on its tracks, and why. The text view and the JSON document are
// both drawn from it, so that they never tell two stories.
#ifndef D88PICK_TOOL_REPORT_MODEL_H
#define D88PICK_TOOL_REPORT_MODEL_H

#include <cstdint>
#include <string>
#include <vector>

#include "image/d88_image.h"
#include "tool/disk_plan.h"
#include "tool/exit_status.h"
#include "tool/track_view.h"

struct FileView {
  Region region{};
  int32_t read = 0;  // bytes of the whole sectors read
  // For a file not read in full: the first sector that was not, and why.
  int32_t stopSlot = -1;
  int32_t stopR = -1;
  std::string stopReason;
};

struct DiskView {
  int32_t index = 0;
  bool selected = false;  // its header could be read
  int32_t offset = -1;
  int32_t size = 0;
  int32_t media = -1;
  std::string name;  // the raw bytes of the name
  // The first of the disks before this one that start at the same offset (a
  // size field of 0 leads back to the same header), or -1.
  int32_t sameOffsetAs = -1;
  DiskKind kind = DiskKind::kProgram;
  bool identifyingRead = false;
  bool imageEndsInside = false;    // blank because the image ends where its records should be
  std::string identifyingReason;   // why the identifying sector is not read, if it is not
  std::vector<std::string> notes;  // the disk's geometry, where it is not what d88pick reads
  std::vector<TrackView> slots;    // every slot, 0 to 163, with records or not
  std::vector<FileView> files;
};

// A file as it stands after the whole run.
struct ResultFile {
  const char* name = "";
  int32_t disk = 0;
  int32_t length = 0;
  int32_t read = 0;
  std::vector<int32_t> replaced;  // disks whose file of this name it replaced
};

struct ImageReport {
  std::vector<DiskView> disks;
  std::vector<ResultFile> files;  // in the order in which they are first written
  bool readError = false;
  // d88pick's exit status on these bytes, every file writable.
  ExitStatus status = ExitStatus::kDone;
};

// Runs the disk loop over an open image and records it.
ImageReport BuildImageReport(D88Image& image);

const char* KindName(DiskKind kind);  // "program", "user", "second-user", "blank"

// Ranges of ascending numbers as "0, 3-7, 9".
std::string NumberRanges(const std::vector<int32_t>& numbers);

#endif  // D88PICK_TOOL_REPORT_MODEL_H
