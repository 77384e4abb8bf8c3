// The CRC-32 of core/ against the values published for it and, where the
// build has zlib, against zlib's own crc32 over many lengths and contents,
// whole and carried on in pieces.
#include "core/crc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#ifdef D88PICK_TEST_ZLIB
#include <zlib.h>
#endif

namespace {

uint32_t CrcOf(const char* text) {
  return Crc32(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

TEST(Crc32, GivesThePublishedValues) {
  struct Known {
    const char* text;
    uint32_t crc;
  };
  const Known cases[] = {
      {"", 0},
      {"a", 0xE8B7BE43},
      {"123456789", 0xCBF43926},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339},
  };
  for (const Known& c : cases) EXPECT_EQ(CrcOf(c.text), c.crc) << c.text;
}

TEST(Crc32, CarriedOnInPiecesIsTheCrcOfTheWhole) {
  std::vector<uint8_t> bytes(4099);
  std::mt19937 random(35);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  const uint32_t whole = Crc32(bytes.data(), bytes.size());
  for (const size_t cut : {size_t{0}, size_t{1}, size_t{255}, size_t{256}, size_t{4098}}) {
    EXPECT_EQ(Crc32(bytes.data() + cut, bytes.size() - cut, Crc32(bytes.data(), cut)), whole)
        << cut;
  }
}

#ifdef D88PICK_TEST_ZLIB
// Every length to 1 KiB and some far longer, of random bytes, of all zeros
// and all ones, whole and from a CRC carried on.
TEST(Crc32, IsZlibsCrc32) {
  std::mt19937 random(1992);
  std::vector<size_t> lengths;
  for (size_t length = 0; length <= 1024; ++length) lengths.push_back(length);
  lengths.insert(lengths.end(), {4096, 65535, 65536, 65537, size_t{1} << 20});
  for (const size_t length : lengths) {
    for (const int fill : {-1, 0x00, 0xFF}) {
      // A byte more than the length, so that even no bytes have an address:
      // zlib takes a null buffer for a question about its start value.
      std::vector<uint8_t> bytes(length + 1, static_cast<uint8_t>(fill));
      if (fill < 0) {
        for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
      }
      const uInt size = static_cast<uInt>(length);
      const auto zlibs = static_cast<uint32_t>(crc32(0L, bytes.data(), size));
      ASSERT_EQ(Crc32(bytes.data(), length), zlibs) << length << " bytes, fill " << fill;
      const uint32_t from = static_cast<uint32_t>(random());
      ASSERT_EQ(Crc32(bytes.data(), length, from),
                static_cast<uint32_t>(crc32(from, bytes.data(), size)))
          << length << " bytes carried on from " << from;
    }
  }
}
#endif

}  // namespace
