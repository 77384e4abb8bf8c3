// The one disk loop of both commands: every disk in file order, selected with
// the sector range 1 to 16, classified, its files planned and read. What is
// done with each result is the caller's: d88pick writes the files, d88info
// records what it sees. What d88info shows is then what d88pick does, down to
// which files remain at the end of a run.
#ifndef D88PICK_TOOL_DISK_RUN_H
#define D88PICK_TOOL_DISK_RUN_H

#include <cstdint>

#include "image/d88_image.h"
#include "tool/disk_plan.h"

// One disk, selected and classified, before its files are read.
struct DiskStep {
  int32_t index;
  bool selected;  // its header could be read
  DiskKind kind;
  bool identifyingRead;  // the identifying sector was read in full
  // Where the identifying byte lies in the image; -1 when the image gave none
  // (the sector is not there, or empty), and the disk took a zero for it.
  int64_t identifyingByte;
  // A blank disk whose slots lead past the end of the image: the image was
  // cut off inside it, which is damage rather than an unformatted disk.
  bool imageEndsInside;
};

// One file of a disk, read.
struct FileStep {
  int32_t disk;
  Region region;
  // region.length bytes: the sectors read, then what a sector cut off by the
  // end of the image held, then zeros.
  const uint8_t* data;
  int32_t read;   // bytes of the whole sectors read
  RunResult run;  // where and why the run stopped, when it did
  // Where each sector's bytes in data came from, in order: run.placeCount of
  // them, which cover data's first bytes; the zeros after them have none.
  const SectorPlace* places;
};

// Selects disk index with the sector range 1 to 16 and classifies it. A disk
// whose identifying sector reads nothing and whose track table leads to no
// record at all is blank: it gives no file and is not the user disk.
DiskStep StartDisk(D88Image& image, int32_t index, bool userDiskDone);

// Reads one planned file of the selected disk into the run's buffer.
FileStep ReadPlannedFile(D88Image& image, int32_t disk, const Region& region);

// Walks the disks of an open image, calling handler.OnDisk(const DiskStep&)
// for each disk and then handler.OnFile(const FileStep&) for each of its files,
// in the order d88pick writes them. A disk that cannot be selected reads as
// all zeros: a program disk whose files read nothing.
template <typename Handler>
void RunDisks(D88Image& image, Handler& handler) {
  bool userDiskDone = false;
  const int32_t diskCount = image.GetDiskCount();
  for (int32_t j = 0; j < diskCount; ++j) {
    const DiskStep disk = StartDisk(image, j, userDiskDone);
    handler.OnDisk(disk);
    Region files[kMaxFilesPerDisk];
    const int32_t fileCount = PlanFiles(disk.kind, files);
    for (int32_t i = 0; i < fileCount; ++i) handler.OnFile(ReadPlannedFile(image, j, files[i]));
    if (disk.kind == DiskKind::kUser) userDiskDone = true;
  }
}

#endif  // D88PICK_TOOL_DISK_RUN_H
