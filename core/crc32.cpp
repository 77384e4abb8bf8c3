#include "core/crc32.h"

#include <array>

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320;

// The register after eight shifts of each byte value, worked out by the
// compiler: one lookup a byte in place of eight steps.
constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t value = 0; value < 256; ++value) {
    uint32_t crc = value;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1U) != 0 ? (crc >> 1) ^ kPolynomial : crc >> 1;
    table[value] = crc;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

uint32_t Crc32(const uint8_t* bytes, size_t length, uint32_t crc) {
  crc = ~crc;
  for (size_t k = 0; k < length; ++k) crc = kTable[(crc ^ bytes[k]) & 0xFFU] ^ (crc >> 8);
  return ~crc;
}
