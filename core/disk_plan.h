// What the tool cuts out of a disk: how a disk is classified, which runs of
// sectors become which files, and how one run is read. The disk loop of
// core/disk_run.h puts them together for both commands.
#ifndef D88PICK_CORE_DISK_PLAN_H
#define D88PICK_CORE_DISK_PLAN_H

#include <cstdint>

#include "image/d88_image.h"

enum class DiskKind {
  kProgram,     // any identifying byte but '2': DEMO, P1, P2
  kUser,        // the first user or scenario disk: M1 to M9
  kSecondUser,  // a later user or scenario disk: passed over
  kBlank,       // holds no record at all: passed over
  // The image ends inside the disk before its identifying sector is whole,
  // or right after its header: its kind cannot be known, and nothing is cut
  // from it, so that a user disk's sectors never become a program disk's
  // files. Or a program disk after another, whose files the image's end
  // cuts short: the good files of the disks before it stay.
  kCutOff,
  // Its slots lead to records, but its size field shuts every one of them out
  // of the reads: nothing can be cut from it.
  kShutOut,
};

// One output file: its name and the run of sectors it holds.
struct Region {
  const char* name;
  int32_t t;
  int32_t c;
  int32_t h;
  int32_t r;
  int32_t n;
  int32_t length;
};

// Every geometry value is fixed: 256-byte sectors numbered 1 to 16 on every
// track, track slot = 2 * cylinder + head.
constexpr int32_t kSizeCode = 1;
constexpr int32_t kSectorSize = 128 << kSizeCode;
constexpr int32_t kFirstSector = 1;
constexpr int32_t kLastSector = 16;
constexpr int32_t kSectorsPerTrack = kLastSector - kFirstSector + 1;

// Byte 0 of this sector ('2') marks a user or scenario disk; any other value
// a program disk.
constexpr Region kIdentifyingSector = {"", 1, 0, 1, 1, kSizeCode, kSectorSize};
constexpr uint8_t kUserDiskMark = 50;

// The files of a program disk, in the order they are written.
constexpr int32_t kProgramFileCount = 3;
// DEMO's sectors: no file is longer.
constexpr int32_t kLongestFileSectors = 16;
constexpr int32_t kLongestFileLength = kLongestFileSectors * kSectorSize;

constexpr int32_t kUserFileCount = 9;
constexpr int32_t kUserFileSectors = 7;
constexpr int32_t kUserFileLength = kUserFileSectors * kSectorSize;
constexpr int32_t kMaxFilesPerDisk = kUserFileCount;
static_assert(kUserFileSectors <= kLongestFileSectors, "DEMO is the longest file");

// Every name d88pick writes: a program disk's DEMO, P1 and P2, then a user
// disk's M1 to M9. A file's index is its place here.
constexpr int32_t kFileCount = kProgramFileCount + kUserFileCount;
inline constexpr const char* kFileNames[kFileCount] = {"DEMO", "P1", "P2", "M1", "M2", "M3",
                                                       "M4",   "M5", "M6", "M7", "M8", "M9"};

inline constexpr Region ExtractionPlan[kProgramFileCount] = {
    {kFileNames[0], 2, 1, 0, 1, kSizeCode, kLongestFileLength},
    {kFileNames[1], 0, 0, 0, 8, kSizeCode, 8 * kSectorSize},
    {kFileNames[2], 9, 4, 1, 9, kSizeCode, 8 * kSectorSize},
};

// M1 to M9 take the 63 consecutive sectors of this run, seven each.
constexpr Region kUserFilesRun = {
    "", 1, 0, 1, kFirstSector, kSizeCode, kUserFileCount* kUserFileLength};

// The slots that a run of region reads, as runs step from a sector to the
// next (the sector range 1 to 16 on every slot), added to slots.
constexpr void AddRegionSlots(const Region& region, SlotSet& slots) {
  const int32_t sectors = (region.length + kSectorSize - 1) / kSectorSize;
  const int32_t lastSector = region.r - kFirstSector + sectors - 1;
  for (int32_t t = region.t; t <= region.t + lastSector / kSectorsPerTrack; ++t) slots.Add(t);
}

// The slots that the disk loop reads on every disk before it knows its kind
// (the identifying sector's and a program disk's files'), and those of the
// user disk's files: the reader's plan (D88Image::PlanReads).
constexpr SlotSet DiskStartSlots() {
  SlotSet slots;
  AddRegionSlots(kIdentifyingSector, slots);
  for (const Region& region : ExtractionPlan) AddRegionSlots(region, slots);
  return slots;
}
constexpr SlotSet UserFileSlots() {
  SlotSet slots;
  AddRegionSlots(kUserFilesRun, slots);
  return slots;
}
inline constexpr SlotSet kDiskStartSlots = DiskStartSlots();
inline constexpr SlotSet kUserFileSlots = UserFileSlots();

// The index of d88pick's file called name, or -1 for any other name.
int32_t FileIndex(const char* name);

// Whether the file of that index is a user disk's (M1 to M9).
constexpr bool IsUserFile(int32_t index) {
  return index >= kProgramFileCount && index < kFileCount;
}

// The length d88pick gives the file of that index, or 0 for none.
int32_t FileLength(int32_t index);

// The buffer every read of a run goes into and every file is written from.
// It keeps the 327,680 bytes (0x50000) that the tool has always given it;
// the longest run, DEMO's, fills 4,096 of them.
constexpr int32_t kTransferBufferSize = 0x50000;

// The word for a kind of disk, as the report and a patch spell it:
// "program", "user" (either user disk), "blank", "cut-off", "shut-out".
const char* DiskKindName(DiskKind kind);

// The kind of a disk whose identifying sector starts with identifyingValue.
// An unreadable sector reads as zeros: a program disk.
DiskKind ClassifyByMark(uint8_t identifyingValue, bool userDiskDone);

// Fills files with the regions cut from a disk of that kind, in the order they
// are written; returns how many.
int32_t PlanFiles(DiskKind kind, Region (&files)[kMaxFilesPerDisk]);

// Reads a region's run of sectors into buffer, clearing what comes after the
// bytes the run delivers so that bytes it does not reach are zero: the bytes
// read in full sectors, and where and why the run stopped; and, given room
// for them, where in the image each sector's bytes lie (kLongestFileSectors
// places hold any file's).
RunResult ReadRegion(D88Image& image, const Region& region, uint8_t* buffer,
                     SectorPlace* places = nullptr, int32_t maxPlaces = 0);

#endif  // D88PICK_CORE_DISK_PLAN_H
