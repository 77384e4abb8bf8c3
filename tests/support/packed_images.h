// Files that are not D88 images, as people pass them around instead of one: a
// ZIP archive and a gzip file of an image (both real ones, stored without
// compression, which their tools unpack), text, and noise.
#ifndef D88PICK_TESTS_SUPPORT_PACKED_IMAGES_H
#define D88PICK_TESTS_SUPPORT_PACKED_IMAGES_H

#include <algorithm>
#include <cstdint>
#include <string>

#include "builder/d88_builder.h"

namespace packed {

inline uint32_t Crc32(const Bytes& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (const uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline void Put16(Bytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void Put32(Bytes& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

inline void PutText(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

// A gzip file of one member whose deflate stream is stored blocks.
inline Bytes Gzip(const Bytes& content) {
  Bytes out = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3};
  constexpr size_t kBlock = 0xFFFF;
  for (size_t at = 0; at == 0 || at < content.size(); at += kBlock) {
    const size_t length = std::min(kBlock, content.size() - at);
    out.push_back(at + length >= content.size() ? 1 : 0);
    Put16(out, static_cast<uint32_t>(length));
    Put16(out, static_cast<uint32_t>(~length & 0xFFFF));
    out.insert(out.end(), content.begin() + static_cast<long>(at),
               content.begin() + static_cast<long>(at + length));
  }
  Put32(out, Crc32(content));
  Put32(out, static_cast<uint32_t>(content.size()));
  return out;
}

// A ZIP archive of one stored file.
inline Bytes Zip(const std::string& name, const Bytes& content) {
  const uint32_t crc = Crc32(content);
  const auto size = static_cast<uint32_t>(content.size());
  const auto nameLength = static_cast<uint32_t>(name.size());
  constexpr uint32_t kVersion = 20, kDate = (1 << 5) | 1;  // 1980-01-01
  Bytes out;
  Put32(out, 0x04034B50);
  for (const uint32_t field : {kVersion, 0u, 0u, 0u, kDate}) Put16(out, field);
  for (const uint32_t field : {crc, size, size}) Put32(out, field);
  Put16(out, nameLength);
  Put16(out, 0);
  PutText(out, name);
  out.insert(out.end(), content.begin(), content.end());
  const auto directory = static_cast<uint32_t>(out.size());
  Put32(out, 0x02014B50);
  for (const uint32_t field : {kVersion, kVersion, 0u, 0u, 0u, kDate}) Put16(out, field);
  for (const uint32_t field : {crc, size, size}) Put32(out, field);
  for (const uint32_t field : {nameLength, 0u, 0u, 0u, 0u}) Put16(out, field);
  Put32(out, 0);
  Put32(out, 0);
  PutText(out, name);
  const auto directorySize = static_cast<uint32_t>(out.size()) - directory;
  Put32(out, 0x06054B50);
  for (const uint32_t field : {0u, 0u, 1u, 1u}) Put16(out, field);
  Put32(out, directorySize);
  Put32(out, directory);
  Put16(out, 0);
  return out;
}

inline Bytes Text() {
  Bytes out;
  for (int line = 0; line < 40; ++line) PutText(out, "This is a text file, not a disk image.\n");
  return out;
}

// The same noise on every run.
inline Bytes Noise(size_t length) {
  Bytes out(length);
  uint32_t state = 12345;
  for (uint8_t& byte : out) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(state >> 16);
  }
  return out;
}

}  // namespace packed

#endif  // D88PICK_TESTS_SUPPORT_PACKED_IMAGES_H
