// What a file shows of being a D88 image at all: a D88 file has no signature
// of its own, so its first disk's header is all there is to go by, and other
// formats that images are passed around in are known by their first bytes.
#ifndef D88PICK_IMAGE_IMAGE_FACTS_H
#define D88PICK_IMAGE_IMAGE_FACTS_H

#include <cstdint>

#include "image/d88_layout.h"

// Archives and compressed files, by the signature they start with.
enum class PackedFormat { kNone, kZip, kGzip, kSevenZip, kLha, kXz, kBzip2 };

// The format's name as a sentence takes it ("a ZIP archive"); "" for kNone.
const char* PackedFormatName(PackedFormat format);
// Its name alone ("ZIP", "gzip", "7z", "LHA", "xz", "bzip2"); "" for kNone.
const char* PackedFormatShortName(PackedFormat format);

// The format that the length bytes at start begin with.
PackedFormat RecognisePackedFormat(const uint8_t* start, int32_t length);

struct ImageFileFacts {
  // The file's length; -1 for a stream that the reads did not follow to its end.
  int64_t size = -1;
  PackedFormat packed = PackedFormat::kNone;
  bool headerWhole = false;  // the file holds the first disk's whole header
  int32_t sizeField = 0;
  bool sizeWithinFile = false;  // the file holds every byte that the size field gives the disk
  // The first disk's name field: the bytes before its first zero byte (all of
  // the field when it has none), and whether only zero bytes follow that one.
  uint8_t name[ImageHeader::kNameFieldSize] = {};
  int32_t nameLength = 0;
  bool namePadded = false;
  // Whether the first track starts where the header ends, as writers of the
  // format lay disks out (for either form of the track table).
  bool tracksFollowHeader = false;
};

// The lowest offset other than 0 of the first kOlderTrackCount entries of a
// track table, which both forms of the table hold; 0 when all are 0.
int32_t LowestTrackOffset(const int32_t* offsets);

#endif  // D88PICK_IMAGE_IMAGE_FACTS_H
