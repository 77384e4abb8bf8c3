// Fuzz target: any bytes as an image file. Runs d88pick's whole extraction on
// them in a scratch folder of its own, d88info's whole report, then every
// reader operation, and aborts when a result breaks the bounds the reader
// promises.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "image/d88_image.h"
#include "tool/disk_report.h"
#include "tool/extract.h"

namespace {

constexpr char kImageName[] = "fuzz-image.d88";

void Check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
  }
}

bool WriteImage(const uint8_t* data, size_t size) {
  FILE* out = std::fopen(kImageName, "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(data, 1, size, out) == size;
  return std::fclose(out) == 0 && written;
}

// Sector IDs, lengths and ranges come from the input's last bytes, so the
// fuzzer can steer them too.
struct Steering {
  const uint8_t* data;
  size_t size;
  size_t next = 0;
  uint8_t Byte() { return size == 0 ? 0 : data[size - 1 - (next++ % size)]; }
};

void ExerciseReader(D88Image& image, Steering& steer) {
  static uint8_t buffer[70000];
  const int32_t diskCount = image.GetDiskCount();
  Check(diskCount >= 0 && diskCount <= 64, "disk count within 0..64");
  const int32_t disksToVisit = diskCount < 3 ? diskCount : 3;
  for (int32_t index = -1; index <= disksToVisit; ++index) {
    const bool selected = image.SelectDisk(index);
    Check(selected == (index >= 0 && index < diskCount), "selection of indexed disks only");
    Check(std::strlen(image.GetDiskName()) <= 16, "name of at most 16 bytes");
    const int32_t media = image.GetMediaType();
    Check(media >= -1 && media <= 255, "media type a byte or -1");
    image.SetSectorRange(1 + steer.Byte() % 4, 14 + steer.Byte() % 6);
    for (int32_t t = -1; t <= 164; t += (t < 12 ? 1 : 38)) {
      const int32_t idLength = steer.Byte() * 4 + steer.Byte() % 4;
      const int32_t ids = image.ReadTrackIds(t, buffer, idLength);
      Check(ids >= 0 && ids <= idLength && ids % 4 == 0, "whole IDs within the buffer");
      const int32_t c = steer.Byte() % 4, h = steer.Byte() % 2, r = steer.Byte() % 20;
      const int32_t n = steer.Byte() % 4;
      const int32_t maxLength = (steer.Byte() << 8) | steer.Byte();
      const int32_t got = image.ReadSector(t, c, h, r, n, buffer, maxLength);
      Check(got >= 0 && got <= maxLength, "sector within maxLength");
      const int32_t length = ((steer.Byte() % 32) << 8) | steer.Byte();
      const int32_t run = image.ReadSectors(t, c, h, r, n, buffer, length);
      Check(run >= 0 && run <= length, "run within length");
    }
  }
}

// d88info --json on the same bytes: names that do not decode, and whatever
// else the input holds, must never make the JSON library give up, and what it
// writes must be one valid JSON document.
void ReportAsJson() {
  char* text = nullptr;
  size_t length = 0;
  FILE* out = open_memstream(&text, &length);
  if (out == nullptr) std::abort();
  auto image = std::make_unique<D88Image>();
  Check(image->Open(kImageName), "an existing file opens");
  PrintImageJson(*image, out);
  if (std::fclose(out) != 0) std::abort();
  Check(nlohmann::json::accept(std::string(text, length)), "the JSON report parses");
  std::free(text);
}

}  // namespace

std::string scratchDir;

void RemoveScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(scratchDir, ignored);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Each fuzzing process cuts its files into a folder of its own.
  scratchDir = (std::filesystem::temp_directory_path() / "d88-fuzz-XXXXXX").string();
  if (mkdtemp(scratchDir.data()) == nullptr || chdir(scratchDir.c_str()) != 0) std::abort();
  std::atexit(RemoveScratchDir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!WriteImage(data, size)) std::abort();
  {
    auto image = std::make_unique<D88Image>();
    Check(image->Open(kImageName), "an existing file opens");
    ExtractAllDisks(*image);
  }
  {
    static FILE* const nowhere = std::fopen("/dev/null", "w");
    auto image = std::make_unique<D88Image>();
    Check(image->Open(kImageName), "an existing file opens");
    PrintImageReport(*image, nowhere);
  }
  ReportAsJson();
  auto image = std::make_unique<D88Image>();
  Check(image->Open(kImageName), "an existing file opens");
  Steering steer{data, size};
  ExerciseReader(*image, steer);
  Check(image->Open(nullptr), "closing succeeds");
  Check(image->GetDiskCount() == 0 && image->GetMediaType() == -1, "closed image is empty");
  uint8_t sector[256];
  Check(image->ReadSector(0, 0, 0, 1, 1, sector, 256) == 0, "closed image reads nothing");
  return 0;
}
