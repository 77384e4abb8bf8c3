// The images whose d88info views are held against golden files in
// tests/views/: a few ordinary ones and every reason image, some of them also
// with options. The test and the script that writes the golden files
// (tests/views/regenerate.sh, through write_view_images) both take them from
// here.
#ifndef D88PICK_TESTS_SUPPORT_VIEW_IMAGES_H
#define D88PICK_TESTS_SUPPORT_VIEW_IMAGES_H

#include <string>
#include <utility>
#include <vector>

#include "builder/d88_builder.h"
#include "support/reason_images.h"

namespace views {

// The locale that every golden view is written in: names in UTF-8.
constexpr char kLocale[] = "LC_ALL=C.UTF-8";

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

// tracks tracks of one side, on the slots of head `head`.
inline Disk OneSidedDisk(int head, int tracks) {
  Disk disk;
  disk.name = "ONE SIDE";
  for (int c = 0; c < tracks; ++c) disk.tracks[2 * c + head] = StandardTrack(2 * c + head);
  return disk;
}

// Slots 0, 2 and 4 on one head, then 5 to 7 on both: two runs of clean rows.
inline Disk OneSideThenBoth() {
  Disk disk = OneSidedDisk(0, 3);
  for (int t = 5; t <= 7; ++t) disk.tracks[t] = StandardTrack(t);
  return disk;
}

struct ViewImage {
  std::string name;  // of its golden file, NAME.txt
  Bytes bytes;
  std::vector<std::string> options;  // before the image
};

inline std::vector<ViewImage> All() {
  std::vector<ViewImage> images = {
      {"no-disk", Bytes(100, 0), {}},
      {"full-program-disk", ProgramDisk().Build(), {}},
      {"full-program-disk-map", ProgramDisk().Build(), {"--map"}},
      {"full-user-disk", UserDisk().Build(), {}},
      {"one-sided-even", OneSidedDisk(0, 40).Build(), {}},
      {"one-sided-odd", OneSidedDisk(1, 40).Build(), {}},
      {"one-side-then-both", OneSideThenBoth().Build(), {}},
      {"user-disk-missing-track", UserDiskWithoutTrack4().Build(), {}},
      {"odd-records", OddDisk().Build(), {}},
      {"several-disks",
       Join({ProgramDisk(10).Build(), UserDisk(5).Build(), UserDisk(5).Build()}),
       {}},
  };
  for (auto& [name, bytes] : reason::All()) images.push_back({name, bytes, {}});
  return images;
}

}  // namespace views

#endif  // D88PICK_TESTS_SUPPORT_VIEW_IMAGES_H
