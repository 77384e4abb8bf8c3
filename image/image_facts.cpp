#include "image/image_facts.h"

#include <algorithm>
#include <iterator>

#include "image/d88_image.h"

namespace {

struct Signature {
  PackedFormat format;
  int32_t offset;  // where in the file it starts
  const char* bytes;
  // Written out because a signature may hold a zero byte, as the one for xz does, where strlen
  // would stop short.
  int32_t length;
  int32_t anyByte;  // the index of a byte that may hold any value, or -1
};

// LHA names its method in the middle ("-lh5-"), after a two-byte header size.
constexpr Signature kSignatures[] = {
    {PackedFormat::kZip, 0, "PK\x03\x04", 4, -1},
    {PackedFormat::kGzip, 0, "\x1F\x8B", 2, -1},
    {PackedFormat::kSevenZip, 0, "7z\xBC\xAF\x27\x1C", 6, -1},
    {PackedFormat::kLha, 2, "-lh?-", 5, 3},
    {PackedFormat::kXz, 0,
     "\xFD"
     "7zXZ\x00",
     6, -1},
    {PackedFormat::kBzip2, 0, "BZh", 3, -1},
};

bool Matches(const Signature& signature, const uint8_t* start, int32_t length) {
  // Keeps the loop within the bytes that were read: LHA needs 2 + 5 = 7 of them, and a length of 0
  // matches nothing.
  if (signature.offset + signature.length > length) return false;
  for (int32_t i = 0; i < signature.length; ++i) {
    // Where char is signed, a byte such as 0xBC would be negative and never equal the unsigned one
    // from the file.
    const auto expected = static_cast<uint8_t>(signature.bytes[i]);
    if (i != signature.anyByte && start[signature.offset + i] != expected) return false;
  }
  return true;
}

}  // namespace

const char* PackedFormatName(PackedFormat format) {
  switch (format) {
    case PackedFormat::kNone: return "";
    case PackedFormat::kZip: return "a ZIP archive";
    case PackedFormat::kGzip: return "a gzip file";
    case PackedFormat::kSevenZip: return "a 7z archive";
    case PackedFormat::kLha: return "an LHA archive";
    case PackedFormat::kXz: return "an xz file";
    case PackedFormat::kBzip2: return "a bzip2 file";
  }
  return "";
}

const char* PackedFormatShortName(PackedFormat format) {
  switch (format) {
    case PackedFormat::kNone: return "";
    case PackedFormat::kZip: return "ZIP";
    case PackedFormat::kGzip: return "gzip";
    case PackedFormat::kSevenZip: return "7z";
    case PackedFormat::kLha: return "LHA";
    case PackedFormat::kXz: return "xz";
    case PackedFormat::kBzip2: return "bzip2";
  }
  return "";
}

int32_t LowestTrackOffset(const int32_t* offsets) {
  int32_t lowest = 0;
  for (int32_t t = 0; t < TrackTable::kOlderTrackCount; ++t) {
    // A lowest of 0 means that none was found yet, so entries 0, 700, 690 give 700 and then 690.
    if (offsets[t] != 0 && (lowest == 0 || offsets[t] < lowest)) lowest = offsets[t];
  }
  return lowest;
}

PackedFormat RecognisePackedFormat(const uint8_t* start, int32_t length) {
  const Signature* found =
      std::find_if(std::begin(kSignatures), std::end(kSignatures),
                   [&](const Signature& signature) { return Matches(signature, start, length); });
  return found != std::end(kSignatures) ? found->format : PackedFormat::kNone;
}

// The file's first bytes are read aside: a run that has read the disks
// keeps its window where it was.
PackedFormat D88Image::RecognisePacked() {
  uint8_t start[ImageHeader::kSize];
  return RecognisePackedFormat(start, file.ReadAside(0, start, ImageHeader::kSize));
}

// Reads no more than the index has read already: the first header, and the
// byte before the one where the index looked for the next disk's header;
// aside, as RecognisePacked reads.
ImageFileFacts D88Image::DescribeFile() {
  ImageFileFacts facts;
  uint8_t header[ImageHeader::kSize];
  const int32_t got = file.ReadAside(0, header, ImageHeader::kSize);
  facts.packed = RecognisePackedFormat(header, got);
  facts.headerWhole = got == ImageHeader::kSize;
  if (facts.headerWhole) {
    facts.sizeField = ReadLE32(header + ImageHeader::kDiskSizeOffset);
    uint8_t last = 0;
    facts.sizeWithinFile =
        facts.sizeField > 0 && file.ReadAside(facts.sizeField - 1, &last, 1) == 1;
    const uint8_t* field = header + ImageHeader::kNameOffset;
    const uint8_t* fieldEnd = field + ImageHeader::kNameFieldSize;
    const uint8_t* nameEnd = std::find(field, fieldEnd, 0);
    std::copy(field, nameEnd, facts.name);
    facts.nameLength = static_cast<int32_t>(nameEnd - field);
    facts.namePadded = std::all_of(nameEnd, fieldEnd, [](uint8_t byte) { return byte == 0; });
    int32_t offsets[TrackTable::kOlderTrackCount];
    const uint8_t* entry = header + ImageHeader::kTrackTableOffset;
    for (int32_t& offset : offsets) {
      offset = ReadLE32(entry);
      entry += TrackTable::kEntrySize;
    }
    const int32_t lowest = LowestTrackOffset(offsets);
    facts.tracksFollowHeader =
        lowest == ImageHeader::kSize || lowest == TrackTable::kOlderFirstTrackOffset;
  }
  facts.size = file.KnownSize();
  return facts;
}
