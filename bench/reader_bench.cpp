// The reader's cost: single reads on an ordinary disk, one walk of a crafted
// chain, and every read of a whole d88pick run on the benchmark images, with
// the records walked per read as a counter.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "bench/bench_images.h"
#include "core/disk_run.h"
#include "image/d88_image.h"

namespace {

// An image written to a file for the length of one benchmark.
class ImageFile {
 public:
  ImageFile(const Bytes& bytes, const char* name)
      : path(std::string(P_tmpdir) + "/d88pick-bench-" + name + ".d88"),
        written(WriteBytes(path, bytes)) {}
  ~ImageFile() { std::remove(path.c_str()); }
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  // A reader with the image open and disk 0 selected, or nullptr.
  std::unique_ptr<D88Image> Open() const {
    auto image = std::make_unique<D88Image>();
    if (!written || !image->Open(path.c_str()) || !image->SelectDisk(0)) return nullptr;
    return image;
  }

 private:
  std::string path;
  bool written;
};

void CountRecordsPerRead(benchmark::State& state, const D88Image& image, double reads) {
  state.counters["records_per_read"] =
      static_cast<double>(image.GetRecordsWalked()) / std::max(reads, 1.0);
}

// Sector 16 of track 2 on a formatted disk, again and again: the first read
// walks the track's 16 records, the others none.
void BM_ReadSector_Ordinary(benchmark::State& state) {
  const ImageFile file(OrdinaryImage(), "ordinary");
  auto image = file.Open();
  if (!image) return state.SkipWithError("cannot open image");
  uint8_t buffer[256];
  for (auto _ : state) {
    benchmark::DoNotOptimize(image->ReadSector(2, 1, 0, 16, 1, buffer, 256));
  }
  CountRecordsPerRead(state, *image, static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ReadSector_Ordinary);

// DEMO's 16 sectors, again and again.
void BM_ReadSectors_Ordinary(benchmark::State& state) {
  const ImageFile file(OrdinaryImage(), "ordinary");
  auto image = file.Open();
  if (!image) return state.SkipWithError("cannot open image");
  uint8_t buffer[4096];
  for (auto _ : state) {
    benchmark::DoNotOptimize(image->ReadSectors(2, 1, 0, 1, 1, buffer, 4096));
  }
  CountRecordsPerRead(state, *image, 16.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ReadSectors_Ordinary);

// The identifying sector at the end of a chain of state.range(0) records, on
// a newly opened reader each time: one whole walk, whose records per second
// give the cost of a record.
void BM_Walk_Crafted(benchmark::State& state) {
  const ImageFile file(CraftedImage(static_cast<int>(state.range(0))), "crafted");
  uint8_t buffer[256];
  int64_t walked = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto image = file.Open();
    if (!image) return state.SkipWithError("cannot open image");
    state.ResumeTiming();
    benchmark::DoNotOptimize(image->ReadSector(1, 0, 1, 1, 1, buffer, 256));
    walked += image->GetRecordsWalked();
  }
  state.counters["records_walked"] =
      benchmark::Counter(static_cast<double>(walked), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Walk_Crafted)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Every read that d88pick makes of an image, from its open on: its own disk
// loop, without writing the files. Counts the sector reads (ReadSector calls)
// of a run, one for each identifying sector and, for each file, those of its
// whole sectors and the one that ended it short, and the records walked per
// read.
struct ReadCounter {
  double reads = 0;
  void OnDisk(const DiskStep&) { reads += 1; }
  void OnFile(const FileStep& file) {
    reads += file.read / kSectorSize + (file.read < file.region.length ? 1 : 0);
  }
};

void RunReads(benchmark::State& state, const std::function<Bytes()>& makeImage) {
  const ImageFile file(makeImage(), "run");
  ReadCounter counter;
  auto loop = std::make_unique<DiskLoop>();
  int64_t walked = 0;
  for (auto _ : state) {
    auto image = file.Open();
    if (!image) return state.SkipWithError("cannot open image");
    RunDisks(*image, *loop, counter);
    walked += image->GetRecordsWalked();
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["reads_per_run"] = counter.reads / iterations;
  state.counters["records_per_read"] = static_cast<double>(walked) / std::max(counter.reads, 1.0);
}

void BM_Run_Ordinary(benchmark::State& state) { RunReads(state, OrdinaryImage); }
BENCHMARK(BM_Run_Ordinary)->Unit(benchmark::kMicrosecond);

void BM_Run_Crafted16M(benchmark::State& state) {
  RunReads(state, [] { return CraftedImage(1000000); });
}
BENCHMARK(BM_Run_Crafted16M)->Unit(benchmark::kMillisecond);

void BM_Run_CraftedStarts16M(benchmark::State& state) {
  RunReads(state, [] { return CraftedStartsImage(1000000); });
}
BENCHMARK(BM_Run_CraftedStarts16M)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
