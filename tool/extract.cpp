#include "tool/extract.h"

#include <cstdio>

#include "image/d88_image.h"
#include "tool/messages.h"
#include "tool/output_file.h"

namespace {

// Every run is read into this buffer and every file written from it.
uint8_t transferBuffer[kTransferBufferSize];

// Standard output is fully buffered when it is not a terminal; flushing it
// before a complaint keeps each complaint after the file name it is about
// when both streams go to one place (2>&1 | iconv ...).
void FlushProgress() { std::fflush(stdout); }

// Writes a cut file and says on standard error why, when it is not written.
bool WriteCutFile(const D88Image& image, const char* name, const uint8_t* data, int32_t length) {
  const OutputResult result = WriteOutputFile(name, data, length, image.GetFileIdentity());
  if (result == OutputResult::kWritten) return true;
  FlushProgress();
  const char* why = result == OutputResult::kIsTheImage     ? msg::kIsTheImage
                    : result == OutputResult::kCannotCreate ? msg::kCreateError
                                                            : msg::kWriteError;
  std::fprintf(stderr, "%s: %s", name, why);
  return false;
}

}  // namespace

bool ExtractRegion(D88Image& image, const Region& region) {
  const int32_t got = ReadRegion(image, region, transferBuffer);
  std::printf("%s\n", region.name);
  const bool complete = got == region.length;
  if (!complete) {
    FlushProgress();
    std::fprintf(stderr, "%s: %d%s%d%s", region.name, region.length, msg::kShortReadOf, got,
                 msg::kShortReadOnly);
  }
  const bool written = WriteCutFile(image, region.name, transferBuffer, region.length);
  return complete && written;
}

bool ProcessDisk(D88Image& image, bool& userDiskDone) {
  const DiskKind kind = ClassifyDisk(image, userDiskDone, transferBuffer);
  if (kind == DiskKind::kSecondUser) return true;
  std::fputs(kind == DiskKind::kUser ? msg::kUserDisk : msg::kProgramDisk, stdout);
  Region files[kMaxFilesPerDisk];
  const int32_t fileCount = PlanFiles(kind, files);
  bool allWritten = true;
  for (int32_t i = 0; i < fileCount; ++i) {
    if (!ExtractRegion(image, files[i])) allWritten = false;
  }
  if (kind == DiskKind::kUser) userDiskDone = true;
  return allWritten;
}

bool ExtractAllDisks(D88Image& image) {
  bool userDiskDone = false;
  bool allWritten = true;
  const int32_t diskCount = image.GetDiskCount();
  for (int32_t j = 0; j < diskCount; ++j) {
    // A disk that cannot be selected reads as all zeros: a program disk whose
    // files are all incomplete, which ProcessDisk reports.
    image.SelectDisk(j);
    image.SetSectorRange(kFirstSector, kLastSector);
    if (!ProcessDisk(image, userDiskDone)) allWritten = false;
  }
  if (image.HasReadError()) {
    FlushProgress();
    std::fputs(msg::kImageReadError, stderr);
    allWritten = false;
  }
  return allWritten;
}
