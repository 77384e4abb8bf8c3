/*
 * Prints the report of an image as text, disk by disk: a header line, a map with one row for each
 * track slot that holds records, and the files that would be cut. PrintSectorMap lists one slot's
 * record IDs into a shared buffer, and Cell and Notes judge the slot from that listing, so both
 * must run before the next slot is listed. PrintVerdict carries one flag from disk to disk, which
 * makes the order of the disks matter. The static buffers allow one report at a time.
 */
#include "tool/disk_report.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/d88_image.h"
#include "tool/disk_plan.h"

namespace {

// Longest listing of one track; a walk that never ends stops here.
constexpr int32_t kMaxListedRecords = 512;
constexpr int32_t kLargestSectorData = 0xFFFF;
// Tested before a note is added, so notes may run past this width by one note before " ..." ends
// them.
constexpr size_t kNotesWidth = 48;

// Sector map cells.
constexpr char kAsExpected = '#';
constexpr char kMissing = '.';
// Some record has this number, but none has it together with the slot's cylinder, head and size
// code.
constexpr char kOtherId = 'c';
constexpr char kOddSize = 's';
constexpr char kDuplicate = 'd';

uint8_t idBuffer[kMaxListedRecords * SectorHeader::kIdSize];
uint8_t sectorBuffer[kLargestSectorData];
uint8_t transferBuffer[kTransferBufferSize];

const char* MediaName(int32_t mediaType) {
  switch (mediaType) {
    case 0x00: return "2D";
    case 0x10: return "2DD";
    case 0x20: return "2HD";
    case 0x30: return "1D";
    case 0x40: return "1DD";
    default: return "unknown";
  }
}

// Keeps the report in ASCII and the quoted name unambiguous: a quote becomes \" and byte 0x83
// becomes \x83. The cast to unsigned char keeps bytes from 0x80 up from turning negative.
std::string Escaped(const char* text) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte == '\\' || byte == '"') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      out += hex;
    }
  }
  return out;
}

struct Id {
  int32_t c, h, r, n;
};

// index must lie below the record count of the last ReadTrackIds; later entries are left over from
// an earlier slot.
Id IdAt(int32_t index) {
  const uint8_t* p = idBuffer + static_cast<ptrdiff_t>(SectorHeader::kIdSize) * index;
  return {p[0], p[1], p[2], p[3]};
}

// Whether an ID carries the cylinder, head and size code that d88pick asks
// for in slot t.
bool IsSlotId(const Id& id, int32_t t) {
  // Slots alternate heads within a cylinder: slot 5 is cylinder 2, head 1.
  return id.c == (t >> 1) && id.h == (t & 1) && id.n == kSizeCode;
}

// One cell of the map: what d88pick finds as sector r of slot t. The sector
// is read only when the listing holds its ID, so the search ends within the
// records listed however long the track's walk would run.
char Cell(D88Image& image, int32_t t, int32_t r, int32_t recordCount) {
  // Counts every record numbered r, even one with another cylinder, head or size code, so such a
  // record beside the right one makes the cell 'd'.
  int32_t withR = 0;
  bool slotIdListed = false;
  for (int32_t i = 0; i < recordCount; ++i) {
    const Id id = IdAt(i);
    if (id.r != r) continue;
    ++withR;
    if (IsSlotId(id, t)) slotIdListed = true;
  }
  if (withR == 0) return kMissing;
  if (!slotIdListed) return kOtherId;
  const int32_t got =
      image.ReadSector(t, t >> 1, t & 1, r, kSizeCode, sectorBuffer, kLargestSectorData);
  // Tested before duplicates: a sector that is both odd in size and repeated shows 's'.
  if (got != kSectorSize) return kOddSize;
  return withR > 1 ? kDuplicate : kAsExpected;
}

// Records worth a word beside the map: numbers outside 1..16, and IDs whose
// cylinder, head or size code differ from the slot's.
std::string Notes(int32_t t, int32_t recordCount) {
  std::string notes;
  for (int32_t i = 0; i < recordCount; ++i) {
    if (notes.size() >= kNotesWidth) return notes + " ...";
    const Id id = IdAt(i);
    char note[40];
    if (id.r < kFirstSector || id.r > kLastSector) {
      std::snprintf(note, sizeof note, " R%d", id.r);
    } else if (!IsSlotId(id, t)) {
      std::snprintf(note, sizeof note, " R%d=C%dH%dN%d", id.r, id.c, id.h, id.n);
    } else {
      continue;
    }
    notes += note;
  }
  return notes;
}

// Prints the slots whose listed flag equals wanted as ranges: slots 3, 4, 5 and 9 give "3-5, 9".
// Prints no line when there are none.
void PrintSlotRanges(FILE* out, const char* label, const bool (&listed)[TrackTable::kTrackCount],
                     bool wanted) {
  std::string ranges;
  for (int32_t t = 0; t < TrackTable::kTrackCount; ++t) {
    // Only the first slot of a run passes; the rest of the run was covered when that slot was
    // handled.
    if (listed[t] != wanted || (t > 0 && listed[t - 1] == wanted)) continue;
    int32_t last = t;
    while (last + 1 < TrackTable::kTrackCount && listed[last + 1] == wanted) ++last;
    ranges += ranges.empty() ? " " : ", ";
    ranges += std::to_string(t);
    if (last > t) ranges += "-" + std::to_string(last);
  }
  if (!ranges.empty()) std::fprintf(out, "  %s:%s\n", label, ranges.c_str());
}

void PrintSectorMap(D88Image& image, FILE* out) {
  bool listed[TrackTable::kTrackCount] = {};
  bool headed = false;
  for (int32_t t = 0; t < TrackTable::kTrackCount; ++t) {
    const int32_t recordCount =
        image.ReadTrackIds(t, idBuffer, sizeof idBuffer) / SectorHeader::kIdSize;
    if (recordCount == 0) continue;
    listed[t] = true;
    // The heading waits for the first slot with records, so a disk without any gets only the line
    // of empty slots.
    if (!headed) std::fprintf(out, "  slot   C  H  sectors 1-16      records\n");
    headed = true;
    std::string cells;
    for (int32_t r = kFirstSector; r <= kLastSector; ++r) cells += Cell(image, t, r, recordCount);
    // A '+' after the count means the listing filled the buffer, so the track may hold more
    // records than are shown.
    std::fprintf(out, "  %4d %3d %2d  %s  %d%s%s\n", t, t >> 1, t & 1, cells.c_str(), recordCount,
                 recordCount == kMaxListedRecords ? "+" : "", Notes(t, recordCount).c_str());
  }
  PrintSlotRanges(out, "slots without records", listed, false);
}

const char* Verdict(DiskKind kind) {
  switch (kind) {
    case DiskKind::kProgram: return "program disk";
    case DiskKind::kUser: return "user or scenario disk";
    case DiskKind::kSecondUser: return "second user or scenario disk, passed over";
  }
  return "";
}

void PrintVerdict(D88Image& image, bool& userDiskDone, FILE* out) {
  const DiskKind kind = ClassifyDisk(image, userDiskDone, transferBuffer);
  std::fprintf(out, "  d88pick: %s\n", Verdict(kind));
  Region files[kMaxFilesPerDisk];
  const int32_t fileCount = PlanFiles(kind, files);
  for (int32_t i = 0; i < fileCount; ++i) {
    const Region& f = files[i];
    // This overwrites the bytes ClassifyDisk left in transferBuffer; the verdict no longer needs
    // them.
    const int32_t got = ReadRegion(image, f, transferBuffer);
    std::fprintf(out, "    %-4s  slot %d C%d H%d R%d, %4d bytes: ", f.name, f.t, f.c, f.h, f.r,
                 f.length);
    if (got == f.length) {
      std::fprintf(out, "read in full\n");
    } else {
      std::fprintf(out, "%d bytes read, the rest zero\n", got);
    }
  }
  // Set only after this disk is classified, so that it counts as the first user disk and later
  // ones are judged with the flag on.
  if (kind == DiskKind::kUser) userDiskDone = true;
}

}  // namespace

void PrintImageReport(D88Image& image, FILE* out) {
  const int32_t diskCount = image.GetDiskCount();
  std::fprintf(out, "%d disk%s\n", diskCount, diskCount == 1 ? "" : "s");
  if (diskCount > 0) {
    std::fprintf(out,
                 "sector maps: # read as d88pick reads it, . missing, c only with another C/H/N,\n"
                 "             s data size not 256, d more than one record with that number\n");
  }
  bool userDiskDone = false;
  for (int32_t j = 0; j < diskCount; ++j) {
    const bool selected = image.SelectDisk(j);
    // Done for each disk before its first read, even when the selection failed, because
    // PrintVerdict still reads from such a disk.
    image.SetSectorRange(kFirstSector, kLastSector);
    std::fprintf(out, "\ndisk %d: ", j);
    if (selected) {
      const int32_t media = image.GetMediaType();
      std::fprintf(out, "offset %d, size %d, name \"%s\", media 0x%02x (%s)\n",
                   image.GetDiskStart(), image.GetDiskSize(), Escaped(image.GetDiskName()).c_str(),
                   static_cast<unsigned>(media), MediaName(media));
      PrintSectorMap(image, out);
    } else {
      std::fprintf(out, "header cannot be read\n");
    }
    PrintVerdict(image, userDiskDone, out);
  }
  // Checked last, since the maps and verdicts above do the reading that can fail.
  if (image.HasReadError()) {
    std::fprintf(out,
                 "\nread error: the image could not be read in full; what it shows above "
                 "is what could be read\n");
  }
}
