#include "tool/disk_run.h"

namespace {

// Every read of a run goes into this buffer, and every file is written from it.
uint8_t transferBuffer[kTransferBufferSize];
// Where the sectors of the last read came from.
SectorPlace sectorPlaces[kLongestFileSectors];

}  // namespace

DiskStep StartDisk(D88Image& image, int32_t index, bool userDiskDone) {
  DiskStep disk{};
  disk.index = index;
  disk.selected = image.SelectDisk(index);
  image.SetSectorRange(kFirstSector, kLastSector);
  const RunResult identifying =
      ReadRegion(image, kIdentifyingSector, transferBuffer, sectorPlaces, kLongestFileSectors);
  disk.identifyingRead = identifying.bytes == kSectorSize;
  disk.identifyingByte = identifying.placeCount > 0 ? sectorPlaces[0].position : -1;
  disk.kind = ClassifyByMark(transferBuffer[0], userDiskDone);
  // Only a disk whose identifying sector is not there can be blank, so an
  // ordinary disk costs no look at its other slots.
  if (!disk.identifyingRead) {
    const DiskRecords records = image.FindAnyRecord();
    if (records != DiskRecords::kSome) disk.kind = DiskKind::kBlank;
    disk.imageEndsInside = records == DiskRecords::kImageEnds;
  }
  return disk;
}

FileStep ReadPlannedFile(D88Image& image, int32_t disk, const Region& region) {
  const RunResult run =
      ReadRegion(image, region, transferBuffer, sectorPlaces, kLongestFileSectors);
  return {disk, region, transferBuffer, run.bytes, run, sectorPlaces};
}
