// The sector maps of d88info's text view.
#include "info/report_map.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/text_format.h"
#include "info/report_fold.h"
#include "info/report_text.h"
#include "info/report_words.h"

namespace {

// Where a map row's notes start: under its cells.
constexpr char kNoteIndent[] = "               ";

// How wide the records named after a row or under it may run.
constexpr size_t kIdsWidth = 38;
constexpr size_t kMarksWidth = 40;

// The columns that lists of slots are wrapped within.
constexpr size_t kWidth = 79;

// Items after one another, as far as width allows, then "..." for the rest.
std::string Within(const std::vector<std::string>& items, bool more, size_t width,
                   const char* between) {
  std::string text;
  const size_t gap = std::strlen(between);
  for (const std::string& item : items) {
    if ((text.empty() ? 0 : text.size() + gap) + item.size() > width) {
      more = true;
      break;
    }
    if (!text.empty()) text += between;
    text += item;
  }
  if (!more) return text;
  return text.empty() ? "..." : text + between + "...";
}

std::string OddIds(const TrackView& track) {
  std::vector<std::string> items;
  for (const RecordId& id : track.oddIds) {
    const bool numberedBeyond = id.r < kFirstSector || id.r > kLastSector;
    items.push_back(numberedBeyond ? Format("R%d", id.r)
                                   : Format("R%d=C%dH%dN%d", id.r, id.c, id.h, id.n));
  }
  return Within(items, track.oddIdsUnnamed > 0, kIdsWidth, " ");
}

// What the dump marks a record as, in a word or two.
std::string MarkName(const DumpMark& mark) {
  if (StatusReportsError(mark.status)) {
    const char* name = SectorStatusName(mark.status);
    return std::string(name) == "unknown" ? Format("status 0x%02x", mark.status) : name;
  }
  if (mark.deleted) return "deleted data";
  return SectorStatusName(mark.status);
}

std::string Marks(const TrackView& track) {
  std::vector<std::string> items;
  std::transform(track.marked.begin(), track.marked.end(), std::back_inserter(items),
                 [](const MarkedRecord& record) {
                   return Format("R%d ", record.id.r) + MarkName(record.mark);
                 });
  return Within(items, track.markedUnnamed > 0, kMarksWidth, ", ");
}

void Shown(const std::string& cells, ViewText& view) {
  for (const char letter : cells) {
    if (view.letters.find(letter) == std::string::npos) view.letters += letter;
  }
}

void PutRow(const TrackView& track, ViewText& view) {
  const int32_t t = track.slot;
  const std::string ids = OddIds(track);
  view.Line(Format("  %4d %3d %2d  ", t, t >> 1, t & 1) + track.cells +
            Format("  %d", track.records) + (track.end == ListingEnd::kLimitReached ? "+" : "") +
            (ids.empty() ? "" : " " + ids));
  Shown(track.cells, view);
  for (const Note& note : track.notes) view.Line(kNoteIndent + note.text);
  if (!track.marked.empty()) view.Line(kNoteIndent + ("marked in the dump: " + Marks(track)));
}

// A run of clean rows whose slots step evenly, by 1 (both heads) or by 2
// (one head: the slots between hold no records).
void PutCleanRun(const TrackView& first, const TrackView& last, int32_t step, ViewText& view) {
  const char* heads = step == 1 ? "0-1" : (first.slot & 1) != 0 ? "1" : "0";
  const char* which = step == 1 ? "" : (first.slot & 1) != 0 ? " odd" : " even";
  const int32_t firstC = first.slot >> 1;
  const int32_t lastC = last.slot >> 1;
  const std::string cylinders =
      firstC == lastC ? Format("%d", firstC) : Format("%d-%d", firstC, lastC);
  view.Line(Format("  slots %d-%d%s (C ", first.slot, last.slot, which) + cylinders +
            Format(", H %s): all 16 sectors read as d88pick reads them", heads));
}

// Returns how many rows it put, as rows rather than runs.
int32_t PutRows(const std::vector<const TrackView*>& rows, ViewText& view) {
  int32_t put = 0;
  for (const RowGroup& group : FoldRows(rows, view.everyRow)) {
    if (group.Folded()) {
      PutCleanRun(*rows[static_cast<size_t>(group.first)], *rows[static_cast<size_t>(group.last)],
                  group.step, view);
    } else {
      PutRow(*rows[static_cast<size_t>(group.first)], view);
      ++put;
    }
  }
  return put;
}

void PutSlots(const char* label, const DiskView& disk, bool (*wanted)(const TrackView&),
              ViewText& view) {
  std::vector<int32_t> slots;
  for (const TrackView& track : disk.slots) {
    if (wanted(track)) slots.push_back(track.slot);
  }
  if (!slots.empty())
    view.text += Wrapped(std::string("  ") + label + ": ", NumberRanges(slots), kWidth);
}

}  // namespace

void PutSectorMap(const DiskView& disk, ViewText& view) {
  const std::vector<const TrackView*> rows = MapRows(disk);
  // The heading goes above the map only where it has a row to head.
  ViewText map;
  map.everyRow = view.everyRow;
  map.letters = view.letters;
  if (PutRows(rows, map) > 0) view.Line("  slot   C  H  sectors 1-16      records");
  view.text += map.text;
  view.letters = map.letters;
  PutSlots(
      "slots without records", disk,
      [](const TrackView& t) { return t.records == 0 && t.end == ListingEnd::kNoTrack; }, view);
  PutSlots(
      "slots beyond the disk's size field", disk,
      [](const TrackView& t) { return t.records == 0 && t.end == ListingEnd::kOutsideDisk; }, view);
  PutSlots(
      "slots past the end of the image", disk,
      [](const TrackView& t) { return t.records == 0 && t.end == ListingEnd::kImageEnds; }, view);
}

std::string Legend(const std::string& letters) {
  std::string legend;
  for (size_t i = 0; i < kCellWordCount; ++i) {
    const CellWord& entry = kCellWords[i];
    if (letters.find(entry.letter) == std::string::npos) continue;
    legend += legend.empty() ? "sector maps: " : "             ";
    legend += entry.letter;
    legend += std::string(" ") + entry.meaning + "\n";
  }
  return legend;
}
