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
#include "image/d88_image.h"
#include "info/report_words.h"
#include "support/reason_images.h"
#include "support/temp_dir.h"

namespace {

// Every disk's record as the report hands it over.
class KeptDisks final : public DiskReceiver {
 public:
  void OnDisk(const DiskView& disk) override { disks.push_back(disk); }
  std::vector<DiskView> disks;
};

class ReportModelTest : public ::testing::Test {
 protected:
  ImageReport Report(const Bytes& bytes) {
    EXPECT_TRUE(WriteBytes(dir.File("image.d88"), bytes));
    EXPECT_TRUE(image->Open(dir.File("image.d88").c_str()));
    return BuildImageReport(*image, *loop, "image.d88", kept);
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

}  // namespace
