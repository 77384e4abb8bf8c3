// The one disk loop of both commands: every disk in file order, selected with
// the sector range 1 to 16, classified, its files planned and read. What is
// done with each result is the caller's: d88pick writes the files, d88info
// records what it sees. What d88info shows is then what d88pick does, down to
// which files remain at the end of a run.
#ifndef D88PICK_CORE_DISK_RUN_H
#define D88PICK_CORE_DISK_RUN_H

#include <cstdint>

#include "core/disk_plan.h"
#include "image/d88_image.h"

// One disk, selected and classified, before its files are read.
struct DiskStep {
  int32_t index;
  bool selected;  // its header could be read
  DiskKind kind;
  bool identifyingRead;  // the identifying sector was read in full
  // Where the identifying byte lies in the image, and its value; -1 for both
  // when the image gave none (the sector is not there, or empty), and the
  // disk took a zero for it.
  int64_t identifyingPosition;
  int32_t identifyingValue;
  // The image ends inside the disk (kCutOff): damage rather than an
  // unformatted disk.
  bool imageEndsInside;
  // Of a program disk whose identifying sector is whole, but after an
  // earlier one: the files (bit k for kFileNames[k]) whose runs the image's
  // end cuts short. The disk is then cut off, so that a dump cut there
  // replaces none of the good files of the disks before it.
  uint32_t filesCutByEnd;
  // What the disk's slots lead to, when its identifying sector is not read
  // in full (kSome otherwise, unlooked at).
  DiskRecords records;
  // Whether the image holds every byte that the size field gives the disk.
  bool sizeWithinImage;
  // It starts where an earlier disk of the index starts: a size field of 0
  // leads back to the same header, which is then indexed again.
  bool repeat;
  // A blank disk whose header gives neither a size nor a name: zero padding
  // where no other disk follows it.
  bool zeroPadding;
  // The program files were read already, to see whether the image's end cuts
  // them (filesCutByEnd): the loop's buffers hold them (DiskLoop).
  bool programFilesRead;
};

// The buffers of one disk loop: every read of a run goes into transfer, and
// each file is handed on from it; places says where each sector's bytes came
// from. A caller keeps one beside its reader, and a step's pointers into it
// hold until the loop's next read. The program files of a disk whose files
// are read before they are handed on (DiskStep::programFilesRead) lie side
// by side: file k from transfer + k * kLongestFileLength on, its places from
// places + k * kLongestFileSectors, its run in programRuns[k].
struct DiskLoop {
  uint8_t transfer[kTransferBufferSize];
  SectorPlace places[kProgramFileCount * kLongestFileSectors];
  RunResult programRuns[kProgramFileCount];
};
static_assert(kProgramFileCount * kLongestFileLength <= kTransferBufferSize,
              "the program files fit side by side");

// One file of a disk, read.
struct FileStep {
  int32_t disk;
  Region region;
  // region.length bytes in the loop's transfer buffer: the sectors read,
  // then what a sector cut off by the end of the image held, then zeros.
  const uint8_t* data;
  int32_t read;   // bytes of the whole sectors read
  RunResult run;  // where and why the run stopped, when it did
  // Where each sector's bytes in data came from, in order: run.placeCount of
  // them, which cover data's first bytes; the zeros after them have none.
  const SectorPlace* places;
};

// What a run has done before a disk, which the disk's kind depends on.
struct RunSoFar {
  bool userDiskDone = false;     // the first user or scenario disk is cut
  bool programFilesCut = false;  // a program disk's files are cut
};

// Selects disk index with the sector range 1 to 16 and classifies it. A disk
// whose identifying sector reads nothing and whose track table leads to no
// record at all is blank: it gives no file and is not the user disk. One
// that the image's end cuts off before its identifying sector is whole, or
// whose size field shuts out all its records, gives no file either; nor does
// a later program disk whose files the image's end cuts short. Whether it
// repeats an earlier disk's header, and whether it is zero padding, is said
// too.
DiskStep StartDisk(D88Image& image, DiskLoop& loop, int32_t index, const RunSoFar& run);

// Whether the image has a first disk whose identifying sector is read in
// full: an archive's bytes that happen to read as a header give none, while
// a disk whose name merely starts like an archive's signature does.
bool FirstIdentifyingSectorWhole(D88Image& image, DiskLoop& loop);

// The packed format that every command refuses the image as, as d88pick
// does: the file starts with an archive's signature and has no such first
// disk. kNone for an image to read.
PackedFormat RefusedArchive(D88Image& image, DiskLoop& loop);

// Whether the disk is a first disk that reaches past the image's end without
// a record at all: such an image may be none, text say, whose bytes read as
// a header.
inline bool ReadsAsNoImage(const DiskStep& disk) {
  return disk.index == 0 && disk.kind == DiskKind::kCutOff &&
         disk.records == DiskRecords::kImageEnds && !disk.sizeWithinImage;
}

// Reads one planned file of the selected disk into the loop's buffer.
FileStep ReadPlannedFile(D88Image& image, DiskLoop& loop, int32_t disk, const Region& region);

// File i of disk: read now, or held from StartDisk's read of the program
// files.
FileStep PlannedFile(D88Image& image, DiskLoop& loop, const DiskStep& disk, int32_t i,
                     const Region& region);

// Walks the disks of an open image, calling handler.OnDisk(const DiskStep&)
// for each disk and then handler.OnFile(const FileStep&) for each of its files,
// in the order d88pick writes them. A disk that cannot be selected reads as
// all zeros: a program disk whose files read nothing. The reader is told
// which slots the loop reads, disk by disk, and told nothing once it ends.
template <typename Handler>
void RunDisks(D88Image& image, DiskLoop& loop, Handler& handler) {
  RunSoFar run;
  for (int32_t j = 0;; ++j) {
    image.PlanReads(kDiskStartSlots);
    if (!image.HasDisk(j)) break;
    const DiskStep disk = StartDisk(image, loop, j, run);
    handler.OnDisk(disk);
    if (disk.kind == DiskKind::kUser) image.PlanReads(kUserFileSlots);
    Region files[kMaxFilesPerDisk];
    const int32_t fileCount = PlanFiles(disk.kind, files);
    for (int32_t i = 0; i < fileCount; ++i) {
      handler.OnFile(PlannedFile(image, loop, disk, i, files[i]));
    }
    if (disk.kind == DiskKind::kUser) run.userDiskDone = true;
    if (disk.kind == DiskKind::kProgram) run.programFilesCut = true;
  }
  image.PlanReads(SlotSet());
}

#endif  // D88PICK_CORE_DISK_RUN_H
