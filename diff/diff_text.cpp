// d88diff's text view: one verdict line, and a line for each file, disk and
// sector that is not the same, so that identical content takes a single
// line; the container's lines come last, apart from the content.
#include <string>
#include <utility>
#include <vector>

#include "core/text_format.h"
#include "diff/diff_views.h"

namespace {

// The ranges of a file and the sectors of a disk that the text names; the
// JSON document names them all.
constexpr size_t kShownRanges = 8;
constexpr size_t kShownSectors = 16;

// Callers test for kBoth first: this has no words for it and would answer "only in B".
const char* OnlyIn(Presence presence) {
  return presence == Presence::kOnlyInA ? "only in A" : "only in B";
}

// Tries three verdicts in order: the same, nothing found but not all compared, and different. Each
// count appears only if its comparison was chosen, so a run over the files alone says nothing of
// sectors.
std::string Verdict(const ImageDiff& diff) {
  const int32_t files = static_cast<int32_t>(diff.files.size());
  // The total takes in sectors that only one side has, as well as those found the same.
  const int32_t sectors = diff.SectorsCompared();
  std::vector<std::string> parts;
  if (diff.SameContent()) {
    // disksA can speak for both sides here, since SameContent with the sectors chosen holds only
    // when the disk counts are equal.
    if (diff.choices.sectors) parts.push_back(Counted(diff.disksA, "disk", "disks"));
    if (diff.choices.files) parts.push_back(Counted(files, "file", "files"));
    if (diff.choices.sectors) parts.push_back(Counted(sectors, "sector", "sectors"));
    return "same content: " + Listed(parts) + "\n";
  }
  // Slots compared in part make no difference of their own, and no sameness.
  if (diff.FilesDiffering() == 0 && diff.SectorsDiffering() == 0 && diff.disksA == diff.disksB) {
    if (diff.choices.files) parts.push_back(Counted(files, "file", "files"));
    if (diff.choices.sectors) parts.push_back(Counted(sectors, "sector", "sectors"));
    return "no difference in what is compared, but not all is: " + Listed(parts) + "\n";
  }
  if (diff.choices.files) {
    parts.push_back(
        Format("%d of %s", diff.FilesDiffering(), Counted(files, "file", "files").c_str()));
  }
  // This can read "0 of" when the disk counts differ but the extra disk adds no sector; the line
  // Text puts before the verdict then tells the difference.
  if (diff.choices.sectors) {
    parts.push_back(
        Format("%d of %s", diff.SectorsDiffering(), Counted(sectors, "sector", "sectors").c_str()));
  }
  return "content differs: " + Listed(parts) + "\n";
}

// kNone leaves the switch for the empty string. With no default case, a compiler that checks enum
// switches can point out a reason added later without words.
const char* ShortWords(ShortRead why) {
  switch (why) {
    case ShortRead::kNone: break;
    case ShortRead::kImageEnds: return "the image ends";
    case ShortRead::kRecordMissing: return "a record is missing";
    case ShortRead::kRecordShort: return "a record is short";
  }
  return "";
}

// How far each side read the file, where not both in full: "B reads 768 of
// 1792 bytes (the image ends)".
std::string Reads(const FileDiff& file) {
  if (file.readA == file.readB) {
    // The empty string means that both sides read the whole file, which FileLine takes as its sign
    // to give the ranges alone.
    if (file.readA == file.length) return "";
    return Format("A and B read %d of %d bytes (%s)", file.readA, file.length,
                  ShortWords(file.shortA));
  }
  if (file.readB == file.length) {
    return Format("A reads %d of %d bytes (%s)", file.readA, file.length, ShortWords(file.shortA));
  }
  if (file.readA == file.length) {
    return Format("B reads %d of %d bytes (%s)", file.readB, file.length, ShortWords(file.shortB));
  }
  // Both fall short, at different places. The length is given once, as it is the same for both: "A
  // reads 512 of 1792 bytes (...), B reads 768 (...)".
  return Format("A reads %d of %d bytes (%s), B reads %d (%s)", file.readA, file.length,
                ShortWords(file.shortA), file.readB, ShortWords(file.shortB));
}

std::string Ranges(const FileDiff& file) {
  std::string text =
      Format("%s %s in %s:", Counted(file.differingBytes, "byte", "bytes").c_str(),
             file.differingBytes == 1 ? "differs" : "differ",
             Counted(static_cast<int32_t>(file.ranges.size()), "range", "ranges").c_str());
  // Each range is its offset in the file and its length: three bytes from offset 16 on give "
  // 0x0010+3".
  for (size_t i = 0; i < file.ranges.size() && i < kShownRanges; ++i) {
    text += Format(" 0x%04x+%d", file.ranges[i].offset, file.ranges[i].length);
  }
  // The test also keeps the unsigned subtraction from wrapping. Ten ranges show eight and then
  // "and 2 more".
  if (file.ranges.size() > kShownRanges) {
    text += Format(" and %zu more", file.ranges.size() - kShownRanges);
  }
  return text;
}

// Expects a file that is not Same, as Text ensures.
std::string FileLine(const FileDiff& file) {
  if (file.presence != Presence::kBoth)
    return Format("file %s: %s\n", file.name, OnlyIn(file.presence));
  const std::string reads = Reads(file);
  // Both sides read all of it and it still is not Same, so differingBytes is above zero and Ranges
  // has something to name.
  if (reads.empty()) return Format("file %s: ", file.name) + Ranges(file) + "\n";
  std::string line = Format("file %s: ", file.name) + reads;
  // With no differing byte, the sides part only in how far they read, and the line ends there.
  // Otherwise the count is of the shorter read: for 1792 against 768 bytes, of the 768 that both
  // have.
  if (file.differingBytes > 0) {
    line += Format("; of the %d bytes both read, ", file.Compared()) + Ranges(file);
  }
  return line + "\n";
}

// Names only the fields that changed, A's value before B's, so 0x00 against 0xb0 in status gives
// "status 0x00/0xb0".
std::string MarkChanges(const SectorMark& a, const SectorMark& b) {
  std::vector<std::string> changes;
  if (a.status != b.status) changes.push_back(Format("status 0x%02x/0x%02x", a.status, b.status));
  if (a.deletedMark != b.deletedMark) {
    changes.push_back(Format("deleted mark 0x%02x/0x%02x", a.deletedMark, b.deletedMark));
  }
  if (a.density != b.density)
    changes.push_back(Format("density 0x%02x/0x%02x", a.density, b.density));
  return Listed(changes);
}

// A sector's line, added to lines as it is made, the numbers by their
// digits: a comparison can name thousands of sectors, and printf and the
// strings of each part would cost far more than their characters.
void AddSectorLine(const SectorDiff& sector, std::string& lines) {
  lines += "  slot ";
  lines += std::to_string(sector.slot);
  // The loop below spells the ID in this order: slot 3 with c 1, h 0, r 5 and n 1 begins "  slot 3
  // C1 H0 R5 N1: ".
  const std::pair<const char*, int32_t> fields[] = {
      {" C", sector.c}, {" H", sector.h}, {" R", sector.r}, {" N", sector.n}};
  for (const auto& [name, value] : fields) {
    lines += name;
    lines += std::to_string(value);
  }
  lines += ": ";
  // The sizes, held bytes and marks compare two sectors, so a sector on one side alone ends its
  // line here.
  if (sector.presence != Presence::kBoth) {
    lines += OnlyIn(sector.presence);
    lines += "\n";
    return;
  }
  const char* parting = "";
  // Joins the ways in which the sector differs. The separator is empty for the first and "; " from
  // then on, so none trails; the tests below are independent, as one sector may differ in several
  // ways.
  const auto way = [&lines, &parting](const std::string& words) {
    lines += parting;
    lines += words;
    parting = "; ";
  };
  if (sector.differingBytes > 0) {
    std::string data = "data differs, " + Counted(sector.differingBytes, "byte", "bytes");
    if (sector.sizeA != sector.sizeB) data += Format(", size %d/%d", sector.sizeA, sector.sizeB);
    way(data);
  }
  if (sector.markDiffers) way("marked differently: " + MarkChanges(sector.markA, sector.markB));
  // The image's end cuts its data: compared as far as both hold it.
  if (sector.heldA < sector.sizeA) {
    way(Format("A holds %d of its %d bytes (the image ends)", sector.heldA, sector.sizeA));
  }
  if (sector.heldB < sector.sizeB) {
    way(Format("B holds %d of its %d bytes (the image ends)", sector.heldB, sector.sizeB));
  }
  lines += "\n";
}

// Gives the empty string when every slot was compared in full, so DiskLines can append it without
// a test.
std::string SlotsInPart(const DiskDiff& disk) {
  if (disk.slotsInPart.empty()) return "";
  return Format("  compared in part, past their first %d records: slots ", kMaxComparedRecords) +
         NumberRanges(disk.slotsInPart) + "\n";
}

// Expects a pair that is not Same, as OnDisk ensures.
std::string DiskLines(const DiskDiff& disk) {
  if (disk.presence != Presence::kBoth) {
    return Format("disk %d: %s, %s\n", disk.index, OnlyIn(disk.presence),
                  Counted(disk.counts.Total(), "sector", "sectors").c_str());
  }
  const SectorCounts& counts = disk.counts;
  // A pair in both images with no differing sector is not Same only because of slotsInPart, so the
  // line that SlotsInPart adds is the reason this disk is named.
  if (counts.differingSectors == 0) {
    return Format("disk %d: none of %s differ as far as they are compared\n", disk.index,
                  Counted(counts.Total(), "sector", "sectors").c_str()) +
           SlotsInPart(disk);
  }
  // The kinds may add up to more than the sectors that differ: one whose data and mark both differ
  // gives "data 1, marked 1" for a single sector.
  std::vector<std::string> kinds;
  if (counts.dataDiffers > 0) kinds.push_back(Format("data %d", counts.dataDiffers));
  if (counts.markedDifferently > 0) kinds.push_back(Format("marked %d", counts.markedDifferently));
  if (counts.onlyInA > 0) kinds.push_back(Format("only in A %d", counts.onlyInA));
  if (counts.onlyInB > 0) kinds.push_back(Format("only in B %d", counts.onlyInB));
  if (counts.cutOff > 0) kinds.push_back(Format("cut off %d", counts.cutOff));
  std::string lines =
      Format("disk %d: %d of %s differ (%s)\n", disk.index, counts.differingSectors,
             Counted(counts.Total(), "sector", "sectors").c_str(), Listed(kinds).c_str());
  for (size_t i = 0; i < disk.sectors.size() && i < kShownSectors; ++i) {
    AddSectorLine(disk.sectors[i], lines);
  }
  const size_t unnamed =
      disk.sectors.size() > kShownSectors ? disk.sectors.size() - kShownSectors : 0;
  // Two cuts are added up: sectors listed but not shown, and those beyond the list's own limit. Of
  // 5000 that differ, 4096 are listed and 904 only counted; 16 are shown, so 4080 + 904 = 4984
  // more.
  const size_t more = unnamed + static_cast<size_t>(disk.sectorsUnnamed);
  if (more > 0) lines += Format("  and %zu more\n", more);
  return lines + SlotsInPart(disk);
}

// A value without a name is shown in hex, so that two different unnamed values do not both read
// "unknown". The std::string makes the comparison one of characters, not of pointers.
std::string Named(int64_t value, const char* (*name)(int32_t)) {
  const char* spelt = name(static_cast<int32_t>(value));
  return std::string(spelt) == "unknown" ? Format("0x%02x", static_cast<int>(value)) : spelt;
}

std::string ContainerText(const ContainerLine& line, NameSpeller& names) {
  // Widened to the type that %lld takes, since int64_t is long on some platforms.
  const long long a = line.a;
  const long long b = line.b;
  switch (line.fact) {
    case ContainerFact::kImageSize: return Format("image size %lld / %lld bytes", a, b);
    case ContainerFact::kName:
      return "name \"" + names.Spell(line.nameA) + "\" / \"" + names.Spell(line.nameB) + "\"";
    case ContainerFact::kWriteProtect:
      return "write-protect " + Named(a, WriteProtectName) + " / " + Named(b, WriteProtectName);
    case ContainerFact::kMedia: return "media " + Named(a, MediaName) + " / " + Named(b, MediaName);
    case ContainerFact::kTableSlots: return Format("track table %lld / %lld slots", a, b);
    case ContainerFact::kSizeField: return Format("size field %lld / %lld", a, b);
    case ContainerFact::kOffset: return Format("offset %lld / %lld", a, b);
    case ContainerFact::kRecordOrder:
      return "records in another order on slots " + NumberRanges(line.slots);
    case ContainerFact::kRecordPositions:
      return "records at other positions on slots " + NumberRanges(line.slots);
  }
  // Every fact above returns, so only a value outside the enum comes here.
  return "";
}

}  // namespace

// The disk is valid only during the call, so its lines are made at once. They pile up in
// diskLines, which nothing here empties, so one DiffText serves one comparison.
void DiffText::OnDisk(const DiskDiff& disk) {
  if (!disk.Same()) diskLines += DiskLines(disk);
}

// To be called after CompareImages has returned, when OnDisk has had every pair.
std::string DiffText::Text(const ImageDiff& diff) {
  std::string text;
  if (diff.disksA != diff.disksB) {
    text += Format("disk counts differ: %d in A, %d in B\n", diff.disksA, diff.disksB);
  }
  text += Verdict(diff);
  for (const FileDiff& file : diff.files) {
    if (!file.Same()) text += FileLine(file);
  }
  // A disk that one side lacks can leave lines even when the sectors were not chosen; they are
  // held back here, and the disk counts above tell of it.
  if (diff.choices.sectors) text += diskLines;
  for (const ContainerLine& line : diff.container) {
    // A negative disk stands for the image as a whole, so its line carries no disk number.
    text += line.disk < 0 ? "container: " : Format("container: disk %d: ", line.disk);
    text += ContainerText(line, names) + "\n";
  }
  return text;
}
