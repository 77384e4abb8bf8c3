// The report's form for the page's view. One line a thing, its fields parted
// by tabs; a field's backslashes, tabs and line ends are escaped (\\, \t,
// \n). Numbers are decimal, -1 for none; flags are 0 or 1. The lines, by
// their first field:
//
//   file    size distinct-disks zero-padding read-error status letters-used
//   result  name disk length read replaced-disks(comma-parted)
//   disk    index header-read offset size name name-decoded(0/1) name-hex
//           media media-name write-protect write-protect-name table-slots
//           same-offset-as kind d88pick(cut/passed-over) identifying-read
//           identifying-byte
//   joins   index              a disk that joins the run of the last "disk"
//   row     slot records limit-reached cells odd-unnamed marked-unnamed
//   id      c h r n            a record of the last row with another ID
//   mark    r status status-name deleted density-name   a marked record of it
//   run     step slot:records[+] ...   clean rows folded into one line
//   slots   outside-disk past-image-end   slot numbers as ranges
//   dfile   name slot c h r length read stop-slot stop-r marked-sectors
//   note    place code english japanese
//
// A note's place says what it is about: "image" (the file as a whole), and
// of the last disk "disk", "kind", "passed" (why d88pick passes it over),
// "identifying", of its last row "row" and "end" (where the listing ends,
// when not at its last record), of its last file "stop" and "dfile".
#include "web/view_form.h"

#include <string>
#include <vector>

#include "core/text_format.h"
#include "host/shift_jis.h"
#include "image/d88_image.h"
#include "info/report_fold.h"
#include "info/report_model.h"
#include "info/report_words.h"

namespace {

// One line of the form, a field at a time.
class FormLine {
 public:
  FormLine(std::string& out, const char* tag) : out(out) { out += tag; }
  ~FormLine() { out += '\n'; }
  FormLine(const FormLine&) = delete;
  FormLine& operator=(const FormLine&) = delete;

  FormLine& operator<<(int64_t number) {
    out += '\t';
    out += std::to_string(number);
    return *this;
  }
  FormLine& operator<<(int32_t number) { return *this << static_cast<int64_t>(number); }
  FormLine& operator<<(bool flag) { return *this << static_cast<int64_t>(flag ? 1 : 0); }
  FormLine& operator<<(const std::string& text) {
    out += '\t';
    for (const char ch : text) {
      if (ch == '\\')
        out += "\\\\";
      else if (ch == '\t')
        out += "\\t";
      else if (ch == '\n')
        out += "\\n";
      else
        out += ch;
    }
    return *this;
  }
  FormLine& operator<<(const char* text) { return *this << std::string(text); }

 private:
  std::string& out;
};

void PutNote(std::string& out, const char* place, const Note& note) {
  if (!note.Given()) return;
  FormLine(out, "note") << place << note.code << note.text
                        << RenderWords(note.key, note.args, Language::kJapanese);
}

void PutNotes(std::string& out, const char* place, const Notes& notes) {
  for (const Note& note : notes) PutNote(out, place, note);
}

std::string Joined(const std::vector<int32_t>& numbers) {
  std::string text;
  for (const int32_t number : numbers) text += (text.empty() ? "" : ",") + std::to_string(number);
  return text;
}

void PutRow(std::string& out, const TrackView& track) {
  FormLine(out, "row") << track.slot << track.records << (track.end == ListingEnd::kLimitReached)
                       << track.cells << track.oddIdsUnnamed << track.markedUnnamed;
  for (const RecordId& id : track.oddIds) FormLine(out, "id") << id.c << id.h << id.r << id.n;
  for (const MarkedRecord& record : track.marked) {
    const DumpMark& mark = record.mark;
    FormLine(out, "mark") << record.id.r << mark.status << SectorStatusName(mark.status)
                          << mark.deleted << DensityName(mark.density);
  }
  PutNotes(out, "row", track.notes);
  if (track.end != ListingEnd::kLastRecord) PutNote(out, "end", EndNote(track.end));
}

// The map's rows as the text view folds them.
void PutMap(std::string& out, const DiskView& disk) {
  const std::vector<const TrackView*> rows = MapRows(disk);
  for (const RowGroup& group : FoldRows(rows, false)) {
    if (!group.Folded()) {
      PutRow(out, *rows[static_cast<size_t>(group.first)]);
      continue;
    }
    std::string slots;
    for (int32_t i = group.first; i <= group.last; ++i) {
      const TrackView& track = *rows[static_cast<size_t>(i)];
      slots += (slots.empty() ? "" : " ") + Format("%d:%d", track.slot, track.records) +
               (track.end == ListingEnd::kLimitReached ? "+" : "");
    }
    FormLine(out, "run") << group.step << slots;
  }
  std::vector<int32_t> outside;
  std::vector<int32_t> pastEnd;
  for (const TrackView& track : disk.slots) {
    if (track.records != 0) continue;
    if (track.end == ListingEnd::kOutsideDisk) outside.push_back(track.slot);
    if (track.end == ListingEnd::kImageEnds) pastEnd.push_back(track.slot);
  }
  if (!outside.empty() || !pastEnd.empty()) {
    FormLine(out, "slots") << NumberRanges(outside) << NumberRanges(pastEnd);
  }
}

void PutFiles(std::string& out, const DiskView& disk) {
  for (const FileView& file : disk.files) {
    const Region& region = file.region;
    FormLine(out, "dfile") << region.name << region.t << region.c << region.h << region.r
                           << region.length << file.read << file.stopSlot << file.stopR
                           << static_cast<int32_t>(file.marked.size());
    PutNote(out, "stop", file.stop);
    PutNotes(out, "dfile", file.notes);
  }
}

// Each disk as the disk loop leaves it; one that joins the run of disks
// before it (the same header, the same outcome) is only named.
class FormDisks final : public DiskReceiver {
 public:
  explicit FormDisks(std::string& out) : out(out) {}

  void OnDisk(const DiskView& disk) override {
    AddLetters(disk);
    if (started && JoinsRun(first, disk)) {
      FormLine(out, "joins") << disk.index;
      return;
    }
    first = disk;
    started = true;
    PutHead(disk);
    // A disk that repeats an earlier header reads as that disk did: its map
    // is that disk's.
    if (disk.selected && disk.sameOffsetAs < 0) PutMap(out, disk);
    PutFiles(out, disk);
  }

  std::string letters;  // every letter that a map row shows, in the order first met

 private:
  void AddLetters(const DiskView& disk) {
    for (const TrackView& track : disk.slots) {
      if (track.records == 0) continue;
      for (const char letter : track.cells) {
        if (letters.find(letter) == std::string::npos) letters += letter;
      }
    }
  }

  // The name as the browser's decoder reads it, or not decoded.
  bool Decoded(const std::string& raw, std::string& name) {
    if (IsAscii(raw)) {
      name = raw;
      return true;
    }
    if (!names.IsOpen() && !names.Open("UTF-8")) return false;
    return ConvertWith(names, raw, name);
  }

  void PutHead(const DiskView& disk) {
    std::string name;
    const bool decoded = disk.selected && Decoded(disk.name, name);
    const std::string hex =
        disk.selected ? Hex(reinterpret_cast<const uint8_t*>(disk.name.data()), disk.name.size())
                      : "";
    FormLine(out, "disk") << disk.index << disk.selected << disk.offset << disk.size << name
                          << decoded << hex << disk.media << MediaName(disk.media)
                          << disk.writeProtect << WriteProtectName(disk.writeProtect)
                          << disk.tableSlots << disk.sameOffsetAs << DiskKindName(disk.kind)
                          << (disk.passedOver.Given() ? "passed-over" : "cut")
                          << disk.identifyingRead << disk.identifyingValue;
    PutNotes(out, "disk", disk.notes);
    PutNote(out, "kind", disk.kindReason);
    PutNote(out, "passed", disk.passedOver);
    PutNote(out, "identifying", disk.identifyingReason);
  }

  std::string& out;
  DiskView first;
  bool started = false;
  ShiftJisConverter names;
};

}  // namespace

std::string ViewForm(D88Image& image, DiskLoop& loop, const char* name) {
  std::string out;
  FormDisks disks(out);
  const ImageReport report = BuildImageReport(image, loop, name, disks);
  FormLine(out, "file") << report.size << report.distinctDisks << report.zeroPadding
                        << report.readError << ExitCode(report.status) << disks.letters;
  PutNotes(out, "image", report.notes);
  for (const ResultFile& file : report.files) {
    FormLine(out, "result") << file.name << file.disk << file.length << file.read
                            << Joined(file.replaced);
  }
  return out;
}
