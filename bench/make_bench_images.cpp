// make_bench_images DIR: writes ordinary.d88, set-5.6M.d88 (eight program
// and user disk pairs), set-64-22M.d88 (the ordinary image 32 times over),
// set-64-22M-changed.d88 (the same with every sector changed), shared-track.d88
// (164 slots leading to one track of 512 records of 65,535 bytes),
// long-tracks-4000.d88 and long-tracks-10000.d88 (the ordinary image with
// that many records before the sectors of each track it is cut from), crafted-1.6M.d88 and
// crafted-16M.d88 (100,000- and 1,000,000-record chains), crafted-starts-16M.d88 (64 starts in a
// 1,000,000-record chain) and heavy-report.d88 (the 53,632 bytes whose
// d88info report is the largest: builder/heavy_report_image.h) for the
// scripts.
#include <cstdio>
#include <string>

#include "bench/bench_images.h"
#include "builder/heavy_report_image.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_bench_images DIR\n", stderr);
    return 1;
  }
  const std::string dir = argv[1];
  const bool written = WriteBytes(dir + "/ordinary.d88", OrdinaryImage()) &&
                       WriteBytes(dir + "/set-5.6M.d88", OrdinarySet(8)) &&
                       WriteBytes(dir + "/set-64-22M.d88", OrdinaryImageTimes(32)) &&
                       WriteBytes(dir + "/set-64-22M-changed.d88", OrdinaryImageTimesChanged(32)) &&
                       WriteBytes(dir + "/shared-track.d88", SharedTrackImage()) &&
                       WriteBytes(dir + "/long-tracks-4000.d88", LongTracksImage(4000)) &&
                       WriteBytes(dir + "/long-tracks-10000.d88", LongTracksImage(10000)) &&
                       WriteBytes(dir + "/crafted-1.6M.d88", CraftedImage(100000)) &&
                       WriteBytes(dir + "/crafted-16M.d88", CraftedImage(1000000)) &&
                       WriteBytes(dir + "/crafted-starts-16M.d88", CraftedStartsImage(1000000)) &&
                       WriteBytes(dir + "/heavy-report.d88", heavy_report::HeavyReportImage());
  if (!written) {
    std::fprintf(stderr, "make_bench_images: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
