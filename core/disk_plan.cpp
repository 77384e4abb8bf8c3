/*
 * Turns the first byte of a disk's identifying sector into a kind, a kind into a list of sector
 * runs, and a run into a buffer of fixed length. ClassifyByMark yields only the program and user
 * kinds; the others have to come from its callers. No state is kept here, so whether a user disk
 * was already done is passed in.
 */
#include "core/disk_plan.h"

#include <cstring>

#include "image/d88_image.h"

namespace {

// M1 to M9 take the 63 consecutive sectors of kUserFilesRun, seven each;
// each start is stepped here rather than taken from where a read stopped, so a
// short read does not shift the files after it.
int32_t PlanUserFiles(Region (&files)[kMaxFilesPerDisk]) {
  int32_t t = kUserFilesRun.t;
  int32_t s = kUserFilesRun.r - kFirstSector;  // zero-based sector position within track t
  for (int32_t k = 0; k < kUserFileCount; ++k) {
    files[k] = {kFileNames[kProgramFileCount + k],
                t,
                t >> 1,
                t & 1,
                kFirstSector + s,
                kSizeCode,
                kUserFileLength};
    s += kUserFileSectors;
    // Seven is less than a track's 16 sectors, so one subtraction is enough: M3 starts at slot 1,
    // sector 15, and stepping to position 21 puts M4 at slot 2, sector 6.
    if (s >= kSectorsPerTrack) {
      s -= kSectorsPerTrack;
      ++t;
    }
  }
  return kUserFileCount;
}

}  // namespace

RunResult ReadRegion(D88Image& image, const Region& region, uint8_t* buffer, SectorPlace* places,
                     int32_t maxPlaces) {
  const RunResult run = image.ReadRun(region.t, region.c, region.h, region.r, region.n, buffer,
                                      region.length, places, maxPlaces);
  // Keeps bytes of an earlier read out of a short file; relies on delivered never exceeding
  // region.length.
  std::memset(buffer + run.delivered, 0, static_cast<size_t>(region.length - run.delivered));
  return run;
}

int32_t FileIndex(const char* name) {
  for (int32_t i = 0; i < kFileCount; ++i) {
    if (std::strcmp(kFileNames[i], name) == 0) return i;
  }
  return -1;
}

int32_t FileLength(int32_t index) {
  if (index < 0 || index >= kFileCount) return 0;
  // Past the range check, an index that is not a user file's is 0 to 2, within ExtractionPlan.
  return IsUserFile(index) ? kUserFileLength : ExtractionPlan[index].length;
}

const char* DiskKindName(DiskKind kind) {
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

DiskKind ClassifyByMark(uint8_t identifyingValue, bool userDiskDone) {
  if (identifyingValue != kUserDiskMark) return DiskKind::kProgram;
  return userDiskDone ? DiskKind::kSecondUser : DiskKind::kUser;
}

int32_t PlanFiles(DiskKind kind, Region (&files)[kMaxFilesPerDisk]) {
  switch (kind) {
    case DiskKind::kProgram:
      for (int32_t i = 0; i < kProgramFileCount; ++i) files[i] = ExtractionPlan[i];
      return kProgramFileCount;
    case DiskKind::kUser: return PlanUserFiles(files);
    case DiskKind::kSecondUser:
    case DiskKind::kBlank:
    case DiskKind::kCutOff:
    // files stays untouched for these kinds, so callers must go by the returned count.
    case DiskKind::kShutOut: break;
  }
  return 0;
}
