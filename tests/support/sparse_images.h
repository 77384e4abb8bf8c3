// Images too large to hold in memory, written as sparse files.
#ifndef D88PICK_TESTS_SUPPORT_SPARSE_IMAGES_H
#define D88PICK_TESTS_SUPPORT_SPARSE_IMAGES_H

#include <cstdint>
#include <fstream>
#include <string>

#include "builder/d88_builder.h"

// Where the second disk of Near2GiBImage starts: so near 2 GiB that the
// 32-bit sum of its start and any track offset wraps below zero.
constexpr uint32_t kNear2GiBStart = 0x7FFFFF00;

// The program disk whose size field leads to the second disk.
inline Disk Near2GiBFirstDisk() {
  Disk first = ProgramDisk(10);
  first.sizeField = kNear2GiBStart;
  return first;
}

// Writes at path a program disk whose size field leads to a user disk at
// kNear2GiBStart, with a hole between: a file of a little over 2 GiB that
// takes some 70 KB. False when it cannot be written.
inline bool WriteNear2GiBImage(const std::string& path) {
  std::ofstream image(path, std::ios::binary);
  const Bytes first = Near2GiBFirstDisk().Build();
  const Bytes second = UserDisk(5).Build();
  image.write(reinterpret_cast<const char*>(first.data()),
              static_cast<std::streamsize>(first.size()));
  image.seekp(kNear2GiBStart);
  image.write(reinterpret_cast<const char*>(second.data()),
              static_cast<std::streamsize>(second.size()));
  return image.good();
}

#endif  // D88PICK_TESTS_SUPPORT_SPARSE_IMAGES_H
