// The images whose d88info views are held against golden files in
// tests/views/: a few ordinary ones and every reason image. The test and the
// script that writes the golden files (tests/views/regenerate.sh, through
// write_view_images) both take them from here.
#ifndef D88PICK_TESTS_SUPPORT_VIEW_IMAGES_H
#define D88PICK_TESTS_SUPPORT_VIEW_IMAGES_H

#include <string>
#include <utility>
#include <vector>

#include "builder/d88_builder.h"
#include "support/reason_images.h"

namespace views {

// Track 0 with one of each oddity the map marks.
inline Disk OddDisk() {
  Disk disk = ProgramDisk(3);
  disk.name = std::string("ODD\x8a\\\"", 6);
  TrackRecords& track = disk.tracks[0];
  track[2].c = 9;                  // sector 3: another cylinder
  track[4].data.resize(128);       // sector 5: 128 bytes
  track[6].n = 2;                  // sector 7: another size code
  track.erase(track.begin() + 9);  // sector 10: missing
  SectorRecord extra = track[0];
  extra.r = 17;  // beyond 16
  track.push_back(extra);
  track.push_back(track[10]);  // a second sector 12 (R10 is gone: R12 is at index 10)
  return disk;
}

inline Disk UserDiskWithoutTrack4() {
  Disk disk = UserDisk(6);
  disk.tracks.erase(4);
  return disk;
}

// Every image by the name of its golden file (NAME.txt).
inline std::vector<std::pair<std::string, Bytes>> All() {
  std::vector<std::pair<std::string, Bytes>> images = {
      {"no-disk", Bytes(100, 0)},
      {"full-program-disk", ProgramDisk().Build()},
      {"user-disk-missing-track", UserDiskWithoutTrack4().Build()},
      {"odd-records", OddDisk().Build()},
      {"several-disks", Join({ProgramDisk(10).Build(), UserDisk(5).Build(), UserDisk(5).Build()})},
  };
  for (auto& image : reason::All()) images.push_back(image);
  return images;
}

}  // namespace views

#endif  // D88PICK_TESTS_SUPPORT_VIEW_IMAGES_H
