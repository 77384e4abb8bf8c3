// d88info's text view: ASCII only, one block per disk (a run of disks that
// repeat one header shown once), then the files as d88pick leaves them.
#include <cstdio>
#include <string>

#include "tool/report_model.h"
#include "tool/report_views.h"

namespace {

// The letters are those of namespace cell in track_view.h and 512 is its kMaxListedRecords, both
// written out by hand, so a change there has to be repeated here. Continuation lines are indented
// 13 columns, the width of "sector maps: ".
constexpr char kLegend[] =
    "sector maps: # read as d88pick reads it, d the same but a later record has the\n"
    "             same ID, s data size not 256, . no record with that number,\n"
    "             c that number only with another C/H/N, w the walk ends before it\n"
    "             (a count of 0 or an earlier record's count), e the image ends\n"
    "             before it is whole, ? not listed (past the 512 records listed)\n";

// Where a map row's notes start: under its cells.
constexpr char kNoteIndent[] = "               ";

// A name may hold any byte, and this keeps the report ASCII whatever it holds. Backslashes are
// escaped as well as quotes, so that a literal \x in a name cannot be mistaken for an escaped
// byte. The bytes 41 22 83 come out as A\"\x83.
std::string Escaped(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    // Where char is signed, byte 0x83 would be negative and %02x would print it as ffffff83, which
    // the buffer below would cut to \xff.
    const auto byte = static_cast<unsigned char>(ch);
    if (byte == '\\' || byte == '"') {
      out += '\\';
      out += ch;
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += ch;
    } else {
      // Exactly a backslash, an x, two digits and the terminating NUL.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      out += hex;
    }
  }
  return out;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  // The space goes before each part, so a track without odd IDs adds nothing to its row, not even
  // a trailing blank.
  for (const std::string& part : parts) out += " " + part;
  return out;
}

void PrintTrack(const TrackView& track, FILE* out) {
  const int32_t t = track.slot;
  // An even slot is head 0 and an odd one head 1: slot 5 prints as C 2, H 1. A "+" after the
  // record count says that the listing stopped at its limit, so the number is not the length of
  // the walk.
  std::fprintf(out, "  %4d %3d %2d  %s  %d%s%s\n", t, t >> 1, t & 1, track.cells.c_str(),
               track.records, track.end == ListingEnd::kLimitReached ? "+" : "",
               Joined(track.oddIds).c_str());
  for (const std::string& note : track.notes)
    std::fprintf(out, "%s%s\n", kNoteIndent, note.c_str());
}

void PrintSlots(const char* label, const DiskView& disk, bool (*wanted)(const TrackView&),
                FILE* out) {
  std::vector<int32_t> slots;
  for (const TrackView& track : disk.slots) {
    if (wanted(track)) slots.push_back(track.slot);
  }
  if (!slots.empty()) std::fprintf(out, "  %s: %s\n", label, NumberRanges(slots).c_str());
}

void PrintSectorMap(const DiskView& disk, FILE* out) {
  bool headed = false;
  for (const TrackView& track : disk.slots) {
    if (track.records == 0) continue;
    // The heading waits for the first track with records, so a disk without them gets no empty
    // table.
    if (!headed) std::fprintf(out, "  slot   C  H  sectors 1-16      records\n");
    headed = true;
    PrintTrack(track, out);
  }
  // Slots that got no row above are grouped by why their listing is empty. Each list asks for a
  // different value of end, so no slot appears twice.
  PrintSlots(
      "slots without records", disk,
      [](const TrackView& t) { return t.records == 0 && t.end == ListingEnd::kNoTrack; }, out);
  PrintSlots(
      "slots beyond the disk's size field", disk,
      [](const TrackView& t) { return t.records == 0 && t.end == ListingEnd::kOutsideDisk; }, out);
  PrintSlots(
      "slots past the end of the image", disk,
      [](const TrackView& t) { return t.records == 0 && t.end == ListingEnd::kImageEnds; }, out);
}

const char* Verdict(const DiskView& disk) {
  switch (disk.kind) {
    case DiskKind::kProgram: return "program disk";
    case DiskKind::kUser: return "user or scenario disk";
    case DiskKind::kSecondUser: return "second user or scenario disk, passed over";
    case DiskKind::kBlank:
      return disk.imageEndsInside
                 ? "blank disk: the image ends where its records should be, which d88pick reports"
                 : "blank disk: holds no record; d88pick passes it over";
  }
  return "";
}

// Why the verdict is what it is when the identifying sector is not read in
// full: for a program disk, that is the reason; a user disk's sector is short
// but starts with '2' all the same.
const char* UnreadIdentifyingSector(DiskKind kind) {
  switch (kind) {
    case DiskKind::kProgram: return ", as the identifying sector is not read in full";
    case DiskKind::kUser:
    case DiskKind::kSecondUser:
      return ": the identifying sector is not read in full, but its first byte is '2'";
    case DiskKind::kBlank: break;
  }
  return nullptr;
}

void PrintVerdict(const DiskView& disk, const std::string& who, FILE* out) {
  std::fprintf(out, "  %s: %s", who.c_str(), Verdict(disk));
  // Null in two cases: the sector was read, or the disk is blank and its verdict already gives the
  // reason.
  const char* unread = disk.identifyingRead ? nullptr : UnreadIdentifyingSector(disk.kind);
  if (unread == nullptr) {
    std::fputc('\n', out);
  } else {
    // The second line starts under the verdict: two spaces, who and ": " make who.size() + 4
    // columns, which is 11 for "d88pick".
    std::fprintf(out, "%s:\n%*sslot %d R%d: %s\n", unread, static_cast<int>(who.size()) + 4, "",
                 kIdentifyingSector.t, kIdentifyingSector.r, disk.identifyingReason.c_str());
  }
  for (const FileView& file : disk.files) {
    const Region& f = file.region;
    std::fprintf(out, "    %-4s  slot %d C%d H%d R%d, %4d bytes: ", f.name, f.t, f.c, f.h, f.r,
                 f.length);
    // The stop fields are meaningful only for a short read; otherwise they keep their -1 defaults.
    if (file.read == f.length) {
      std::fprintf(out, "read in full\n");
    } else {
      std::fprintf(out, "%d bytes read\n          stops at slot %d R%d: %s\n", file.read,
                   file.stopSlot, file.stopR, file.stopReason.c_str());
    }
  }
}

void PrintDiskHeader(const DiskView& disk, const std::string& label, FILE* out) {
  std::fprintf(out, "\n%s: ", label.c_str());
  // Leaves before the line that would print the placeholder offset, size and media of a disk
  // without a readable header.
  if (!disk.selected) {
    std::fprintf(out, "header cannot be read\n");
    return;
  }
  std::fprintf(out, "offset %d, size %d, name \"%s\", media 0x%02x (%s)\n", disk.offset, disk.size,
               Escaped(disk.name).c_str(), static_cast<unsigned>(disk.media),
               MediaName(disk.media));
  for (const std::string& note : disk.notes) std::fprintf(out, "  note: %s\n", note.c_str());
}

// Whether two disks gave d88pick the same verdict and the same reads.
bool SameOutcome(const DiskView& a, const DiskView& b) {
  // The file counts are compared first, which keeps b.files[i] in range in the loop below.
  if (a.kind != b.kind || a.identifyingRead != b.identifyingRead ||
      a.files.size() != b.files.size()) {
    return false;
  }
  for (size_t i = 0; i < a.files.size(); ++i) {
    if (a.files[i].read != b.files[i].read) return false;
  }
  return true;
}

// The disks from first on that repeat its header and its outcome.
size_t RepeatRunEnd(const std::vector<DiskView>& disks, size_t first) {
  // The end is exclusive and at least first + 1, so PrintDisks always moves forward. Disks left at
  // the defaults do not join a run though their offsets are both -1, because sameOffsetAs is -1
  // too.
  size_t end = first + 1;
  while (end < disks.size() && disks[end].sameOffsetAs >= 0 &&
         disks[end].offset == disks[first].offset && SameOutcome(disks[end], disks[first])) {
    ++end;
  }
  return end;
}

void PrintDisks(const ImageReport& report, FILE* out) {
  // There is no step here: the body sets first to the end of the run, so the disks folded into it
  // are not printed again.
  for (size_t first = 0; first < report.disks.size();) {
    const DiskView& disk = report.disks[first];
    const size_t end = RepeatRunEnd(report.disks, first);
    // The heading shows the disks' own index values, not their positions in the vector.
    const int32_t last = report.disks[end - 1].index;
    if (end - first == 1) {
      PrintDiskHeader(disk, "disk " + std::to_string(disk.index), out);
    } else {
      const std::string range = std::to_string(disk.index) + "-" + std::to_string(last);
      PrintDiskHeader(disk, "disks " + range, out);
      std::fprintf(out, "  the same header %d times: a size field of 0 leads back to it\n",
                   static_cast<int32_t>(end - first));
    }
    if (disk.selected) PrintSectorMap(disk, out);
    PrintVerdict(disk, end - first == 1 ? "d88pick" : "d88pick, on each", out);
    first = end;
  }
}

// The result continues a line that PrintResult has begun, hence the leading semicolon. With
// replaced holding 1, 2 and 3 it ends in "of disks 1-3"; with 2 alone, in "of disk 2".
std::string Replaced(const ResultFile& file) {
  if (file.replaced.empty()) return "";
  const bool one = file.replaced.size() == 1;
  return std::string("; replaces the ") + file.name + " of disk" + (one ? " " : "s ") +
         NumberRanges(file.replaced);
}

void PrintResult(const ImageReport& report, FILE* out) {
  if (report.files.empty()) {
    std::fprintf(out, "\nd88pick leaves no file\n");
  } else {
    std::fprintf(out, "\nd88pick leaves:\n");
  }
  for (const ResultFile& file : report.files) {
    std::fprintf(out, "  %-4s  %4d bytes from disk %d, ", file.name, file.length, file.disk);
    if (file.read == file.length) {
      std::fprintf(out, "read in full");
    } else {
      std::fprintf(out, "%d bytes read", file.read);
    }
    std::fprintf(out, "%s\n", Replaced(file).c_str());
  }
  if (report.readError) {
    std::fprintf(out,
                 "read error: the image could not be read in full; what it shows above "
                 "is what could be read\n");
  }
  std::fprintf(out, "d88pick ends with status %d\n", ExitCode(report.status));
}

}  // namespace

void PrintImageReport(D88Image& image, FILE* out) {
  // The whole report is built before anything is printed, and the printing functions work from it
  // alone without touching the image.
  const ImageReport report = BuildImageReport(image);
  const auto diskCount = static_cast<int32_t>(report.disks.size());
  std::fprintf(out, "%d disk%s\n", diskCount, diskCount == 1 ? "" : "s");
  // Without disks there is no map for the legend to explain.
  if (diskCount > 0) std::fputs(kLegend, out);
  PrintDisks(report, out);
  PrintResult(report, out);
}
