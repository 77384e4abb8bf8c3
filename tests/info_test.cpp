// d88info end to end: the exact report for a few built images, the usage and
// open errors, and that it never writes a file; then, for each reason why
// d88pick reads what it reads, the text that says so and the same facts in
// the JSON document.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "builder/d88_builder.h"
#include "support/case_name.h"
#include "support/reason_images.h"
#include "support/run_command.h"
#include "support/view_images.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const std::string kUsage =
    "Usage: d88info [--json] IMAGE\n"
    "Shows each disk of a D88 image: its header, a map of the sectors on its\n"
    "tracks, and the files d88pick would cut from it, and why. --json gives the\n"
    "same report as one JSON document. Writes no file.\n";

const std::string kOutputLost = "d88info: cannot write standard output\n";

const std::string kHelp = kUsage +
                          "\n"
                          "  -h, --help   print this help\n"
                          "  --version    print the name and version\n"
                          "An image whose name begins with '-' is given as ./-name.\n";

struct InfoCase {
  const char* what;
  std::function<Bytes()> image;
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status;
  Streams streams = Streams::kSeparate;
};

void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.what; }

std::vector<InfoCase> Cases() {
  return {
      {"help", nullptr, {"--help"}, kHelp, "", 0},
      {"short help", nullptr, {"-h"}, kHelp, "", 0},
      {"version", nullptr, {"--version"}, "d88info " PROJECT_VERSION "\n", "", 0},
      {"help with standard output lost",
       nullptr,
       {"--help"},
       "",
       kOutputLost,
       2,
       Streams::kOutputLost},
      {"report with standard output lost",
       [] { return ProgramDisk(10).Build(); },
       {"../image.d88"},
       "",
       kOutputLost,
       2,
       Streams::kOutputLost},
      {"json with standard output lost",
       [] { return ProgramDisk(10).Build(); },
       {"--json", "../image.d88"},
       "",
       kOutputLost,
       2,
       Streams::kOutputLost},
      {"version with an image: usage", nullptr, {"--version", "../image.d88"}, "", kUsage, 1},
      {"unknown option: usage", nullptr, {"-x"}, "", kUsage, 1},
      {"json of an image named like an option: usage", nullptr, {"--json", "-x"}, "", kUsage, 1},
      {"no argument", nullptr, {}, "", kUsage, 1},
      {"two arguments", nullptr, {"a", "b"}, "", kUsage, 1},
      {"json without an image", nullptr, {"--json"}, "", kUsage, 1},
      {"json twice", nullptr, {"--json", "--json", "../image.d88"}, "", kUsage, 1},
      {"an option after the image", nullptr, {"../image.d88", "-x"}, "", kUsage, 1},
      {"two images", nullptr, {"--json", "a.d88", "b.d88"}, "", kUsage, 1},
      {"image that does not exist",
       nullptr,
       {"missing.d88"},
       "",
       "d88info: cannot open missing.d88: No such file or directory\n",
       1},
      {"json of an image that does not exist",
       nullptr,
       {"--json", "missing.d88"},
       "",
       "d88info: cannot open missing.d88: No such file or directory\n",
       1},

  };
}

class InfoTest : public ::testing::TestWithParam<InfoCase> {};

TEST_P(InfoTest, ReportsExactlyAndWritesNothing) {
  const InfoCase& c = GetParam();
  const Scratch scratch;
  const fs::path& work = scratch.work;
  if (c.image) {
    ASSERT_TRUE(scratch.PutImage(c.image()));
  }
  const RunResult result =
      RunIn(work, CommandFor("D88INFO_COMMAND", D88INFO_PATH), c.args, c.streams);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(result.err, c.err);
  EXPECT_TRUE(fs::is_empty(work)) << "d88info wrote a file";
}

// ---- Views, held against golden files ------------------------------------

// Each view as the file tests/views/NAME.txt holds it; tests/views/
// regenerate.sh writes them anew for review when a view changes on purpose.
struct ViewCase {
  std::string what;
  Bytes image;
};

void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.what; }

std::vector<ViewCase> ViewCases() {
  std::vector<ViewCase> cases;
  for (auto& [name, bytes] : views::All()) cases.push_back({name, bytes});
  return cases;
}

class ViewTest : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ViewTest, TextViewIsTheGoldenOne) {
  const Bytes golden = ReadBytes(std::string(VIEWS_DIR) + "/" + GetParam().what + ".txt");
  ASSERT_FALSE(golden.empty()) << "no golden view; run tests/views/regenerate.sh";
  const Scratch scratch;
  ASSERT_TRUE(scratch.PutImage(GetParam().image));
  const RunResult result =
      RunIn(scratch.work, CommandFor("D88INFO_COMMAND", D88INFO_PATH), {"../image.d88"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, std::string(golden.begin(), golden.end()));
  EXPECT_TRUE(fs::is_empty(scratch.work)) << "d88info wrote a file";
}

INSTANTIATE_TEST_SUITE_P(D88info, ViewTest, ::testing::ValuesIn(ViewCases()), CaseName());

// Options may stand on either side of the image.
TEST(InfoCommandLine, JsonAfterTheImageIsTheSameReport) {
  const Scratch scratch;
  ASSERT_TRUE(scratch.PutImage(Join({ProgramDisk(10).Build(), UserDisk(5).Build()})));
  const std::string command = CommandFor("D88INFO_COMMAND", D88INFO_PATH);
  const RunResult before = RunIn(scratch.work, command, {"--json", "../image.d88"});
  const RunResult after = RunIn(scratch.work, command, {"../image.d88", "--json"});
  EXPECT_EQ(after.status, 0);
  EXPECT_EQ(after.err, "");
  EXPECT_EQ(after.out, before.out);
  EXPECT_EQ(after.out.rfind("{", 0), 0u) << after.out;
}

// The open error names the system's reason, here that of the first read.
TEST(InfoCommandLine, AFolderAsTheImageSaysWhy) {
  if (UnderEmulator()) GTEST_SKIP() << "Windows refuses to open a folder before any read";
  const Scratch scratch;
  const RunResult result = RunIn(scratch.work, CommandFor("D88INFO_COMMAND", D88INFO_PATH), {".."});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "d88info: cannot open ..: Is a directory\n");
}

// Windows opens a name outside the ANSI code page only by its wide spelling.
TEST(InfoNames, ImageNamedOutsideTheAnsiCodePageReportsAsAnyOther) {
  const Scratch scratch;
  ASSERT_TRUE(scratch.PutImage(Join({ProgramDisk(10).Build(), UserDisk(5).Build()})));
  fs::create_directory(scratch.root.path() / "한글");
  fs::copy_file(scratch.root.path() / "image.d88", scratch.root.path() / "한글" / "ゲーム.d88");
  const std::string command = CommandFor("D88INFO_COMMAND", D88INFO_PATH);
  const RunResult plain = RunIn(scratch.work, command, {"../image.d88"});
  const RunResult named = RunIn(scratch.work, command, {"../한글/ゲーム.d88"});
  EXPECT_EQ(named.status, 0);
  EXPECT_EQ(named.err, "");
  EXPECT_EQ(named.out, plain.out);
  EXPECT_EQ(plain.out.rfind("2 disks\n", 0), 0u) << plain.out;
}

INSTANTIATE_TEST_SUITE_P(D88info, InfoTest, ::testing::ValuesIn(Cases()), CaseName());

// ---- Reasons: each in the text view and in the JSON document ---------------

// A value that the JSON document must hold at a JSON pointer, given as JSON.
struct Fact {
  std::string pointer;
  std::string value;
};

// The text view of each reason image is a golden view (ViewTest); here are
// the same facts in the JSON document.
struct ReasonCase {
  const char* what;
  std::function<Bytes()> image;
  std::vector<Fact> facts;
};

void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.what; }

std::vector<ReasonCase> ReasonCases() {
  return {
      {"count 0 ends the search but not the listing",
       [] { return reason::CountZeroTrack().Build(); },
       {{"/disks/0/tracks/2/cells", R"("####wwwwwwwwwwww")"},
        {"/disks/0/tracks/2/records", "16"},
        {"/disks/0/tracks/2/end", R"("last-record")"},
        {"/disks/0/tracks/2/notes", R"(["record 5 has count 0: d88pick's search ends there"])"},
        {"/disks/0/files/0",
         R"({"name": "DEMO", "slot": 2, "c": 1, "h": 0, "r": 1, "length": 4096, "read": 1024,
             "stop": {"slot": 2, "r": 5, "reason": "the walk of its track ends before it"}})"},
        {"/result/status", "2"}}},
      {"a full listing: sectors past it are not listed, not missing",
       [] { return reason::FullListing().Build(); },
       {{"/disks/0/tracks/2/cells", R"("????????????????")"},
        {"/disks/0/tracks/2/records", "512"},
        {"/disks/0/tracks/2/end", R"("full")"},
        {"/disks/0/notes", "[]"},
        {"/disks/0/files/0/read", "4096"}}},
      {"a user disk whose identifying sector is gone is cut as a program disk",
       [] { return reason::MissingIdentifyingSector().Build(); },
       {{"/disks/0/kind", R"("program")"},
        {"/disks/0/identifying_sector", "false"},
        {"/disks/0/identifying_reason", R"("slot 1 holds no records")"},
        {"/disks/0/notes", "[]"}}},
      {"512-byte sectors",
       [] { return reason::Sectors512().Build(); },
       {{"/disks/0/notes",
         R"(["sectors are 512 bytes (N=2); d88pick reads 256-byte sectors numbered 1 to 16"])"},
        {"/disks/0/tracks/0/cells", R"("cccccccc........")"},
        {"/disks/0/tracks/0/odd_ids",
         R"(["R1=C0H0N2", "R2=C0H0N2", "R3=C0H0N2", "R4=C0H0N2", "R5=C0H0N2", "..."])"},
        {"/disks/0/identifying_reason", R"("that number is there only with another C/H/N")"},
        {"/result/files/1",
         R"({"name": "P1", "disk": 0, "length": 2048, "read": 0, "replaced": []})"}}},
      {"records on one side only",
       [] { return reason::OneSided().Build(); },
       {{"/disks/0/media", "48"},
        {"/disks/0/media_name", R"("1D")"},
        {"/disks/0/notes",
         R"(["records on even slots only (one side); d88pick reads both sides, slot = 2 x cylinder + head"])"}}},
      {"a blank disk after a good one is passed over",
       [] {
         return Join({ProgramDisk(10).Build(), reason::Blank().Build()});
       },
       {{"/disks/1/tracks", "[]"},
        {"/disks/1/kind", R"("blank")"},
        {"/disks/1/files", "[]"},
        {"/result/files",
         R"([{"name": "DEMO", "disk": 0, "length": 4096, "read": 4096, "replaced": []},
             {"name": "P1", "disk": 0, "length": 2048, "read": 2048, "replaced": []},
             {"name": "P2", "disk": 0, "length": 2048, "read": 2048, "replaced": []}])"},
        {"/result/status", "0"}}},
      {"a size field of 0 repeats one header: shown once, passed over",
       [] { return reason::SizeFieldZero().Build(); },
       {{"/disks/0/size", "0"},
        {"/disks/0/same_offset_as", "null"},
        {"/disks/63/same_offset_as", "0"},
        {"/disks/63/offset", "0"},
        {"/disks/63/kind", R"("blank")"},
        {"/disks/0/slots_outside_disk", "[0, 1, 2]"},
        {"/result/files", "[]"}}},
      {"the image ends inside a record header",
       [] { return reason::CutInsideHeader(); },
       {{"/disks/0/tracks/2",
         R"({"slot": 2, "records": 1, "end": "image-ends", "cells": "#eeeeeeeeeeeeeee",
             "odd_ids": [],
             "notes": ["the image ends after record 1, before the 16 records the counts give"]})"}}},
      {"the image ends one byte before a record header is whole",
       [] { return reason::CutOneByteInsideHeader(); },
       {{"/disks/0/tracks/2/records", "1"}, {"/disks/0/tracks/2/end", R"("image-ends")"}}},
      {"the image ends inside a sector's data",
       [] { return reason::CutInsideData(); },
       {{"/disks/0/tracks/2/cells", R"("##eeeeeeeeeeeeee")"},
        {"/disks/0/tracks/2/notes", R"(["the image ends inside record 3"])"},
        {"/disks/0/files/0/read", "512"}}},
  };
}

class ReasonTest : public ::testing::TestWithParam<ReasonCase> {
 protected:
  RunResult Run(const std::vector<std::string>& args) const {
    const Scratch scratch;
    EXPECT_TRUE(scratch.PutImage(GetParam().image()));
    const RunResult result = RunIn(scratch.work, CommandFor("D88INFO_COMMAND", D88INFO_PATH), args);
    EXPECT_TRUE(fs::is_empty(scratch.work)) << "d88info wrote a file";
    return result;
  }
};

// The keys the manual page promises, with their types.
void ExpectSchema(const json& document) {
  ASSERT_TRUE(document.is_object());
  for (const json& disk : document.at("disks")) {
    for (const char* key : {"index", "offset", "size", "media"}) {
      EXPECT_TRUE(disk.at(key).is_number_integer()) << key;
    }
    EXPECT_TRUE(disk.at("name").is_string() || disk.at("name").is_null());
    EXPECT_TRUE(disk.at("name_hex").is_string());
    EXPECT_TRUE(disk.at("kind").is_string());
    EXPECT_TRUE(disk.at("identifying_sector").is_boolean());
    for (const json& track : disk.at("tracks")) {
      EXPECT_TRUE(track.at("slot").is_number_integer());
      EXPECT_TRUE(track.at("records").is_number_integer());
      EXPECT_EQ(track.at("cells").get<std::string>().size(), 16u);
      EXPECT_TRUE(track.at("notes").is_array());
    }
    for (const json& file : disk.at("files")) {
      for (const char* key : {"slot", "c", "h", "r", "length", "read"}) {
        EXPECT_TRUE(file.at(key).is_number_integer()) << key;
      }
      EXPECT_TRUE(file.at("name").is_string());
    }
  }
  for (const json& file : document.at("result").at("files")) {
    EXPECT_TRUE(file.at("name").is_string());
    for (const char* key : {"disk", "length", "read"}) {
      EXPECT_TRUE(file.at(key).is_number_integer()) << key;
    }
  }
  EXPECT_TRUE(document.at("result").at("status").is_number_integer());
}

TEST_P(ReasonTest, JsonHoldsTheSameFacts) {
  const RunResult result = Run({"--json", "../image.d88"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  const json document = json::parse(result.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << result.out;
  ExpectSchema(document);
  for (const Fact& fact : GetParam().facts) {
    const json::json_pointer pointer(fact.pointer);
    ASSERT_TRUE(document.contains(pointer)) << fact.pointer;
    EXPECT_EQ(document.at(pointer), json::parse(fact.value)) << fact.pointer;
  }
}

INSTANTIATE_TEST_SUITE_P(D88info, ReasonTest, ::testing::ValuesIn(ReasonCases()), CaseName());

// ---- Names in JSON ---------------------------------------------------------

struct NameCase {
  const char* what;
  std::string raw;
  json name;  // as decoded, or null
  std::string hex;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what; }

class JsonNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(JsonNameTest, DecodesShiftJisOrGivesNull) {
  const NameCase& c = GetParam();
  Disk disk = ProgramDisk(3);
  disk.name = c.raw;
  const Scratch scratch;
  ASSERT_TRUE(scratch.PutImage(disk.Build()));
  const RunResult result =
      RunIn(scratch.work, CommandFor("D88INFO_COMMAND", D88INFO_PATH), {"--json", "../image.d88"});
  ASSERT_EQ(result.status, 0) << result.err;
  const json document = json::parse(result.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded());
  EXPECT_EQ(document.at("/disks/0/name"_json_pointer), c.name);
  EXPECT_EQ(document.at("/disks/0/name_hex"_json_pointer), c.hex);
}

INSTANTIATE_TEST_SUITE_P(
    D88info, JsonNameTest,
    ::testing::Values(NameCase{"ascii", "GAME DISK", "GAME DISK", "47414d45204449534b"},
                      // ゲーム in code page 932
                      NameCase{"katakana", "\x83\x51\x81\x5b\x83\x80",
                               "\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0", "8351815b8380"},
                      // half-width ｹﾞｰﾑ: one byte a character
                      NameCase{"half width katakana", "\xb9\xde\xb0\xd1",
                               "\xef\xbd\xb9\xef\xbe\x9e\xef\xbd\xb0\xef\xbe\x91", "b9deb0d1"},
                      // a lead byte whose second byte was cut off by the 16-byte field
                      NameCase{"cut in the middle of a character",
                               std::string("ABCDEFGHIJKLMNO\x83", 16), nullptr,
                               "4142434445464748494a4b4c4d4e4f83"},
                      NameCase{"empty", "", "", ""}),
    CaseName());

}  // namespace
