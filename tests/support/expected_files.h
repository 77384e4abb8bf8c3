// The files that d88pick cuts from a good disk of each kind, worked out from
// the builder's disk rather than by the commands: what the command tests
// expect a folder to hold; and what a folder holds after a run.
#ifndef D88PICK_TESTS_SUPPORT_EXPECTED_FILES_H
#define D88PICK_TESTS_SUPPORT_EXPECTED_FILES_H

#include <filesystem>
#include <map>
#include <string>

#include "builder/d88_builder.h"

using Files = std::map<std::string, Bytes>;

// DEMO from slot 2 R1 on, P1 from slot 0 R8, P2 from slot 9 R9.
inline Files ProgramFiles(const Disk& disk) {
  return {{"DEMO", disk.Run(2, 1, 16)}, {"P1", disk.Run(0, 8, 8)}, {"P2", disk.Run(9, 9, 8)}};
}

// M1..M9, 7 sectors each, from one run of 63 sectors at slot 1 R1.
inline Files UserFiles(const Disk& disk) {
  constexpr int kSector = 256;
  const Bytes run = disk.Run(1, 1, 63);
  Files files;
  for (int k = 0; k < 9; ++k) {
    files["M" + std::to_string(k + 1)] =
        Bytes(run.begin() + k * 7 * kSector, run.begin() + (k + 1) * 7 * kSector);
  }
  return files;
}

// a with the files of b added, b's taking the place of a's of the same name.
inline Files Merge(Files a, const Files& b) {
  for (const auto& [name, bytes] : b) a[name] = bytes;
  return a;
}

// The regular files directly in dir, by name; links are left out.
inline Files RegularFilesIn(const std::filesystem::path& dir) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      files[entry.path().filename().string()] = ReadBytes(entry.path().string());
    }
  }
  return files;
}

#endif  // D88PICK_TESTS_SUPPORT_EXPECTED_FILES_H
