// What d88info --json says about an image is what d88pick does with it. Over
// the builder's damaged images, the fuzz corpus and the truncation sweep's
// cuts, each image is cut by d88pick and reported by d88info, and the two
// must agree: the same files left, the same short reads with the same counts,
// the same exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "builder/d88_builder.h"
#include "support/case_name.h"
#include "support/expected_text.h"
#include "support/reason_images.h"
#include "support/run_command.h"
#include "support/sweep_cuts.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// An image by name, built only when its test runs: every test process
// lists them all.
struct NamedImage {
  std::string what;
  std::function<Bytes()> bytes;
};

Disk WithTrackCount(Disk disk, int t, int record, uint16_t count) {
  disk.tracks[t][static_cast<size_t>(record)].count = count;
  return disk;
}

std::vector<NamedImage> Images() {
  std::vector<NamedImage> images;
  for (auto& [what, bytes] : reason::All()) {
    images.push_back({what, [what = what] {
                        for (auto& [name, built] : reason::All()) {
                          if (name == what) return built;
                        }
                        return Bytes();
                      }});
  }
  // Two kinds of disk in both orders, and counts that end a walk early.
  images.push_back({"program-user", [] {
                      return Join({ProgramDisk(10).Build(), UserDisk(5).Build()});
                    }});
  images.push_back(
      {"user-program-user", [] {
         return Join({UserDisk(5).Build(), ProgramDisk(10).Build(), UserDisk(5).Build()});
       }});
  images.push_back(
      {"walk ends early in M3", [] { return WithTrackCount(UserDisk(5), 2, 3, 4).Build(); }});
  for (const auto& entry : fs::directory_iterator(FUZZ_CORPUS_DIR)) {
    const std::string path = entry.path().string();
    images.push_back({entry.path().filename().string(), [path] { return ReadBytes(path); }});
  }
  for (const size_t cut : sweep::Cuts()) {
    images.push_back({"cut at " + std::to_string(cut), [cut] { return sweep::CutAt(cut); }});
  }
  return images;
}

// One file as d88pick announced it, and whether it said the file is short.
struct Written {
  std::string name;
  bool isShort = false;
  int read = 0;
};

bool IsFileName(const std::string& line) {
  static const std::set<std::string> names = {"DEMO", "P1", "P2", "M1", "M2", "M3",
                                              "M4",   "M5", "M6", "M7", "M8", "M9"};
  return names.count(line) > 0;
}

// d88pick's console lines with standard error merged in: each complaint of a
// short read follows the name of its file.
std::vector<Written> ParseRun(const std::string& console) {
  std::vector<Written> files;
  std::istringstream lines(console);
  for (std::string line; std::getline(lines, line);) {
    if (IsFileName(line)) {
      files.push_back({line});
      continue;
    }
    if (files.empty() || line.rfind(files.back().name + ": ", 0) != 0) continue;
    std::istringstream words(line);
    std::string name, skip;
    int length = 0;
    int got = 0;
    words >> name >> length >> skip >> got;
    if (line + "\n" != expected::ShortRead(files.back().name, length, got)) continue;
    files.back().isShort = true;
    files.back().read = got;
  }
  return files;
}

std::map<std::string, uintmax_t> FilesIn(const fs::path& dir) {
  std::map<std::string, uintmax_t> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    files[entry.path().filename().string()] = entry.file_size();
  }
  return files;
}

void ExpectReportMatchesRun(const NamedImage& image) {
  const Scratch scratch;
  ASSERT_TRUE(scratch.PutImage(image.bytes()));
  const RunResult pick = RunIn(scratch.work, CommandFor("D88PICK_COMMAND", D88PICK_PATH),
                               {"../image.d88"}, Streams::kMerged);
  const std::map<std::string, uintmax_t> left = FilesIn(scratch.work);
  const std::vector<Written> written = ParseRun(pick.out);

  fs::remove_all(scratch.work);
  fs::create_directory(scratch.work);
  const RunResult info =
      RunIn(scratch.work, CommandFor("D88INFO_COMMAND", D88INFO_PATH), {"--json", "../image.d88"});
  ASSERT_EQ(info.status, 0) << info.err;
  const json report = json::parse(info.out, nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << info.out;

  EXPECT_EQ(report.at("/result/status"_json_pointer).get<int>(), pick.status);

  // Every file read, disk by disk, in the order d88pick writes them.
  std::vector<json> reported;
  for (const json& disk : report.at("disks")) {
    for (const json& file : disk.at("files")) reported.push_back(file);
  }
  ASSERT_EQ(reported.size(), written.size()) << pick.out;
  std::map<std::string, Written> last;
  for (size_t i = 0; i < written.size(); ++i) {
    const json& file = reported[i];
    EXPECT_EQ(file.at("name").get<std::string>(), written[i].name) << "file " << i;
    const int read = file.at("read").get<int>();
    EXPECT_EQ(read < file.at("length").get<int>(), written[i].isShort) << written[i].name;
    if (written[i].isShort) {
      EXPECT_EQ(read, written[i].read) << written[i].name;
    }
    last[written[i].name] = written[i];
  }

  // The files as they stand at the end.
  std::map<std::string, uintmax_t> resultFiles;
  for (const json& file : report.at("/result/files"_json_pointer)) {
    const std::string name = file.at("name").get<std::string>();
    const int length = file.at("length").get<int>();
    const int read = file.at("read").get<int>();
    resultFiles[name] = static_cast<uintmax_t>(length);
    ASSERT_EQ(last.count(name), 1u) << name;
    EXPECT_EQ(read < length, last[name].isShort) << name;
    if (last[name].isShort) {
      EXPECT_EQ(read, last[name].read) << name;
    }
  }
  EXPECT_EQ(resultFiles, left);
}

// One image a test, so that GoogleTest's sharding spreads them.
class ReportPropertyTest : public ::testing::TestWithParam<NamedImage> {};

TEST_P(ReportPropertyTest, JsonReportAgreesWithWhatD88pickDoes) {
  ExpectReportMatchesRun(GetParam());
}

void PrintTo(const NamedImage& image, std::ostream* os) { *os << image.what; }

INSTANTIATE_TEST_SUITE_P(Image, ReportPropertyTest, ::testing::ValuesIn(Images()), CaseName());

TEST(ReportPropertySources, CoverCorpusAndSweep) {
  const std::vector<NamedImage> images = Images();
  const auto has = [&](const std::string& what) {
    return std::any_of(images.begin(), images.end(),
                       [&](const NamedImage& image) { return image.what == what; });
  };
  EXPECT_TRUE(has("count-zero.d88")) << "the fuzz corpus is found";
  EXPECT_TRUE(has("cut at 689")) << "the sweep cuts one byte past a header";
  EXPECT_GT(images.size(), 3u * 16 * 15);
}

}  // namespace
