/*
 * Turns what the report knows of a disk, its sectors and the file into Notes, each a stable code
 * with an English sentence. Nothing here reads the image or keeps state between calls: the
 * functions go by fields that were filled beforehand, and test them in an order where an earlier
 * test guards or outranks the later ones. WhyUnread narrows from disk to slot to sector and leaves
 * the last step to CellReason, while KindReason and PassedOverReason both start from the disk's
 * kind. An empty Note stands for no reason to give.
 */
#include "info/report_reasons.h"

#include <cstdint>
#include <string>

#include "core/text_format.h"
#include "host/shift_jis.h"

namespace {

// How the notes of a file say that sectors are marked: a code, and the words
// for one sector and for several.
struct MarkWords {
  const char* code;
  std::string one;
  // Follows "are marked", as one follows "is marked"; both are strings because the unknown status
  // is worded at run time.
  std::string many;
};

// An error status outranks the deleted-data mark, the order in which DumpMark::Letter picks the
// map's letter, so note and map agree. A mark with neither falls through to the control-mark
// words, so callers pass marked sectors only.
MarkWords WordsFor(const DumpMark& mark) {
  if (StatusReportsError(mark.status)) {
    switch (mark.status) {
      case sector_status::kIdCrcError:
        return {"id-crc-error", "as an ID CRC error", "as ID CRC errors"};
      case sector_status::kDataCrcError:
        return {"data-crc-error", "as a data CRC error", "as data CRC errors"};
      case sector_status::kNoAddressMark:
        return {"no-address-mark", "as having no address mark", "as having no address mark"};
      case sector_status::kNoDataMark:
        return {"no-data-mark", "as having no data mark", "as having no data mark"};
      default: {
        const std::string words = Format("with the unknown status 0x%02x", mark.status);
        return {"unknown-status", words, words};
      }
    }
  }
  if (mark.deleted) return {"deleted-data", "as deleted data", "as deleted data"};
  return {"control-mark", "as read with a control mark", "as read with a control mark"};
}

// "slot 2 R5, R6 and slot 3 R1": each slot named once, before its first sector.
std::string SectorList(const std::vector<const MarkedSector*>& sectors) {
  std::vector<std::string> items;
  // No slot has the number -1, so the first sector gets its slot named.
  int32_t slot = -1;
  for (const MarkedSector* sector : sectors) {
    // Compares with the sector just before only, so a slot's sectors must stand together in the
    // list: R5 of slot 2, R1 of slot 3 and R6 of slot 2 would name slot 2 twice.
    items.push_back(sector->slot != slot ? Format("slot %d R%d", sector->slot, sector->r)
                                         : Format("R%d", sector->r));
    slot = sector->slot;
  }
  return Listed(items);
}

// Printable ASCII, or characters of code page 932, and no control byte. A
// system without a converter cannot tell, and takes the name as text.
bool IsText(const uint8_t* bytes, int32_t length) {
  const std::string name(bytes, bytes + length);
  for (const char ch : name) {
    // Where char is signed, a byte such as 0x83 is negative and would pass for a control byte
    // without this cast. Second bytes of code page 932 start at 0x40 and leave out 0x7F, so
    // testing byte by byte rejects no two-byte character.
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  ShiftJisConverter converter;
  std::string decoded;
  // The order matters: ASCII needs no converter, and ConvertWith is reached only once Open has
  // succeeded.
  return IsAscii(name) || !converter.Open("UTF-8") || ConvertWith(converter, name, decoded);
}

// What makes the first disk header unlike that of a D88 image.
std::vector<std::string> HeaderDoubts(const ImageFileFacts& facts) {
  std::vector<std::string> doubts;
  // The size tests exclude one another, so the size field adds one doubt at most and the name
  // field a second. FileNotes relies on this when it counts them.
  if (facts.sizeField == 0) {
    doubts.emplace_back("the size field is 0");
  } else if (facts.sizeField < 0) {
    // The field is held signed; the cast gives back the number as stored, so 0x80000001 shows as
    // 2147483649.
    doubts.push_back(Format("the size field gives %u bytes, more than 2 GiB",
                            static_cast<uint32_t>(facts.sizeField)));
  } else if (!facts.sizeWithinFile) {
    doubts.push_back(
        Format("the size field gives %d bytes, more than the file holds", facts.sizeField));
  }
  if (!IsText(facts.name, facts.nameLength) || !facts.namePadded) {
    doubts.emplace_back("the name field holds bytes that are neither text nor zero padding");
  }
  return doubts;
}

// The switch has no default, so that a compiler can warn of a format added without a code.
// FileNotes asks only for a format other than kNone.
const char* PackedCode(PackedFormat format) {
  switch (format) {
    case PackedFormat::kZip: return "zip-archive";
    case PackedFormat::kGzip: return "gzip-file";
    case PackedFormat::kSevenZip: return "7z-archive";
    case PackedFormat::kLha: return "lha-archive";
    case PackedFormat::kXz: return "xz-file";
    case PackedFormat::kBzip2: return "bzip2-file";
    case PackedFormat::kNone: break;
  }
  return "";
}

}  // namespace

Note WhyUnread(const DiskView& disk, int32_t t, int32_t r) {
  if (!disk.selected) return {"no-header", "the disk's header cannot be read"};
  if (t < 0 || t >= static_cast<int32_t>(disk.slots.size())) {
    return {"no-slot", Format("there is no slot %d", t)};
  }
  const TrackView& track = disk.slots[static_cast<size_t>(t)];
  // This has to come before reads is indexed: ViewTrack fills reads only for a track with records,
  // and leaves it empty otherwise.
  if (track.records == 0) {
    switch (track.end) {
      case ListingEnd::kOutsideDisk:
        return {"slot-outside-disk", Format("slot %d lies beyond the disk's size field", t)};
      case ListingEnd::kImageEnds:
        return {"slot-past-image-end", Format("slot %d lies past the end of the image", t)};
      default: return {"slot-empty", Format("slot %d holds no records", t)};
    }
  }
  if (r < kFirstSector || r > kLastSector) {
    return {"sector-out-of-range", Format("sector %d is outside 1 to 16", r)};
  }
  // Takes the letter from reads, not from cells, where the dump's mark may have replaced what the
  // read found. R1 is at index 0 and R16 at index 15.
  return CellReason(track.reads[static_cast<size_t>(r - kFirstSector)]);
}

// Why the size field shuts out a disk's records: the reads take it as a
// signed 32-bit size, and a slot's position as the 32-bit sum of the disk's
// start and its entry.
Note SizeFieldReason(const DiskView& disk) {
  const auto field = static_cast<uint32_t>(disk.size);
  // Tested first, since a negative size never lifts the sum below over the limit and would end up
  // with the too-small reason.
  if (disk.size < 0) {
    return {
        "size-field-negative",
        Format("its size field 0x%08x reads as negative, which no slot's offset is within", field)};
  }
  // Added in 64 bits because the sum can overflow 32: a start of 2147480000 and a size of 10000
  // make 2147490000, above INT32_MAX (2147483647).
  if (int64_t{disk.offset} + disk.size > INT32_MAX) {
    return {"start-near-2-gib",
            Format("it starts at %d, so near 2 GiB that every slot's position wraps below zero",
                   disk.offset)};
  }
  return {"size-field-too-small",
          Format("its size field (%d) is smaller than the offset of every slot that leads to a "
                 "record",
                 disk.size)};
}

Note KindReason(const DiskView& disk) {
  const Region& sector = kIdentifyingSector;
  switch (disk.kind) {
    case DiskKind::kBlank: return {"blank", "it holds no record"};
    case DiskKind::kCutOff:
      // A negative identifyingValue means that the image does not hold even the first byte of the
      // identifying sector.
      if (disk.identifyingValue < 0 && !disk.anyRecordWhole) {
        return {"cut-off-after-header", "the image ends after its header, before any record"};
      }
      return {"cut-off", "the image ends inside it before its identifying sector is whole"};
    case DiskKind::kShutOut: return SizeFieldReason(disk);
    case DiskKind::kProgram:
      // A sector not read in full is told before its byte is, since identifyingValue may then be
      // negative. The text view adds the sector's own reason below.
      if (!disk.identifyingRead) {
        return {"identifying-sector-unread", "the identifying sector is not read in full"};
      }
      return {"identifying-byte-not-2",
              Format("byte 0 of slot %d R%d is 0x%02x; a user disk has 0x%02x", sector.t, sector.r,
                     disk.identifyingValue, kUserDiskMark)};
    case DiskKind::kUser:
    case DiskKind::kSecondUser:
      if (!disk.identifyingRead) {
        return {"identifying-sector-short",
                "the identifying sector is short, but its first byte is '2'"};
      }
      return {"identifying-byte-2",
              Format("byte 0 of slot %d R%d is 0x%02x ('2')", sector.t, sector.r, kUserDiskMark)};
  }
  // Each kind returns above; this serves only a value outside the enumeration.
  return {};
}

Note PassedOverReason(const DiskView& disk) {
  switch (disk.kind) {
    case DiskKind::kSecondUser: return {"second-user-disk", "only the first one is cut"};
    case DiskKind::kBlank:
      // Such a disk holds no record only because the image stops, so it shares its code with a
      // cut-off disk.
      if (disk.imageEndsInside) {
        return {"image-ends-inside-disk",
                "the image ends where its records should be, which d88pick reports"};
      }
      return {"blank-disk", "it holds no record"};
    case DiskKind::kCutOff:
      return {"image-ends-inside-disk",
              "the image ends before its identifying sector is whole, which d88pick reports"};
    case DiskKind::kShutOut:
      return {"size-field-shuts-out", "no record is within its size field, which d88pick reports"};
    case DiskKind::kProgram:
    case DiskKind::kUser: break;
  }
  // A program disk and the first user disk get here; Given() is false for this note, which tells
  // PutVerdict that the disk is not passed over.
  return {};
}

Notes MarkedSectorNotes(const char* name, const std::vector<MarkedSector>& marked) {
  Notes notes;
  // Marks sectors already put in a note, so that each is told once. Notes come in the order of
  // each kind's first sector: marks A, B, A give one note for A with two sectors, then one for B.
  std::vector<bool> told(marked.size(), false);
  for (size_t i = 0; i < marked.size(); ++i) {
    if (told[i]) continue;
    const MarkWords words = WordsFor(marked[i].mark);
    std::vector<const MarkedSector*> alike;
    for (size_t j = i; j < marked.size(); ++j) {
      // Compares the words, not the code: two different unknown statuses share "unknown-status"
      // but need a note each, as the text names the value.
      if (told[j] || WordsFor(marked[j].mark).one != words.one) continue;
      told[j] = true;
      alike.push_back(&marked[j]);
    }
    const bool one = alike.size() == 1;
    notes.push_back({words.code, std::string(name) + ": " + SectorList(alike) +
                                     (one ? " is marked " : " are marked ") +
                                     (one ? words.one : words.many) + " in the dump"});
  }
  return notes;
}

Notes FileNotes(const ImageFileFacts& facts, bool firstDiskReads) {
  // A disk whose name only starts like a signature reads as a disk.
  if (facts.packed != PackedFormat::kNone && !firstDiskReads) {
    return {{PackedCode(facts.packed), std::string("the file is ") +
                                           PackedFormatName(facts.packed) +
                                           ", not a D88 image: unpack it first"}};
  }
  // An empty file has no whole header either, so it must be tested before that.
  if (facts.size == 0) return {{"empty-file", "the file is empty"}};
  if (!facts.headerWhole) {
    return {{"no-disk-header",
             Format("the file is shorter than a D88 disk header (%d bytes): it holds no disk",
                    ImageHeader::kSize)}};
  }
  const std::vector<std::string> doubts = HeaderDoubts(facts);
  if (doubts.empty()) return {};
  // A size field beyond the file is what a cut-off dump shows, when the rest
  // of its header is as a writer of the format lays it out.
  if (doubts.size() == 1 && facts.sizeField > 0 && !facts.sizeWithinFile &&
      facts.tracksFollowHeader) {
    // With a size field beyond the file, that doubt is surely in the list, so a single doubt means
    // that the name field raised none.
    return {{"cut-off", Format("the file ends before its first disk's %d bytes: it is cut off, "
                               "or it is not a D88 image",
                               facts.sizeField)}};
  }
  return {{"not-d88",
           "the file does not look like a D88 image: in the first disk header, " + Listed(doubts)}};
}

// Slots count from 0, so the older form's count, 160, is also the number of the first slot it
// lacks, and the last one is kTrackCount - 1.
Note OlderTableNote() {
  return {"older-table-form",
          Format("the track table has the older form's %d slots (its first track starts at "
                 "offset %d): slots %d-%d would be the first record's bytes",
                 TrackTable::kOlderTrackCount, TrackTable::kOlderFirstTrackOffset,
                 TrackTable::kOlderTrackCount, TrackTable::kTrackCount - 1)};
}
