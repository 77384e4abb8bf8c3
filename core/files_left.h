// What a run of the disk loop leaves of d88pick's files, as its folder holds
// them at the end: for each name, the file of the last disk that cut it, in
// the place where the name was first written, with the disks whose file of
// that name it replaced. Every command that tells what d88pick leaves reads
// it here: d88info's result, d88put's plan, d88diff's files, a patch's and
// the page's.
#ifndef D88PICK_CORE_FILES_LEFT_H
#define D88PICK_CORE_FILES_LEFT_H

#include <cstdint>

#include "core/disk_plan.h"
#include "core/disk_run.h"

// One file as the run leaves it.
struct LeftFile {
  int32_t index = -1;  // its name's, in kFileNames
  int32_t disk = -1;   // the disk it was cut from
  Region region{};     // its name and run of sectors
  int32_t read = 0;    // bytes of the whole sectors read
  RunResult run;       // where and why the run stopped, when it did
  // Where its leading bytes lie in the image, run.placeCount places of
  // placed bytes in all; d88pick writes zeros after them.
  SectorPlace places[kLongestFileSectors] = {};
  int32_t placed = 0;
  uint8_t data[kLongestFileLength] = {};  // region.length bytes, as d88pick writes them
  // The disks whose file of this name it replaced, in the order they were cut.
  int32_t replaced[kMaxDisks] = {};
  int32_t replacedCount = 0;

  const char* Name() const { return region.name; }
  int32_t Length() const { return region.length; }
};

// A disk as the loop met it: its kind and its header's name, which a patch
// tells of the image it was made on.
struct DiskMet {
  DiskKind kind = DiskKind::kProgram;
  char name[ImageHeader::kNameFieldSize] = {};  // up to the first 0; empty without a header
};

// The loop's handler that keeps what a run leaves; a caller's handler hands
// its steps on to it. A later file of a name replaces the earlier one where
// that stood.
class FilesLeft {
 public:
  // Forgets every file and disk, for a run over another image.
  void Clear();

  // The disk's kind and name, read from the image while it is selected.
  void OnDisk(const D88Image& image, const DiskStep& disk);
  void OnFile(const FileStep& file);

  // The files in the order in which their names were first written.
  int32_t Count() const { return count; }
  const LeftFile& operator[](int32_t order) const { return files[order]; }
  const LeftFile* begin() const { return files; }
  const LeftFile* end() const { return files + count; }

  // The file of d88pick's name of that index, or of that name; nullptr when
  // the run leaves none.
  const LeftFile* Find(int32_t index) const;
  const LeftFile* Find(const char* name) const { return Find(FileIndex(name)); }

  // Whether the run leaves any of a program disk's files, or of a user disk's.
  bool AnyProgramFile() const;
  bool AnyUserFile() const;

  // The disks in the order the loop met them, every index of the image's.
  int32_t DiskCount() const { return diskCount; }
  const DiskMet& Disk(int32_t index) const { return disks[index]; }

 private:
  LeftFile files[kFileCount];
  int32_t count = 0;
  int32_t orderOf[kFileCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  DiskMet disks[kMaxDisks];
  int32_t diskCount = 0;
};

#endif  // D88PICK_CORE_FILES_LEFT_H
