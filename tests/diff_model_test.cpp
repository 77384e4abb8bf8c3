// d88diff's matching of sectors through the library: pairs of one-disk
// images, each surveyed and compared as d88diff does it, held to the counts
// of the disk pair, the sectors it names with their slot and ID, the slots
// whose matched records come in another order or lie elsewhere, and the
// records that each side's listings walked in the comparison.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "builder/d88_builder.h"
#include "diff/image_diff.h"
#include "image/d88_image.h"
#include "support/case_name.h"
#include "support/long_track.h"
#include "support/reason_images.h"
#include "support/temp_dir.h"

namespace {

// How many sectors of the pair fall under each verdict.
struct Counts {
  int32_t same = 0;
  int32_t data = 0;
  int32_t marked = 0;
  int32_t onlyInA = 0;
  int32_t onlyInB = 0;
  int32_t cutOff = 0;
  int32_t differing = 0;  // each sector once, whatever its verdicts

  bool operator==(const Counts& o) const {
    return same == o.same && data == o.data && marked == o.marked && onlyInA == o.onlyInA &&
           onlyInB == o.onlyInB && cutOff == o.cutOff && differing == o.differing;
  }
};

void PrintTo(const Counts& c, std::ostream* os) {
  *os << "same " << c.same << ", data " << c.data << ", marked " << c.marked << ", only in A "
      << c.onlyInA << ", only in B " << c.onlyInB << ", cut off " << c.cutOff << ", differing "
      << c.differing;
}

Counts CountsOf(const SectorCounts& counts) {
  return {counts.same,    counts.dataDiffers, counts.markedDifferently, counts.onlyInA,
          counts.onlyInB, counts.cutOff,      counts.differingSectors};
}

// A sector named as not the same: its slot, its ID and where it is found.
struct Named {
  int32_t slot;
  int32_t c;
  int32_t h;
  int32_t r;
  int32_t n;
  Presence presence = Presence::kBoth;

  bool operator==(const Named& o) const {
    return slot == o.slot && c == o.c && h == o.h && r == o.r && n == o.n && presence == o.presence;
  }
};

void PrintTo(const Named& s, std::ostream* os) {
  static const char* const kWhere[] = {"both", "A", "B"};
  *os << "slot " << s.slot << " C" << s.c << " H" << s.h << " R" << s.r << " N" << s.n << " in "
      << kWhere[static_cast<int>(s.presence)];
}

// One pair: the two images, by default the program disk twice, and what
// the comparison finds, set by name.
struct PairCase {
  std::string what;
  std::function<Bytes()> a;
  std::function<Bytes()> b;
  Counts counts;
  std::vector<Named> named;  // the first 4,096, in slot order
  int32_t unnamed = 0;
  // The slots whose matched records come in another order, and those whose
  // matched records lie at other positions in their disks.
  std::vector<int32_t> otherOrder;
  std::vector<int32_t> otherPositions;
  // The records that the comparison's listings walked on each side. A track
  // of B whose bytes hold, as far as A's listing read, A's record headers
  // at the same places is compared as bytes, and not listed.
  int64_t listedA = 160;
  int64_t listedB = 0;

  PairCase& A(std::function<Bytes()> image) { return Set(a, std::move(image)); }
  PairCase& B(std::function<Bytes()> image) { return Set(b, std::move(image)); }
  PairCase& Same(int32_t n) { return Set(counts.same, n); }
  PairCase& Data(int32_t n) { return Set(counts.data, n); }
  PairCase& Marked(int32_t n) { return Set(counts.marked, n); }
  PairCase& OnlyInA(int32_t n) { return Set(counts.onlyInA, n); }
  PairCase& OnlyInB(int32_t n) { return Set(counts.onlyInB, n); }
  PairCase& CutOff(int32_t n) { return Set(counts.cutOff, n); }
  PairCase& Differing(int32_t n) { return Set(counts.differing, n); }
  PairCase& Names(std::vector<Named> sectors) { return Set(named, std::move(sectors)); }
  PairCase& Unnamed(int32_t n) { return Set(unnamed, n); }
  PairCase& OtherOrder(std::vector<int32_t> slots) { return Set(otherOrder, std::move(slots)); }
  PairCase& OtherPositions(std::vector<int32_t> slots) {
    return Set(otherPositions, std::move(slots));
  }
  PairCase& Listed(int64_t inA, int64_t inB) {
    listedA = inA;
    return Set(listedB, inB);
  }

 private:
  template <typename Field, typename Value>
  PairCase& Set(Field& field, Value value) {
    field = std::move(value);
    return *this;
  }
};

void PrintTo(const PairCase& c, std::ostream* os) { *os << c.what; }

// A program disk of 10 slots, 160 sectors, changed as given.
std::function<Bytes()> Program(const std::function<void(Disk&)>& change = [](Disk&) {}) {
  return [change] {
    Disk disk = ProgramDisk(10);
    change(disk);
    return disk.Build();
  };
}

PairCase Pair(std::string what) {
  PairCase c;
  c.what = std::move(what);
  return c.A(Program()).B(Program());
}

// Slots 0 to 4 all lead to the one track that slot 0's entry names.
std::function<Bytes()> OneTrackForFiveSlots(uint8_t salt) {
  return [salt] {
    Disk disk;
    disk.tracks[0] = StandardTrack(0);
    disk.tracks[0][1].data[0] ^= salt;
    for (int t = 1; t <= 4; ++t) disk.trackOffsetOverrides[t] = kDiskHeaderSize;
    return disk.Build();
  };
}

// Slots 100 and 101 of 3,000 and 5,000 records, each record's first byte
// changed by salt.
std::function<Bytes()> TwoLongSlots(uint8_t salt) {
  return Program([salt](Disk& d) {
    d.tracks[100] = LongTrack(3000);
    d.tracks[101] = LongTrack(5000);
    for (const int t : {100, 101}) {
      for (SectorRecord& record : d.tracks[t]) record.data[0] ^= salt;
    }
  });
}

// The first count records of a LongTrack in slot t, as named.
std::vector<Named> LongTrackNames(int32_t t, int32_t count) {
  std::vector<Named> named;
  for (int32_t i = 0; i < count; ++i) named.push_back({t, i >> 8, 1, i & 0xFF, 0});
  return named;
}

std::vector<PairCase> Cases() {
  std::vector<PairCase> cases;
  cases.push_back(Pair("the same tracks").Same(160));
  cases.push_back(Pair("one record's data changed")
                      .B(Program([](Disk& d) { d.tracks[2][0].data[5] ^= 0xFF; }))
                      .Same(159)
                      .Data(1)
                      .Differing(1)
                      .Names({{2, 1, 0, 1, 1}}));
  cases.push_back(Pair("one record's data and mark changed: under both, differing once")
                      .B(Program([](Disk& d) {
                        d.tracks[5][1].status = reason::kDataCrcError;
                        d.tracks[5][1].data[0] ^= 1;
                      }))
                      .Same(159)
                      .Data(1)
                      .Marked(1)
                      .Differing(1)
                      .Names({{5, 2, 1, 2, 1}})
                      .Listed(160, 16));
  // The data that both hold are the same: cut off alone.
  cases.push_back(Pair("B's end cuts the last record's data")
                      .B([] {
                        Bytes image = ProgramDisk(10).Build();
                        image.resize(image.size() - 100);
                        return image;
                      })
                      .Same(159)
                      .CutOff(1)
                      .Differing(1)
                      .Names({{9, 4, 1, 16, 1}})
                      .Listed(160, 16));
  // A's listing of slot 9 ends where A ends, inside R16's header: what it
  // read is no promise of what B's track holds after it.
  cases.push_back(Pair("A's end cuts the last record's header, B goes on")
                      .A([] {
                        Bytes image = ProgramDisk(10).Build();
                        image.resize(image.size() - kStandardRecordSize + 10);
                        return image;
                      })
                      .Same(159)
                      .OnlyInB(1)
                      .Differing(1)
                      .Names({{9, 4, 1, 16, 1, Presence::kOnlyInB}})
                      .Listed(159, 16));
  cases.push_back(
      Pair("the records of a slot in another order")
          .B(Program([](Disk& d) { std::reverse(d.tracks[3].begin(), d.tracks[3].end()); }))
          .Same(160)
          .OtherOrder({3})
          .OtherPositions({3})
          .Listed(160, 16));
  // A: R1, R2 to R16, then R1 again; B: R1, R1 again, R2 to R16. The second
  // R1s differ, the first ones do not.
  cases.push_back(Pair("two records of one ID, each matched with the same occurrence of the other")
                      .A(Program([](Disk& d) {
                        d.tracks[9].push_back(d.tracks[9][0]);
                        d.tracks[9].back().data[0] ^= 1;
                      }))
                      .B(Program([](Disk& d) {
                        d.tracks[9].insert(d.tracks[9].begin() + 1, d.tracks[9][0]);
                        d.tracks[9][1].data[0] ^= 2;
                      }))
                      .Same(160)
                      .Data(1)
                      .Differing(1)
                      .Names({{9, 4, 1, 1, 1}})
                      .OtherOrder({9})
                      .OtherPositions({9})
                      .Listed(161, 17));
  // The record added to slot 6 moves the tracks after it in B.
  cases.push_back(Pair("an ID only in B")
                      .B(Program([](Disk& d) {
                        d.tracks[6].push_back(d.tracks[6].back());
                        d.tracks[6].back().r = 17;
                      }))
                      .Same(160)
                      .OnlyInB(1)
                      .Differing(1)
                      .Names({{6, 3, 0, 17, 1, Presence::kOnlyInB}})
                      .OtherPositions({7, 8, 9})
                      .Listed(160, 17));
  cases.push_back(
      Pair("a record whose N alone differs: another sector on each side")
          .B(Program([](Disk& d) { d.tracks[7][2].n = 2; }))
          .Same(159)
          .OnlyInA(1)
          .OnlyInB(1)
          .Differing(2)
          .Names({{7, 3, 1, 3, 1, Presence::kOnlyInA}, {7, 3, 1, 3, 2, Presence::kOnlyInB}})
          .Listed(160, 16));
  cases.push_back(
      Pair("a track that five slots lead to: listed once, counted for each slot")
          .A(OneTrackForFiveSlots(0))
          .B(OneTrackForFiveSlots(1))
          .Same(75)
          .Data(5)
          .Differing(5)
          .Names(
              {{0, 0, 0, 2, 1}, {1, 0, 0, 2, 1}, {2, 0, 0, 2, 1}, {3, 0, 0, 2, 1}, {4, 0, 0, 2, 1}})
          .Listed(16, 0));
  // A's slots lead to one track, B's to five of the same records: each slot
  // pair is compared, A's track listed for each, and B's lie elsewhere.
  cases.push_back(Pair("five slots to one track in A, to five tracks in B, one of them changed")
                      .A(OneTrackForFiveSlots(0))
                      .B([] {
                        Disk disk;
                        for (int t = 0; t <= 4; ++t) disk.tracks[t] = StandardTrack(0);
                        disk.tracks[3][1].data[0] ^= 1;
                        return disk.Build();
                      })
                      .Same(79)
                      .Data(1)
                      .Differing(1)
                      .Names({{3, 0, 0, 2, 1}})
                      .OtherPositions({1, 2, 3, 4})
                      .Listed(80, 0));
  const auto slotPast160 = [](int t, uint8_t first) {
    return Program([t, first](Disk& d) {
      d.tracks[t] = StandardTrack(t, 1);
      d.tracks[t][0].data[0] = first;
    });
  };
  cases.push_back(Pair("a slot past an older table's 160")
                      .A(slotPast160(161, 1))
                      .B(slotPast160(161, 2))
                      .Same(160)
                      .Data(1)
                      .Differing(1)
                      .Names({{161, 80, 1, 1, 1}})
                      .Listed(161, 0));
  cases.push_back(Pair("the last of the table's 164 slots")
                      .A(slotPast160(163, 1))
                      .B(slotPast160(163, 2))
                      .Same(160)
                      .Data(1)
                      .Differing(1)
                      .Names({{163, 81, 1, 1, 1}})
                      .Listed(161, 0));
  // 8,000 differ: the first 4,096 in slot order are named, 3,000 of slot
  // 100 and 1,096 of slot 101, whose own 4,096 named are cut there.
  std::vector<Named> first = LongTrackNames(100, 3000);
  const std::vector<Named> then = LongTrackNames(101, 1096);
  first.insert(first.end(), then.begin(), then.end());
  cases.push_back(Pair("more sectors differ than are named: the rest counted")
                      .A(TwoLongSlots(0))
                      .B(TwoLongSlots(1))
                      .Same(160)
                      .Data(8000)
                      .Differing(8000)
                      .Names(std::move(first))
                      .Unnamed(3904)
                      .Listed(8160, 8000));
  return cases;
}

// Each disk pair's comparison as CompareImages hands it over.
class DiskList final : public DiskDiffReceiver {
 public:
  void OnDisk(const DiskDiff& disk) override { disks.push_back(disk); }
  std::vector<DiskDiff> disks;
};

std::vector<int32_t> SlotsOf(const ImageDiff& diff, ContainerFact fact) {
  for (const ContainerLine& line : diff.container) {
    if (line.disk == 0 && line.fact == fact) return line.slots;
  }
  return {};
}

class DiffModelTest : public ::testing::TestWithParam<PairCase> {
 protected:
  // Opens one side's image from a file of the scratch folder.
  bool Open(D88Image& image, const char* name, const Bytes& bytes) {
    return WriteBytes(dir.File(name), bytes) && image.Open(dir.File(name).c_str());
  }

  TempDir dir;
  std::unique_ptr<D88Image> imageA = std::make_unique<D88Image>();
  std::unique_ptr<D88Image> imageB = std::make_unique<D88Image>();
  std::unique_ptr<DiffWorkspace> work = std::make_unique<DiffWorkspace>();
};

TEST_P(DiffModelTest, MatchesSectorsBySlotAndId) {
  const PairCase& c = GetParam();
  ASSERT_TRUE(Open(*imageA, "a.d88", c.a()));
  ASSERT_TRUE(Open(*imageB, "b.d88", c.b()));
  const ImageSurvey surveyA = SurveyImage(*imageA, work->loop, work->filesOfA);
  const ImageSurvey surveyB = SurveyImage(*imageB, work->loop, work->filesOfB);
  ASSERT_FALSE(surveyA.Refused());
  ASSERT_FALSE(surveyB.Refused());
  const int64_t walkedA = imageA->GetRecordsWalked();
  const int64_t walkedB = imageB->GetRecordsWalked();
  DiskList received;
  const ImageDiff diff =
      CompareImages(*imageA, *imageB, *work, DiffChoices(), surveyA, surveyB, received);
  EXPECT_EQ(imageA->GetRecordsWalked() - walkedA, c.listedA);
  EXPECT_EQ(imageB->GetRecordsWalked() - walkedB, c.listedB);
  ASSERT_EQ(received.disks.size(), 1u);
  const DiskDiff& disk = received.disks[0];
  EXPECT_EQ(disk.presence, Presence::kBoth);
  EXPECT_EQ(CountsOf(disk.counts), c.counts);
  EXPECT_EQ(CountsOf(diff.sectors), c.counts);
  std::vector<Named> named;
  for (const SectorDiff& s : disk.sectors) {
    named.push_back({s.slot, s.c, s.h, s.r, s.n, s.presence});
  }
  EXPECT_EQ(named, c.named);
  EXPECT_EQ(disk.sectorsUnnamed, c.unnamed);
  EXPECT_EQ(SlotsOf(diff, ContainerFact::kRecordOrder), c.otherOrder);
  EXPECT_EQ(SlotsOf(diff, ContainerFact::kRecordPositions), c.otherPositions);
  EXPECT_TRUE(disk.slotsInPart.empty());
}

INSTANTIATE_TEST_SUITE_P(Pairs, DiffModelTest, ::testing::ValuesIn(Cases()), CaseName());

// The bytes of a pair of sectors that differ are counted one by one
// whatever the sector's length and wherever they lie: in the first and last
// bytes, across every sixteen, and past the most that the count adds up in
// one go (255 times sixteen), up to the largest data a record holds.
TEST_F(DiffModelTest, CountsEveryDifferingByteOfASectorWhateverItsLength) {
  struct Change {
    const char* what;
    bool (*changes)(int32_t i, int32_t size);
  };
  const Change changes[] = {
      {"every byte", [](int32_t, int32_t) { return true; }},
      {"the first and the last", [](int32_t i, int32_t size) { return i == 0 || i == size - 1; }},
      {"one in three", [](int32_t i, int32_t) { return i % 3 == 1; }},
      {"all but one in seventeen", [](int32_t i, int32_t) { return i % 17 != 5; }},
  };
  for (const int32_t size : {1, 15, 16, 17, 255, 4079, 4080, 4081, 8160, 8175, 65535}) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::to_string(size) + " bytes, " + change.what);
      Disk a;
      SectorRecord record;
      for (int32_t i = 0; i < size; ++i) record.data.push_back(static_cast<uint8_t>(i * 7));
      a.tracks[0] = {record};
      Disk b = a;
      int32_t expected = 0;
      for (int32_t i = 0; i < size; ++i) {
        if (!change.changes(i, size)) continue;
        b.tracks[0][0].data[static_cast<size_t>(i)] ^= static_cast<uint8_t>(1 + i % 255);
        ++expected;
      }
      ASSERT_TRUE(Open(*imageA, "a.d88", a.Build()));
      ASSERT_TRUE(Open(*imageB, "b.d88", b.Build()));
      const ImageSurvey surveyA = SurveyImage(*imageA, work->loop, work->filesOfA);
      const ImageSurvey surveyB = SurveyImage(*imageB, work->loop, work->filesOfB);
      DiskList received;
      CompareImages(*imageA, *imageB, *work, DiffChoices(), surveyA, surveyB, received);
      ASSERT_EQ(received.disks.size(), 1u);
      ASSERT_EQ(received.disks[0].sectors.size(), expected > 0 ? 1u : 0u);
      if (expected > 0) {
        EXPECT_EQ(received.disks[0].sectors[0].differingBytes, expected);
      }
    }
  }
}

}  // namespace
