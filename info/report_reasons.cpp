/*
 * Turns what the disk loop and the track views recorded into notes that say why: why a sector is
 * not read, why a disk has its kind or is passed over, which marked sectors a file has, and
 * whether the file looks like an image at all. The functions read the finished records and change
 * nothing, so a disk's fields must be filled in before they are called. Most test their cases from
 * the broadest to the narrowest and return at the first that fits, so the order of the tests
 * decides which reason is given.
 */
#include "info/report_reasons.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "core/text_format.h"
#include "host/shift_jis.h"

namespace {

// How the notes of a file say that sectors are marked: a code, the keys of
// the words for one sector and for several, and the status an unknown one
// names.
struct MarkWords {
  const char* code;
  const char* one;
  const char* many;
  int32_t unknownStatus;  // -1 for a known mark
};

// An error status outranks the deleted mark: a deleted sector with a data CRC error is told as
// data-crc-error alone. A mark with neither an error status nor the deleted flag falls through to
// control-mark.
MarkWords WordsFor(const DumpMark& mark) {
  if (StatusReportsError(mark.status)) {
    switch (mark.status) {
      case sector_status::kIdCrcError:
        return {"id-crc-error", "note:id-crc-error.one", "note:id-crc-error.many", -1};
      case sector_status::kDataCrcError:
        return {"data-crc-error", "note:data-crc-error.one", "note:data-crc-error.many", -1};
      case sector_status::kNoAddressMark:
        return {"no-address-mark", "note:no-address-mark.one", "note:no-address-mark.many", -1};
      case sector_status::kNoDataMark:
        return {"no-data-mark", "note:no-data-mark.one", "note:no-data-mark.many", -1};
      default:
        return {"unknown-status", "note:unknown-status.one", "note:unknown-status.many",
                mark.status};
    }
  }
  if (mark.deleted) return {"deleted-data", "note:deleted-data.one", "note:deleted-data.many", -1};
  return {"control-mark", "note:control-mark.one", "note:control-mark.many", -1};
}

// The status counts as well as the code, so that unknown statuses 0x50 and 0x60 get a note each,
// as each note names one status. Known marks all carry -1 and match by code alone.
bool SameWords(const MarkWords& a, const MarkWords& b) {
  return std::strcmp(a.code, b.code) == 0 && a.unknownStatus == b.unknownStatus;
}

// "slot 2 R5, R6 and slot 3 R1": each slot named once, before its first sector.
std::vector<Phrase> SectorList(const std::vector<const MarkedSector*>& sectors) {
  std::vector<Phrase> items;
  // No slot from 0 up equals -1, so the first sector names its slot. Sectors of one slot must
  // stand together in the list: slots 2, 3, 2 would name slot 2 twice.
  int32_t slot = -1;
  for (const MarkedSector* sector : sectors) {
    if (sector->slot != slot) {
      items.push_back(
          {"phrase:slot-sector", {Number("slot", sector->slot), Number("r", sector->r)}});
    } else {
      items.push_back({"phrase:sector", {Number("r", sector->r)}});
    }
    slot = sector->slot;
  }
  return items;
}

// Printable ASCII, or characters of code page 932, and no control byte. A
// system without a converter cannot tell, and takes the name as text.
bool IsText(const uint8_t* bytes, int32_t length) {
  const std::string name(bytes, bytes + length);
  for (const char ch : name) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  ShiftJisConverter converter;
  std::string decoded;
  // The order matters: an ASCII name passes without opening the converter, and ConvertWith runs
  // only on one that did open.
  return IsAscii(name) || !converter.Open("UTF-8") || ConvertWith(converter, name, decoded);
}

// What makes the first disk header unlike that of a D88 image.
std::vector<Phrase> HeaderDoubts(const ImageFileFacts& facts) {
  // Holds two phrases at most, one on the size field and one on the name; FileNotes relies on this
  // when it looks for a single doubt.
  std::vector<Phrase> doubts;
  if (facts.sizeField == 0) {
    doubts.push_back({"phrase:size-field-zero", {}});
  } else if (facts.sizeField < 0) {
    // The cast shows the field as the unsigned number its bits spell: -1 is told as 4294967295
    // bytes.
    doubts.push_back({"phrase:size-field-over-2-gib",
                      {Number("bytes", static_cast<uint32_t>(facts.sizeField))}});
  } else if (!facts.sizeWithinFile) {
    doubts.push_back({"phrase:size-field-past-file", {Number("bytes", facts.sizeField)}});
  }
  if (!IsText(facts.name, facts.nameLength) || !facts.namePadded) {
    doubts.push_back({"phrase:name-not-text", {}});
  }
  return doubts;
}

// The note that an archive or a compressed file is no image.
Note PackedNote(PackedFormat format) {
  switch (format) {
    case PackedFormat::kZip: return MakeNote("zip-archive", "note:zip-archive");
    case PackedFormat::kGzip: return MakeNote("gzip-file", "note:gzip-file");
    case PackedFormat::kSevenZip: return MakeNote("7z-archive", "note:7z-archive");
    case PackedFormat::kLha: return MakeNote("lha-archive", "note:lha-archive");
    case PackedFormat::kXz: return MakeNote("xz-file", "note:xz-file");
    case PackedFormat::kBzip2: return MakeNote("bzip2-file", "note:bzip2-file");
    case PackedFormat::kNone: break;
  }
  return {};
}

// The names of the files of bits (bit k for kFileNames[k]).
std::vector<std::string> FileNames(uint32_t bits) {
  // Bits 0b101 give kFileNames[0] and kFileNames[2], in table order; bits from kFileCount up are
  // ignored.
  std::vector<std::string> names;
  for (int32_t k = 0; k < kFileCount; ++k) {
    if ((bits & (1U << k)) != 0) names.emplace_back(kFileNames[k]);
  }
  return names;
}

}  // namespace

// Goes from the disk to the slot to the sector and gives the first reason found. A slot without
// records is therefore told as such even when r is out of range too.
Note WhyUnread(const DiskView& disk, int32_t t, int32_t r) {
  if (!disk.selected) return MakeNote("no-header", "note:no-header");
  if (t < 0 || t >= static_cast<int32_t>(disk.slots.size())) {
    return MakeNote("no-slot", "note:no-slot", {Number("slot", t)});
  }
  const TrackView& track = disk.slots[static_cast<size_t>(t)];
  if (track.records == 0) {
    switch (track.end) {
      case ListingEnd::kOutsideDisk:
        return MakeNote("slot-outside-disk", "note:slot-outside-disk", {Number("slot", t)});
      case ListingEnd::kImageEnds:
        return MakeNote("slot-past-image-end", "note:slot-past-image-end", {Number("slot", t)});
      default: return MakeNote("slot-empty", "note:slot-empty", {Number("slot", t)});
    }
  }
  if (r < kFirstSector || r > kLastSector) {
    return MakeNote("sector-out-of-range", "note:sector-out-of-range", {Number("r", r)});
  }
  // Both indexes are proved by the tests above; reads must hold an entry for each sector from
  // kFirstSector to kLastSector, the first at index 0.
  return CellReason(track.reads[static_cast<size_t>(r - kFirstSector)]);
}

// Why the size field shuts out a disk's records: the reads take it as a
// signed 32-bit size, and a slot's position as the 32-bit sum of the disk's
// start and its entry.
Note SizeFieldReason(const DiskView& disk) {
  const auto field = static_cast<uint32_t>(disk.size);
  if (disk.size < 0) {
    return MakeNote("size-field-negative", "note:size-field-negative",
                    {Text("field", Format("0x%08x", field))});
  }
  // Widened to 64 bits, as the sum could overflow 32: a start of 2147483000 and a size of 1000
  // give 2147484000, past INT32_MAX (2147483647). A sum of exactly INT32_MAX still fits and falls
  // to the note below.
  if (int64_t{disk.offset} + disk.size > INT32_MAX) {
    return MakeNote("start-near-2-gib", "note:start-near-2-gib", {Number("offset", disk.offset)});
  }
  return MakeNote("size-field-too-small", "note:size-field-too-small", {Number("size", disk.size)});
}

// Says why the disk has its kind; PassedOverReason says what follows from that kind. The switch
// has no default, so that a compiler that warns of unhandled enumerators points here when a kind
// is added.
Note KindReason(const DiskView& disk) {
  const Region& sector = kIdentifyingSector;
  switch (disk.kind) {
    case DiskKind::kBlank: return MakeNote("blank", "note:blank");
    case DiskKind::kCutOff:
      if (disk.filesCutByEnd != 0) {
        return MakeNote("cut-off-inside-files", "note:cut-off-inside-files",
                        {TextList("names", FileNames(disk.filesCutByEnd))});
      }
      // Both must hold: a single byte of the identifying sector, or one whole record header, shows
      // that the image goes on past the disk's header.
      if (disk.identifyingValue < 0 && !disk.anyRecordWhole) {
        return MakeNote("cut-off-after-header", "note:cut-off-after-header");
      }
      return MakeNote("cut-off", "note:cut-off");
    case DiskKind::kShutOut: return SizeFieldReason(disk);
    case DiskKind::kProgram:
      // Tested before the value is printed: an identifyingValue of -1 would come out as
      // 0xffffffff.
      if (!disk.identifyingRead) {
        return MakeNote("identifying-sector-unread", "note:identifying-sector-unread");
      }
      return MakeNote("identifying-byte-not-2", "note:identifying-byte-not-2",
                      {Number("slot", sector.t), Number("r", sector.r),
                       Text("value", Format("0x%02x", disk.identifyingValue)),
                       Text("mark", Format("0x%02x", kUserDiskMark))});
    case DiskKind::kUser:
    case DiskKind::kSecondUser:
      if (!disk.identifyingRead) {
        return MakeNote("identifying-sector-short", "note:identifying-sector-short");
      }
      return MakeNote("identifying-byte-2", "note:identifying-byte-2",
                      {Number("slot", sector.t), Number("r", sector.r),
                       Text("value", Format("0x%02x", kUserDiskMark))});
  }
  return {};
}

// Program and first user disks get an empty note, for which Given() is false: they are not passed
// over.
Note PassedOverReason(const DiskView& disk) {
  switch (disk.kind) {
    case DiskKind::kSecondUser: return MakeNote("second-user-disk", "note:second-user-disk");
    case DiskKind::kBlank:
      if (disk.imageEndsInside) {
        // Shares its code with the cut-off disk below, and differs only in the key of its words,
        // so a script tests one code for both.
        return MakeNote("image-ends-inside-disk", "note:image-ends-inside-disk.blank");
      }
      return MakeNote("blank-disk", "note:blank-disk");
    case DiskKind::kCutOff:
      if (disk.filesCutByEnd != 0) {
        return MakeNote("image-ends-inside-files", "note:image-ends-inside-files",
                        {TextList("names", FileNames(disk.filesCutByEnd))});
      }
      return MakeNote("image-ends-inside-disk", "note:image-ends-inside-disk");
    case DiskKind::kShutOut: return MakeNote("size-field-shuts-out", "note:size-field-shuts-out");
    case DiskKind::kProgram:
    case DiskKind::kUser: break;
  }
  return {};
}

// Groups the sectors by mark, one note a group, in the order in which each mark first appears. For
// marks A, B, A the first pass takes sectors 0 and 2 and words them as several, the second takes
// sector 1 alone, and the third finds its sector already told.
Notes MarkedSectorNotes(const char* name, const std::vector<MarkedSector>& marked) {
  Notes notes;
  std::vector<bool> told(marked.size(), false);
  for (size_t i = 0; i < marked.size(); ++i) {
    if (told[i]) continue;
    const MarkWords words = WordsFor(marked[i].mark);
    std::vector<const MarkedSector*> alike;
    // Starting at i puts the sector itself in the group, so alike is never empty. The pointers
    // hold because marked is not changed here.
    for (size_t j = i; j < marked.size(); ++j) {
      if (told[j] || !SameWords(WordsFor(marked[j].mark), words)) continue;
      told[j] = true;
      alike.push_back(&marked[j]);
    }
    NoteArgs args = {Text("file", name), PhraseList("sectors", SectorList(alike))};
    if (words.unknownStatus >= 0) {
      args.push_back(Text("status", Format("0x%02x", words.unknownStatus)));
    }
    notes.push_back(
        MakeNote(words.code, alike.size() == 1 ? words.one : words.many, std::move(args)));
  }
  return notes;
}

// Gives one note at most. An empty file is told apart before the header test, and the header's
// fields are judged only once the header is known to be whole.
Notes FileNotes(const ImageFileFacts& facts, bool firstDiskReads) {
  // A disk whose name only starts like a signature reads as a disk.
  if (facts.packed != PackedFormat::kNone && !firstDiskReads) {
    return {PackedNote(facts.packed)};
  }
  if (facts.size == 0) return {MakeNote("empty-file", "note:empty-file")};
  if (!facts.headerWhole) {
    return {
        MakeNote("no-disk-header", "note:no-disk-header", {Number("size", ImageHeader::kSize)})};
  }
  std::vector<Phrase> doubts = HeaderDoubts(facts);
  if (doubts.empty()) return {};
  // A size field beyond the file is what a cut-off dump shows, when the rest
  // of its header is as a writer of the format lays it out.
  if (doubts.size() == 1 && facts.sizeField > 0 && !facts.sizeWithinFile &&
      facts.tracksFollowHeader) {
    return {MakeNote("cut-off", "note:cut-off.file", {Number("size", facts.sizeField)})};
  }
  return {MakeNote("not-d88", "note:not-d88", {PhraseList("doubts", std::move(doubts))})};
}

// Slots count from 0, so kOlderTrackCount serves twice: as the number of slots the older table
// has, and as the first slot it lacks.
Note OlderTableNote() {
  return MakeNote(
      "older-table-form", "note:older-table-form",
      {Number("slots", TrackTable::kOlderTrackCount),
       Number("offset", TrackTable::kOlderFirstTrackOffset),
       Number("first", TrackTable::kOlderTrackCount), Number("last", TrackTable::kTrackCount - 1)});
}
