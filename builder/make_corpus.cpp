// make_corpus DIR: writes the fuzzer's seed images, one file per shape the
// reader must survive: good disks of both kinds and back to back, and each
// kind of damage the tests know.
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "builder/d88_builder.h"
#include "builder/window_edge_disk.h"

namespace {

// Works on its own copy. The length has to be below the current size, since a larger one would pad
// with zeros instead of cutting. The cut at RecordOffset(0, 2, 6) + 100 keeps 84 data bytes of
// that sector, after its 16-byte header.
Bytes Cut(Bytes bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

// Ten slots are the fewest that hold every file's sectors, as P2 is cut from slot 9.
Disk Program() { return ProgramDisk(10); }
// Sectors of M1 to M9 run 63 long from slot 1 on: 48 fill slots 1 to 3 and 15 lie in slot 4, so
// five slots suffice.
Disk User() { return UserDisk(5); }

// Takes the disk by value and returns the changed copy, so each seed starts from a fresh disk and
// can be built in the same expression.
Disk With(Disk disk, const std::function<void(Disk&)>& change) {
  change(disk);
  return disk;
}

// Each name becomes a file name, so two seeds sharing one would overwrite each other. The short
// header is 687 bytes, one less than a whole one.
std::vector<std::pair<std::string, Bytes>> Seeds() {
  const Bytes programUser = Join({Program().Build(), User().Build()});
  return {
      {"empty", {}},
      {"short-header", Bytes(687, 0)},
      {"program", Program().Build()},
      {"user", User().Build()},
      {"program-user", programUser},
      {"user-program", Join({User().Build(), Program().Build()})},
      {"two-users", Join({User().Build(), User().Build()})},
      {"user-missing-track4", With(User(), [](Disk& d) { d.tracks.erase(4); }).Build()},
      {"program-missing-track0",
       With(Program(), [](Disk& d) { d.trackOffsetOverrides[0] = 0; }).Build()},
      {"count-ends-walk-early", With(Program(), [](Disk& d) { d.tracks[2][3].count = 2; }).Build()},
      {"count-never-ends-walk", With(Program(),
                                     [](Disk& d) {
                                       for (auto& record : d.tracks[0]) record.count = 0xFFFF;
                                     })
                                    .Build()},
      {"count-zero", With(User(),
                          [](Disk& d) {
                            for (auto& record : d.tracks[1]) record.count = 0;
                          })
                         .Build()},
      {"odd-data-sizes", With(Program(),
                              [](Disk& d) {
                                // Shrinking or growing the data also changes the derived size
                                // field, so these two records still agree with their own bytes;
                                // the grown one is filled up with zeros.
                                d.tracks[2][4].data.resize(128);
                                d.tracks[2][5].data.resize(512);
                                // Here only the field changes: 256 bytes follow a header that says
                                // 300, so a step by the field lands 44 bytes past the next
                                // record's start.
                                d.tracks[2][6].dataSize = 300;
                              })
                             .Build()},
      {"offset-past-size",
       With(Program(), [](Disk& d) { d.trackOffsetOverrides[2] = 0x7FFFFFF0; }).Build()},
      {"offset-negative", With(Program(),
                               [](Disk& d) {
                                 // The lowest signed 32-bit value, while the offset below it is
                                 // -256 when read as signed.
                                 d.trackOffsetOverrides[1] = 0x80000000u;
                                 d.trackOffsetOverrides[2] = 0xFFFFFF00u;
                               })
                              .Build()},
      {"size-zero", With(Program(), [](Disk& d) { d.sizeField = 0; }).Build()},
      {"size-into-next-disk",
       Join({With(Program(),
                  [](Disk& d) { d.sizeField = static_cast<uint32_t>(d.Build().size()) + 1000; })
                 .Build(),
             User().Build()})},
      {"size-negative",
       Join({With(Program(), [](Disk& d) { d.sizeField = 0x80000000u; }).Build(), User().Build()})},
      {"truncated-in-demo", Cut(Program().Build(), RecordOffset(0, 2, 6) + 100)},
      {"truncated-in-header", Cut(programUser, Program().Build().size() + 300)},
      {"truncated-in-user-run", Cut(programUser, programUser.size() - 3 * kStandardTrackSize - 20)},
      {"records-across-window-edge", WindowEdgeDisk().Build()},
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_corpus DIR\n", stderr);
    return 1;
  }
  // Stops at the first file that fails and leaves those already written. The directory must exist,
  // because opening a file does not create it.
  for (const auto& [name, bytes] : Seeds()) {
    const std::string path = std::string(argv[1]) + "/" + name + ".d88";
    if (!WriteBytes(path, bytes)) {
      std::fprintf(stderr, "make_corpus: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
