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

const std::string kLegend =
    "sector maps: # read as d88pick reads it, d the same but a later record has the\n"
    "             same ID, s data size not 256, . no record with that number,\n"
    "             c that number only with another C/H/N, w the walk ends before it\n"
    "             (a count of 0 or an earlier record's count), e the image ends\n"
    "             before it is whole, ? not listed (past the 512 records listed)\n";

const std::string kFull = "################";
const std::string kMapHead = "  slot   C  H  sectors 1-16      records\n";
const std::string kNoteIndent = "               ";

std::string Row(int t, const std::string& cells, const std::string& records,
                const std::string& oddIds = "") {
  char line[200];
  std::snprintf(line, sizeof line, "  %4d %3d %2d  %s  %s%s\n", t, t / 2, t % 2, cells.c_str(),
                records.c_str(), oddIds.c_str());
  return line;
}

std::string Row(int t, const std::string& cells, int records, const std::string& oddIds = "") {
  return Row(t, cells, std::to_string(records), oddIds);
}

std::string Rows(int from, int to) {
  std::string rows;
  for (int t = from; t <= to; ++t) rows += Row(t, kFull, 16);
  return rows;
}

std::string Note(const std::string& text) { return kNoteIndent + text + "\n"; }

// A file line of a disk's verdict; stop says where and why a short run ends.
std::string File(const char* name, int t, int c, int h, int r, int length, int got,
                 const std::string& stop = "") {
  char line[120];
  std::snprintf(line, sizeof line, "    %-4s  slot %d C%d H%d R%d, %4d bytes: ", name, t, c, h, r,
                length);
  if (got == length) return std::string(line) + "read in full\n";
  return std::string(line) + std::to_string(got) + " bytes read\n          stops at " + stop + "\n";
}

const std::string kNoSlot9 = "slot 9 R9: slot 9 holds no records";

std::string ProgramFiles(int demo, int p1, int p2, const std::string& demoStop = "",
                         const std::string& p1Stop = "", const std::string& p2Stop = kNoSlot9) {
  return File("DEMO", 2, 1, 0, 1, 4096, demo, demoStop) + File("P1", 0, 0, 0, 8, 2048, p1, p1Stop) +
         File("P2", 9, 4, 1, 9, 2048, p2, p2Stop);
}

const std::string kProgramVerdict = "  d88pick: program disk\n";

std::string UnreadIdentifyingSector(const std::string& why) {
  return "  d88pick: program disk, as the identifying sector is not read in full:\n"
         "           slot 1 R1: " +
         why + "\n";
}

const int kUserStarts[9][4] = {{1, 0, 1, 1},  {1, 0, 1, 8},  {1, 0, 1, 15},
                               {2, 1, 0, 6},  {2, 1, 0, 13}, {3, 1, 1, 4},
                               {3, 1, 1, 11}, {4, 2, 0, 2},  {4, 2, 0, 9}};

std::string UserVerdict(const std::vector<int>& got, const std::vector<std::string>& stops) {
  std::string out = "  d88pick: user or scenario disk\n";
  for (int k = 0; k < 9; ++k) {
    const std::string name = "M" + std::to_string(k + 1);
    const int* s = kUserStarts[k];
    out += File(name.c_str(), s[0], s[1], s[2], s[3], 1792, got[static_cast<size_t>(k)],
                stops[static_cast<size_t>(k)]);
  }
  return out;
}

// A line of the files d88pick leaves.
std::string Left(const char* name, int length, int disk, int read, const std::string& also = "") {
  char line[120];
  std::snprintf(line, sizeof line, "  %-4s  %4d bytes from disk %d, ", name, length, disk);
  const std::string how = read == length ? "read in full" : std::to_string(read) + " bytes read";
  return line + how + also + "\n";
}

std::string Leaves(const std::string& lines, int status) {
  return "\nd88pick leaves:\n" + lines + "d88pick ends with status " + std::to_string(status) +
         "\n";
}

std::string ProgramLeaves(int demo, int p1, int p2, int disk = 0, const std::string& also = "") {
  const auto replaced = [&](const char* name) {
    return also.empty() ? "" : "; replaces the " + std::string(name) + " of " + also;
  };
  return Leaves(Left("DEMO", 4096, disk, demo, replaced("DEMO")) +
                    Left("P1", 2048, disk, p1, replaced("P1")) +
                    Left("P2", 2048, disk, p2, replaced("P2")),
                demo == 4096 && p1 == 2048 && p2 == 2048 ? 0 : 2);
}

std::string UserLeaves(const std::vector<int>& got) {
  std::string lines;
  bool full = true;
  for (int k = 0; k < 9; ++k) {
    const std::string name = "M" + std::to_string(k + 1);
    lines += Left(name.c_str(), 1792, 0, got[static_cast<size_t>(k)]);
    if (got[static_cast<size_t>(k)] != 1792) full = false;
  }
  return Leaves(lines, full ? 0 : 2);
}

std::string DiskLine(const std::string& label, size_t offset, size_t size, const std::string& name,
                     const std::string& media = "0x00 (2D)") {
  return "\n" + label + ": offset " + std::to_string(offset) + ", size " + std::to_string(size) +
         ", name \"" + name + "\", media " + media + "\n";
}

std::string DiskLine(int index, size_t offset, size_t size, const std::string& name) {
  return DiskLine("disk " + std::to_string(index), offset, size, name);
}

// Track 0 with one of each oddity the map marks.
Disk OddDisk() {
  Disk disk = ProgramDisk(3);
  disk.name = std::string("ODD\x8a\\\"", 6);
  TrackRecords& track = disk.tracks[0];
  track[2].c = 9;                  // sector 3: another cylinder
  track[4].data.resize(128);       // sector 5: 128 bytes
  track[6].n = 2;                  // sector 7: another size code
  track.erase(track.begin() + 9);  // sector 10: missing
  SectorRecord extra = track[0];
  extra.r = 17;  // beyond 16
  track.push_back(extra);
  track.push_back(track[10]);  // a second sector 12 (R10 is gone: R12 is at index 10)
  return disk;
}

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
  const size_t programSize = ProgramDisk().Build().size();
  const size_t smallProgram = ProgramDisk(10).Build().size();
  const size_t smallUser = UserDisk(5).Build().size();
  Disk missing4 = UserDisk(6);
  missing4.tracks.erase(4);
  const size_t missing4Size = missing4.Build().size();
  const std::vector<int> allUser(9, 1792);
  const std::vector<std::string> noStops(9);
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

      {"no disk",
       [] { return Bytes(100, 0); },
       {"../image.d88"},
       "0 disks\n\nd88pick leaves no file\nd88pick ends with status 0\n",
       "",
       0},
      {"full program disk",
       [] { return ProgramDisk().Build(); },
       {"../image.d88"},
       "1 disk\n" + kLegend + DiskLine(0, 0, programSize, "PROGRAM") + kMapHead + Rows(0, 79) +
           "  slots without records: 80-163\n" + kProgramVerdict + ProgramFiles(4096, 2048, 2048) +
           ProgramLeaves(4096, 2048, 2048),
       "",
       0},
      {"user disk with a missing track",
       [missing4] { return missing4.Build(); },
       {"../image.d88"},
       "1 disk\n" + kLegend + DiskLine(0, 0, missing4Size, "USER") + kMapHead + Rows(0, 3) +
           Row(5, kFull, 16) + "  slots without records: 4, 6-163\n" +
           UserVerdict(
               {1792, 1792, 1792, 1792, 1792, 1792, 1536, 0, 0},
               {"", "", "", "", "", "", "slot 4 R1: slot 4 holds no records",
                "slot 4 R2: slot 4 holds no records", "slot 4 R9: slot 4 holds no records"}) +
           UserLeaves({1792, 1792, 1792, 1792, 1792, 1792, 1536, 0, 0}),
       "",
       0},
      {"disk with odd records",
       [] { return OddDisk().Build(); },
       {"../image.d88"},
       "1 disk\n" + kLegend + DiskLine(0, 0, OddDisk().Build().size(), "ODD\\x8a\\\\\\\"") +
           kMapHead + Row(0, "##c#s#c##.#d####", 17, " R3=C9H0N1 R7=C0H0N2 R17") + Rows(1, 2) +
           "  slots without records: 3-163\n" + kProgramVerdict +
           ProgramFiles(4096, 512, 0, "", "slot 0 R10: no record has that number") +
           ProgramLeaves(4096, 512, 0),
       "",
       0},
      {"several disks",
       [] {
         return Join({ProgramDisk(10).Build(), UserDisk(5).Build(), UserDisk(5).Build()});
       },
       {"../image.d88"},
       "3 disks\n" + kLegend + DiskLine(0, 0, smallProgram, "PROGRAM") + kMapHead + Rows(0, 9) +
           "  slots without records: 10-163\n" + kProgramVerdict + ProgramFiles(4096, 2048, 2048) +
           DiskLine(1, smallProgram, smallUser, "USER") + kMapHead + Rows(0, 4) +
           "  slots without records: 5-163\n" + UserVerdict(allUser, noStops) +
           DiskLine(2, smallProgram + smallUser, smallUser, "USER") + kMapHead + Rows(0, 4) +
           "  slots without records: 5-163\n" +
           "  d88pick: second user or scenario disk, passed over\n" +
           Leaves(Left("DEMO", 4096, 0, 4096) + Left("P1", 2048, 0, 2048) +
                      Left("P2", 2048, 0, 2048) + Left("M1", 1792, 1, 1792) +
                      Left("M2", 1792, 1, 1792) + Left("M3", 1792, 1, 1792) +
                      Left("M4", 1792, 1, 1792) + Left("M5", 1792, 1, 1792) +
                      Left("M6", 1792, 1, 1792) + Left("M7", 1792, 1, 1792) +
                      Left("M8", 1792, 1, 1792) + Left("M9", 1792, 1, 1792),
                  0),
       "",
       0},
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

struct ReasonCase {
  const char* what;
  std::function<Bytes()> image;
  std::string text;  // the whole text view
  std::vector<Fact> facts;
};

void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.what; }

const std::string kShortProgram = R"({"status": 2})";

std::vector<ReasonCase> ReasonCases() {
  const size_t small = ProgramDisk(3).Build().size();
  const size_t program10 = ProgramDisk(10).Build().size();
  const std::string short3 = "  slots without records: 3-163\n";
  return {
      {"count 0 ends the search but not the listing",
       [] { return reason::CountZeroTrack().Build(); },
       "1 disk\n" + kLegend + DiskLine(0, 0, small, "PROGRAM") + kMapHead + Rows(0, 1) +
           Row(2, "####wwwwwwwwwwww", 16) +
           Note("record 5 has count 0: d88pick's search ends there") + short3 + kProgramVerdict +
           ProgramFiles(1024, 2048, 0, "slot 2 R5: the walk of its track ends before it") +
           ProgramLeaves(1024, 2048, 0),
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
       "1 disk\n" + kLegend + DiskLine(0, 0, reason::FullListing().Build().size(), "PROGRAM") +
           kMapHead + Rows(0, 1) +
           Row(2, "????????????????", "512+",
               " R0 R0 R0 R0 R0 R0 R0 R0 R0 R0 R0 R0 R0 R0 R0 R0 ...") +
           Note("only the first 512 records are listed") + short3 + kProgramVerdict +
           ProgramFiles(4096, 2048, 0) + ProgramLeaves(4096, 2048, 0),
       {{"/disks/0/tracks/2/cells", R"("????????????????")"},
        {"/disks/0/tracks/2/records", "512"},
        {"/disks/0/tracks/2/end", R"("full")"},
        {"/disks/0/notes", "[]"},
        {"/disks/0/files/0/read", "4096"}}},
      {"a user disk whose identifying sector is gone is cut as a program disk",
       [] { return reason::MissingIdentifyingSector().Build(); },
       "1 disk\n" + kLegend +
           DiskLine(0, 0, reason::MissingIdentifyingSector().Build().size(), "USER") + kMapHead +
           Row(0, kFull, 16) + Row(2, kFull, 16) + "  slots without records: 1, 3-163\n" +
           UnreadIdentifyingSector("slot 1 holds no records") + ProgramFiles(4096, 2048, 0) +
           ProgramLeaves(4096, 2048, 0),
       {{"/disks/0/kind", R"("program")"},
        {"/disks/0/identifying_sector", "false"},
        {"/disks/0/identifying_reason", R"("slot 1 holds no records")"},
        {"/disks/0/notes", "[]"}}},
      {"512-byte sectors",
       [] { return reason::Sectors512().Build(); },
       "1 disk\n" + kLegend + DiskLine(0, 0, reason::Sectors512().Build().size(), "512") +
           "  note: sectors are 512 bytes (N=2); d88pick reads 256-byte sectors numbered 1 to "
           "16\n" +
           kMapHead +
           Row(0, "cccccccc........", 8, " R1=C0H0N2 R2=C0H0N2 R3=C0H0N2 R4=C0H0N2 R5=C0H0N2 ...") +
           Row(1, "cccccccc........", 8, " R1=C0H1N2 R2=C0H1N2 R3=C0H1N2 R4=C0H1N2 R5=C0H1N2 ...") +
           "  slots without records: 2-163\n" +
           UnreadIdentifyingSector("that number is there only with another C/H/N") +
           ProgramFiles(0, 0, 0, "slot 2 R1: slot 2 holds no records",
                        "slot 0 R8: that number is there only with another C/H/N") +
           ProgramLeaves(0, 0, 0),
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
       "1 disk\n" + kLegend +
           DiskLine("disk 0", 0, reason::OneSided().Build().size(), "1D", "0x30 (1D)") +
           "  note: records on even slots only (one side); d88pick reads both sides, slot = 2 x "
           "cylinder + head\n" +
           kMapHead + Row(0, kFull, 16) + Row(2, kFull, 16) + Row(4, kFull, 16) +
           Row(6, kFull, 16) + "  slots without records: 1, 3, 5, 7-163\n" +
           UnreadIdentifyingSector("slot 1 holds no records") + ProgramFiles(4096, 2048, 0) +
           ProgramLeaves(4096, 2048, 0),
       {{"/disks/0/media", "48"},
        {"/disks/0/media_name", R"("1D")"},
        {"/disks/0/notes",
         R"(["records on even slots only (one side); d88pick reads both sides, slot = 2 x cylinder + head"])"}}},
      {"a blank disk after a good one is passed over",
       [] {
         return Join({ProgramDisk(10).Build(), reason::Blank().Build()});
       },
       "2 disks\n" + kLegend + DiskLine(0, 0, program10, "PROGRAM") + kMapHead + Rows(0, 9) +
           "  slots without records: 10-163\n" + kProgramVerdict + ProgramFiles(4096, 2048, 2048) +
           DiskLine(1, program10, kDiskHeaderSize, "BLANK") + "  slots without records: 0-163\n" +
           "  d88pick: blank disk: holds no record; d88pick passes it over\n" +
           ProgramLeaves(4096, 2048, 2048),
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
       "64 disks\n" + kLegend + DiskLine("disks 0-63", 0, 0, "PROGRAM") +
           "  the same header 64 times: a size field of 0 leads back to it\n" +
           "  slots without records: 3-163\n  slots beyond the disk's size field: 0-2\n" +
           "  d88pick, on each: blank disk: holds no record; d88pick passes it over\n" +
           "\nd88pick leaves no file\nd88pick ends with status 0\n",
       {{"/disks/0/size", "0"},
        {"/disks/0/same_offset_as", "null"},
        {"/disks/63/same_offset_as", "0"},
        {"/disks/63/offset", "0"},
        {"/disks/63/kind", R"("blank")"},
        {"/disks/0/slots_outside_disk", "[0, 1, 2]"},
        {"/result/files", "[]"}}},
      {"the image ends inside a record header",
       [] { return reason::CutInsideHeader(); },
       "1 disk\n" + kLegend + DiskLine(0, 0, small, "PROGRAM") + kMapHead + Rows(0, 1) +
           Row(2, "#eeeeeeeeeeeeeee", 1) +
           Note("the image ends after record 1, before the 16 records the counts give") + short3 +
           kProgramVerdict +
           ProgramFiles(256, 2048, 0, "slot 2 R2: the image ends before it is whole") +
           ProgramLeaves(256, 2048, 0),
       {{"/disks/0/tracks/2",
         R"({"slot": 2, "records": 1, "end": "image-ends", "cells": "#eeeeeeeeeeeeeee",
             "odd_ids": [],
             "notes": ["the image ends after record 1, before the 16 records the counts give"]})"}}},
      {"the image ends one byte before a record header is whole",
       [] { return reason::CutOneByteInsideHeader(); },
       "1 disk\n" + kLegend + DiskLine(0, 0, small, "PROGRAM") + kMapHead + Rows(0, 1) +
           Row(2, "#eeeeeeeeeeeeeee", 1) +
           Note("the image ends after record 1, before the 16 records the counts give") + short3 +
           kProgramVerdict +
           ProgramFiles(256, 2048, 0, "slot 2 R2: the image ends before it is whole") +
           ProgramLeaves(256, 2048, 0),
       {{"/disks/0/tracks/2/records", "1"}, {"/disks/0/tracks/2/end", R"("image-ends")"}}},
      {"the image ends inside a sector's data",
       [] { return reason::CutInsideData(); },
       "1 disk\n" + kLegend + DiskLine(0, 0, small, "PROGRAM") + kMapHead + Rows(0, 1) +
           Row(2, "##eeeeeeeeeeeeee", 3) + Note("the image ends inside record 3") + short3 +
           kProgramVerdict +
           ProgramFiles(512, 2048, 0, "slot 2 R3: the image ends before it is whole") +
           ProgramLeaves(512, 2048, 0),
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

TEST_P(ReasonTest, TextSaysWhy) {
  const RunResult result = Run({"../image.d88"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, GetParam().text);
}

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
