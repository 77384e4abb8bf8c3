// CRC-32 as zip, PNG and the BPS patch format take it: the reflected
// polynomial 0xEDB88320, the register started at and finished with all ones.
// The project's own, table-driven, so that no build needs a compression
// library for it (the web page and the static Windows build have none).
#ifndef D88PICK_CORE_CRC32_H
#define D88PICK_CORE_CRC32_H

#include <cstddef>
#include <cstdint>

// The CRC-32 of length bytes, carried on from crc, the CRC-32 of the bytes
// before them (0 for none): Crc32(b, n, Crc32(a, m)) is the CRC-32 of a's m
// bytes followed by b's n.
uint32_t Crc32(const uint8_t* bytes, size_t length, uint32_t crc = 0);

#endif  // D88PICK_CORE_CRC32_H
