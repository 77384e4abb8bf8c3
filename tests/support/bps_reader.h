// The tests' own BPS patches: a small reader, to apply the ones the library
// writes and hold the result against the edited file, and the pieces to put
// hostile ones together by hand. Its CRC-32 goes a bit at a time, apart from
// the library's table.
#ifndef D88PICK_TESTS_SUPPORT_BPS_READER_H
#define D88PICK_TESTS_SUPPORT_BPS_READER_H

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "builder/d88_builder.h"

namespace bps {

inline uint32_t BitwiseCrc32(const uint8_t* bytes, size_t length) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t k = 0; k < length; ++k) {
    crc ^= bytes[k];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

inline uint32_t BitwiseCrc32(const Bytes& bytes) {
  return BitwiseCrc32(bytes.data(), bytes.size());
}

// A BPS number: 7 bits a byte, low first, the last with its high bit set,
// each byte before it standing for one more.
inline Bytes Number(uint64_t value) {
  Bytes bytes;
  while (true) {
    const auto low = static_cast<uint8_t>(value & 0x7F);
    value >>= 7;
    if (value == 0) {
      bytes.push_back(static_cast<uint8_t>(0x80 | low));
      return bytes;
    }
    bytes.push_back(low);
    --value;
  }
}

inline Bytes Concat(const std::vector<Bytes>& pieces) {
  Bytes bytes;
  for (const Bytes& piece : pieces) bytes.insert(bytes.end(), piece.begin(), piece.end());
  return bytes;
}

inline void PutCrc(Bytes& to, uint32_t crc) {
  for (int k = 0; k < 4; ++k) to.push_back(static_cast<uint8_t>(crc >> (8 * k)));
}

// bytes ended as a patch is: the CRC-32s given for source and target, then
// the patch's own.
inline Bytes Sealed(Bytes bytes, uint32_t sourceCrc, uint32_t targetCrc) {
  PutCrc(bytes, sourceCrc);
  PutCrc(bytes, targetCrc);
  PutCrc(bytes, BitwiseCrc32(bytes));
  return bytes;
}

// A patch of the given head (sizes and metadata) and actions, sealed.
inline Bytes Patch(uint64_t sourceSize, uint64_t targetSize, const std::string& metadata,
                   const Bytes& actions, uint32_t sourceCrc, uint32_t targetCrc) {
  Bytes patch = {'B', 'P', 'S', '1'};
  for (const uint64_t number : {sourceSize, targetSize, uint64_t{metadata.size()}}) {
    const Bytes bytes = Number(number);
    patch.insert(patch.end(), bytes.begin(), bytes.end());
  }
  patch.insert(patch.end(), metadata.begin(), metadata.end());
  patch.insert(patch.end(), actions.begin(), actions.end());
  return Sealed(patch, sourceCrc, targetCrc);
}

// One action: its kind (0 SourceRead, 1 TargetRead, 2 SourceCopy, 3
// TargetCopy) and length, then what follows it (a TargetRead's bytes, a
// copy's step as a number: Step(-2) moves two back).
inline Bytes Action(int kind, uint64_t length, const Bytes& then = {}) {
  Bytes bytes = Number(((length - 1) << 2) | static_cast<uint64_t>(kind));
  bytes.insert(bytes.end(), then.begin(), then.end());
  return bytes;
}

inline Bytes Step(int64_t by) {
  return Number(by < 0 ? (static_cast<uint64_t>(-by) << 1) | 1 : static_cast<uint64_t>(by) << 1);
}

struct BpsApplied {
  bool ok = false;
  std::string refusal;  // why not, when not ok
  Bytes target;
};

// source with the BPS patch applied, or why it cannot be: the patch's own
// CRC-32, its sizes, the source's CRC-32, each action inside what it reads
// and writes, and the target's CRC-32.
inline BpsApplied ApplyBps(const Bytes& patch, const Bytes& source) {
  BpsApplied applied;
  const auto refuse = [&applied](const char* why) {
    applied.refusal = why;
    return applied;
  };
  if (patch.size() < 4 + 12 || !std::equal(patch.begin(), patch.begin() + 4, "BPS1")) {
    return refuse("no BPS1 patch");
  }
  const auto crcAt = [&patch](size_t at) {
    uint32_t crc = 0;
    for (int k = 3; k >= 0; --k) crc = (crc << 8) | patch[at + static_cast<size_t>(k)];
    return crc;
  };
  const size_t end = patch.size() - 12;
  if (BitwiseCrc32(patch.data(), patch.size() - 4) != crcAt(patch.size() - 4)) {
    return refuse("patch CRC-32");
  }
  size_t at = 4;
  bool cut = false;
  const auto number = [&]() {
    uint64_t value = 0;
    uint64_t shift = 1;
    while (at < end) {
      const uint8_t byte = patch[at++];
      value += (byte & 0x7FU) * shift;
      if ((byte & 0x80) != 0) return value;
      shift <<= 7;
      value += shift;
    }
    cut = true;
    return value;
  };
  const uint64_t sourceSize = number();
  const uint64_t targetSize = number();
  at += number();
  if (cut || at > end) return refuse("head cut off");
  if (sourceSize != source.size()) return refuse("source size");
  if (BitwiseCrc32(source) != crcAt(end)) return refuse("source CRC-32");
  Bytes& target = applied.target;
  int64_t sourceAt = 0;
  int64_t targetAt = 0;
  while (at < end) {
    const uint64_t word = number();
    const uint64_t length = (word >> 2) + 1;
    const int kind = static_cast<int>(word & 3);
    int64_t* copyAt = kind == 2 ? &sourceAt : &targetAt;
    if (kind >= 2) {
      const uint64_t step = number();
      *copyAt +=
          (step & 1) != 0 ? -static_cast<int64_t>(step >> 1) : static_cast<int64_t>(step >> 1);
    }
    for (uint64_t k = 0; k < length && !cut; ++k) {
      const size_t from = kind == 0   ? target.size()
                          : kind == 1 ? at++
                                      : static_cast<size_t>((*copyAt)++);
      const Bytes& of = kind == 0 || kind == 2 ? source : kind == 1 ? patch : target;
      if (from >= (kind == 1 ? end : of.size())) return refuse("action outside");
      const uint8_t byte = of[from];  // of may be target itself
      target.push_back(byte);
    }
    if (cut) return refuse("action cut off");
  }
  if (target.size() != targetSize) return refuse("target size");
  if (BitwiseCrc32(target) != crcAt(end + 4)) return refuse("target CRC-32");
  applied.ok = true;
  return applied;
}

}  // namespace bps

#endif  // D88PICK_TESTS_SUPPORT_BPS_READER_H
