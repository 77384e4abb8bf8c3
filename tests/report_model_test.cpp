// d88info's report model through the library: what BuildImageReport gives
// of disks and files, and its notes as keys of the table of words with
// their values, rendered in both languages from the one table.
#include "info/report_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "builder/d88_builder.h"
#include "core/disk_run.h"
#include "core/json_document.h"
#include "core/text_sink.h"
#include "image/d88_image.h"
#include "info/report_views.h"
#include "info/report_words.h"
#include "info/track_view.h"
#include "support/reason_images.h"
#include "support/temp_dir.h"
#include "support/view_images.h"

namespace {

// Every disk's record as the report hands it over.
class KeptDisks final : public DiskReceiver {
 public:
  void OnDisk(const DiskView& disk) override { disks.push_back(disk); }
  std::vector<DiskView> disks;
};

class ReportModelTest : public ::testing::Test {
 protected:
  ImageReport Report(const Bytes& bytes, MapDetail detail = MapDetail::kFull) {
    EXPECT_TRUE(WriteBytes(dir.File("image.d88"), bytes));
    EXPECT_TRUE(image->Open(dir.File("image.d88").c_str()));
    return BuildImageReport(*image, *loop, "image.d88", kept, nullptr, detail);
  }

  TempDir dir;
  std::unique_ptr<D88Image> image = std::make_unique<D88Image>();
  std::unique_ptr<DiskLoop> loop = std::make_unique<DiskLoop>();
  KeptDisks kept;
};

const NoteArg* Arg(const Note& note, const std::string& name) {
  for (const NoteArg& arg : note.args) {
    if (name == arg.name) return &arg;
  }
  return nullptr;
}

TEST_F(ReportModelTest, ResultFilesAreWhatTheRunLeavesWithTheDisksTheyReplaced) {
  const ImageReport report =
      Report(Join({UserDisk(5).Build(), ProgramDisk(10).Build(), ProgramDisk(10).Build()}));
  ASSERT_EQ(report.files.size(), 12u);
  EXPECT_STREQ(report.files[0].name, "M1");
  EXPECT_EQ(report.files[0].disk, 0);
  EXPECT_STREQ(report.files[9].name, "DEMO");
  EXPECT_EQ(report.files[9].disk, 2);
  EXPECT_EQ(report.files[9].replaced, std::vector<int32_t>{1});
  EXPECT_EQ(report.distinctDisks, 3);
  EXPECT_EQ(report.status, ExitStatus::kDone);
  ASSERT_EQ(kept.disks.size(), 3u);
  EXPECT_EQ(kept.disks[1].files.size(), 3u);
}

TEST_F(ReportModelTest, AMarkNoteNamesItsFileAndSectorsAsValues) {
  // M3 runs from slot 1 R15 to slot 2 R5.
  Disk disk = UserDisk(5);
  disk.tracks[1][14].status = reason::kDataCrcError;
  disk.tracks[1][15].status = reason::kDataCrcError;
  disk.tracks[2][0].status = reason::kDataCrcError;
  Report(disk.Build());
  ASSERT_EQ(kept.disks.size(), 1u);
  const FileView& m3 = kept.disks[0].files[2];
  ASSERT_EQ(m3.notes.size(), 1u);
  const Note& note = m3.notes[0];
  EXPECT_STREQ(note.code, "data-crc-error");
  EXPECT_STREQ(note.key, "note:data-crc-error.many");
  EXPECT_EQ(note.text,
            "M3: slot 1 R15, R16 and slot 2 R1 are marked as data CRC errors in the dump");
  const NoteArg* file = Arg(note, "file");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->value.text, "M3");
  const NoteArg* sectors = Arg(note, "sectors");
  ASSERT_NE(sectors, nullptr);
  ASSERT_EQ(sectors->value.phrases.size(), 3u);
  EXPECT_STREQ(sectors->value.phrases[1].key, "phrase:sector");
  EXPECT_EQ(RenderWords(note.key, note.args, Language::kJapanese),
            "M3: スロット 1 R15、R16、スロット 2 R1 はダンプでデータ CRC エラー");
}

// A name of the values' own, such as a disk named "A and B", is a text that
// stays whole in either language.
TEST(RenderWords, PutsEachKindOfValueAsTheLanguageWritesIt) {
  const NoteArgs args = {TextList("texts", {"A and B", "P1", "P2"}),
                         SlotList("slots", {2, 3, 4, 7})};
  EXPECT_EQ(RenderWords("note:single-density.many", args, Language::kEnglish),
            "slots 2-4, 7: every record is single density (FM); d88pick reads them as any other");
  EXPECT_EQ(RenderWords("note:single-density.many", args, Language::kJapanese),
            "スロット 2-4、7: どのレコードも単密度 (FM)。d88pick はほかと同じく読む");
  EXPECT_EQ(RenderWords("note:no-slot", {Number("slot", 200)}, Language::kEnglish),
            "there is no slot 200");
  EXPECT_EQ(RenderWords("note:no-such-key", args, Language::kEnglish), "");
  // A value the words do not name stays as its place.
  EXPECT_EQ(RenderWords("note:no-slot", {}, Language::kEnglish), "there is no slot {slot}");
}

// Every note the reason images give has words in the table, which give its
// text from its values; and every value its words name is given.
TEST_F(ReportModelTest, EveryNoteOfTheReasonImagesIsWordsOfTheTable) {
  int notes = 0;
  const auto check = [&](const Note& note) {
    if (!note.Given()) return;
    ++notes;
    ASSERT_NE(FindWords(note.key), nullptr) << note.code << ": " << note.key;
    EXPECT_EQ(RenderWords(note.key, note.args, Language::kEnglish), note.text) << note.key;
    EXPECT_EQ(RenderWords(note.key, note.args, Language::kJapanese).find('{'), std::string::npos)
        << note.key;
  };
  for (const auto& [name, bytes] : reason::All()) {
    kept.disks.clear();
    const ImageReport report = Report(bytes);
    for (const Note& note : report.notes) check(note);
    for (const DiskView& disk : kept.disks) {
      for (const Note& note : disk.notes) check(note);
      for (const Note* note : {&disk.kindReason, &disk.passedOver, &disk.identifyingReason}) {
        check(*note);
      }
      for (const TrackView& track : disk.slots) {
        for (const Note& note : track.notes) check(note);
      }
      for (const FileView& file : disk.files) {
        check(file.stop);
        for (const Note& note : file.notes) check(note);
      }
    }
  }
  EXPECT_GT(notes, 50);
}

// ---- The summary's map against the full one --------------------------------

// A note as every view shows it: its code, its words' key and its text.
std::string Said(const Note& note) {
  return std::string(note.code) + "|" + note.key + "|" + note.text;
}

std::vector<std::string> Said(const Notes& notes) {
  std::vector<std::string> said;
  for (const Note& note : notes) said.push_back(Said(note));
  return said;
}

std::string Marks(const TrackView& track) {
  std::string marks;
  for (const DumpMark& mark : track.found) {
    marks += std::to_string(mark.status) + (mark.deleted ? "d" : "") + ",";
  }
  for (const MarkedRecord& record : track.marked) {
    marks += std::to_string(record.id.r) + ":" + std::to_string(record.mark.status) + ";";
  }
  for (const RecordId& id : track.oddIds)
    marks += "C" + std::to_string(id.c) + "R" + std::to_string(id.r);
  return marks + std::to_string(track.markedUnnamed) + "/" + std::to_string(track.oddIdsUnnamed);
}

// What a summary takes of a disk, and all else but the slots' cells, odd
// IDs and marked records.
void ExpectSameDisk(const DiskView& full, const DiskView& summary) {
  EXPECT_EQ(summary.kind, full.kind);
  EXPECT_EQ(summary.sameOffsetAs, full.sameOffsetAs);
  EXPECT_EQ(summary.identifyingValue, full.identifyingValue);
  EXPECT_EQ(Said(summary.notes), Said(full.notes));
  for (const auto member :
       {&DiskView::identifyingReason, &DiskView::kindReason, &DiskView::passedOver}) {
    EXPECT_EQ(Said(summary.*member), Said(full.*member));
  }
  ASSERT_EQ(summary.slots.size(), full.slots.size());
  int32_t viewedInFull = 0;
  for (size_t t = 0; t < full.slots.size(); ++t) {
    const TrackView& a = full.slots[t];
    const TrackView& b = summary.slots[t];
    EXPECT_EQ(b.records, a.records) << "slot " << t;
    EXPECT_EQ(b.end, a.end) << "slot " << t;
    EXPECT_EQ(Said(b.notes), Said(a.notes)) << "slot " << t;
    EXPECT_EQ(b.singleDensity, a.singleDensity) << "slot " << t;
    // A slot the summary views in full is all the full view's.
    if (b.cells.empty()) continue;
    ++viewedInFull;
    EXPECT_EQ(b.cells, a.cells) << "slot " << t;
    EXPECT_EQ(b.reads, a.reads) << "slot " << t;
    EXPECT_EQ(Marks(b), Marks(a)) << "slot " << t;
  }
  EXPECT_LE(viewedInFull, 5) << "the identifying sector's slot and the files' four at most";
  ASSERT_EQ(summary.files.size(), full.files.size());
  for (size_t i = 0; i < full.files.size(); ++i) {
    const FileView& a = full.files[i];
    const FileView& b = summary.files[i];
    EXPECT_EQ(b.read, a.read) << a.region.name;
    EXPECT_EQ(Said(b.stop), Said(a.stop)) << a.region.name;
    EXPECT_EQ(Said(b.notes), Said(a.notes)) << a.region.name;
    ASSERT_EQ(b.marked.size(), a.marked.size()) << a.region.name;
    for (size_t k = 0; k < a.marked.size(); ++k) {
      EXPECT_EQ(b.marked[k].slot, a.marked[k].slot);
      EXPECT_EQ(b.marked[k].r, a.marked[k].r);
      EXPECT_EQ(b.marked[k].mark.status, a.marked[k].mark.status);
      EXPECT_EQ(b.marked[k].mark.deleted, a.marked[k].mark.deleted);
    }
  }
}

// A program disk and a user disk, each of ten slots, whose sector 9 of every
// slot the dump marks, and whose sector 12 of every slot has another C: a
// mark and an odd ID on each slot of each file.
Bytes MarkedEverywhere() {
  Disk disks[] = {ProgramDisk(10), UserDisk(10)};
  for (Disk& disk : disks) {
    for (auto& track : disk.tracks) {
      track.second[8].status = reason::kDataCrcError;
      track.second[11].c = 0x7F;
    }
  }
  return Join({disks[0].Build(), disks[1].Build()});
}

// The summary's map leaves out the cells of the slots that no read of the
// disk takes, and nothing that a line of the summary shows: on every image
// of the views, each disk, slot note, file mark and reason is the full
// map's.
TEST_F(ReportModelTest, TheSummarysMapGivesWhatTheFullMapGivesOfEveryLine) {
  int32_t disks = 0;
  std::vector<views::ViewImage> images = views::All();
  images.push_back(
      {"a program disk and a user disk, marked on every slot", MarkedEverywhere(), {}});
  for (const views::ViewImage& view : images) {
    SCOPED_TRACE(view.name);
    kept.disks.clear();
    const ImageReport full = Report(view.bytes);
    const std::vector<DiskView> fullDisks = kept.disks;
    kept.disks.clear();
    const ImageReport summary = Report(view.bytes, MapDetail::kSummary);
    EXPECT_EQ(Said(summary.notes), Said(full.notes));
    EXPECT_EQ(summary.distinctDisks, full.distinctDisks);
    EXPECT_EQ(summary.zeroPadding, full.zeroPadding);
    EXPECT_EQ(summary.status, full.status);
    EXPECT_EQ(summary.readError, full.readError);
    ASSERT_EQ(summary.files.size(), full.files.size());
    for (size_t i = 0; i < full.files.size(); ++i) {
      EXPECT_STREQ(summary.files[i].name, full.files[i].name);
      EXPECT_EQ(summary.files[i].disk, full.files[i].disk);
      EXPECT_EQ(summary.files[i].read, full.files[i].read);
    }
    ASSERT_EQ(kept.disks.size(), fullDisks.size());
    for (size_t j = 0; j < fullDisks.size(); ++j) {
      SCOPED_TRACE("disk " + std::to_string(j));
      ExpectSameDisk(fullDisks[j], kept.disks[j]);
      ++disks;
    }
  }
  EXPECT_GT(disks, 60);
}

// ---- A disk's map among others ----------------------------------------------

// A program disk whose ten tracks hold 56 records each: sectors 1 to 9 of
// size code 2 (512 bytes), 10 to 16 of the standard size, and 40 more
// numbered 17 to 56, the first 36 of them marked by the dump: more odd IDs
// and more marked records than a view names, and not as many of each.
Bytes CrowdedDisk() {
  Disk disk = ProgramDisk(10);
  for (auto& track : disk.tracks) {
    TrackRecords& records = track.second;
    for (size_t i = 0; i < 9; ++i) {
      records[i].n = 2;
      records[i].data.resize(512);
    }
    const SectorRecord last = records[15];
    for (int r = 17; r <= 56; ++r) {
      SectorRecord extra = last;
      extra.r = static_cast<uint8_t>(r);
      extra.status = r <= 52 ? reason::kDataCrcError : 0;
      records.push_back(extra);
    }
  }
  return disk.Build();
}

// A program disk whose ten tracks each hold sectors 17 to 20 after their 16.
Bytes NumberedBeyondDisk() {
  Disk disk = ProgramDisk(10);
  for (auto& track : disk.tracks) {
    const SectorRecord last = track.second[15];
    for (int r = 17; r <= 20; ++r) {
      track.second.push_back(last);
      track.second.back().r = static_cast<uint8_t>(r);
    }
  }
  return disk.Build();
}

// The value of a note's argument that is a number, or -1.
int64_t NumberArg(const Notes& notes, const char* code, const char* name) {
  for (const Note& note : notes) {
    if (std::string(note.code) != code) continue;
    const NoteArg* arg = Arg(note, name);
    return arg == nullptr ? -1 : arg->value.number;
  }
  return -1;
}

// The facts of a listing are its own: a disk in a set has the map and the
// notes that it has alone, whatever the listings of the disks before it
// held (marked records and odd IDs past those named, numbers past 16, other
// size codes and data sizes), and the crowded disk's geometry is its own
// records'.
TEST_F(ReportModelTest, ADisksMapIsItsOwnWhateverDisksCameBefore) {
  const Bytes crowded = CrowdedDisk();
  const Bytes later[] = {NumberedBeyondDisk(), UserDisk(5).Build()};
  for (const MapDetail detail : {MapDetail::kFull, MapDetail::kSummary}) {
    SCOPED_TRACE(detail == MapDetail::kFull ? "the full map" : "the summary's map");
    kept.disks.clear();
    Report(Join({crowded, later[0], later[1]}), detail);
    const std::vector<DiskView> set = kept.disks;
    ASSERT_EQ(set.size(), 3u);
    EXPECT_EQ(NumberArg(set[0].notes, "other-size-code", "n"), 2);
    EXPECT_EQ(NumberArg(set[0].notes, "numbered-beyond-16", "highest"), 56);
    for (size_t j = 1; j < set.size(); ++j) {
      SCOPED_TRACE("disk " + std::to_string(j));
      kept.disks.clear();
      Report(later[j - 1], detail);
      ASSERT_EQ(kept.disks.size(), 1u);
      const DiskView& alone = kept.disks[0];
      EXPECT_EQ(Said(set[j].notes), Said(alone.notes));
      ASSERT_EQ(set[j].slots.size(), alone.slots.size());
      for (size_t t = 0; t < alone.slots.size(); ++t) {
        EXPECT_EQ(Said(set[j].slots[t].notes), Said(alone.slots[t].notes)) << "slot " << t;
        EXPECT_EQ(set[j].slots[t].cells, alone.slots[t].cells) << "slot " << t;
        EXPECT_EQ(Marks(set[j].slots[t]), Marks(alone.slots[t])) << "slot " << t;
      }
    }
    EXPECT_EQ(NumberArg(set[1].notes, "numbered-beyond-16", "highest"), 20);
  }
}

// The members of a track of the JSON document, in the order that
// man/d88info.1 lists them.
const std::vector<std::string> kTrackKeys = {"slot",   "records",        "end",
                                             "cells",  "odd_ids",        "odd_ids_unnamed",
                                             "marked", "marked_unnamed", "notes"};

// Each track of the JSON document is the model's view of its slot, member
// for member and in their order, the counts past the odd IDs and marked
// records named among them, which the crowded disk's tracks give apart.
TEST_F(ReportModelTest, TheJsonDocumentsTracksAreTheModelsSlots) {
  const Bytes bytes = Join({CrowdedDisk(), UserDisk(5).Build()});
  Report(bytes);
  const std::vector<DiskView> disks = kept.disks;
  StringSink sink;
  ASSERT_TRUE(image->Open(dir.File("image.d88").c_str()));
  PrintImageJson(*image, *loop, "image.d88", sink);
  const Json document = Json::parse(sink.text, nullptr, false);
  ASSERT_FALSE(document.is_discarded());
  ASSERT_EQ(document["disks"].size(), disks.size());
  int32_t tracks = 0;
  for (size_t j = 0; j < disks.size(); ++j) {
    const Json& listed = document["disks"][j]["tracks"];
    size_t k = 0;
    for (const TrackView& slot : disks[j].slots) {
      if (slot.records == 0) continue;
      SCOPED_TRACE("disk " + std::to_string(j) + ", slot " + std::to_string(slot.slot));
      ASSERT_LT(k, listed.size());
      const Json& track = listed[k++];
      std::vector<std::string> keys;
      for (const auto& member : track.items()) keys.push_back(member.key());
      EXPECT_EQ(keys, kTrackKeys);
      EXPECT_EQ(track["slot"], slot.slot);
      EXPECT_EQ(track["records"], slot.records);
      EXPECT_EQ(track["end"]["code"], EndNote(slot.end).code);
      EXPECT_EQ(track["cells"], slot.cells);
      EXPECT_EQ(track["odd_ids"].size(), slot.oddIds.size());
      EXPECT_EQ(track["odd_ids_unnamed"], slot.oddIdsUnnamed);
      EXPECT_EQ(track["marked"].size(), slot.marked.size());
      EXPECT_EQ(track["marked_unnamed"], slot.markedUnnamed);
      EXPECT_EQ(track["notes"].size(), slot.notes.size());
      ++tracks;
    }
    EXPECT_EQ(k, listed.size());
  }
  EXPECT_EQ(tracks, 15);
  // 49 odd IDs (nine of size code 2, 40 numbered past 16) and 36 marked, 32 of each named.
  EXPECT_EQ(disks[0].slots[0].oddIdsUnnamed, 17);
  EXPECT_EQ(disks[0].slots[0].markedUnnamed, 4);
}

}  // namespace
