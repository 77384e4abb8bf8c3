// The tests' own reader of IPS patches, to apply the ones the commands write
// and hold the result against the edited file.
#ifndef D88PICK_TESTS_SUPPORT_IPS_READER_H
#define D88PICK_TESTS_SUPPORT_IPS_READER_H

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "builder/d88_builder.h"

namespace ips {

inline uint32_t BigEndian(const Bytes& bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int k = 0; k < count; ++k) value = (value << 8) | bytes[at + static_cast<size_t>(k)];
  return value;
}

struct IpsApplied {
  Bytes file;
  std::vector<uint32_t> starts;  // each record's offset
};

// file with the IPS patch applied, or nothing when the patch is malformed.
inline std::optional<IpsApplied> ApplyIps(const Bytes& ips, Bytes file) {
  const std::string start = "PATCH";
  if (ips.size() < 8 || !std::equal(start.begin(), start.end(), ips.begin())) return std::nullopt;
  IpsApplied applied;
  size_t at = start.size();
  while (true) {
    if (at + 3 > ips.size()) return std::nullopt;
    if (BigEndian(ips, at, 3) == 0x454F46) break;
    if (at + 5 > ips.size()) return std::nullopt;
    const uint32_t offset = BigEndian(ips, at, 3);
    uint32_t length = BigEndian(ips, at + 3, 2);
    at += 5;
    applied.starts.push_back(offset);
    Bytes data;
    if (length == 0) {
      if (at + 3 > ips.size()) return std::nullopt;
      length = BigEndian(ips, at, 2);
      data.assign(length, ips[at + 2]);
      at += 3;
    } else {
      if (at + length > ips.size()) return std::nullopt;
      data.assign(ips.begin() + static_cast<long>(at),
                  ips.begin() + static_cast<long>(at + length));
      at += length;
    }
    if (file.size() < offset + data.size()) file.resize(offset + data.size());
    std::copy(data.begin(), data.end(), file.begin() + offset);
  }
  if (at + 3 != ips.size()) return std::nullopt;
  applied.file = std::move(file);
  return applied;
}

}  // namespace ips

#endif  // D88PICK_TESTS_SUPPORT_IPS_READER_H
