// D88 floppy-image layout: record sizes, field offsets and the little-endian
// helpers through which every multi-byte field is decoded.
#ifndef D88PICK_IMAGE_D88_LAYOUT_H
#define D88PICK_IMAGE_D88_LAYOUT_H

#include <cstdint>

// Assemble little-endian values byte by byte so the result does not depend on
// the machine's byte order or on the alignment of p. Results are held signed, as
// the rest of the reader does its arithmetic in signed 32-bit values; the
// 32-bit one goes through uint32_t so that the conversion is well defined.
inline int32_t ReadLE16(const uint8_t* p) { return static_cast<int32_t>(p[0] | (p[1] << 8)); }

inline int32_t ReadLE32(const uint8_t* p) {
  const uint32_t value = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  return static_cast<int32_t>(value);
}

// The same values written, byte by byte, least significant first.
inline void PutLE16(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

inline void PutLE32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Signed 32-bit sum with two's-complement wrap-around: the file format adds
// offsets in 32 bits, and a crafted image must not drive us into signed
// overflow.
inline int32_t AddWrapped32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// The on-disk records. Each struct only names the offsets and sizes of its
// fields: bytes are always decoded from a buffer through ReadLE16/ReadLE32,
// never by overlaying a struct on buffer memory.

// At the start of every disk.
struct ImageHeader {
  static constexpr int32_t kNameOffset = 0x00;
  static constexpr int32_t kNameFieldSize = 17;
  static constexpr int32_t kNameLength = 16;  // bytes of the field that make the disk name
  static constexpr int32_t kReservedSize = 9;
  static constexpr int32_t kWriteProtectOffset = 0x1A;
  static constexpr int32_t kMediaTypeOffset = 0x1B;
  static constexpr int32_t kDiskSizeOffset = 0x1C;
  static constexpr int32_t kTrackTableOffset = 0x20;
  static constexpr int32_t kSize = 0x2B0;
};

// 164 offsets, from the start of the disk, of each track's first sector record;
// 0 marks an absent track. Slot t holds cylinder t / 2, head t % 2.
struct TrackTable {
  static constexpr int32_t kTrackCount = 164;
  static constexpr int32_t kEntrySize = 4;
  static constexpr int32_t kSize = kTrackCount * kEntrySize;
  // The older form of the table holds 160 offsets, and its disks' first track
  // starts right after them, where the last four entries of today's table
  // would be: those then hold the first record's bytes.
  static constexpr int32_t kOlderTrackCount = 160;
  static constexpr int32_t kOlderFirstTrackOffset =
      ImageHeader::kTrackTableOffset + kOlderTrackCount * kEntrySize;
};

// Some of a disk's slots, by number: the ones a caller's reads will take.
class SlotSet {
 public:
  constexpr void Add(int32_t t) {
    if (t >= 0 && t < TrackTable::kTrackCount) words[t / 64] |= uint64_t{1} << (t % 64);
  }
  constexpr bool Has(int32_t t) const {
    return t >= 0 && t < TrackTable::kTrackCount && (words[t / 64] >> (t % 64) & 1) != 0;
  }

 private:
  uint64_t words[3] = {};
  static_assert(TrackTable::kTrackCount <= 3 * 64, "one bit a slot");
};

// In front of the data of every sector record.
struct SectorHeader {
  static constexpr int32_t kCOffset = 0x00;
  static constexpr int32_t kHOffset = 0x01;
  static constexpr int32_t kROffset = 0x02;
  static constexpr int32_t kNOffset = 0x03;
  static constexpr int32_t kSectorCountOffset = 0x04;
  static constexpr int32_t kDensityOffset = 0x06;
  static constexpr int32_t kDeletedMarkOffset = 0x07;
  static constexpr int32_t kStatusOffset = 0x08;
  static constexpr int32_t kDataSizeOffset = 0x0E;
  static constexpr int32_t kSize = 0x10;
  static constexpr int32_t kIdSize = 4;  // C, H, R, N: what ReadTrackIds stores per record
};

static_assert(ImageHeader::kNameOffset + ImageHeader::kNameFieldSize + ImageHeader::kReservedSize ==
                  ImageHeader::kWriteProtectOffset,
              "name field and reserved bytes come before the write-protect flag");
static_assert(TrackTable::kSize == 656, "164 track offsets of 4 bytes");
static_assert(TrackTable::kOlderFirstTrackOffset == 672, "the older table ends at 672");
static_assert(ImageHeader::kTrackTableOffset + TrackTable::kSize == ImageHeader::kSize,
              "the track table ends the 688-byte image header");
static_assert(SectorHeader::kDataSizeOffset + 2 == SectorHeader::kSize,
              "the data size ends the 16-byte sector header");

// The most disks one image file is indexed for.
constexpr int32_t kMaxDisks = 64;

// The values of the media-type byte (ImageHeader::kMediaTypeOffset).
namespace media {
constexpr int32_t k2D = 0x00;
constexpr int32_t k2DD = 0x10;
constexpr int32_t k2HD = 0x20;
constexpr int32_t k1D = 0x30;
constexpr int32_t k1DD = 0x40;
}  // namespace media

// The name of a media-type byte's value, "unknown" for any other.
inline const char* MediaName(int32_t mediaType) {
  switch (mediaType) {
    case media::k2D: return "2D";
    case media::k2DD: return "2DD";
    case media::k2HD: return "2HD";
    case media::k1D: return "1D";
    case media::k1DD: return "1DD";
    default: return "unknown";
  }
}

// The values of the write-protect flag (ImageHeader::kWriteProtectOffset).
namespace write_protect {
constexpr int32_t kOff = 0x00;
constexpr int32_t kOn = 0x10;
}  // namespace write_protect

inline const char* WriteProtectName(int32_t flag) {
  switch (flag) {
    case write_protect::kOff: return "off";
    case write_protect::kOn: return "on";
    default: return "unknown";
  }
}

// The values of a record's density byte (SectorHeader::kDensityOffset).
namespace density {
constexpr int32_t kDouble = 0x00;
constexpr int32_t kSingle = 0x40;
}  // namespace density

inline const char* DensityName(int32_t value) {
  switch (value) {
    case density::kDouble: return "double";
    case density::kSingle: return "single";
    default: return "unknown";
  }
}

// A record's deleted-data mark (SectorHeader::kDeletedMarkOffset): 0 for
// normal data, kDeletedData for a sector written with a deleted-data address
// mark; any other value is no normal data either.
constexpr int32_t kNormalData = 0x00;
constexpr int32_t kDeletedData = 0x10;

inline bool IsDeletedData(int32_t mark) { return mark != kNormalData; }

// What the drive reported for a sector when the disk was dumped
// (SectorHeader::kStatusOffset).
namespace sector_status {
constexpr int32_t kNormal = 0x00;
constexpr int32_t kControlMark = 0x10;  // read, with a deleted-data (control) address mark
constexpr int32_t kIdCrcError = 0xA0;
constexpr int32_t kDataCrcError = 0xB0;
constexpr int32_t kNoAddressMark = 0xE0;
constexpr int32_t kNoDataMark = 0xF0;
}  // namespace sector_status

inline const char* SectorStatusName(int32_t status) {
  switch (status) {
    case sector_status::kNormal: return "normal";
    case sector_status::kControlMark: return "control mark";
    case sector_status::kIdCrcError: return "ID CRC error";
    case sector_status::kDataCrcError: return "data CRC error";
    case sector_status::kNoAddressMark: return "no address mark";
    case sector_status::kNoDataMark: return "no data mark";
    default: return "unknown";
  }
}

// Whether a status says that the drive met an error reading the sector:
// every value but normal and the control mark, which a good read gives too.
inline bool StatusReportsError(int32_t status) {
  return status != sector_status::kNormal && status != sector_status::kControlMark;
}

// Whether the dump marks a record: the drive reported an error or a
// deleted-data (control) mark for it, or its data is not normal data. Such a
// sector was read as the drive gave it, which need not be what the disk held.
inline bool MarkedByDump(int32_t status, int32_t deletedMark) {
  return status != sector_status::kNormal || IsDeletedData(deletedMark);
}

#endif  // D88PICK_IMAGE_D88_LAYOUT_H
