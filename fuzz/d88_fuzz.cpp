// Fuzz target: any bytes as an image file. Runs d88pick's whole extraction on
// them in a scratch folder of its own, d88info's whole report, d88put's round
// trip, then every reader operation, and aborts when a result breaks the
// bounds the reader promises, when a sector read differs from the same read
// worked out the plain way from the input bytes, or when files put back do
// not come out again as they went in.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "cut/cut.h"
#include "image/d88_image.h"
#include "image/d88_layout.h"
#include "info/report_views.h"
#include "support/round_trip.h"

namespace {

constexpr char kImageName[] = "fuzz-image.d88";
constexpr char kNewImageName[] = "fuzz-new.d88";
constexpr char kReportName[] = "fuzz-report.json";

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

// The sector reads of the selected disk worked out again from the input
// bytes, the plain way: every search walks its track from the first record,
// with no read window and no memo of earlier walks.
class PlainReads {
 public:
  PlainReads(const uint8_t* data, size_t size) : bytes(data), length(static_cast<int64_t>(size)) {}

  int32_t ReadSector(const D88Image& image, int32_t t, int32_t c, int32_t h, int32_t r, int32_t n,
                     uint8_t* out, int32_t maxLength) const {
    int64_t position = TrackPosition(image, t);
    if (position < 0) return 0;
    for (int64_t i = 0;; ++i) {
      if (position + SectorHeader::kSize > length) return 0;
      const uint8_t* header = bytes + position;
      const int32_t count = ReadLE16(header + SectorHeader::kSectorCountOffset);
      const int32_t dataSize = ReadLE16(header + SectorHeader::kDataSizeOffset);
      if (count == 0) return 0;
      if (header[SectorHeader::kCOffset] == c && header[SectorHeader::kHOffset] == h &&
          header[SectorHeader::kROffset] == r && header[SectorHeader::kNOffset] == n) {
        const int64_t data = position + SectorHeader::kSize;
        const auto got = static_cast<int32_t>(
            std::min<int64_t>(std::max(0, std::min(dataSize, maxLength)), length - data));
        std::memcpy(out, bytes + data, static_cast<size_t>(got));
        return got;
      }
      position += SectorHeader::kSize + dataSize;
      if (i == count - 1) return 0;
    }
  }

  int32_t ReadSectors(const D88Image& image, int32_t first, int32_t last, int32_t t, int32_t c,
                      int32_t h, int32_t r, int32_t n, uint8_t* out, int32_t runLength) const {
    if (n < 0 || n > 23) return 0;
    int32_t total = 0;
    while (total < runLength) {
      const int32_t chunk = std::min(128 << n, runLength - total);
      if (ReadSector(image, t, c, h, r, n, out + total, chunk) < chunk) return total;
      total += chunk;
      if (r != last) {
        ++r;
        continue;
      }
      ++t;
      c += h == 0 ? 0 : 1;
      h = h == 0 ? 1 : 0;
      r = first;
    }
    return total;
  }

 private:
  // As the reader finds it from the selected disk's header in the input.
  int64_t TrackPosition(const D88Image& image, int32_t t) const {
    const int32_t start = image.GetDiskStart();
    if (start < 0 || t < 0 || t >= TrackTable::kTrackCount) return -1;
    const int32_t offset = ReadLE32(bytes + start + ImageHeader::kTrackTableOffset +
                                    static_cast<ptrdiff_t>(TrackTable::kEntrySize) * t);
    if (offset == 0 || offset > image.GetDiskSize()) return -1;
    const int32_t position = AddWrapped32(start, offset);
    return position < 0 ? -1 : position;
  }

  const uint8_t* bytes;
  int64_t length;
};

// Each read goes through the reader and the plain way; a difference in the
// count or in any byte written aborts.
int32_t CheckedReadSector(D88Image& image, const PlainReads& plain, int32_t t, int32_t c, int32_t h,
                          int32_t r, int32_t n, int32_t maxLength) {
  static uint8_t got[0x10000], expected[0x10000];
  const int32_t length = image.ReadSector(t, c, h, r, n, got, maxLength);
  Check(plain.ReadSector(image, t, c, h, r, n, expected, maxLength) == length &&
            std::memcmp(got, expected, static_cast<size_t>(length)) == 0,
        "a sector read as a plain walk reads it");
  return length;
}

int32_t CheckedReadSectors(D88Image& image, const PlainReads& plain, int32_t first, int32_t last,
                           int32_t t, int32_t c, int32_t h, int32_t r, int32_t n,
                           int32_t runLength) {
  static uint8_t got[0x2000], expected[0x2000];
  std::fill(std::begin(got), std::end(got), 0xE5);
  std::fill(std::begin(expected), std::end(expected), 0xE5);
  const int32_t total = image.ReadSectors(t, c, h, r, n, got, runLength);
  Check(plain.ReadSectors(image, first, last, t, c, h, r, n, expected, runLength) == total &&
            std::memcmp(got, expected, static_cast<size_t>(runLength)) == 0,
        "a run read as plain walks read it");
  return total;
}

// Reads that a memo of the walks could get wrong, each held against the plain
// walk: a track's sectors in a steered order, at other size codes and
// cylinders now and then, from several disks and from the same disks again,
// with sector ranges that change between them, some wider than any memo.
void ExerciseMemo(D88Image& image, const PlainReads& plain, Steering& steer) {
  const int32_t disksToVisit = std::min(image.GetDiskCount(), 4);
  for (int32_t pass = 0; pass < 2 * disksToVisit; ++pass) {
    image.SelectDisk(pass % disksToVisit);
    const int32_t first = steer.Byte() % 4;
    const int32_t last = first + (steer.Byte() % 4 == 0 ? 40 : 15);
    image.SetSectorRange(first, last);
    for (int32_t read = 0; read < 24; ++read) {
      const int32_t t = steer.Byte() % 12;
      const bool otherId = steer.Byte() % 8 == 0;
      const int32_t c = otherId ? steer.Byte() % 4 : t >> 1;
      const int32_t h = otherId ? steer.Byte() % 2 : t & 1;
      const int32_t n = otherId ? steer.Byte() % 4 : 1;
      CheckedReadSector(image, plain, t, c, h, steer.Byte() % 48, n,
                        steer.Byte() % 2 == 0 ? 256 : 0xFFFF);
    }
    const int32_t t = steer.Byte() % 12;
    CheckedReadSectors(image, plain, first, last, t, t >> 1, t & 1, first + steer.Byte() % 16, 1,
                       0x2000);
  }
}

void ExerciseReader(D88Image& image, const PlainReads& plain, Steering& steer) {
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
    const int32_t first = 1 + steer.Byte() % 4;
    const int32_t last = 14 + steer.Byte() % 6;
    image.SetSectorRange(first, last);
    for (int32_t t = -1; t <= 164; t += (t < 12 ? 1 : 38)) {
      const int32_t idLength = steer.Byte() * 4 + steer.Byte() % 4;
      const int32_t ids = image.ReadTrackIds(t, buffer, idLength);
      Check(ids >= 0 && ids <= idLength && ids % 4 == 0, "whole IDs within the buffer");
      const int32_t c = steer.Byte() % 4, h = steer.Byte() % 2, r = steer.Byte() % 20;
      const int32_t n = steer.Byte() % 4;
      const int32_t maxLength = (steer.Byte() << 8) | steer.Byte();
      const int32_t got = CheckedReadSector(image, plain, t, c, h, r, n, maxLength);
      Check(got >= 0 && got <= maxLength, "sector within maxLength");
      const int32_t length = ((steer.Byte() % 32) << 8) | steer.Byte();
      const int32_t run = CheckedReadSectors(image, plain, first, last, t, c, h, r, n, length);
      Check(run >= 0 && run <= length, "run within length");
    }
  }
}

// The disk loop's buffers, which every run on an input shares.
DiskLoop loop;

// d88info --json on the same bytes: names that do not decode, and whatever
// else the input holds, must never make the JSON library give up, and what it
// writes must be one valid JSON document. It goes into a file and is read
// back from there, so that a report of a hundred megabytes, which a few
// kilobytes of input can make, costs the fuzzer no memory of its own.
void ReportAsJson() {
  FILE* out = std::fopen(kReportName, "wb");
  if (out == nullptr) std::abort();
  auto image = std::make_unique<D88Image>();
  Check(image->Open(kImageName), "an existing file opens");
  StreamSink sink(out);
  PrintImageJson(*image, loop, kImageName, sink);
  if (std::fclose(out) != 0) std::abort();
  std::ifstream written(kReportName, std::ios::binary);
  Check(nlohmann::json::accept(written), "the JSON report parses");
}

// d88put on the same bytes: the files as cut, put back, give the image
// itself; edits that the input steers are refused or put back exactly
// (tests/support/round_trip.h says how that is checked).
void RoundTrip(Steering& steer) {
  round_trip::Subject subject(kImageName, kNewImageName);
  Check(subject.Opened(), "an existing file opens");
  const round_trip::Outcome unchanged = subject.Run(round_trip::Trial());
  Check(unchanged.broken.empty() && !unchanged.refused, "files put back as cut give the image");
  const auto next = [&steer] {
    return static_cast<uint32_t>(steer.Byte()) | static_cast<uint32_t>(steer.Byte()) << 8 |
           static_cast<uint32_t>(steer.Byte()) << 16;
  };
  for (int trial = 0; trial < 4 && subject.Plan().fileCount > 0; ++trial) {
    const round_trip::Outcome outcome =
        subject.Run(round_trip::DrawTrial(subject.Plan(), subject.Cut(), 4, next));
    if (!outcome.broken.empty()) std::fprintf(stderr, "round trip: %s\n", outcome.broken.c_str());
    Check(outcome.broken.empty(), "edited files are refused or come out again as put in");
  }
}

}  // namespace

std::string scratchDir;

void RemoveScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(scratchDir, ignored);
}

// d88pick's run as the command makes it, into the scratch folder, its lines
// let go.
struct FolderOutlet {
  const D88Image& image;
  OutputFolder folder;

  static void Say(CutStream, const char*) {}
  OutputResult Keep(const FileStep& file) {
    return WriteOutputFile(file.region.name, file.data, file.region.length, image.GetFileIdentity(),
                           folder);
  }
};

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
    FolderOutlet outlet{*image, {}};
    CutAllDisks(*image, loop, outlet);
  }
  {
    static FILE* const nowhere = std::fopen("/dev/null", "w");
    auto image = std::make_unique<D88Image>();
    Check(image->Open(kImageName), "an existing file opens");
    // The text view with names spelt in UTF-8, with every map row or runs
    // of clean ones by turns.
    ViewOptions options;
    options.path = kImageName;
    options.everyRow = size % 2 == 1;
    options.charset = "UTF-8";
    StreamSink sink(nowhere);
    PrintImageReport(*image, loop, options, sink);
  }
  ReportAsJson();
  Steering steer{data, size};
  RoundTrip(steer);
  auto image = std::make_unique<D88Image>();
  Check(image->Open(kImageName), "an existing file opens");
  const PlainReads plain(data, size);
  ExerciseReader(*image, plain, steer);
  ExerciseMemo(*image, plain, steer);
  Check(image->Open(nullptr), "closing succeeds");
  Check(image->GetDiskCount() == 0 && image->GetMediaType() == -1, "closed image is empty");
  uint8_t sector[256];
  Check(image->ReadSector(0, 0, 0, 1, 1, sector, 256) == 0, "closed image reads nothing");
  return 0;
}
