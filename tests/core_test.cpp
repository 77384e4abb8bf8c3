// The rules every command shares, driven directly: the plan of each kind of
// disk, the first step of the loop on a disk (StartDisk), and what a whole
// run of the loop leaves (FilesLeft) and counts (DiskTally), over sets of
// disks built in a few lines each.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "builder/d88_builder.h"
#include "core/disk_run.h"
#include "core/disk_tally.h"
#include "core/files_left.h"
#include "core/json_document.h"
#include "core/text_sink.h"
#include "image/d88_image.h"
#include "image/file_io.h"
#include "support/temp_dir.h"

namespace {

// ---- The plans -----------------------------------------------------------

TEST(PlanFiles, GivesEachKindItsFilesInTheOrderTheyAreWritten) {
  Region files[kMaxFilesPerDisk];
  ASSERT_EQ(PlanFiles(DiskKind::kProgram, files), 3);
  const std::vector<std::vector<int>> program = {
      {2, 1, 0, 1, 4096}, {0, 0, 0, 8, 2048}, {9, 4, 1, 9, 2048}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(files[i].name, kFileNames[i]);
    EXPECT_EQ((std::vector<int>{files[i].t, files[i].c, files[i].h, files[i].r, files[i].length}),
              program[static_cast<size_t>(i)]);
  }
  // M1 to M9: seven sectors each from slot 1 sector 1, wrapping after 16.
  ASSERT_EQ(PlanFiles(DiskKind::kUser, files), 9);
  const int starts[9][2] = {{1, 1}, {1, 8},  {1, 15}, {2, 6}, {2, 13},
                            {3, 4}, {3, 11}, {4, 2},  {4, 9}};
  for (int k = 0; k < 9; ++k) {
    EXPECT_STREQ(files[k].name, kFileNames[3 + k]);
    EXPECT_EQ(files[k].t, starts[k][0]) << files[k].name;
    EXPECT_EQ(files[k].r, starts[k][1]) << files[k].name;
    EXPECT_EQ(files[k].c, starts[k][0] >> 1);
    EXPECT_EQ(files[k].h, starts[k][0] & 1);
    EXPECT_EQ(files[k].length, 1792);
  }
  for (const DiskKind kind :
       {DiskKind::kSecondUser, DiskKind::kBlank, DiskKind::kCutOff, DiskKind::kShutOut}) {
    EXPECT_EQ(PlanFiles(kind, files), 0) << DiskKindName(kind);
  }
}

// The slots that the reader is told the loop reads: the identifying
// sector's and the program files' before a disk's kind is known, and the
// user files' on a user disk.
TEST(PlanSlots, AreTheSlotsTheFilesRunsRead) {
  const auto slots = [](const SlotSet& set) {
    std::vector<int32_t> listed;
    for (int32_t t = -1; t <= TrackTable::kTrackCount; ++t) {
      if (set.Has(t)) listed.push_back(t);
    }
    return listed;
  };
  EXPECT_EQ(slots(kDiskStartSlots), (std::vector<int32_t>{0, 1, 2, 9}));
  EXPECT_EQ(slots(kUserFileSlots), (std::vector<int32_t>{1, 2, 3, 4}));
  // A run that ends on a slot's last sector takes no slot after it, and one
  // that wraps takes the next.
  SlotSet set;
  AddRegionSlots({"", 5, 2, 1, 9, kSizeCode, 8 * kSectorSize}, set);
  AddRegionSlots({"", 7, 3, 1, 16, kSizeCode, 2 * kSectorSize}, set);
  AddRegionSlots({"", 20, 10, 0, 16, kSizeCode, kSectorSize + 1}, set);
  EXPECT_EQ(slots(set), (std::vector<int32_t>{5, 7, 8, 20, 21}));
}

TEST(FileNames, KnowEachOfTheTwelveAndNothingElse) {
  for (int32_t i = 0; i < kFileCount; ++i) {
    EXPECT_EQ(FileIndex(kFileNames[i]), i);
    EXPECT_EQ(IsUserFile(i), kFileNames[i][0] == 'M') << kFileNames[i];
    EXPECT_EQ(FileLength(i), i == 0 ? 4096 : i < 3 ? 2048 : 1792);
  }
  for (const char* other : {"", "M0", "M10", "demo", "P3", "DEMO "})
    EXPECT_EQ(FileIndex(other), -1);
}

// ---- A run of the loop over a set ---------------------------------------

// What the loop's run gives: each disk's step, and what it leaves.
struct LoopRun {
  std::vector<DiskStep> disks;
  std::unique_ptr<FilesLeft> left = std::make_unique<FilesLeft>();
  DiskTally tally;
};

struct Recorder {
  const D88Image& image;
  LoopRun& run;
  void OnDisk(const DiskStep& disk) {
    run.disks.push_back(disk);
    run.tally.Add(disk);
    run.left->OnDisk(image, disk);
  }
  void OnFile(const FileStep& file) { run.left->OnFile(file); }
};

class LoopTest : public ::testing::Test {
 protected:
  LoopRun RunOver(const Bytes& bytes) {
    EXPECT_TRUE(WriteBytes(dir.File("set.d88"), bytes));
    EXPECT_TRUE(image->Open(dir.File("set.d88").c_str()));
    LoopRun run;
    Recorder recorder{*image, run};
    RunDisks(*image, *loop, recorder);
    run.tally.Finish(*image);
    return run;
  }

  TempDir dir;
  std::unique_ptr<D88Image> image = std::make_unique<D88Image>();
  std::unique_ptr<DiskLoop> loop = std::make_unique<DiskLoop>();
};

// A blank header: no record, no size, no name.
Bytes Padding() {
  Disk disk;
  disk.sizeField = 0;
  return disk.Build();
}

// A blank disk of a set: its size field leads on, and its name is there.
Bytes Unformatted() {
  Disk disk;
  disk.name = "BLANK";
  return disk.Build();
}

// A file left: its name, the disk it comes from and the disks it replaced.
struct Left {
  std::string name;
  int32_t disk;
  std::vector<int32_t> replaced;
  bool operator==(const Left& other) const {
    return name == other.name && disk == other.disk && replaced == other.replaced;
  }
};

void PrintTo(const Left& left, std::ostream* os) {
  *os << left.name << " from " << left.disk << " replacing " << left.replaced.size();
}

std::vector<Left> LeftOf(const LoopRun& run) {
  std::vector<Left> files;
  for (const LeftFile& file : *run.left) {
    files.push_back({file.Name(), file.disk, {file.replaced, file.replaced + file.replacedCount}});
  }
  return files;
}

std::vector<Left> Files(const std::vector<std::string>& names, int32_t disk,
                        std::vector<int32_t> replaced = {}) {
  std::vector<Left> files;
  for (const std::string& name : names) files.push_back({name, disk, replaced});
  return files;
}

const std::vector<std::string> kProgram = {"DEMO", "P1", "P2"};
const std::vector<std::string> kUser = {"M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8", "M9"};

std::vector<Left> Both(std::vector<Left> a, const std::vector<Left>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct SetCase {
  const char* what;
  Bytes (*image)();
  std::vector<DiskKind> kinds;
  std::vector<Left> left;
  int32_t distinct;
  bool padding;
  std::vector<int32_t> cutOff;
  std::vector<int32_t> endsInside;
};

void PrintTo(const SetCase& c, std::ostream* os) { *os << c.what; }

class SetTest : public LoopTest, public ::testing::WithParamInterface<SetCase> {};

const SetCase kSets[] = {
    {"a program disk, then a user disk",
     [] {
       return Join({ProgramDisk(10).Build(), UserDisk(5).Build()});
     },
     {DiskKind::kProgram, DiskKind::kUser},
     Both(Files(kProgram, 0), Files(kUser, 1)),
     2,
     false,
     {},
     {}},
    {"a user disk first: its files are written first",
     [] {
       return Join({UserDisk(5).Build(), ProgramDisk(10).Build()});
     },
     {DiskKind::kUser, DiskKind::kProgram},
     Both(Files(kUser, 0), Files(kProgram, 1)),
     2,
     false,
     {},
     {}},
    {"three program disks: the last one's files, where the first ones stood",
     [] {
       return Join({ProgramDisk(10).Build(), ProgramDisk(10).Build(), ProgramDisk(10).Build()});
     },
     {DiskKind::kProgram, DiskKind::kProgram, DiskKind::kProgram},
     Files(kProgram, 2, {0, 1}),
     3,
     false,
     {},
     {}},
    {"two user disks: the second is passed over",
     [] {
       return Join({UserDisk(5).Build(), UserDisk(5).Build()});
     },
     {DiskKind::kUser, DiskKind::kSecondUser},
     Files(kUser, 0),
     2,
     false,
     {},
     {}},
    {"zero padding after the last disk is no disk (its size field of 0 repeats it)",
     [] {
       return Join({ProgramDisk(10).Build(), Padding(), Padding()});
     },
     {DiskKind::kProgram, DiskKind::kBlank},
     Files(kProgram, 0),
     1,
     true,
     {},
     {}},
    {"an unformatted disk of a set takes nothing from the others",
     [] {
       return Join({ProgramDisk(10).Build(), Unformatted(), UserDisk(5).Build()});
     },
     {DiskKind::kProgram, DiskKind::kBlank, DiskKind::kUser},
     Both(Files(kProgram, 0), Files(kUser, 2)),
     3,
     false,
     {},
     {}},
    {"a second disk cut off before its identifying sector",
     [] {
       Bytes second = UserDisk(5).Build();
       second.resize(RecordOffset(0, 1, 1));
       return Join({ProgramDisk(10).Build(), second});
     },
     {DiskKind::kProgram, DiskKind::kCutOff},
     Files(kProgram, 0),
     2,
     false,
     {1},
     {1}},
    {"a second disk cut off after its user files: counted, and the image ends inside it",
     [] {
       Bytes second = UserDisk(8).Build();
       second.resize(RecordOffset(0, 6, 1));
       return Join({ProgramDisk(10).Build(), second});
     },
     {DiskKind::kProgram, DiskKind::kUser},
     Both(Files(kProgram, 0), Files(kUser, 1)),
     2,
     false,
     {},
     {1}},
};

TEST_P(SetTest, EachDiskStepsAsD88pickMeetsItAndTheRunLeavesItsFiles) {
  const SetCase& c = GetParam();
  const LoopRun run = RunOver(c.image());
  // The kinds of the disks at offsets of their own.
  std::vector<DiskKind> kinds;
  for (const DiskStep& disk : run.disks) {
    if (!disk.repeat) kinds.push_back(disk.kind);
  }
  EXPECT_EQ(kinds, c.kinds);
  EXPECT_EQ(LeftOf(run), c.left);
  EXPECT_EQ(run.tally.Distinct(), c.distinct);
  EXPECT_EQ(run.tally.ZeroPadding(), c.padding);
  std::vector<int32_t> cutOff;
  for (int32_t i = 0; i < run.tally.CutOffCount(); ++i) cutOff.push_back(run.tally.CutOff(i));
  EXPECT_EQ(cutOff, c.cutOff);
  std::vector<int32_t> endsInside;
  for (int32_t i = 0; i < run.tally.EndsInsideCount(); ++i) {
    endsInside.push_back(run.tally.EndsInside(i));
  }
  EXPECT_EQ(endsInside, c.endsInside);
  EXPECT_FALSE(run.tally.NoDisk());
}

INSTANTIATE_TEST_SUITE_P(Sets, SetTest, ::testing::ValuesIn(kSets));

// Every read of the image that a test's reader makes: where, and how many
// bytes it delivered.
struct FileRead {
  int64_t offset;
  int64_t length;
};
std::vector<FileRead> fileReads;

int64_t RecordingRead(int descriptor, int64_t offset, uint8_t* buffer, int32_t length) {
  const int64_t got = ReadAtOffset(descriptor, offset, buffer, length);
  if (got > 0) fileReads.push_back({offset, got});
  return got;
}

// The loop reads a set of full disks as its plan takes them: each disk's
// header with the tracks the disk's first reads take, a later program disk's
// files once, and no byte twice; a few reads a disk, whatever the disks
// hold beyond the slots it reads.
TEST_F(LoopTest, ReadsEachPlannedByteOnceInAFewReadsADisk) {
  std::vector<Bytes> disks;
  for (int pair = 0; pair < 4; ++pair) {
    disks.push_back(ProgramDisk(80).Build());
    disks.push_back(UserDisk(80).Build());
  }
  fileReads.clear();
  image->SetReadFunction(RecordingRead);
  const LoopRun run = RunOver(Join(disks));
  image->SetReadFunction(ReadAtOffset);
  ASSERT_EQ(run.disks.size(), 8u);
  EXPECT_EQ(run.left->Count(), 12);
  std::vector<FileRead> reads = fileReads;
  std::sort(reads.begin(), reads.end(),
            [](const FileRead& a, const FileRead& b) { return a.offset < b.offset; });
  int64_t bytes = 0;
  for (size_t i = 0; i < reads.size(); ++i) {
    bytes += reads[i].length;
    if (i > 0) {
      EXPECT_LE(reads[i - 1].offset + reads[i - 1].length, reads[i].offset)
          << "bytes at " << reads[i].offset << " read twice";
    }
  }
  // The open's first read, one read of each later disk's header with its
  // first tracks, and one more for slot 9 of a program disk or for the user
  // files' slots 3 and 4.
  EXPECT_LE(reads.size(), 1 + 7 + 4u);
  // The first read takes a whole window; each later disk at most its header
  // and slots 0 to 4, and slot 9.
  const int64_t planned = static_cast<int64_t>(RecordOffset(0, 5, 1) + kStandardTrackSize);
  EXPECT_LE(bytes, D88Image::kReadWindowSize + 7 * planned);
}

TEST_F(LoopTest, ASizeFieldOfZeroRepeatsOneHeaderThatCountsOnce) {
  // The size field also shuts the disk's records out of the reads.
  Disk disk = ProgramDisk(10);
  disk.sizeField = 0;
  const LoopRun run = RunOver(disk.Build());
  ASSERT_EQ(run.disks.size(), 64u);
  EXPECT_FALSE(run.disks[0].repeat);
  for (size_t j = 1; j < run.disks.size(); ++j) {
    EXPECT_TRUE(run.disks[j].repeat) << j;
    EXPECT_EQ(run.disks[j].kind, DiskKind::kShutOut) << j;
  }
  EXPECT_EQ(run.tally.Distinct(), 1);
  EXPECT_FALSE(run.tally.ZeroPadding());
  EXPECT_EQ(run.left->Count(), 0);
}

TEST_F(LoopTest, FilesLeftHoldTheBytesAndPlacesOfTheLastFileOfEachName) {
  const LoopRun run = RunOver(Join({ProgramDisk(10).Build(), ProgramDisk(10).Build()}));
  const LeftFile* demo = run.left->Find("DEMO");
  ASSERT_NE(demo, nullptr);
  const size_t second = ProgramDisk(10).Build().size();
  EXPECT_EQ(demo->read, 4096);
  ASSERT_EQ(demo->run.placeCount, 16);
  EXPECT_EQ(demo->placed, 4096);
  EXPECT_EQ(demo->places[0].position,
            static_cast<int64_t>(RecordOffset(second, 2, 1) + kRecordHeaderSize));
  EXPECT_EQ(Bytes(demo->data, demo->data + 4096), ProgramDisk(10).Run(2, 1, 16));
  EXPECT_EQ(run.left->Find("M1"), nullptr);
  EXPECT_TRUE(run.left->AnyProgramFile());
  EXPECT_FALSE(run.left->AnyUserFile());
  ASSERT_EQ(run.left->DiskCount(), 2);
  EXPECT_STREQ(run.left->Disk(1).name, "PROGRAM");
  EXPECT_EQ(run.left->Disk(1).kind, DiskKind::kProgram);
}

// The files of a program disk after the first are read as the disk starts,
// side by side, to see whether the image's end cuts them, and handed on from
// there: each as a run of its region alone reads it, whole or stopped at a
// sector that is missing or short.
TEST_F(LoopTest, ALaterProgramDisksFilesAreWhatTheirRunsAloneRead) {
  struct Second {
    const char* what;
    void (*change)(Disk&);
  };
  const Second seconds[] = {
      {"whole", [](Disk&) {}},
      {"P1's fourth sector missing", [](Disk& d) { d.tracks[0].erase(d.tracks[0].begin() + 3); }},
      {"DEMO's ninth sector short", [](Disk& d) { d.tracks[2][8].data.resize(100); }},
      {"P2's last sector missing", [](Disk& d) { d.tracks[9].pop_back(); }},
  };
  for (const Second& s : seconds) {
    SCOPED_TRACE(s.what);
    Disk second = ProgramDisk(10);
    s.change(second);
    const Bytes bytes = Join({ProgramDisk(10).Build(), second.Build()});
    // Each file of disk 1 as the loop hands it on.
    struct Handed {
      int32_t read;
      RunStop stop;
      std::vector<std::pair<int64_t, int32_t>> places;
      Bytes data;
    };
    struct Taker {
      std::vector<Handed> files;
      void OnDisk(const DiskStep&) {}
      void OnFile(const FileStep& file) {
        if (file.disk != 1) return;
        Handed handed{
            file.read, file.run.stop, {}, Bytes(file.data, file.data + file.region.length)};
        for (int32_t i = 0; i < file.run.placeCount; ++i) {
          handed.places.emplace_back(file.places[i].position, file.places[i].length);
        }
        files.push_back(handed);
      }
    } taker;
    ASSERT_TRUE(WriteBytes(dir.File("set.d88"), bytes));
    ASSERT_TRUE(image->Open(dir.File("set.d88").c_str()));
    RunDisks(*image, *loop, taker);
    ASSERT_EQ(taker.files.size(), static_cast<size_t>(kProgramFileCount));
    // Each region read alone on a reader of its own.
    auto alone = std::make_unique<D88Image>();
    ASSERT_TRUE(alone->Open(dir.File("set.d88").c_str()));
    ASSERT_TRUE(alone->SelectDisk(1));
    for (int32_t k = 0; k < kProgramFileCount; ++k) {
      const Region& region = ExtractionPlan[k];
      SCOPED_TRACE(region.name);
      Bytes data(kLongestFileLength);
      SectorPlace places[kLongestFileSectors];
      const RunResult run = ReadRegion(*alone, region, data.data(), places, kLongestFileSectors);
      data.resize(static_cast<size_t>(region.length));
      const Handed& handed = taker.files[static_cast<size_t>(k)];
      EXPECT_EQ(handed.read, run.bytes);
      EXPECT_EQ(handed.stop, run.stop);
      std::vector<std::pair<int64_t, int32_t>> expected;
      for (int32_t i = 0; i < run.placeCount; ++i) {
        expected.emplace_back(places[i].position, places[i].length);
      }
      EXPECT_EQ(handed.places, expected);
      EXPECT_EQ(handed.data, data);
    }
  }
}

TEST_F(LoopTest, NoDiskInAFileThatHoldsNone) {
  for (const Bytes& bytes : {Bytes(), Bytes(300, 0), Padding()}) {
    const LoopRun run = RunOver(bytes);
    EXPECT_TRUE(run.tally.NoDisk()) << bytes.size();
    EXPECT_EQ(run.left->Count(), 0);
  }
  // Text whose bytes read as a header that leads past the end to no record.
  const LoopRun text = RunOver(Bytes(1024, 'a'));
  ASSERT_EQ(text.disks.size(), 1u);
  EXPECT_TRUE(ReadsAsNoImage(text.disks[0]));
  EXPECT_TRUE(text.tally.NoDisk());
}

TEST_F(LoopTest, StartDiskFindsTheIdentifyingByteWhereTheImageHoldsIt) {
  Bytes bytes = Join({ProgramDisk(10).Build(), UserDisk(5).Build()});
  const LoopRun run = RunOver(bytes);
  ASSERT_EQ(run.disks.size(), 2u);
  const size_t second = ProgramDisk(10).Build().size();
  EXPECT_EQ(run.disks[1].identifyingPosition,
            static_cast<int64_t>(RecordOffset(second, 1, 1) + kRecordHeaderSize));
  EXPECT_EQ(run.disks[1].identifyingValue, '2');
  EXPECT_TRUE(run.disks[1].identifyingRead);
  // A disk without its slot 1 reads as zeros: a program disk, with no byte.
  Disk missing = UserDisk(5);
  missing.tracks.erase(1);
  const LoopRun gone = RunOver(missing.Build());
  ASSERT_EQ(gone.disks.size(), 1u);
  EXPECT_EQ(gone.disks[0].kind, DiskKind::kProgram);
  EXPECT_EQ(gone.disks[0].identifyingPosition, -1);
  EXPECT_EQ(gone.disks[0].identifyingValue, -1);
  EXPECT_FALSE(gone.disks[0].identifyingRead);
}

// ---- The streaming JSON writer ---------------------------------------------

// Writes value through writer as the reports do: objects and arrays opened
// and closed around their members and items, and the values below depth
// whole at the place they stand.
void WriteValue(DocumentWriter& writer, const Json& value, int depth) {
  if (depth == 0 || !value.is_structured()) {
    writer.Put(value);
    return;
  }
  writer.Open(value.is_object() ? '{' : '[');
  for (auto item = value.begin(); item != value.end(); ++item) {
    if (value.is_object()) writer.Key(item.key());
    WriteValue(writer, *item, depth - 1);
  }
  writer.Close();
}

// A document written member by member, or with its values whole below some
// depth, is the serializer's own text of the whole document, in the indented
// layout and on one line: keys that it writes as they are and keys that it
// escapes (a quote, a backslash, a control, UTF-8, an invisible character),
// values of many lines indented to where they stand, and the invisible
// format characters given as \u escapes wherever they are, U+FEFF alone
// among them.
TEST(JsonDocument, WrittenAsItGoesIsTheSerializersTextOfTheWhole) {
  const Json whole = {
      {"plain", 1},
      {"", "an empty key"},
      {"a \"quoted\" key", {{"back\\slash", true}, {"tab\there", nullptr}}},
      {"del\x7F"
       " and \xC3\xBC",
       "utf-8 \xC3\xA9t\xC3\xA9"},
      {"turn\xE2\x80\xAE", "zero\xE2\x80\x8Bwidth"},
      {"mark\xEF\xBB\xBF", "byte order mark \xEF\xBB\xBF alone"},
      {"nested",
       {{"list", {1, "two", {{"three", {3, {{"deep", "\xEF\xBB\xBF"}}}}}, Json::array()}},
        {"empty", Json::object()},
        {"lines", "a\nb"}}},
      {"items", Json::array({Json::object(), {{"k", 1}, {"m", {1, 2}}}, 2.5})},
  };
  for (const bool oneLine : {false, true}) {
    for (int depth = 0; depth <= 5; ++depth) {
      SCOPED_TRACE(std::string(oneLine ? "on one line" : "indented") + ", whole below depth " +
                   std::to_string(depth));
      StringSink sink;
      DocumentWriter writer(sink, oneLine);
      WriteValue(writer, whole, depth);
      writer.End();
      EXPECT_EQ(sink.text, DocumentWriter::Dump(whole, oneLine) + "\n");
    }
  }
  // The escapes are the JSON text's own, so that it reads back as the document.
  const std::string text = DocumentWriter::Dump(whole, false);
  EXPECT_EQ(text.find("\xE2\x80\xAE"), std::string::npos);
  EXPECT_EQ(text.find("\xEF\xBB\xBF"), std::string::npos);
  EXPECT_NE(text.find(R"("mark\ufeff": "byte order mark \ufeff alone")"), std::string::npos);
  EXPECT_EQ(Json::parse(text), whole);
}

}  // namespace
