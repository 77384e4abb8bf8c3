// make_web_images DIR: writes the multi-disk images that the page's test and
// benchmark use beside the project's other images, as DIR/NAME.d88: names in
// Shift_JIS, later disks that replace or pass over earlier ones' files, a
// disk that the image's end cuts off, a set of 16 full disks, and two copies
// of the same disks in different containers.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "builder/d88_builder.h"

namespace {

Disk Named(Disk disk, const std::string& name) {
  disk.name = name;
  return disk;
}

// "ゲーム" and "ユーザー１" in Shift_JIS.
const std::string kGameName = "\x83\x51\x81\x5b\x83\x80";
const std::string kUserName = "\x83\x86\x81\x5b\x83\x55\x81\x5b\x82\x50";

// A program disk whose slot 9 is gone: its P2 reads nothing.
Disk ProgramWithoutSlot9() {
  Disk disk = ProgramDisk(10);
  disk.tracks.erase(9);
  return disk;
}

// A disk header alone: its track table leads past the end of the image.
Bytes HeaderCutOff() {
  Bytes disk = UserDisk(5).Build();
  disk.resize(kDiskHeaderSize);
  return disk;
}

// A program and a user disk; and the same disks in another container: other
// names, write-protected, the records of every track in reverse order. A
// patch made on the one fits the other.
Bytes CopyOne() {
  return Join({Named(ProgramDisk(10), "ONE").Build(), Named(UserDisk(5), "ONE").Build()});
}

Disk Reordered(Disk disk, const std::string& name) {
  disk.name = name;
  disk.writeProtect = 0x10;
  for (auto& [slot, records] : disk.tracks) std::reverse(records.begin(), records.end());
  return disk;
}

Bytes CopyOther() {
  return Join({Reordered(ProgramDisk(10), "OTHER COPY").Build(),
               Reordered(UserDisk(5), "OTHER COPY").Build()});
}

// Program and user disks in turn, 80 tracks each, as a set of 16 disks.
Bytes SetOf16() {
  std::vector<Bytes> disks;
  for (int i = 0; i < 16; ++i) {
    const std::string name = "DISK " + std::to_string(i + 1);
    disks.push_back(Named(i % 2 == 0 ? ProgramDisk() : UserDisk(), name).Build());
  }
  return Join(disks);
}

std::vector<std::pair<std::string, Bytes>> Images() {
  return {
      {"japanese-names",
       Join({Named(ProgramDisk(10), kGameName).Build(), Named(UserDisk(5), kUserName).Build()})},
      {"name-not-shift-jis", Named(ProgramDisk(3), "\xfd\xfe\xff").Build()},
      {"two-programs-user",
       Join({ProgramDisk(10).Build(), ProgramWithoutSlot9().Build(), UserDisk(5).Build()})},
      {"user-blank-program",
       Join({UserDisk(5).Build(), Named(Disk{}, "BLANK").Build(), ProgramDisk(10).Build()})},
      {"good-then-cut-off", Join({ProgramDisk(10).Build(), UserDisk(5).Build(), HeaderCutOff()})},
      {"set-of-16", SetOf16()},
      {"copy-one", CopyOne()},
      {"copy-other-order", CopyOther()},
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_web_images DIR\n", stderr);
    return 1;
  }
  for (const auto& [name, bytes] : Images()) {
    const std::string path = std::string(argv[1]) + "/" + name + ".d88";
    if (!WriteBytes(path, bytes)) {
      std::fprintf(stderr, "make_web_images: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
