// ReadSector and ReadSectors on an ordinary disk and on a crafted chain, with
// the records walked per second as a counter.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/bench_images.h"
#include "image/d88_image.h"

namespace {

std::unique_ptr<D88Image> OpenImage(const Bytes& bytes, const char* name) {
  const std::string path = std::string(P_tmpdir) + "/d88pick-bench-" + name + ".d88";
  if (!WriteBytes(path, bytes)) return nullptr;
  auto image = std::make_unique<D88Image>();
  if (!image->Open(path.c_str()) || !image->SelectDisk(0)) return nullptr;
  std::remove(path.c_str());  // the open stream keeps it readable
  return image;
}

void CountWalk(benchmark::State& state, double recordsPerIteration) {
  state.counters["records_walked"] = benchmark::Counter(
      recordsPerIteration * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Sector 16 of track 2 on a formatted disk: the walk passes 16 records.
void BM_ReadSector_Ordinary(benchmark::State& state) {
  auto image = OpenImage(OrdinaryImage(), "ordinary");
  if (!image) return state.SkipWithError("cannot open image");
  uint8_t buffer[256];
  for (auto _ : state) {
    benchmark::DoNotOptimize(image->ReadSector(2, 1, 0, 16, 1, buffer, 256));
  }
  CountWalk(state, 16);
}
BENCHMARK(BM_ReadSector_Ordinary);

// DEMO's 16 sectors: walks of 1 + 2 + ... + 16 records.
void BM_ReadSectors_Ordinary(benchmark::State& state) {
  auto image = OpenImage(OrdinaryImage(), "ordinary");
  if (!image) return state.SkipWithError("cannot open image");
  uint8_t buffer[4096];
  for (auto _ : state) {
    benchmark::DoNotOptimize(image->ReadSectors(2, 1, 0, 1, 1, buffer, 4096));
  }
  CountWalk(state, 16 * 17 / 2);
}
BENCHMARK(BM_ReadSectors_Ordinary);

// The identifying sector at the end of a chain of state.range(0) records.
void BM_ReadSector_Crafted(benchmark::State& state) {
  const int chain = static_cast<int>(state.range(0));
  auto image = OpenImage(CraftedImage(chain), "crafted");
  if (!image) return state.SkipWithError("cannot open image");
  uint8_t buffer[256];
  for (auto _ : state) {
    benchmark::DoNotOptimize(image->ReadSector(1, 0, 1, 1, 1, buffer, 256));
  }
  CountWalk(state, CraftedWalkLength(chain));
}
BENCHMARK(BM_ReadSector_Crafted)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);

// DEMO at the end of the chain: 16 walks of the whole chain.
void BM_ReadSectors_Crafted(benchmark::State& state) {
  const int chain = static_cast<int>(state.range(0));
  auto image = OpenImage(CraftedImage(chain), "crafted");
  if (!image) return state.SkipWithError("cannot open image");
  uint8_t buffer[4096];
  for (auto _ : state) {
    benchmark::DoNotOptimize(image->ReadSectors(2, 1, 0, 1, 1, buffer, 4096));
  }
  double walked = 0;
  for (int r = 1; r <= 16; ++r) walked += CraftedWalkLength(chain) + r;
  CountWalk(state, walked);
}
BENCHMARK(BM_ReadSectors_Crafted)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
