// A good two-disk image cut at a dense spread of lengths: every record
// boundary of the sectors the tool reads, one byte either side, and a stride
// through the rest. Each cut must give exactly the messages, status and files
// that the bytes still present define, as worked out here from the layout.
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

namespace fs = std::filesystem;

namespace {

constexpr size_t kHeader = 0x2B0;
constexpr size_t kRecord = 16 + 256;
constexpr size_t kTrack = 16 * kRecord;
constexpr int kProgramTracks = 10;
constexpr int kUserTracks = 5;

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

struct DiskLayout {
  size_t start;
  int tracks;
};

const Bytes& Image() {
  static const Bytes image =
      Join({ProgramDisk(kProgramTracks).Build(), UserDisk(kUserTracks).Build()});
  return image;
}

const std::vector<DiskLayout> kDisks = {{0, kProgramTracks},
                                        {kHeader + kProgramTracks * kTrack, kUserTracks}};

size_t RecordAt(const DiskLayout& disk, int t, int r) {
  return disk.start + kHeader + static_cast<size_t>(t) * kTrack +
         static_cast<size_t>(r - 1) * kRecord;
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
    const size_t header = RecordAt(disk, t, r);
    if (header + 16 > length) break;  // header cut off: not found
    const size_t data = header + 16;
    const size_t available = std::min<size_t>(256, length - data);
    std::copy_n(Image().begin() + static_cast<long>(data), available,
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
  for (size_t index = 0; index < kDisks.size(); ++index) {
    const DiskLayout& disk = kDisks[index];
    if (disk.start + kHeader > length) break;  // not indexed
    const ReadOutcome id = ModelRead(length, disk, 1, 1, 1);
    // No whole record header at all: the image ends where the disk's tracks
    // should be, which is said, and nothing is cut from it.
    if (id.got == 0 && RecordAt(disk, 0, 1) + 16 > length) {
      expected.err += expected::ImageEndsInDisk(static_cast<int>(index));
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
  return expected;
}

// Where a disk header ends, and where each record's header and data begin.
std::vector<size_t> Boundaries() {
  std::vector<size_t> boundaries;
  for (const DiskLayout& disk : kDisks) {
    boundaries.push_back(disk.start + kHeader);
    for (int t = 0; t < disk.tracks; ++t) {
      for (int r = 1; r <= 16; ++r) {
        boundaries.push_back(RecordAt(disk, t, r));
        boundaries.push_back(RecordAt(disk, t, r) + 16);
      }
    }
  }
  return boundaries;
}

std::vector<size_t> CutLengths() {
  std::set<size_t> lengths = {0, 1, Image().size() - 1, Image().size()};
  for (const size_t at : Boundaries()) {
    for (size_t d = 0; d < 3; ++d) {
      if (at + d >= 1 && at + d - 1 <= Image().size()) lengths.insert(at + d - 1);
    }
  }
  for (size_t at = 0; at < Image().size(); at += 211) lengths.insert(at);
  return {lengths.begin(), lengths.end()};
}

constexpr int kShards = 8;

class TruncationTest : public ::testing::TestWithParam<int> {};

TEST_P(TruncationTest, EveryCutGivesWhatItsBytesDefine) {
  const Scratch scratch;
  const fs::path& work = scratch.work;
  const std::vector<size_t> lengths = CutLengths();
  for (size_t i = static_cast<size_t>(GetParam()); i < lengths.size(); i += kShards) {
    const size_t length = lengths[i];
    SCOPED_TRACE("cut at " + std::to_string(length));
    fs::remove_all(work);
    fs::create_directory(work);
    ASSERT_TRUE(
        scratch.PutImage(Bytes(Image().begin(), Image().begin() + static_cast<long>(length))));
    const RunResult result =
        RunIn(work, CommandFor("D88PICK_COMMAND", D88PICK_PATH), {"../image.d88"});
    const Expected expected = Model(length);
    ASSERT_EQ(result.status, expected.status) << "stdout:\n"
                                              << result.out << "stderr:\n"
                                              << result.err;
    ASSERT_EQ(result.out, expected.out);
    ASSERT_EQ(result.err, expected.err);
    std::map<std::string, Bytes> left;
    for (const auto& entry : fs::directory_iterator(work)) {
      left[entry.path().filename().string()] = ReadBytes(entry.path().string());
    }
    ASSERT_TRUE(left == expected.files) << "files differ";
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, TruncationTest, ::testing::Range(0, kShards));

TEST(TruncationSweep, CutsAtEveryRecordBoundaryAndOneByteEitherSide) {
  const std::vector<size_t> lengths = CutLengths();
  const std::set<size_t> cuts(lengths.begin(), lengths.end());
  EXPECT_EQ(Boundaries().size(), 2 + 2u * 16 * (kProgramTracks + kUserTracks));
  for (const size_t at : Boundaries()) {
    for (const size_t cut : {at - 1, at, at + 1}) {
      EXPECT_EQ(cuts.count(cut), 1u) << "no cut at " << cut << ", beside the boundary at " << at;
    }
  }
}

}  // namespace
