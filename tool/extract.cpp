#include "tool/extract.h"

#include <cstdio>

#include "image/d88_image.h"
#include "tool/console.h"
#include "tool/disk_run.h"
#include "tool/messages.h"
#include "tool/output_file.h"

namespace {

// Standard output is fully buffered when it is not a terminal; flushing it
// before a complaint keeps each complaint after the file name it is about
// when both streams go to one place (2>&1).
void FlushProgress() { std::fflush(stdout); }

// Writes a cut file and says on standard error why, when it is not written.
bool WriteCutFile(const D88Image& image, const char* name, const uint8_t* data, int32_t length) {
  const OutputResult result = WriteOutputFile(name, data, length, image.GetFileIdentity());
  if (result == OutputResult::kWritten) return true;
  FlushProgress();
  const char* why = result == OutputResult::kIsTheImage     ? msg::kIsTheImage
                    : result == OutputResult::kCannotCreate ? msg::kCreateError
                                                            : msg::kWriteError;
  PrintText(stderr, "%s: %s", name, why);
  return false;
}

// Announces each disk it cuts and writes each file as the loop reads it; a
// later user or scenario disk, and a disk that holds no record, are passed
// over in silence, but for a disk that the image's end cuts off.
struct FileWriter {
  const D88Image& image;
  bool allWritten = true;

  void OnDisk(const DiskStep& disk) {
    switch (disk.kind) {
      case DiskKind::kProgram: PutText(msg::kProgramDisk, stdout); break;
      case DiskKind::kUser: PutText(msg::kUserDisk, stdout); break;
      case DiskKind::kSecondUser: break;
      case DiskKind::kBlank:
        if (disk.imageEndsInside) {
          FlushProgress();
          PrintText(stderr, "%s%d%s", msg::kImageEndsInDisk, disk.index, msg::kImageEndsInDiskEnd);
          allWritten = false;
        }
        break;
    }
  }

  void OnFile(const FileStep& file) {
    const Region& region = file.region;
    std::printf("%s\n", region.name);
    if (file.read != region.length) {
      FlushProgress();
      PrintText(stderr, "%s: %d%s%d%s", region.name, region.length, msg::kShortReadOf, file.read,
                msg::kShortReadOnly);
      allWritten = false;
    }
    if (!WriteCutFile(image, region.name, file.data, region.length)) allWritten = false;
  }
};

}  // namespace

bool ExtractAllDisks(D88Image& image) {
  FileWriter writer{image};
  RunDisks(image, writer);
  if (image.HasReadError()) {
    FlushProgress();
    PutText(msg::kImageReadError, stderr);
    writer.allWritten = false;
  }
  return writer.allWritten;
}
