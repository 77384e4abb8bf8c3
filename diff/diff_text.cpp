// d88diff's text view: one verdict line, and a line for each file, disk and
// sector that is not the same, so that identical content takes a single
// line; the container's lines come last, apart from the content.
#include <string>
#include <vector>

#include "core/text_format.h"
#include "diff/diff_views.h"
#include "host/shift_jis.h"

namespace {

// The ranges of a file and the sectors of a disk that the text names; the
// JSON document names them all.
constexpr size_t kShownRanges = 8;
constexpr size_t kShownSectors = 16;

std::string Counted(int32_t count, const char* one, const char* many) {
  return Format("%d %s", count, count == 1 ? one : many);
}

const char* OnlyIn(Presence presence) {
  return presence == Presence::kOnlyInA ? "only in A" : "only in B";
}

std::string Verdict(const ImageDiff& diff) {
  const int32_t files = static_cast<int32_t>(diff.files.size());
  const int32_t sectors = diff.SectorsCompared();
  std::vector<std::string> parts;
  if (diff.SameContent()) {
    if (diff.choices.sectors) parts.push_back(Counted(diff.disksA, "disk", "disks"));
    if (diff.choices.files) parts.push_back(Counted(files, "file", "files"));
    if (diff.choices.sectors) parts.push_back(Counted(sectors, "sector", "sectors"));
    return "same content: " + Listed(parts) + "\n";
  }
  if (diff.choices.files) {
    parts.push_back(
        Format("%d of %s", diff.FilesDiffering(), Counted(files, "file", "files").c_str()));
  }
  if (diff.choices.sectors) {
    parts.push_back(
        Format("%d of %s", diff.SectorsDiffering(), Counted(sectors, "sector", "sectors").c_str()));
  }
  return "content differs: " + Listed(parts) + "\n";
}

std::string FileLine(const FileDiff& file) {
  if (file.presence != Presence::kBoth)
    return Format("file %s: %s\n", file.name, OnlyIn(file.presence));
  std::string line = Format(
      "file %s: %s %s in %s:", file.name, Counted(file.differingBytes, "byte", "bytes").c_str(),
      file.differingBytes == 1 ? "differs" : "differ",
      Counted(static_cast<int32_t>(file.ranges.size()), "range", "ranges").c_str());
  for (size_t i = 0; i < file.ranges.size() && i < kShownRanges; ++i) {
    line += Format(" 0x%04x+%d", file.ranges[i].offset, file.ranges[i].length);
  }
  if (file.ranges.size() > kShownRanges) {
    line += Format(" and %zu more", file.ranges.size() - kShownRanges);
  }
  return line + "\n";
}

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

std::string SectorLine(const SectorDiff& sector) {
  std::string line =
      Format("  slot %d C%d H%d R%d N%d: ", sector.slot, sector.c, sector.h, sector.r, sector.n);
  if (sector.presence != Presence::kBoth) return line + OnlyIn(sector.presence) + "\n";
  std::vector<std::string> ways;
  if (sector.differingBytes > 0) {
    std::string data = "data differs, " + Counted(sector.differingBytes, "byte", "bytes");
    if (sector.sizeA != sector.sizeB) data += Format(", size %d/%d", sector.sizeA, sector.sizeB);
    ways.push_back(data);
  }
  if (sector.markDiffers)
    ways.push_back("marked differently: " + MarkChanges(sector.markA, sector.markB));
  std::string joined;
  for (const std::string& way : ways) joined += (joined.empty() ? "" : "; ") + way;
  return line + joined + "\n";
}

std::string DiskLines(const DiskDiff& disk) {
  if (disk.presence != Presence::kBoth) {
    return Format("disk %d: %s, %s\n", disk.index, OnlyIn(disk.presence),
                  Counted(disk.counts.Total(), "sector", "sectors").c_str());
  }
  const SectorCounts& counts = disk.counts;
  std::vector<std::string> kinds;
  if (counts.dataDiffers > 0) kinds.push_back(Format("data %d", counts.dataDiffers));
  if (counts.markedDifferently > 0) kinds.push_back(Format("marked %d", counts.markedDifferently));
  if (counts.onlyInA > 0) kinds.push_back(Format("only in A %d", counts.onlyInA));
  if (counts.onlyInB > 0) kinds.push_back(Format("only in B %d", counts.onlyInB));
  std::string lines =
      Format("disk %d: %d of %s differ (%s)\n", disk.index, counts.differingSectors,
             Counted(counts.Total(), "sector", "sectors").c_str(), Listed(kinds).c_str());
  for (size_t i = 0; i < disk.sectors.size() && i < kShownSectors; ++i) {
    lines += SectorLine(disk.sectors[i]);
  }
  const size_t unnamed =
      disk.sectors.size() > kShownSectors ? disk.sectors.size() - kShownSectors : 0;
  const size_t more = unnamed + static_cast<size_t>(disk.sectorsUnnamed);
  if (more > 0) lines += Format("  and %zu more\n", more);
  return lines;
}

std::string Named(int64_t value, const char* (*name)(int32_t)) {
  const char* spelt = name(static_cast<int32_t>(value));
  return std::string(spelt) == "unknown" ? Format("0x%02x", static_cast<int>(value)) : spelt;
}

std::string ContainerText(const ContainerLine& line, NameSpeller& names) {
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
  return "";
}

}  // namespace

std::string DiffText(const ImageDiff& diff, const char* charset) {
  NameSpeller names(charset);
  std::string text;
  if (diff.disksA != diff.disksB) {
    text += Format("disk counts differ: %d in A, %d in B\n", diff.disksA, diff.disksB);
  }
  text += Verdict(diff);
  for (const FileDiff& file : diff.files) {
    if (!file.Same()) text += FileLine(file);
  }
  if (diff.choices.sectors) {
    for (const DiskDiff& disk : diff.disks) {
      if (!disk.Same()) text += DiskLines(disk);
    }
  }
  for (const ContainerLine& line : diff.container) {
    text += line.disk < 0 ? "container: " : Format("container: disk %d: ", line.disk);
    text += ContainerText(line, names) + "\n";
  }
  return text;
}
