#include "core/disk_run.h"

#include <cstddef>

namespace {

// Whether disk index starts where an earlier disk of the index starts.
bool RepeatsEarlierHeader(D88Image& image, int32_t index) {
  const int32_t start = image.GetIndexedOffset(index);
  for (int32_t k = 0; k < index; ++k) {
    if (image.GetIndexedOffset(k) == start) return true;
  }
  return false;
}

// The selected disk's header gives neither a size nor a name (as none does
// when it could not be read).
bool HeaderIsBlank(const D88Image& image) {
  return image.GetDiskSize() == 0 && image.GetDiskName()[0] == '\0';
}

// Reads the program files of the selected disk side by side into the loop's
// buffers, and returns those whose runs the image's end cuts short (a walk
// reaching the end before the record, or the end inside its data): bit k for
// kFileNames[k].
uint32_t ProgramFilesCutByEnd(D88Image& image, DiskLoop& loop) {
  uint32_t cut = 0;
  for (int32_t k = 0; k < kProgramFileCount; ++k) {
    const ptrdiff_t at = k;
    const RunResult run =
        ReadRegion(image, ExtractionPlan[k], loop.transfer + at * kLongestFileLength,
                   loop.places + at * kLongestFileSectors, kLongestFileSectors);
    loop.programRuns[k] = run;
    if (run.stop == RunStop::kImageEnds || run.stop == RunStop::kCutOff) cut |= 1U << k;
  }
  return cut;
}

}  // namespace

DiskStep StartDisk(D88Image& image, DiskLoop& loop, int32_t index, const RunSoFar& run) {
  DiskStep disk{};
  disk.index = index;
  disk.selected = image.SelectDisk(index);
  image.SetSectorRange(kFirstSector, kLastSector);
  const RunResult identifying =
      ReadRegion(image, kIdentifyingSector, loop.transfer, loop.places, kLongestFileSectors);
  disk.identifyingRead = identifying.bytes == kSectorSize;
  const bool given = identifying.placeCount > 0;
  disk.identifyingPosition = given ? loop.places[0].position : -1;
  disk.identifyingValue = given ? loop.transfer[0] : -1;
  disk.kind = ClassifyByMark(loop.transfer[0], run.userDiskDone);
  disk.records = DiskRecords::kSome;
  disk.sizeWithinImage = true;
  disk.repeat = disk.selected && RepeatsEarlierHeader(image, index);
  // Only a disk whose identifying sector is not there in full can be
  // anything but its mark's kind, so an ordinary disk costs no look at its
  // other slots; but for a program disk after another, whose files the
  // image's end may cut short.
  if (disk.identifyingRead) {
    if (disk.kind == DiskKind::kProgram && run.programFilesCut) {
      disk.filesCutByEnd = ProgramFilesCutByEnd(image, loop);
      disk.programFilesRead = true;
      if (disk.filesCutByEnd != 0) {
        disk.kind = DiskKind::kCutOff;
        disk.imageEndsInside = true;
      }
    }
    return disk;
  }
  disk.records = image.FindAnyRecord();
  const int64_t imageSize = image.GetFileSize();
  disk.sizeWithinImage = image.GetDiskSize() > 0 && imageSize >= 0 &&
                         int64_t{image.GetDiskStart()} + image.GetDiskSize() <= imageSize;
  const bool cutBeforeWhole =
      identifying.stop == RunStop::kImageEnds || identifying.stop == RunStop::kCutOff;
  if (cutBeforeWhole || disk.records == DiskRecords::kImageEnds) {
    disk.kind = DiskKind::kCutOff;
    disk.imageEndsInside = true;
  } else if (disk.records == DiskRecords::kShutOut) {
    disk.kind = DiskKind::kShutOut;
  } else if (disk.records == DiskRecords::kNone) {
    disk.kind = DiskKind::kBlank;
    disk.zeroPadding = HeaderIsBlank(image);
  }
  return disk;
}

bool FirstIdentifyingSectorWhole(D88Image& image, DiskLoop& loop) {
  if (image.GetDiskCount() == 0 || !image.SelectDisk(0)) return false;
  image.SetSectorRange(kFirstSector, kLastSector);
  return ReadRegion(image, kIdentifyingSector, loop.transfer).bytes == kSectorSize;
}

PackedFormat RefusedArchive(D88Image& image, DiskLoop& loop) {
  const PackedFormat packed = image.RecognisePacked();
  if (packed == PackedFormat::kNone || FirstIdentifyingSectorWhole(image, loop)) {
    return PackedFormat::kNone;
  }
  return packed;
}

FileStep ReadPlannedFile(D88Image& image, DiskLoop& loop, int32_t disk, const Region& region) {
  const RunResult run = ReadRegion(image, region, loop.transfer, loop.places, kLongestFileSectors);
  return {disk, region, loop.transfer, run.bytes, run, loop.places};
}

// The program files that StartDisk read are the plan's, in its order.
FileStep PlannedFile(D88Image& image, DiskLoop& loop, const DiskStep& disk, int32_t i,
                     const Region& region) {
  if (!disk.programFilesRead) return ReadPlannedFile(image, loop, disk.index, region);
  const RunResult& run = loop.programRuns[i];
  const ptrdiff_t at = i;
  return {disk.index, region, loop.transfer + at * kLongestFileLength,
          run.bytes,  run,    loop.places + at * kLongestFileSectors};
}
