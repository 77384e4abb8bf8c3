// d88put's round trip (tests/support/round_trip.h) over every image the
// tests build: d88info's reason images, d88put's own, the fuzz corpus and the
// truncation sweep's cuts. For each image: the files put back as cut, then
// random edits of the bytes the image holds of them, with now and then a file
// left out. Each group of images is one test, which says how many puts it
// made and how many of them were refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "builder/d88_builder.h"
#include "builder/window_edge_disk.h"
#include "put/structure_log.h"
#include "support/case_name.h"
#include "support/put_images.h"
#include "support/reason_images.h"
#include "support/round_trip.h"
#include "support/sweep_cuts.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using NamedImages = std::vector<std::pair<std::string, Bytes>>;

namespace {

struct ImageGroup {
  std::string what;
  std::function<NamedImages()> images;
  int trials;  // edited puts for each image
};

NamedImages Corpus() {
  NamedImages images;
  for (const auto& entry : fs::directory_iterator(FUZZ_CORPUS_DIR)) {
    images.emplace_back(entry.path().filename().string(), ReadBytes(entry.path().string()));
  }
  return images;
}

NamedImages Built() {
  NamedImages images = put_images::All();
  Disk shortSector = ProgramDisk(10);
  shortSector.tracks[2][6].data.resize(100);
  images.emplace_back("short-sector-in-demo", shortSector.Build());
  Disk noTrack4 = UserDisk(5);
  noTrack4.tracks.erase(4);
  images.emplace_back("user-without-track-4", noTrack4.Build());
  images.emplace_back("records-across-window-edge", WindowEdgeDisk().Build());
  return images;
}

// One in eight of the sweep's cuts, so that the groups run side by side.
std::function<NamedImages()> SweepShare(size_t share) {
  return [share] {
    NamedImages images;
    const std::vector<size_t> cuts = sweep::Cuts();
    for (size_t i = share; i < cuts.size(); i += 8) {
      images.emplace_back("cut at " + std::to_string(cuts[i]), sweep::CutAt(cuts[i]));
    }
    return images;
  };
}

std::vector<ImageGroup> Groups() {
  std::vector<ImageGroup> groups = {
      {"reason images", reason::All, 300},
      {"built images", Built, 600},
      {"fuzz corpus", Corpus, 300},
  };
  for (size_t share = 0; share < 8; ++share) {
    groups.push_back({"sweep cuts " + std::to_string(share + 1) + " of 8", SweepShare(share), 6});
  }
  return groups;
}

void PrintTo(const ImageGroup& group, std::ostream* os) { *os << group.what; }

class RoundTripTest : public ::testing::TestWithParam<ImageGroup> {};

TEST_P(RoundTripTest, PutsBackExactlyOrRefuses) {
  const ImageGroup& group = GetParam();
  const TempDir dir;
  const std::string imagePath = dir.File("image.d88");
  const std::string newPath = dir.File("new.d88");
  int images = 0;
  int puts = 0;
  int edits = 0;
  int refused = 0;
  std::map<Refusal, int> reasons;
  for (const auto& [name, bytes] : group.images()) {
    ASSERT_TRUE(WriteBytes(imagePath, bytes));
    round_trip::Subject subject(imagePath, newPath);
    ASSERT_TRUE(subject.Opened()) << name;
    ++images;
    const round_trip::Outcome unchanged = subject.Run(round_trip::Trial());
    ASSERT_EQ(unchanged.broken, "") << name << ", the files as cut";
    ASSERT_FALSE(unchanged.refused) << name;
    ++puts;
    std::mt19937 random(static_cast<uint32_t>(std::hash<std::string>()(name)));
    for (int t = 0; t < group.trials && subject.Plan().fileCount > 0; ++t) {
      const round_trip::Trial trial =
          round_trip::DrawTrial(subject.Plan(), subject.Cut(), 4, [&] { return random(); });
      const round_trip::Outcome outcome = subject.Run(trial);
      std::string edited;
      for (const round_trip::Edit& edit : trial.edits) {
        edited += " " + edit.file + "[" + std::to_string(edit.offset) + "]";
      }
      ASSERT_EQ(outcome.broken, "") << name << ", trial " << t << ", edits" << edited;
      ++puts;
      edits += static_cast<int>(trial.edits.size());
      refused += outcome.refused ? 1 : 0;
      for (const Refusal why : outcome.why) ++reasons[why];
    }
  }
  std::printf(
      "round trip over the %s: %d images, %d puts with %d edited bytes, every one exact "
      "but %d refused (for a user-disk mark %d, shared bytes %d, structure %d)\n",
      group.what.c_str(), images, puts, edits, refused, reasons[Refusal::kUserMark],
      reasons[Refusal::kSharedBytes], reasons[Refusal::kStructure]);
}

INSTANTIATE_TEST_SUITE_P(Group, RoundTripTest, ::testing::ValuesIn(Groups()), CaseName());

// Where DEMO's fifth sector's data begins in a program disk at the image's
// start whose slot 2 holds fillers records before DEMO's sectors, each of
// fillerData bytes.
size_t FifthDemoData(int fillers, size_t fillerData) {
  return RecordOffset(0, 2, 5) + fillers * (kRecordHeaderSize + fillerData) + kRecordHeaderSize;
}

// A program disk whose DEMO track starts with fillers records that no read
// asks for, and whose slot 9 leads into the data of DEMO's fifth sector,
// which holds chain records of chainData bytes each (their count ends no
// walk before DEMO's own records) and then the header of P2's first sector:
// P2's walk reads DEMO's bytes there as record headers.
Bytes WalkIntoDemo(int fillers, size_t fillerData, int chain, uint8_t chainData = 0) {
  Disk disk = ProgramDisk(10);
  TrackRecords& demo = disk.tracks[2];
  TrackRecords led(static_cast<size_t>(fillers));
  for (SectorRecord& filler : led) {
    filler.c = 0xFF;
    filler.data.assign(fillerData, 0xE5);
  }
  demo.insert(demo.begin(), led.begin(), led.end());
  Bytes& data = demo[static_cast<size_t>(fillers) + 4].data;
  for (int i = 0; i <= chain; ++i) {
    // C 0xFF, a count of 1000; the last one P2's R9 header, whose count ends the walk.
    uint8_t header[kRecordHeaderSize] = {0xFF, 0, 1, 1, 0xE8, 0x03};
    header[kRecordHeaderSize - 2] = chainData;
    if (i == chain) {
      const uint8_t p2[kRecordHeaderSize] = {
          4, 1, 9, 1, static_cast<uint8_t>(chain + 1), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
      std::copy(std::begin(p2), std::end(p2), std::begin(header));
    }
    std::copy(std::begin(header), std::end(header),
              data.begin() + static_cast<long>(i * (kRecordHeaderSize + chainData)));
  }
  disk.trackOffsetOverrides[9] = static_cast<uint32_t>(FifthDemoData(fillers, fillerData));
  return disk.Build();
}

// The structure that a put checks comes of the loop's own reads, in one
// pass, however many: a DEMO track led by 20,000 records of a byte each (as
// many record headers as the walks read, more than a log of 16,384 held),
// and a chain of 12 record headers inside DEMO's data, on both: without data,
// whose reads follow each other, or with 4 bytes each between them. A
// changed byte inside a header that P2's walk reads is refused at that byte,
// the first in the walk's order where several are, as a second loop over the
// image finds (round_trip::Subject holds the two to each other); a changed
// byte elsewhere, among them the chain's data, is put.
TEST(PutStructure, IsCheckedFromOneLoopWhateverItsReads) {
  const TempDir dir;
  struct Image {
    const char* what;
    Bytes bytes;
    int32_t chainInDemo;  // where the chain begins in DEMO
    int32_t stride;       // from one of its headers to the next
  };
  const int32_t fifth = 4 * 256;
  const Image images[] = {
      {"20,000 records before DEMO's", WalkIntoDemo(20000, 1, 12), fifth, 16},
      {"a chain of 12 headers inside DEMO", WalkIntoDemo(0, 0, 12), fifth, 16},
      {"a chain of 12 records of 4 bytes inside DEMO", WalkIntoDemo(0, 0, 12, 4), fifth, 20},
  };
  for (const Image& image : images) {
    SCOPED_TRACE(image.what);
    ASSERT_TRUE(WriteBytes(dir.File("image.d88"), image.bytes));
    round_trip::Subject subject(dir.File("image.d88"), dir.File("new.d88"));
    ASSERT_TRUE(subject.Opened());
    EXPECT_FALSE(subject.Plan().structure.overflowed);
    const int32_t inChain =
        image.chainInDemo + image.stride * 7 + 3;  // the eighth header's fourth byte
    const int32_t afterHeader =
        image.chainInDemo + image.stride * 7 + 16;  // data, if any, or the ninth header
    const int32_t lastByte = image.chainInDemo + image.stride * 12 + 15;
    const struct {
      std::vector<round_trip::Edit> edits;
      bool refused;
    } trials[] = {
        {{{"DEMO", 0, 0x55}}, false},
        {{{"DEMO", image.chainInDemo + 2, 0x55}}, true},
        {{{"DEMO", inChain + 1, 0x55}, {"DEMO", inChain, 0x55}}, true},
        {{{"DEMO", 100, 0x55}}, false},
        {{{"DEMO", afterHeader + 1, 0x55}}, image.stride == 16},
        // The last byte that the walk reads, the high byte of P2's R9 data size.
        {{{"DEMO", lastByte, 0x55}}, true},
    };
    for (const auto& trial : trials) {
      round_trip::Trial put;
      put.edits = trial.edits;
      const round_trip::Outcome outcome = subject.Run(put);
      EXPECT_EQ(outcome.broken, "") << trial.edits[0].offset;
      EXPECT_EQ(outcome.refused, trial.refused) << trial.edits[0].offset;
      if (trial.refused) {
        EXPECT_EQ(outcome.why, std::set<Refusal>{Refusal::kStructure});
      }
    }
  }
}

// The index's look past the last disk, at bytes too few for another
// disk's header, is no structure that the loop reads: a user disk whose size
// field ends 100 bytes before M9's last ones has them past it, and a put
// that changes them, the last byte among them, is made.
TEST(PutStructure, TheIndexsLookPastTheLastDiskIsNoStructure) {
  const TempDir dir;
  Disk disk = UserDisk(5);
  disk.tracks[4].pop_back();  // M9's last sector ends the disk
  disk.sizeField = static_cast<uint32_t>(disk.Build().size() - 100);
  ASSERT_TRUE(WriteBytes(dir.File("image.d88"), disk.Build()));
  round_trip::Subject subject(dir.File("image.d88"), dir.File("new.d88"));
  ASSERT_TRUE(subject.Opened());
  for (const int32_t offset : {1792 - 100, 1792 - 1}) {
    round_trip::Trial put;
    put.edits = {{"M9", offset, 0x55}};
    const round_trip::Outcome outcome = subject.Run(put);
    EXPECT_EQ(outcome.broken, "") << offset;
    EXPECT_FALSE(outcome.refused) << offset;
  }
}

// ---- The structure log on its own -------------------------------------------

// A read or a step, as the loop gives it to the log and the replay gives it
// back.
struct Logged {
  bool step;
  StructureRead what;
  int64_t position;  // for a step, its disk
  int32_t length;
  bool operator==(const Logged& o) const {
    return step == o.step && position == o.position &&
           (step || (what == o.what && length == o.length));
  }
};

void PrintTo(const Logged& logged, std::ostream* os) {
  if (logged.step) {
    *os << "step onto disk " << logged.position;
  } else {
    *os << (logged.what == StructureRead::kRecordHeader ? "header" : "disk header") << " at "
        << logged.position << ", " << logged.length << " bytes";
  }
}

// Takes down what the replay gives, each read within the stretch the replay
// asked about before it.
struct ReplayTaker {
  std::vector<Logged> replayed;
  int64_t first = 0;
  int64_t end = 0;
  bool AnySpanWithin(int64_t from, int64_t to) {
    first = from;
    end = to;
    return true;
  }
  void Seen(StructureRead what, int64_t position, int32_t length) {
    EXPECT_GE(position, first);
    EXPECT_LE(position + length, end);
    replayed.push_back({false, what, position, length});
  }
  void Attribute(int32_t disk) { replayed.push_back({true, StructureRead::kDiskHeader, disk, 0}); }
};

// A read of length bytes at position, of a record header unless told.
Logged Read(int64_t position, int32_t length = 16,
            StructureRead what = StructureRead::kRecordHeader) {
  return {false, what, position, length};
}

Logged StepOnto(int32_t disk) { return {true, StructureRead::kDiskHeader, disk, 0}; }

// The log gives back every read and step in the order they came, whatever
// joins them: walks forward at one stride, a read that skips one or goes
// back, another length or kind at the next stride, a read at the same place
// again, distances past 32 bits; a walk at one stride takes one entry.
TEST(StructureLog, ReplaysEveryReadAndStepAsTheyCame) {
  struct LogCase {
    const char* what;
    std::vector<Logged> reads;
  };
  std::vector<Logged> walk;
  for (int i = 0; i < 1000; ++i) walk.push_back(Read(688 + 272 * i));
  const LogCase cases[] = {
      {"a walk at one stride", walk},
      {"a disk header, a step and a walk",
       {Read(0, 688, StructureRead::kDiskHeader), StepOnto(0), Read(688), Read(960), Read(1232),
        StepOnto(0)}},
      {"a read that skips one stride", {Read(0), Read(16), Read(32), Read(64), Read(80)}},
      {"a read that goes back", {Read(100), Read(200), Read(300), Read(200), Read(300)}},
      {"the same place again", {Read(100), Read(100), Read(100)}},
      {"another length at the stride", {Read(0), Read(16), Read(32, 8), Read(48)}},
      {"another kind at the stride",
       {Read(0), Read(16), Read(32, 16, StructureRead::kDiskHeader),
        Read(48, 16, StructureRead::kDiskHeader)}},
      {"a step between two reads at the stride", {Read(0), Read(16), StepOnto(3), Read(32)}},
      {"distances past 32 bits",
       {Read(0), Read(int64_t{1} << 32), Read(int64_t{2} << 32), Read((int64_t{2} << 32) + 16)}},
  };
  for (const LogCase& c : cases) {
    SCOPED_TRACE(c.what);
    StructureLog log;
    log.Clear();
    for (const Logged& logged : c.reads) {
      if (logged.step) {
        log.Step(static_cast<int32_t>(logged.position));
      } else {
        LogStructureRead(&log, logged.what, logged.position, logged.length);
      }
    }
    EXPECT_FALSE(log.overflowed);
    if (c.reads == walk) {
      EXPECT_EQ(log.entries.size(), 1u) << "a walk at one stride takes one entry";
    }
    ReplayTaker taker;
    log.Replay(taker);
    EXPECT_EQ(taker.replayed, c.reads);
  }
}

}  // namespace
