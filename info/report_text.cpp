// d88info's text view: the file, then one block per disk (a run of disks that
// repeat one header shown once), then the files as d88pick leaves them. Disk
// names are spelt in the view's charset and the path as the command line
// gives it, both with their control characters escaped; everything else is
// ASCII.
#include "info/report_text.h"

#include <cstdio>
#include <string>

#include "core/text_format.h"
#include "info/report_fold.h"
#include "info/report_map.h"
#include "info/report_names.h"
#include "info/report_views.h"
#include "info/report_words.h"

namespace {

// The columns that notes are wrapped within.
constexpr size_t kWidth = 79;

// The identifying sector that is not read in full, and why; with its first
// byte where the image holds one.
std::string UnreadSector(const DiskView& disk) {
  std::string line = Format("slot %d R%d: ", kIdentifyingSector.t, kIdentifyingSector.r) +
                     disk.identifyingReason.text;
  if (disk.identifyingValue >= 0 && disk.kind == DiskKind::kProgram) {
    line += Format("; its first byte is 0x%02x", disk.identifyingValue);
  }
  return line;
}

// The verdict's first line gives the kind and why; a disk passed over gives
// why it is passed over there, and the kind's reason below. The reason of a
// program disk whose identifying sector is not read in full is that
// sector's: "program disk, as ...".
void PutVerdict(const DiskView& disk, const std::string& who, ViewText& view) {
  std::string line = KindWords(disk.kind);
  std::string below;
  const bool unreadProgram = disk.kind == DiskKind::kProgram && !disk.identifyingRead;
  const bool detail = !disk.identifyingRead && disk.kind != DiskKind::kBlank;
  if (disk.passedOver.Given()) {
    line += ", passed over: " + disk.passedOver.text;
    if (disk.kind != DiskKind::kBlank) below = disk.kindReason.text + (detail ? ":" : "");
  } else if (unreadProgram) {
    line += ", as " + disk.kindReason.text + ":";
  } else {
    line += ": " + disk.kindReason.text + (detail ? ":" : "");
  }
  const std::string lead = "  " + who + ": ";
  const std::string under(lead.size(), ' ');
  view.text += Wrapped(lead, line, kWidth);
  if (!below.empty()) view.text += Wrapped(under, below, kWidth);
  if (detail) view.text += Wrapped(under, UnreadSector(disk), kWidth);
}

void PutFiles(const DiskView& disk, ViewText& view) {
  for (const FileView& file : disk.files) {
    const Region& f = file.region;
    std::string line =
        Format("    %-4s  slot %d C%d H%d R%d, %4d bytes: ", f.name, f.t, f.c, f.h, f.r, f.length);
    if (file.read == f.length) {
      view.Line(line + "read in full");
    } else {
      view.Line(line + Format("%d bytes read", file.read));
      view.Line(Format("          stops at slot %d R%d: ", file.stopSlot, file.stopR) +
                file.stop.text);
    }
    for (const Note& note : file.notes) view.text += Wrapped("          ", note.text, kWidth);
  }
}

std::string WriteProtect(int32_t flag) {
  const std::string name = WriteProtectName(flag);
  return name == "unknown" ? Format("write-protect flag 0x%02x", static_cast<unsigned>(flag))
                           : "write-protect " + name;
}

// A known media type by its name, any other by its value.
std::string MediaType(int32_t media) {
  const std::string name = MediaName(media);
  return name == "unknown" ? Format("media 0x%02x (unknown),", static_cast<unsigned>(media))
                           : "media " + name + ",";
}

// A digest's line, where the view hashes.
void PutDigest(const std::string& lead, const std::string& sha256, ViewText& view) {
  if (!sha256.empty()) view.Line(lead + "sha256 " + sha256);
}

void PutDiskHeader(const DiskView& disk, const std::string& label, NameSpeller& names,
                   ViewText& view) {
  view.text += "\n";
  if (!disk.selected) {
    view.Line(label + ": header cannot be read");
    return;
  }
  const std::vector<std::string> items = {Format("offset %d,", disk.offset),
                                          Format("size %d,", disk.size),
                                          "name \"" + names.Spell(disk.name) + "\",",
                                          MediaType(disk.media), WriteProtect(disk.writeProtect)};
  view.text += WrappedItems(label + ": ", items, kWidth);
  PutDigest("  ", disk.sha256, view);
  PutDigest("  content ", disk.contentSha256, view);
  for (const Note& note : disk.notes) view.text += Wrapped("  note: ", note.text, kWidth);
}

// The view's blocks of disks, put as the disk loop leaves each disk: a disk
// that repeats the header and the outcome of the run's first disk joins the
// run, which is put as one block, from that first disk, when a disk ends it.
class DiskBlocks final : public DiskReceiver {
 public:
  DiskBlocks(NameSpeller& names, ViewText& view) : names(names), view(view) {}

  void OnDisk(const DiskView& disk) override {
    if (runLength > 0 && JoinsRun(first, disk)) {
      last = disk.index;
      ++runLength;
      return;
    }
    Finish();
    first = disk;
    last = disk.index;
    runLength = 1;
  }

  // Puts the last run.
  void Finish() {
    if (runLength == 0) return;
    if (runLength == 1) {
      PutDiskHeader(first, "disk " + std::to_string(first.index), names, view);
    } else {
      PutDiskHeader(first, Format("disks %d-%d", first.index, last), names, view);
      view.Line(
          Format("  the same header %d times: a size field of 0 leads back to it", runLength));
    }
    if (first.selected) PutSectorMap(first, view);
    PutVerdict(first, runLength == 1 ? "d88pick" : "d88pick, on each", view);
    PutFiles(first, view);
    runLength = 0;
  }

 private:
  NameSpeller& names;
  ViewText& view;
  DiskView first;  // of the run
  int32_t last = 0;
  int32_t runLength = 0;
};

std::string Replaced(const ResultFile& file) {
  if (file.replaced.empty()) return "";
  const bool one = file.replaced.size() == 1;
  return std::string("; replaces the ") + file.name + " of disk" + (one ? " " : "s ") +
         NumberRanges(file.replaced);
}

void PutResult(const ImageReport& report, ViewText& view) {
  view.Line(report.files.empty() ? "\nd88pick leaves no file" : "\nd88pick leaves:");
  for (const ResultFile& file : report.files) {
    const std::string read =
        file.read == file.length ? std::string("read in full") : Format("%d bytes read", file.read);
    view.Line(Format("  %-4s  %4d bytes from disk %d, ", file.name, file.length, file.disk) + read +
              Replaced(file));
    PutDigest("        ", file.sha256, view);
  }
  if (report.readError) {
    view.Line(
        "read error: the image could not be read in full; what it shows above is what could be "
        "read");
  }
  view.Line(Format("d88pick ends with status %d", ExitCode(report.status)));
}

// The first line: the file, its size and how many disks it holds.
std::string FileLine(const ImageReport& report) {
  const int32_t disks = report.distinctDisks;
  const std::string path = SpellPath(report.path);
  std::string count = disks == 0 ? "no disk" : Format("%d disk%s", disks, disks == 1 ? "" : "s");
  if (report.zeroPadding) count += disks == 0 ? ", only zero padding" : ", then zero padding";
  if (report.size < 0) return path + ": a stream not read to its end, " + count;
  return path + Format(": %lld bytes, ", static_cast<long long>(report.size)) + count;
}

}  // namespace

// The view's first lines need the whole image seen: the size of a stream and
// the letters that the maps show. The body is made first, a disk at a time.
void PrintImageReport(D88Image& image, DiskLoop& loop, const ViewOptions& options, TextSink& out) {
  NameSpeller names(options.charset);
  ViewText body;
  body.everyRow = options.everyRow;
  DiskBlocks blocks(names, body);
  const ImageReport report = BuildImageReport(image, loop, options.path, blocks, options.digest);
  blocks.Finish();
  PutResult(report, body);
  std::string text = FileLine(report) + "\n";
  if (options.digest != nullptr) {
    const std::string sha256 = HashImage(image, *options.digest);
    if (!sha256.empty()) text += "sha256 " + sha256 + "\n";
  }
  for (const Note& note : report.notes) text += Wrapped("note: ", note.text, kWidth);
  text += Legend(body.letters);
  out.Write(text);
  out.Write(body.text);
}
