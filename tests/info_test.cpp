// d88info end to end: the exact report for a few built images, the usage and
// open errors, and that it never writes a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "builder/d88_builder.h"
#include "support/case_name.h"
#include "support/run_command.h"

namespace fs = std::filesystem;

namespace {

const std::string kUsage =
    "Usage: d88info IMAGE\n"
    "Shows each disk of a D88 image: its header, a map of the sectors on its\n"
    "tracks, and the files d88pick would cut from it. Writes no file.\n";

const std::string kHelp = kUsage +
                          "\n"
                          "  -h, --help   print this help\n"
                          "  --version    print the name and version\n"
                          "An image whose name begins with '-' is given as ./-name.\n";

const std::string kLegend =
    "sector maps: # read as d88pick reads it, . missing, c only with another C/H/N,\n"
    "             s data size not 256, d more than one record with that number\n";

const std::string kFull = "################";
const std::string kMapHead = "  slot   C  H  sectors 1-16      records\n";

std::string Row(int t, const std::string& cells, int records, const std::string& notes = "") {
  char line[160];
  std::snprintf(line, sizeof line, "  %4d %3d %2d  %s  %d%s\n", t, t / 2, t % 2, cells.c_str(),
                records, notes.c_str());
  return line;
}

std::string Rows(int from, int to) {
  std::string rows;
  for (int t = from; t <= to; ++t) rows += Row(t, kFull, 16);
  return rows;
}

std::string File(const char* name, int t, int c, int h, int r, int length, int got) {
  char line[120];
  std::snprintf(line, sizeof line, "    %-4s  slot %d C%d H%d R%d, %4d bytes: ", name, t, c, h, r,
                length);
  if (got == length) return std::string(line) + "read in full\n";
  return std::string(line) + std::to_string(got) + " bytes read, the rest zero\n";
}

std::string ProgramVerdict(int demo, int p1, int p2) {
  return "  d88pick: program disk\n" + File("DEMO", 2, 1, 0, 1, 4096, demo) +
         File("P1", 0, 0, 0, 8, 2048, p1) + File("P2", 9, 4, 1, 9, 2048, p2);
}

std::string UserVerdict(const std::vector<int>& got) {
  const int starts[9][4] = {{1, 0, 1, 1}, {1, 0, 1, 8},  {1, 0, 1, 15}, {2, 1, 0, 6}, {2, 1, 0, 13},
                            {3, 1, 1, 4}, {3, 1, 1, 11}, {4, 2, 0, 2},  {4, 2, 0, 9}};
  std::string out = "  d88pick: user or scenario disk\n";
  for (int k = 0; k < 9; ++k) {
    const std::string name = "M" + std::to_string(k + 1);
    out += File(name.c_str(), starts[k][0], starts[k][1], starts[k][2], starts[k][3], 1792,
                got[static_cast<size_t>(k)]);
  }
  return out;
}

std::string DiskLine(int index, size_t offset, size_t size, const std::string& name) {
  return "\ndisk " + std::to_string(index) + ": offset " + std::to_string(offset) + ", size " +
         std::to_string(size) + ", name \"" + name + "\", media 0x00 (2D)\n";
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
  return {
      {"help", nullptr, {"--help"}, kHelp, "", 0},
      {"short help", nullptr, {"-h"}, kHelp, "", 0},
      {"version", nullptr, {"--version"}, "d88info " PROJECT_VERSION "\n", "", 0},
      {"version with an image: usage", nullptr, {"--version", "../image.d88"}, "", kUsage, 1},
      {"unknown option: usage", nullptr, {"-x"}, "", kUsage, 1},
      {"no argument", nullptr, {}, "", kUsage, 1},
      {"two arguments", nullptr, {"a", "b"}, "", kUsage, 1},
      {"image that does not exist",
       nullptr,
       {"missing.d88"},
       "",
       "d88info: cannot open missing.d88\n",
       1},
      {"no disk", [] { return Bytes(100, 0); }, {"../image.d88"}, "0 disks\n", "", 0},
      {"full program disk",
       [] { return ProgramDisk().Build(); },
       {"../image.d88"},
       "1 disk\n" + kLegend + DiskLine(0, 0, programSize, "PROGRAM") + kMapHead + Rows(0, 79) +
           "  slots without records: 80-163\n" + ProgramVerdict(4096, 2048, 2048),
       "",
       0},
      {"user disk with a missing track",
       [missing4] { return missing4.Build(); },
       {"../image.d88"},
       "1 disk\n" + kLegend + DiskLine(0, 0, missing4Size, "USER") + kMapHead + Rows(0, 3) +
           Row(5, kFull, 16) + "  slots without records: 4, 6-163\n" +
           UserVerdict({1792, 1792, 1792, 1792, 1792, 1792, 1536, 0, 0}),
       "",
       0},
      {"disk with odd records",
       [] { return OddDisk().Build(); },
       {"../image.d88"},
       "1 disk\n" + kLegend + DiskLine(0, 0, OddDisk().Build().size(), "ODD\\x8a\\\\\\\"") +
           kMapHead + Row(0, "##c#s#c##.#d####", 17, " R3=C9H0N1 R7=C0H0N2 R17") + Rows(1, 2) +
           "  slots without records: 3-163\n" + ProgramVerdict(4096, 512, 0),
       "",
       0},
      {"several disks",
       [] {
         return Join({ProgramDisk(10).Build(), UserDisk(5).Build(), UserDisk(5).Build()});
       },
       {"../image.d88"},
       "3 disks\n" + kLegend + DiskLine(0, 0, smallProgram, "PROGRAM") + kMapHead + Rows(0, 9) +
           "  slots without records: 10-163\n" + ProgramVerdict(4096, 2048, 2048) +
           DiskLine(1, smallProgram, smallUser, "USER") + kMapHead + Rows(0, 4) +
           "  slots without records: 5-163\n" + UserVerdict(allUser) +
           DiskLine(2, smallProgram + smallUser, smallUser, "USER") + kMapHead + Rows(0, 4) +
           "  slots without records: 5-163\n" +
           "  d88pick: second user or scenario disk, passed over\n",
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
  const RunResult result = RunIn(work, CommandFor("D88INFO_COMMAND", D88INFO_PATH), c.args);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(result.err, c.err);
  EXPECT_TRUE(fs::is_empty(work)) << "d88info wrote a file";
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

}  // namespace
