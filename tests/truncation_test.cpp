// A good two-disk image cut at a dense spread of lengths (tests/support/
// sweep_cuts.h). Each cut must give exactly the messages, status and files
// that the bytes still present define, as worked out here from the builder's
// layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "builder/d88_builder.h"
#include "support/expected_text.h"
#include "support/run_command.h"
#include "support/sweep_cuts.h"

namespace fs = std::filesystem;

namespace {

using sweep::DiskLayout;

struct Region {
  std::string name;
  int t;
  int r;
  int sectors;
};

const std::vector<Region> kProgramPlan = {{"DEMO", 2, 1, 16}, {"P1", 0, 8, 8}, {"P2", 9, 9, 8}};

std::vector<Region> UserPlan() {
  std::vector<Region> plan;
  for (int k = 0; k < 9; ++k) {
    const int position = 7 * k;  // sector position counted from track 1 sector 1
    plan.push_back({"M" + std::to_string(k + 1), 1 + position / 16, 1 + position % 16, 7});
  }
  return plan;
}

struct ReadOutcome {
  Bytes bytes;  // the region's full length, zero past what was read
  int got = 0;  // bytes of whole sectors
};

// What a run of sectors delivers from an image cut at length.
ReadOutcome ModelRead(size_t length, const DiskLayout& disk, int t, int r, int sectors) {
  ReadOutcome outcome;
  outcome.bytes.assign(static_cast<size_t>(sectors) * 256, 0);
  for (int i = 0; i < sectors; ++i) {
    if (t >= disk.tracks) break;  // absent track
    const size_t header = RecordOffset(disk.start, t, r);
    if (header + kRecordHeaderSize > length) break;  // header cut off: not found
    const size_t data = header + kRecordHeaderSize;
    const size_t available = std::min<size_t>(256, length - data);
    std::copy_n(sweep::Image().begin() + static_cast<long>(data), available,
                outcome.bytes.begin() + static_cast<long>(i) * 256);
    if (available < 256) break;
    outcome.got += 256;
    if (r == 16) {
      ++t;
      r = 1;
    } else {
      ++r;
    }
  }
  return outcome;
}

struct Expected {
  std::string out;
  std::string err;
  int status = 0;
  std::map<std::string, Bytes> files;
};

Expected Model(size_t length) {
  Expected expected;
  bool userDone = false;
  for (size_t index = 0; index < sweep::Disks().size(); ++index) {
    const DiskLayout& disk = sweep::Disks()[index];
    // A header cut off is no disk, and said: bytes too few for a header
    // follow the last disk, and they are not all zero (a name starts them).
    if (disk.start + kDiskHeaderSize > length) {
      if (length > disk.start) {
        expected.err += index == 0 ? expected::kNoImageOrCutOff
                                   : expected::ImageEndsInDisk(static_cast<int>(index));
        expected.status = 2;
      }
      break;
    }
    const ReadOutcome id = ModelRead(length, disk, 1, 1, 1);
    // The image ends before the identifying sector is whole: the disk's kind
    // cannot be known, which is said, and nothing is cut from it. A first
    // disk without a single whole record may be no image at all.
    if (id.got < 256) {
      const bool noRecord = RecordOffset(disk.start, 0, 1) + kRecordHeaderSize > length;
      expected.err += index == 0 && noRecord ? expected::kNoImageOrCutOff
                                             : expected::ImageEndsInDisk(static_cast<int>(index));
      expected.status = 2;
      continue;
    }
    const bool user = id.bytes[0] == '2';
    if (user && userDone) continue;
    expected.out += user ? expected::kUserDisk : expected::kProgramDisk;
    for (const Region& region : user ? UserPlan() : kProgramPlan) {
      const ReadOutcome read = ModelRead(length, disk, region.t, region.r, region.sectors);
      expected.out += region.name + "\n";
      const int full = region.sectors * 256;
      if (read.got != full) {
        expected.err += expected::ShortRead(region.name, full, read.got);
        expected.status = 2;
      }
      expected.files[region.name] = read.bytes;
    }
    if (user) userDone = true;
  }
  if (expected.out.empty() && expected.err.empty()) expected.err = expected::kNothingToCut;
  return expected;
}

// One cut of the sweep: a test of its own, so that GoogleTest's sharding
// spreads the cuts over processes.
class TruncationTest : public ::testing::TestWithParam<size_t> {};

TEST_P(TruncationTest, GivesWhatItsBytesDefine) {
  const size_t length = GetParam();
  const Scratch scratch;
  ASSERT_TRUE(scratch.PutImage(sweep::CutAt(length)));
  const RunResult result =
      RunIn(scratch.work, CommandFor("D88PICK_COMMAND", D88PICK_PATH), {"../image.d88"});
  const Expected expected = Model(length);
  ASSERT_EQ(result.status, expected.status) << "stdout:\n"
                                            << result.out << "stderr:\n"
                                            << result.err;
  ASSERT_EQ(result.out, expected.out);
  ASSERT_EQ(result.err, expected.err);
  std::map<std::string, Bytes> left;
  for (const auto& entry : fs::directory_iterator(scratch.work)) {
    left[entry.path().filename().string()] = ReadBytes(entry.path().string());
  }
  ASSERT_TRUE(left == expected.files) << "files differ";
}

INSTANTIATE_TEST_SUITE_P(Cut, TruncationTest, ::testing::ValuesIn(sweep::Cuts()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return "at_" + std::to_string(info.param);
                         });

// Every cut inside a later disk's header: the disks before give their files,
// and the cut is said; the same bytes all zero are padding, and nothing is
// said of them.
TEST(TruncationSweep, EveryCutInsideTheSecondHeaderIsSaidButZerosAreNot) {
  const Bytes first = ProgramDisk(10).Build();
  const Bytes second = ProgramDisk(10).Build();
  const std::string out = expected::kProgramDisk + std::string("DEMO\nP1\nP2\n");
  for (size_t kept = 1; kept < kDiskHeaderSize; ++kept) {
    const bool zeros = kept % 2 == 0;
    Bytes image = first;
    if (zeros) {
      image.resize(first.size() + kept, 0);
    } else {
      image.insert(image.end(), second.begin(), second.begin() + static_cast<long>(kept));
    }
    const Scratch scratch;
    ASSERT_TRUE(scratch.PutImage(image));
    const RunResult result =
        RunIn(scratch.work, CommandFor("D88PICK_COMMAND", D88PICK_PATH), {"../image.d88"});
    ASSERT_EQ(result.out, out) << kept;
    ASSERT_EQ(result.err, zeros ? "" : expected::ImageEndsInDisk(1)) << kept;
    ASSERT_EQ(result.status, zeros ? 0 : 2) << kept;
  }
}

TEST(TruncationSweep, CutsAtEveryRecordBoundaryAndOneByteEitherSide) {
  const std::vector<size_t> lengths = sweep::Cuts();
  const std::set<size_t> cuts(lengths.begin(), lengths.end());
  EXPECT_EQ(sweep::Boundaries().size(), 2 + 2u * 16 * (sweep::kProgramTracks + sweep::kUserTracks));
  for (const size_t at : sweep::Boundaries()) {
    for (const size_t cut : {at - 1, at, at + 1}) {
      EXPECT_EQ(cuts.count(cut), 1u) << "no cut at " << cut << ", beside the boundary at " << at;
    }
  }
}

}  // namespace
