// d88info end to end: the exact report for a few built images, the usage and
// open errors, and that it never writes a file; then, for each reason why
// d88pick reads what it reads, the text that says so and the same facts in
// the JSON document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "builder/d88_builder.h"
#include "builder/heavy_report_image.h"
#include "support/case_name.h"
#include "support/command_row.h"
#include "support/expected_text.h"
#include "support/packed_images.h"
#include "support/reason_images.h"
#include "support/run_command.h"
#include "support/run_on_terminal.h"
#include "support/sparse_images.h"
#include "support/spelling_cases.h"
#include "support/view_images.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

template <typename... Values>
std::string Format(const char* format, Values... values) {
  char text[1024];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

const std::string kUsage =
    "Usage: d88info [--map] [--hash] IMAGE...\n"
    "       d88info (--json | --json-lines | --summary) [--hash] IMAGE...\n";
const std::string kDescription =
    "Shows each disk of a D88 image: its header, a map of the sectors on its\n"
    "tracks, and the files d88pick would cut from it, and why. Runs of clean\n"
    "tracks take one line each; --map shows every track. --json gives the\n"
    "same report as one JSON document (one line an image for several),\n"
    "--json-lines one line an image however many, --summary one line an\n"
    "image; --hash adds the SHA-256 of the whole file, each disk and each\n"
    "file to any of them. Writes no file.\n";

const std::string kOutputLost = "d88info: cannot write standard output\n";

const std::string kHelp = kUsage + kDescription + expected::kHelpOptions;

// A wrong command line: the reason, then the usage lines alone.
std::string Wrong(const std::string& reason) { return WrongLine("d88info", reason, kUsage); }

struct InfoCase : CommandRow<InfoCase> {};

InfoCase Row(std::string what) { return NamedRow<InfoCase>(std::move(what)); }

void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.what; }

std::vector<InfoCase> Cases() {
  return {
      Row("help").Args({"--help"}).Out(kHelp),
      Row("short help").Args({"-h"}).Out(kHelp),
      Row("version").Args({"--version"}).Out("d88info " PROJECT_VERSION "\n"),
      Row("help with standard output lost")
          .Args({"--help"})
          .Err(kOutputLost)
          .Status(2)
          .With(Streams::kOutputLost),
      Row("report with standard output lost")
          .Image([] { return ProgramDisk(10).Build(); })
          .Args({"../image.d88"})
          .Err(kOutputLost)
          .Status(2)
          .With(Streams::kOutputLost),
      Row("json with standard output lost")
          .Image([] { return ProgramDisk(10).Build(); })
          .Args({"--json", "../image.d88"})
          .Err(kOutputLost)
          .Status(2)
          .With(Streams::kOutputLost),
      Row("version with an image")
          .Args({"--version", "../image.d88"})
          .Err(Wrong("--version takes no other argument"))
          .Status(1),
      Row("unknown option").Args({"-x"}).Err(Wrong("unknown option -x")).Status(1),
      Row("json of an image named like an option")
          .Args({"--json", "-x"})
          .Err(Wrong("unknown option -x"))
          .Status(1),
      Row("no argument").Args({}).Err(Wrong("too few names: IMAGE is missing")).Status(1),
      Row("two images that do not exist")
          .Args({"a", "b"})
          .Err("d88info: cannot open a: No such file or directory\n"
               "d88info: cannot open b: No such file or directory\n")
          .Status(1),
      Row("json and summary")
          .Args({"--json", "--summary", "a.d88"})
          .Err(Wrong("--json and --summary exclude each other"))
          .Status(1),
      Row("json and json-lines")
          .Args({"--json-lines", "--json", "../image.d88"})
          .Err(Wrong("--json and --json-lines exclude each other"))
          .Status(1),
      Row("summary without an image")
          .Args({"--summary", "--hash"})
          .Err(Wrong("too few names: IMAGE is missing"))
          .Status(1),
      Row("json without an image")
          .Args({"--json"})
          .Err(Wrong("too few names: IMAGE is missing"))
          .Status(1),
      Row("json twice")
          .Args({"--json", "--json", "../image.d88"})
          .Err(Wrong("--json is given twice"))
          .Status(1),
      Row("map twice")
          .Args({"--map", "../image.d88", "--map"})
          .Err(Wrong("--map is given twice"))
          .Status(1),
      Row("map without an image")
          .Args({"--map"})
          .Err(Wrong("too few names: IMAGE is missing"))
          .Status(1),
      Row("an option after the image")
          .Args({"../image.d88", "-x"})
          .Err(Wrong("unknown option -x"))
          .Status(1),
      Row("summary of an image that does not exist")
          .Args({"--summary", "missing.d88"})
          .Out("path\tdisks\tkinds\tfiles\tmarked\tstatus\tproblems\n"
               "missing.d88\t-\t-\t-\t-\t1\tcannot-open\n")
          .Err("d88info: cannot open missing.d88: No such file or directory\n")
          .Status(1),
      Row("a mistyped option beside an image")
          .Image([] { return ProgramDisk(10).Build(); })
          .Args({"--jsn", "../image.d88"})
          .Err(Wrong("unknown option --jsn"))
          .Status(1),
      Row("a mistyped option after the options")
          .Image([] { return ProgramDisk(10).Build(); })
          .Args({"--json", "--map", "--mapp", "../image.d88"})
          .Err(Wrong("unknown option --mapp"))
          .Status(1),
      Row("a lone dash beside an image")
          .Image([] { return ProgramDisk(10).Build(); })
          .Args({"../image.d88", "-"})
          .Err(Wrong("unknown option -"))
          .Status(1),
      Row("image that does not exist")
          .Args({"missing.d88"})
          .Err("d88info: cannot open missing.d88: No such file or directory\n")
          .Status(1),
      Row("json of an image that does not exist")
          .Args({"--json", "missing.d88"})
          .Err("d88info: cannot open missing.d88: No such file or directory\n")
          .Status(1),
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

// Each view as the file tests/views/NAME.txt holds it, in the views' locale;
// tests/views/regenerate.sh writes them anew for review when a view changes
// on purpose.
struct ViewCase {
  std::string what;
  views::ViewImage view;
};

void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.what; }

std::vector<ViewCase> ViewCases() {
  std::vector<ViewCase> cases;
  for (views::ViewImage& view : views::All()) cases.push_back({view.name, view});
  return cases;
}

class ViewTest : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ViewTest, TextViewIsTheGoldenOne) {
  const views::ViewImage& view = GetParam().view;
  const Bytes golden = ReadBytes(std::string(VIEWS_DIR) + "/" + view.name + ".txt");
  ASSERT_FALSE(golden.empty()) << "no golden view; run tests/views/regenerate.sh";
  const Scratch scratch;
  ASSERT_TRUE(scratch.PutImage(view.bytes));
  std::vector<std::string> args = view.options;
  args.emplace_back("../image.d88");
  const RunResult result = RunIn(scratch.work, CommandFor("D88INFO_COMMAND", D88INFO_PATH), args,
                                 Streams::kSeparate, "", views::kLocale);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, std::string(golden.begin(), golden.end()));
  EXPECT_TRUE(fs::is_empty(scratch.work)) << "d88info wrote a file";
}

INSTANTIATE_TEST_SUITE_P(D88info, ViewTest, ::testing::ValuesIn(ViewCases()), CaseName());

// A clean image of one disk fits on a screen, whatever the disk's kind.
TEST(InfoView, ACleanDiskFitsOnOneScreen) {
  const std::vector<std::pair<Bytes, size_t>> disks = {{ProgramDisk().Build(), 25},
                                                       {UserDisk().Build(), 40}};
  for (const auto& [bytes, most] : disks) {
    const Scratch scratch;
    ASSERT_TRUE(scratch.PutImage(bytes));
    const RunResult result =
        RunIn(scratch.work, CommandFor("D88INFO_COMMAND", D88INFO_PATH), {"../image.d88"});
    EXPECT_EQ(result.status, 0);
    EXPECT_LE(static_cast<size_t>(std::count(result.out.begin(), result.out.end(), '\n')), most)
        << result.out;
  }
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

// Every argument that begins with '-' and is no option is a wrong command
// line, even where a file has that name; ./NAME names the file.
TEST(InfoCommandLine, AnImageNamedLikeAnOptionIsGivenAsDotSlash) {
  const Scratch scratch;
  ASSERT_TRUE(scratch.PutImage(ProgramDisk(10).Build()));
  fs::copy_file(scratch.root.path() / "image.d88", scratch.work / "--jsn");
  const std::string command = CommandFor("D88INFO_COMMAND", D88INFO_PATH);
  const RunResult mistyped = RunIn(scratch.work, command, {"--map", "--jsn"});
  EXPECT_EQ(mistyped.status, 1);
  EXPECT_EQ(mistyped.out, "");
  EXPECT_EQ(mistyped.err, Wrong("unknown option --jsn"));
  const RunResult plain = RunIn(scratch.work, command, {"--map", "../image.d88"});
  const RunResult named = RunIn(scratch.work, command, {"--map", "./--jsn"});
  EXPECT_EQ(named.status, 0);
  EXPECT_EQ(named.err, "");
  const std::string first = "../image.d88: ";
  ASSERT_EQ(plain.out.rfind(first, 0), 0u) << plain.out;
  EXPECT_EQ(named.out, "./--jsn: " + plain.out.substr(first.size()));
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
// The report names the image as the command line does, and says the same of
// it as of any other.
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
  const std::string first = "../image.d88: 66656 bytes, 2 disks\n";
  ASSERT_EQ(plain.out.rfind(first, 0), 0u) << plain.out;
  EXPECT_EQ(named.out, "../한글/ゲーム.d88" + plain.out.substr(first.find(':')));
  const RunResult json = RunIn(scratch.work, command, {"--json", "../한글/ゲーム.d88"});
  const nlohmann::json document = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << json.out;
  EXPECT_EQ(document.at("path"), "../한글/ゲーム.d88");
  EXPECT_EQ(document.at("size"), 66656);
}

// Control characters of a path are escaped wherever d88info names it, as
// those of disk names are, so that a file named with a terminal's escape
// sequence cannot play it; the JSON document escapes them as JSON does.
TEST(InfoNames, ControlCharactersOfAPathAreEscaped) {
  if (UnderEmulator()) GTEST_SKIP() << "Windows file names hold no control characters";
  struct PathCase {
    std::string name;
    std::string shown;
  };
  const PathCase cases[] = {
      {"\x1b[31mred.d88", "\\x1b[31mred.d88"},
      {"tab\there\x7f.d88", "tab\\x09here\\x7f.d88"},
      // CSI as the C1 control U+009B, in UTF-8; the ゲ after it is kept
      {"\xc2\x9b[31mc1 \xe3\x82\xb2.d88", "\\xc2\\x9b[31mc1 \xe3\x82\xb2.d88"},
  };
  const std::string command = CommandFor("D88INFO_COMMAND", D88INFO_PATH);
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.shown);
    const Scratch scratch;
    ASSERT_TRUE(WriteBytes(scratch.root.File(c.name), ProgramDisk(10).Build()));
    const RunResult text = RunIn(scratch.work, command, {"../" + c.name});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out.substr(0, text.out.find('\n') + 1),
              "../" + c.shown + ": 44208 bytes, 1 disk\n");
    const RunResult json = RunIn(scratch.work, command, {"--json", "../" + c.name});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out.find_first_of("\x1b\t"), std::string::npos);  // JSON's escapes instead
    const nlohmann::json document = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << json.out;
    EXPECT_EQ(document.at("path"), "../" + c.name);
    const RunResult missing = RunIn(scratch.work, command, {"gone-" + c.name});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
              "d88info: cannot open gone-" + c.shown + ": No such file or directory\n");
  }
}

// 64 disks, the most the index takes, so that it reads no header after the
// last: 63 of a header alone, then one whose slot 0 holds 17 sectors of
// 64,000 bytes. Only the map of its slot reads past the first stretch of a
// pipe's copy, to the end of the image.
Bytes LastDiskPastTheFirstStretch() {
  std::vector<Bytes> disks(63, Disk().Build());
  Disk last;
  for (int r = 1; r <= 17; ++r) {
    SectorRecord record;
    record.r = static_cast<uint8_t>(r);
    record.data.assign(64000, static_cast<uint8_t>(r));
    last.tracks[0].push_back(record);
  }
  disks.push_back(last.Build());
  return Join(disks);
}

// The first line counts disks at offsets of their own: a size field of 0
// repeats a header, and blank headers after the last disk are padding.
TEST(InfoFirstLine, CountsDistinctDisksAndSaysZeroPadding) {
  const struct {
    const char* what;
    Bytes image;
    std::string firstLine;
  } cases[] = {
      {"a disk, then 4 KiB of zeros", Join({ProgramDisk(10).Build(), Bytes(4096, 0)}),
       "../image.d88: 48304 bytes, 1 disk, then zero padding"},
      {"an unformatted disk between two",
       Join({ProgramDisk(10).Build(), Disk().Build(), UserDisk(5).Build()}),
       "../image.d88: 67344 bytes, 3 disks"},
      {"zeros alone", Bytes(1000, 0), "../image.d88: 1000 bytes, no disk, only zero padding"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Scratch scratch;
    ASSERT_TRUE(scratch.PutImage(c.image));
    const RunResult result =
        RunIn(scratch.work, CommandFor("D88INFO_COMMAND", D88INFO_PATH), {"../image.d88"});
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')), c.firstLine);
  }
}

// A stream's size is known once the reads have taken its copy to its end,
// and the report gives it then, in both views, before the disks: even where
// only the reads of a map, past the first stretch that the copy takes
// (1 MiB), reach that end.
TEST(InfoStreams, AStreamReadToItsEndHasItsSize) {
  if (UnderEmulator()) GTEST_SKIP() << "the pipe's copy is the native build's";
  struct StreamCase {
    const char* what;
    std::function<Bytes()> image;  // through a pipe; none for /dev/zero
    std::string firstLine;
    std::string size;  // as JSON
  };
  const StreamCase cases[] = {
      {"an image within the first stretch", [] { return ProgramDisk(10).Build(); },
       "/dev/stdin: 44208 bytes, 1 disk", "44208"},
      {"64 disks whose end only the map reaches", LastDiskPastTheFirstStretch,
       "/dev/stdin: 1132304 bytes, 64 disks", "1132304"},
      {"/dev/zero, which never ends", nullptr,
       "/dev/stdin: a stream not read to its end, no disk, only zero padding", "null"},
  };
  const std::string command = CommandFor("D88INFO_COMMAND", D88INFO_PATH);
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Scratch scratch;
    std::string source = "/dev/zero";
    if (c.image) {
      ASSERT_TRUE(scratch.PutImage(c.image()));
      source = scratch.root.File("image.d88");
    }
    const RunResult text = RunIn(scratch.work, command, {"/dev/stdin"}, Streams::kSeparate, source);
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out.substr(0, text.out.find('\n')), c.firstLine);
    const RunResult json =
        RunIn(scratch.work, command, {"--json", "/dev/stdin"}, Streams::kSeparate, source);
    EXPECT_EQ(json.status, 0) << json.err;
    const nlohmann::json document = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << json.out;
    EXPECT_EQ(document.at("size"), nlohmann::json::parse(c.size));
  }
}

INSTANTIATE_TEST_SUITE_P(D88info, InfoTest, ::testing::ValuesIn(Cases()), CaseName());

// ---- Memory ------------------------------------------------------------------

// The sanitizers reserve far more address space than any limit here allows.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

// 64 MiB of address space for d88info, which needed over 800 MB for the
// JSON report of the heavy report's image when it built the report whole.
constexpr char kAddressLimit[] = "ulimit -v 65536";

// Runs d88info under the limit with standard output into a file beside the
// folder: the JSON report of the heavy image is over 130 MB.
int RunLimited(const Scratch& scratch, const std::vector<std::string>& args,
               const std::string& outPath) {
  std::string line = "cd " + ShellQuote(scratch.work.string()) + " && " + kAddressLimit + " && " +
                     CommandFor("D88INFO_COMMAND", D88INFO_PATH);
  for (const std::string& arg : args) line += " " + ShellQuote(arg);
  line += " </dev/null >" + ShellQuote(outPath) + " 2>" + ShellQuote(outPath + ".err");
  const int raw = std::system(line.c_str());
  return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

class InfoMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (UnderEmulator()) GTEST_SKIP() << "the limit is the native build's";
    if (kUnderAddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory exceeds the limit";
    const std::string probe = std::string("(") + kAddressLimit + ") 2>/dev/null";
    if (std::system(probe.c_str()) != 0) GTEST_SKIP() << "the shell cannot set " << kAddressLimit;
  }
};

// The heavy image's JSON report is whole under the limit: it parses, and
// every slot of every disk holds the same listing of the chain, with the
// most records named and the rest counted. The tracks are checked as the
// parser meets them and let go, so that the test holds no more than d88info.
TEST_F(InfoMemory, JsonOfTheHeavyImageIsWholeWithinTheLimit) {
  const Scratch scratch;
  ASSERT_TRUE(scratch.PutImage(heavy_report::HeavyReportImage()));
  const std::string out = scratch.root.File("report.json");
  ASSERT_EQ(RunLimited(scratch, {"--json", "../image.d88"}, out), 0);
  EXPECT_EQ(ReadBytes(out + ".err"), Bytes());
  json first;
  int tracks = 0;
  bool alike = true;
  const json::parser_callback_t check = [&](int, json::parse_event_t event, json& parsed) {
    if (event != json::parse_event_t::object_end || !parsed.contains("cells")) return true;
    EXPECT_EQ(parsed.at("slot"), tracks % heavy_report::kSlots);
    parsed["slot"] = 0;
    if (tracks++ == 0) first = parsed;
    alike = alike && parsed == first;
    return false;
  };
  std::ifstream in(out, std::ios::binary);
  const json document = json::parse(in, check, false);
  ASSERT_FALSE(document.is_discarded()) << "the document does not parse";
  EXPECT_EQ(document.at("size"), heavy_report::HeavyReportImage().size());
  ASSERT_EQ(document.at("disks").size(), static_cast<size_t>(heavy_report::kDisks));
  EXPECT_EQ(document.at("/disks/63/index"_json_pointer), 63);
  EXPECT_TRUE(document.contains("result"));
  EXPECT_EQ(tracks, heavy_report::kDisks * heavy_report::kSlots);
  EXPECT_TRUE(alike) << "a slot's listing differs from the first";
  EXPECT_EQ(first.at("records"), 512);
  EXPECT_EQ(first.at("cells"), "????????????????");
  EXPECT_EQ(first.at("odd_ids").size(), 32u);
  EXPECT_EQ(first.at("odd_ids_unnamed"), 480);
  EXPECT_EQ(first.at("marked").size(), 32u);
  EXPECT_EQ(first.at("marked_unnamed"), 480);
}

// Under the same limit the text view of the heavy image is whole, and a
// small image's view is its golden one.
TEST_F(InfoMemory, TextViewsAreWholeWithinTheLimit) {
  const Scratch scratch;
  ASSERT_TRUE(scratch.PutImage(heavy_report::HeavyReportImage()));
  const std::string out = scratch.root.File("report.txt");
  ASSERT_EQ(RunLimited(scratch, {"--map", "../image.d88"}, out), 0);
  const Bytes bytes = ReadBytes(out);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.rfind("../image.d88: 53632 bytes, 64 disks\n", 0), 0u);
  EXPECT_NE(text.find("\ndisk 63: offset 52944, size 688,"), std::string::npos);
  EXPECT_EQ(static_cast<int>(std::count(text.begin(), text.end(), '+')),
            heavy_report::kDisks * heavy_report::kSlots)
      << "a row for every slot of every disk, its records listed to the limit";
  EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1), "d88pick ends with status 2\n");

  for (const views::ViewImage& view : views::All()) {
    if (view.name != "several-disks") continue;
    ASSERT_TRUE(scratch.PutImage(view.bytes));
    ASSERT_EQ(RunLimited(scratch, {"../image.d88"}, out), 0);
    EXPECT_EQ(ReadBytes(out), ReadBytes(std::string(VIEWS_DIR) + "/several-disks.txt"));
  }
}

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

Disk WithTrackCount(Disk disk, int t, int record, uint16_t count) {
  disk.tracks[t][static_cast<size_t>(record)].count = count;
  return disk;
}

// An image that starts with a signature, as a packed file would.
Bytes Starting(const std::string& signature) {
  Bytes bytes(signature.begin(), signature.end());
  bytes.resize(2000, 0);
  return bytes;
}

std::vector<ReasonCase> ReasonCases() {
  return {
      {"count 0 ends the search but not the listing",
       [] { return reason::CountZeroTrack().Build(); },
       {{"/disks/0/tracks/2/cells", R"("####wwwwwwwwwwww")"},
        {"/disks/0/tracks/2/records", "16"},
        {"/disks/0/tracks/2/end/code", R"("last-record")"},
        {"/disks/0/tracks/2/notes",
         R"([{"code": "count-zero", "text": "record 5 has count 0: d88pick's search ends there"}])"},
        {"/disks/0/files/0",
         R"({"name": "DEMO", "slot": 2, "c": 1, "h": 0, "r": 1, "length": 4096, "read": 1024,
             "stop": {"slot": 2, "r": 5, "code": "walk-ends",
                      "text": "the walk of its track ends before it"},
             "marked": [], "notes": []})"},
        {"/result/status", "2"}}},
      {"count 0 ends the search before the image ends: the walk, not the cut, is why",
       [] { return reason::CountZeroThenCut(); },
       {{"/disks/0/tracks/2/cells", R"("####wwwwwwwwwwww")"},
        {"/disks/0/tracks/2/end/code", R"("image-ends")"},
        {"/disks/0/files/0/stop/code", R"("walk-ends")"}}},
      // The walk's notes go by the largest count of any record and by the
      // first record's count, whichever record gives them.
      {"a count below the largest ends the walk early",
       [] { return WithTrackCount(ProgramDisk(10), 2, 4, 5).Build(); },
       {{"/disks/0/tracks/2/cells", R"("#####wwwwwwwwwww")"},
        {"/disks/0/tracks/2/records", "5"},
        {"/disks/0/tracks/2/notes",
         R"([{"code": "count-ends-walk-early", "text": "record 5's count of 5 ends the walk early"}])"},
        {"/disks/0/files/0/read", "1280"},
        {"/disks/0/files/0/stop/code", R"("walk-ends")"}}},
      {"a first record's count below the records listed: the walk runs past it",
       [] { return WithTrackCount(ProgramDisk(10), 2, 0, 8).Build(); },
       {{"/disks/0/tracks/2/cells", R"("################")"},
        {"/disks/0/tracks/2/notes",
         R"([{"code": "walk-runs-past", "text": "the walk runs past the track's 8 records"}])"}}},
      {"a first record of count 0 ends the search, and no walk runs past it",
       [] { return WithTrackCount(ProgramDisk(10), 2, 0, 0).Build(); },
       {{"/disks/0/tracks/2/cells", R"("wwwwwwwwwwwwwwww")"},
        {"/disks/0/tracks/2/records", "16"},
        {"/disks/0/tracks/2/notes",
         R"([{"code": "count-zero", "text": "record 1 has count 0: d88pick's search ends there"}])"},
        {"/disks/0/files/0/read", "0"}}},
      {"a full listing: sectors past it are not listed, not missing",
       [] { return reason::FullListing().Build(); },
       {{"/disks/0/tracks/2/cells", R"("????????????????")"},
        {"/disks/0/tracks/2/records", "512"},
        {"/disks/0/tracks/2/end/code", R"("limit-reached")"},
        {"/disks/0/tracks/2/odd_ids/31", R"({"c": 1, "h": 0, "r": 0, "n": 1})"},
        {"/disks/0/tracks/2/odd_ids_unnamed", "480"},
        {"/disks/0/notes", "[]"},
        {"/disks/0/files/0/read", "4096"}}},
      {"a user disk whose identifying sector is gone is cut as a program disk",
       [] { return reason::MissingIdentifyingSector().Build(); },
       {{"/disks/0/kind", R"("program")"},
        {"/disks/0/kind_reason/code", R"("identifying-sector-unread")"},
        {"/disks/0/d88pick", R"("cut")"},
        {"/disks/0/d88pick_reason", "null"},
        {"/disks/0/identifying_sector", "false"},
        {"/disks/0/identifying_byte", "null"},
        {"/disks/0/identifying_reason",
         R"({"code": "slot-empty", "text": "slot 1 holds no records"})"},
        {"/disks/0/notes", "[]"}}},
      {"512-byte sectors",
       [] { return reason::Sectors512().Build(); },
       {{"/disks/0/notes",
         R"([{"code": "other-size-code",
              "text": "sectors are 512 bytes (N=2); d88pick reads 256-byte sectors numbered 1 to 16"}])"},
        {"/disks/0/tracks/0/cells", R"("cccccccc........")"},
        {"/disks/0/tracks/0/odd_ids/0", R"({"c": 0, "h": 0, "r": 1, "n": 2})"},
        {"/disks/0/tracks/0/odd_ids_unnamed", "0"},
        {"/disks/0/identifying_reason/code", R"("other-id")"},
        {"/result/files/1",
         R"({"name": "P1", "disk": 0, "length": 2048, "read": 0, "replaced": []})"}}},
      {"records on one side only",
       [] { return reason::OneSided().Build(); },
       {{"/disks/0/media", "48"},
        {"/disks/0/media_name", R"("1D")"},
        {"/disks/0/notes/0/code", R"("one-side")"}}},
      {"a blank disk after a good one is passed over",
       [] {
         return Join({ProgramDisk(10).Build(), reason::Blank().Build()});
       },
       {{"/disks/1/tracks", "[]"},
        {"/disks/1/kind", R"("blank")"},
        {"/disks/1/kind_reason", R"({"code": "blank", "text": "it holds no record"})"},
        {"/disks/1/d88pick", R"("passed-over")"},
        {"/disks/1/d88pick_reason/code", R"("blank-disk")"},
        {"/disks/1/files", "[]"},
        {"/result/files",
         R"([{"name": "DEMO", "disk": 0, "length": 4096, "read": 4096, "replaced": []},
             {"name": "P1", "disk": 0, "length": 2048, "read": 2048, "replaced": []},
             {"name": "P2", "disk": 0, "length": 2048, "read": 2048, "replaced": []}])"},
        {"/result/status", "0"}}},
      {"a size field read as negative shuts out the disk's records",
       [] {
         Disk disk = ProgramDisk(10);
         disk.sizeField = 0xFFFFFFF0;
         return disk.Build();
       },
       {{"/disks/0/kind", R"("shut-out")"},
        {"/disks/0/kind_reason/code", R"("size-field-negative")"},
        {"/result/files", "[]"},
        {"/result/status", "2"}}},
      {"a later disk cut off before its identifying sector: noted at the top",
       [] {
         const Bytes second = UserDisk(5).Build();
         return Join({ProgramDisk(10).Build(), Bytes(second.begin(), second.begin() + 5200)});
       },
       {{"/notes",
         R"([{"code": "disk-cut-off",
              "text": "the image ends inside disk 1: its size field gives it 22448 bytes, the image holds 5200 of them"}])"},
        {"/disks/1/kind", R"("cut-off")"},
        {"/disks/1/kind_reason/code", R"("cut-off")"},
        {"/disks/1/d88pick_reason/code", R"("image-ends-inside-disk")"},
        {"/result/status", "2"}}},
      {"a later disk cut right after its header",
       [] {
         const Bytes second = UserDisk(5).Build();
         return Join({ProgramDisk(10).Build(), Bytes(second.begin(), second.begin() + 700)});
       },
       {{"/notes/0/code", R"("disk-cut-off")"},
        {"/disks/1/kind", R"("cut-off")"},
        {"/disks/1/kind_reason/code", R"("cut-off-after-header")"}}},
      {"bytes after the last disk too few for another: noted, with whether all are zero",
       [] {
         return Join({ProgramDisk(10).Build(), Bytes(500, 0xAA)});
       },
       {{"/notes",
         R"([{"code": "trailing-bytes",
              "text": "500 bytes follow the last disk, too few for another disk's header: disk 1 is cut off inside its header, which d88pick reports"}])"},
        {"/result/status", "2"}}},
      {"687 zero bytes after the last disk, one fewer than a header: noted, all zero",
       [] {
         return Join({ProgramDisk(10).Build(), Bytes(687, 0)});
       },
       {{"/notes",
         R"([{"code": "trailing-bytes",
              "text": "687 bytes follow the last disk, too few for another disk's header; all are zero"}])"}}},
      {"a later program disk whose files the image's end cuts: cut off, passed over",
       [] {
         Bytes second = ProgramDisk(10).Build();
         second.resize(20000);
         return Join({ProgramDisk(10).Build(), second});
       },
       {{"/disks/1/kind", R"("cut-off")"},
        {"/disks/1/d88pick", R"("passed-over")"},
        {"/disks/1/kind_reason",
         R"({"code": "cut-off-inside-files", "key": "note:cut-off-inside-files",
             "text": "its identifying sector is whole, but the image ends inside the sectors of its P2",
             "args": {"names": ["P2"]}})"},
        {"/disks/1/d88pick_reason/code", R"("image-ends-inside-files")"},
        {"/disks/1/files", "[]"},
        {"/result/files/2/disk", "0"},
        {"/result/status", "2"}}},
      {"a single byte after the last disk: noted, in the singular",
       [] {
         return Join({ProgramDisk(10).Build(), Bytes(1, 0xAA)});
       },
       {{"/notes",
         R"([{"code": "trailing-bytes",
              "text": "1 byte follows the last disk, too few for another disk's header: disk 1 is cut off inside its header, which d88pick reports"}])"},
        {"/result/status", "2"}}},
      {"a disk after 64 distinct ones: noted, status 2",
       [] {
         std::vector<Bytes> disks(64, reason::Blank().Build());
         disks.push_back(UserDisk(5).Build());
         return Join(disks);
       },
       {{"/notes/0/code", R"("disks-past-64")"}, {"/result/status", "2"}}},
      {"a later user disk is a user disk that d88pick passes over",
       [] {
         return Join({UserDisk(5).Build(), UserDisk(5).Build()});
       },
       {{"/disks/1/kind", R"("user")"},
        {"/disks/1/kind_reason/code", R"("identifying-byte-2")"},
        {"/disks/1/d88pick", R"("passed-over")"},
        {"/disks/1/d88pick_reason",
         R"({"code": "second-user-disk", "text": "only the first one is cut"})"},
        {"/disks/1/files", "[]"}}},
      {"a size field of 0 repeats one header, whose records it shuts out",
       [] { return reason::SizeFieldZero().Build(); },
       {{"/disks/0/size", "0"},
        {"/disks/0/same_offset_as", "null"},
        {"/disks/63/same_offset_as", "0"},
        {"/disks/63/offset", "0"},
        {"/disks/63/kind", R"("shut-out")"},
        {"/disks/0/kind_reason/code", R"("size-field-too-small")"},
        {"/disks/0/d88pick_reason/code", R"("size-field-shuts-out")"},
        {"/result/status", "2"},
        {"/disks/0/slots_outside_disk", "[0, 1, 2]"},
        {"/notes/0/code", R"("not-d88")"},
        {"/result/files", "[]"}}},
      {"the image ends inside a record header",
       [] { return reason::CutInsideHeader(); },
       {{"/size", "9672"},
        {"/notes/0/code", R"("cut-off")"},
        // slot 2 lies past the end only after its first record
        {"/disks/0/slots_past_image_end", "[]"},
        {"/disks/0/tracks/2",
         R"({"slot": 2, "records": 1,
             "end": {"code": "image-ends",
                     "text": "the image ends before the next record's header is whole"},
             "cells": "#eeeeeeeeeeeeeee", "odd_ids": [], "odd_ids_unnamed": 0,
             "marked": [], "marked_unnamed": 0,
             "notes": [{"code": "image-ends-before-records",
                        "text": "the image ends after record 1, before the 16 records the counts give"}]})"}}},
      {"the image ends one byte before a record header is whole",
       [] { return reason::CutOneByteInsideHeader(); },
       {{"/disks/0/tracks/2/records", "1"}, {"/disks/0/tracks/2/end/code", R"("image-ends")"}}},
      {"the image ends inside a sector's data",
       [] { return reason::CutInsideData(); },
       {{"/disks/0/tracks/2/cells", R"("##eeeeeeeeeeeeee")"},
        {"/disks/0/tracks/2/notes/0/code", R"("image-ends-inside-record")"},
        {"/disks/0/files/0/read", "512"},
        {"/disks/0/files/0/stop/code", R"("image-ends")"}}},
      {"the header's write-protect flag",
       [] {
         Disk disk = ProgramDisk(3);
         disk.writeProtect = 0x10;
         return disk.Build();
       },
       {{"/disks/0/write_protect", "16"}, {"/disks/0/write_protect_name", R"("on")"}}},
      {"the older form of the track table has 160 slots",
       [] { return reason::OlderTableForm(ProgramDisk(10)); },
       {{"/disks/0/table_slots", "160"},
        {"/disks/0/notes/0/code", R"("older-table-form")"},
        {"/disks/0/tracks/9/slot", "9"},
        {"/disks/0/slots_outside_disk", "[]"},
        {"/disks/0/slots_past_image_end", "[]"},
        {"/result/status", "0"}}},
  };
}

// What the dump marks: a record of each status and mark, and single density.
std::vector<ReasonCase> MarkCases() {
  const auto record = [](int r, int status, const char* name, bool deleted) {
    return Format(R"({"c": 1, "h": 0, "r": %d, "n": 1, "status": %d, "status_name": "%s",
                      "deleted": %s, "density": "double"})",
                  r, status, name, deleted ? "true" : "false");
  };
  return {
      {"each status and mark: its letter, its record and its file note",
       [] { return reason::MarkedRecords().Build(); },
       {{"/disks/0/tracks/2/cells", R"("xxxxmmxx###d####")"},
        {"/disks/0/tracks/2/marked/0", record(1, 0xA0, "ID CRC error", false)},
        {"/disks/0/tracks/2/marked/1", record(2, 0xB0, "data CRC error", false)},
        {"/disks/0/tracks/2/marked/2", record(3, 0xE0, "no address mark", false)},
        {"/disks/0/tracks/2/marked/3", record(4, 0xF0, "no data mark", false)},
        {"/disks/0/tracks/2/marked/4", record(5, 0x10, "control mark", false)},
        {"/disks/0/tracks/2/marked/5", record(6, 0x00, "normal", true)},
        {"/disks/0/tracks/2/marked/6", record(7, 0x42, "unknown", false)},
        {"/disks/0/tracks/2/marked/7", record(8, 0xB0, "data CRC error", true)},
        // the second R12, which no search reaches: marked, but its cell is d
        {"/disks/0/tracks/2/marked/8", record(12, 0xB0, "data CRC error", false)},
        {"/disks/0/tracks/2/marked_unnamed", "0"},
        {"/disks/0/files/0/read", "4096"},
        {"/disks/0/files/0/marked/1",
         R"({"slot": 2, "r": 2, "status": 176, "status_name": "data CRC error", "deleted": false})"},
        {"/disks/0/files/0/notes",
         R"([{"code": "id-crc-error", "text": "DEMO: slot 2 R1 is marked as an ID CRC error in the dump"},
             {"code": "data-crc-error",
              "text": "DEMO: slot 2 R2 and R8 are marked as data CRC errors in the dump"},
             {"code": "no-address-mark",
              "text": "DEMO: slot 2 R3 is marked as having no address mark in the dump"},
             {"code": "no-data-mark",
              "text": "DEMO: slot 2 R4 is marked as having no data mark in the dump"},
             {"code": "control-mark",
              "text": "DEMO: slot 2 R5 is marked as read with a control mark in the dump"},
             {"code": "deleted-data", "text": "DEMO: slot 2 R6 is marked as deleted data in the dump"},
             {"code": "unknown-status",
              "text": "DEMO: slot 2 R7 is marked with the unknown status 0x42 in the dump"}])"},
        {"/disks/0/files/1/marked", "[]"},
        {"/disks/0/files/2/notes",
         R"([{"code": "deleted-data", "text": "P2: slot 9 R9 is marked as deleted data in the dump"}])"},
        {"/disks/0/tracks/0/cells", R"("################")"},
        {"/disks/0/tracks/0/marked", "[]"},
        {"/disks/0/notes",
         R"([{"code": "single-density",
              "text": "slot 0: every record is single density (FM); d88pick reads them as any other"}])"},
        {"/result/status", "0"}}},
      {"a marked sector among clean ones",
       [] { return reason::OneMarkedSector().Build(); },
       {{"/disks/0/tracks/39/cells", R"("#####x##########")"},
        {"/disks/0/tracks/38/marked", "[]"},
        {"/disks/0/files", R"([{"name": "DEMO", "slot": 2, "c": 1, "h": 0, "r": 1, "length": 4096,
                                 "read": 4096, "stop": null, "marked": [], "notes": []},
                                {"name": "P1", "slot": 0, "c": 0, "h": 0, "r": 8, "length": 2048,
                                 "read": 2048, "stop": null, "marked": [], "notes": []},
                                {"name": "P2", "slot": 9, "c": 4, "h": 1, "r": 9, "length": 2048,
                                 "read": 2048, "stop": null, "marked": [], "notes": []}])"}}},
      {"a marked sector where a run stops is among its marked sectors",
       [] {
         Disk disk = UserDisk(5);
         disk.tracks[2][3].status = reason::kNoDataMark;
         disk.tracks[2][3].data.resize(0);
         return disk.Build();
       },
       {{"/disks/0/tracks/2/cells", R"("###x############")"},
        {"/disks/0/files/2/name", R"("M3")"},
        {"/disks/0/files/2/read", "1280"},  // slot 1 R15 and R16, slot 2 R1 to R3
        {"/disks/0/files/2/stop/code", R"("data-size-not-256")"},
        {"/disks/0/files/2/notes/0/text",
         R"("M3: slot 2 R4 is marked as having no data mark in the dump")"}}},
      {"unknown statuses: one note for each value, with all its sectors",
       [] {
         Disk disk = ProgramDisk(10);
         disk.tracks[2][0].status = 0x42;
         disk.tracks[2][1].status = 0x43;
         disk.tracks[2][2].status = 0x42;
         return disk.Build();
       },
       {{"/disks/0/files/0/notes",
         R"([{"code": "unknown-status",
              "text": "DEMO: slot 2 R1 and R3 are marked with the unknown status 0x42 in the dump"},
             {"code": "unknown-status",
              "text": "DEMO: slot 2 R2 is marked with the unknown status 0x43 in the dump"}])"}}},
  };
}

// The identifying byte, and why the verdict is what it is.
std::vector<ReasonCase> IdentifyingCases() {
  return {
      {"0x32 makes a user disk",
       [] { return UserDisk(5).Build(); },
       {{"/disks/0/kind", R"("user")"},
        {"/disks/0/identifying_byte", "50"},
        {"/disks/0/kind_reason",
         R"j({"code": "identifying-byte-2", "text": "byte 0 of slot 1 R1 is 0x32 ('2')"})j"},
        {"/disks/0/d88pick", R"("cut")"}}},
      {"0x02 makes a program disk",
       [] { return reason::IdentifyingByte(0x02).Build(); },
       {{"/disks/0/kind", R"("program")"},
        {"/disks/0/identifying_byte", "2"},
        {"/disks/0/kind_reason",
         R"({"code": "identifying-byte-not-2",
             "text": "byte 0 of slot 1 R1 is 0x02; a user disk has 0x32"})"}}},
      {"0x00 makes a program disk",
       [] { return reason::IdentifyingByte(0x00).Build(); },
       {{"/disks/0/kind", R"("program")"},
        {"/disks/0/identifying_byte", "0"},
        {"/disks/0/identifying_sector", "true"}}},
      {"a short sector that starts with 0x32 makes a user disk",
       [] { return reason::ShortIdentifyingSector('2', 128).Build(); },
       {{"/disks/0/kind", R"("user")"},
        {"/disks/0/identifying_sector", "false"},
        {"/disks/0/identifying_byte", "50"},
        {"/disks/0/kind_reason",
         R"j({"code": "identifying-sector-short",
             "text": "the identifying sector is short, but its first byte is '2'"})j"},
        {"/disks/0/identifying_reason/code", R"("data-size-not-256")"}}},
      {"a short sector that starts with 0x02 makes a program disk",
       [] { return reason::ShortIdentifyingSector(0x02, 128).Build(); },
       {{"/disks/0/kind", R"("program")"},
        {"/disks/0/identifying_byte", "2"},
        {"/disks/0/kind_reason/code", R"("identifying-sector-unread")"}}},
      {"a sector without data gives no byte, read as 0",
       [] { return reason::ShortIdentifyingSector('2', 0).Build(); },
       {{"/disks/0/kind", R"("program")"},
        {"/disks/0/identifying_byte", "null"},
        {"/disks/0/identifying_reason/code", R"("data-size-not-256")"}}},
  };
}

// Files that are no D88 image: each says so in a note of the file.
std::vector<ReasonCase> NotD88Cases() {
  const auto note = [](const char* code, const char* text) {
    return Fact{"/notes", Format(R"([{"code": "%s", "text": "%s"}])", code, text)};
  };
  return {
      {"a ZIP archive of an image",
       [] { return packed::Zip("game.d88", ProgramDisk(10).Build()); },
       {note("zip-archive", "the file is a ZIP archive, not a D88 image: unpack it first")}},
      {"a gzip file of an image",
       [] { return packed::Gzip(ProgramDisk(10).Build()); },
       {note("gzip-file", "the file is a gzip file, not a D88 image: unpack it first")}},
      {"a 7z archive",
       [] { return Starting("7z\xBC\xAF\x27\x1C"); },
       {note("7z-archive", "the file is a 7z archive, not a D88 image: unpack it first")}},
      {"an LHA archive",
       [] { return Starting(std::string("\x24\x00-lh5-", 7)); },
       {note("lha-archive", "the file is an LHA archive, not a D88 image: unpack it first")}},
      {"an xz file",
       [] {
         return Starting(
             std::string("\xFD"
                         "7zXZ\x00",
                         6));
       },
       {note("xz-file", "the file is an xz file, not a D88 image: unpack it first")}},
      {"a bzip2 file",
       [] { return Starting("BZh91AY&SY"); },
       {note("bzip2-file", "the file is a bzip2 file, not a D88 image: unpack it first")}},
      {"a text file",
       [] { return packed::Text(); },
       {note("not-d88",
             "the file does not look like a D88 image: in the first disk header, the size field "
             "gives 543912809 bytes, more than the file holds")}},
      {"noise", [] { return packed::Noise(5000); }, {{"/notes/0/code", R"("not-d88")"}}},
      {"an empty file",
       [] { return Bytes(); },
       {note("empty-file", "the file is empty"), {"/size", "0"}, {"/disks", "[]"}}},
      {"a file shorter than a disk header",
       [] { return Bytes(687, 0); },
       {note("no-disk-header",
             "the file is shorter than a D88 disk header (688 bytes): it holds no disk")}},
      {"a name field with bytes after its end",
       [] {
         Disk disk = ProgramDisk(3);
         disk.name = std::string("GAME\0\x01", 6);
         return disk.Build();
       },
       {{"/notes/0/code", R"("not-d88")"}}},
      {"a name cut in the middle of a character",
       [] {
         Disk disk = ProgramDisk(3);
         disk.name = std::string("ABCDEFGHIJKLMNO\x83", 16);
         return disk.Build();
       },
       {note("not-d88",
             "the file does not look like a D88 image: in the first disk header, the name field "
             "holds bytes that are neither text nor zero padding")}},
      {"a name with a DEL byte",
       [] {
         Disk disk = ProgramDisk(3);
         disk.name = "GAME\x7F";
         return disk.Build();
       },
       {note("not-d88",
             "the file does not look like a D88 image: in the first disk header, the name field "
             "holds bytes that are neither text nor zero padding")}},
      // A cut-off dump has nothing else against it.
      {"a size field beyond the file and a name that is no text",
       [] {
         Disk disk = ProgramDisk(3);
         disk.name = std::string("GAME\0\x01", 6);
         Bytes image = disk.Build();
         image.resize(image.size() / 2);
         return image;
       },
       {note("not-d88",
             "the file does not look like a D88 image: in the first disk header, the size field "
             "gives 13744 bytes, more than the file holds and the name field holds bytes that "
             "are neither text nor zero padding")}},
      // Where the tracks start is the lowest entry of the table, wherever it
      // stands in it.
      {"a cut-off dump whose table lists a later track first",
       [] {
         Disk disk = ProgramDisk(10);
         disk.trackOffsetOverrides[0] = kDiskHeaderSize + kStandardTrackSize;
         disk.trackOffsetOverrides[1] = kDiskHeaderSize;
         Bytes image = disk.Build();
         image.resize(image.size() / 2);
         return image;
       },
       {note("cut-off",
             "the file ends before its first disk's 44208 bytes: it is cut off, or it is not a "
             "D88 image")}},
      {"the older table form, cut off",
       [] {
         Bytes image = reason::OlderTableForm(ProgramDisk(10));
         image.resize(image.size() / 2);
         return image;
       },
       {note("cut-off",
             "the file ends before its first disk's 44192 bytes: it is cut off, or it is not a "
             "D88 image")}},
      {"a signature and nothing after it",
       [] {
         return Bytes{'B', 'Z', 'h'};
       },
       {note("bzip2-file", "the file is a bzip2 file, not a D88 image: unpack it first")}},
      // d88pick refuses a file with a signature whose first disk's
      // identifying sector is not whole: the files its disks would give are none.
      {"a signature, then a disk without its identifying sector: no file, status 1",
       [] {
         Disk disk = reason::MissingIdentifyingSector();
         disk.name = "BZh GAME";
         return disk.Build();
       },
       {{"/notes/0/code", R"("bzip2-file")"},
        {"/disks/0/files/0/name", R"("DEMO")"},
        {"/result/files", "[]"},
        {"/result/status", "1"}}},
      {"a whole disk whose name starts like a signature: no archive note, cut",
       [] {
         Disk disk = ProgramDisk(10);
         disk.name = "BZh GAME";
         return disk.Build();
       },
       {{"/notes", "[]"}, {"/result/status", "0"}}},
      {"a good image has no note",
       [] { return ProgramDisk(10).Build(); },
       {{"/notes", "[]"}, {"/schema", "3"}, {"/path", R"("../image.d88")"}, {"/size", "44208"}}},
  };
}

std::vector<ReasonCase> AllReasonCases() {
  std::vector<ReasonCase> cases = ReasonCases();
  for (auto more : {MarkCases, IdentifyingCases, NotD88Cases}) {
    for (ReasonCase& c : more()) cases.push_back(c);
  }
  return cases;
}

RunResult RunJson(const Bytes& image, bool hashed = false) {
  const Scratch scratch;
  EXPECT_TRUE(scratch.PutImage(image));
  std::vector<std::string> args = {"--json", "../image.d88"};
  if (hashed) args.push_back("--hash");
  const RunResult result = RunIn(scratch.work, CommandFor("D88INFO_COMMAND", D88INFO_PATH), args);
  EXPECT_TRUE(fs::is_empty(scratch.work)) << "d88info wrote a file";
  return result;
}

class ReasonTest : public ::testing::TestWithParam<ReasonCase> {};

// A value of the document with the words of its notes (their key and
// values) left out, where the facts give only a note's code and text.
json WithoutNoteWords(json value) {
  if (value.is_object() && value.contains("code") && value.contains("text")) {
    value.erase("key");
    value.erase("args");
  }
  if (value.is_structured()) {
    for (json& item : value) item = WithoutNoteWords(item);
  }
  return value;
}

TEST_P(ReasonTest, JsonHoldsTheSameFacts) {
  const RunResult result = RunJson(GetParam().image());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  const json document = json::parse(result.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << result.out;
  for (const Fact& fact : GetParam().facts) {
    const json::json_pointer pointer(fact.pointer);
    ASSERT_TRUE(document.contains(pointer)) << fact.pointer;
    const json expected = json::parse(fact.value, nullptr, false);
    ASSERT_FALSE(expected.is_discarded()) << fact.value;
    const json& found = document.at(pointer);
    EXPECT_EQ(fact.value.find("\"args\"") == std::string::npos ? WithoutNoteWords(found) : found,
              expected)
        << fact.pointer;
  }
}

INSTANTIATE_TEST_SUITE_P(D88info, ReasonTest, ::testing::ValuesIn(AllReasonCases()), CaseName());

// The first line counts the disks at offsets of their own, and calls zero
// padding only the all-zero headers after the last of them.
TEST(InfoFirstLine, CountsDistinctDisksAndZeroPadding) {
  Disk namedSizeZero;
  namedSizeZero.name = "BLANK";
  namedSizeZero.sizeField = 0;
  const std::vector<std::pair<Bytes, std::string>> cases = {
      {Join({ProgramDisk(10).Build(), Bytes(4096, 0)}),
       "../image.d88: 48304 bytes, 1 disk, then zero padding"},
      {Join({ProgramDisk(10).Build(), Disk().Build()}), "../image.d88: 44896 bytes, 2 disks"},
      {Join({ProgramDisk(10).Build(), namedSizeZero.Build()}),
       "../image.d88: 44896 bytes, 2 disks"},
  };
  for (const auto& [bytes, line] : cases) {
    const Scratch scratch;
    ASSERT_TRUE(scratch.PutImage(bytes));
    const RunResult result = RunIn(scratch.work, CommandFor("D88INFO_COMMAND", D88INFO_PATH),
                                   {"../image.d88"}, Streams::kSeparate, "", views::kLocale);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')), line);
  }
}

// A disk that starts so near 2 GiB that every slot's position wraps below
// zero is named for that, not for its size field. The image is a sparse file
// of a little over 2 GiB.
TEST(InfoSizeField, ADiskStartingNear2GiBIsShutOutByItsStart) {
  if (UnderEmulator()) GTEST_SKIP() << "a 2 GiB sparse image is the native build's test";
  const Scratch scratch;
  ASSERT_TRUE(WriteNear2GiBImage(scratch.root.File("image.d88")));
  const RunResult result =
      RunIn(scratch.work, CommandFor("D88INFO_COMMAND", D88INFO_PATH), {"--json", "../image.d88"});
  EXPECT_EQ(result.status, 0);
  const json document = json::parse(result.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << result.out;
  EXPECT_EQ(document["disks"][1]["kind"], "shut-out");
  EXPECT_EQ(document["disks"][1]["kind_reason"]["code"], "start-near-2-gib");
  EXPECT_EQ(document["result"]["status"], 2);
}

// ---- The schema, as the manual page gives it -------------------------------

// A key of the document by its path, as the manual page lists it.
struct KeyType {
  std::string type;  // number, string, boolean, object or note
  bool nullable = false;
  bool hashOnly = false;  // given with --hash alone
};

std::string ManualPage() {
  const Bytes page = ReadBytes(MAN_PAGE);
  return std::string(page.begin(), page.end());
}

std::map<std::string, KeyType> PageKeys() {
  std::map<std::string, KeyType> keys;
  std::istringstream lines(ManualPage());
  bool inList = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == ".\\\" keys begin") inList = true;
    if (line == ".\\\" keys end") inList = false;
    if (!inList || line.empty() || line[0] == '.') continue;
    std::istringstream words(line);
    std::string path, type, orWord, nullWord;
    words >> path >> type;
    KeyType& key = keys[path];
    key.type = type;
    for (std::string word; words >> word;) {
      if (word == "null") key.nullable = true;
      if (word.find("hash") != std::string::npos) key.hashOnly = true;
    }
  }
  return keys;
}

// The names of the keys that the page lists directly under path, in a
// document made with --hash or without.
std::set<std::string> PageChildren(const std::map<std::string, KeyType>& keys,
                                   const std::string& path, bool hashed) {
  std::set<std::string> children;
  const std::string prefix = path.empty() ? "" : path + ".";
  for (const auto& [key, type] : keys) {
    if (key.compare(0, prefix.size(), prefix) != 0 || (type.hashOnly && !hashed)) continue;
    const std::string rest = key.substr(prefix.size());
    children.insert(rest.substr(0, rest.find_first_of(".[")));
  }
  return children;
}

bool HasType(const json& value, const std::string& type) {
  if (type == "number") return value.is_number_integer();
  if (type == "string") return value.is_string();
  if (type == "boolean") return value.is_boolean();
  if (type == "object") return value.is_object();
  // A note's values, whose names are the note's own.
  if (type == "args") return value.is_object();
  if (type == "note") {
    return value.is_object() && value.size() == 4 && value.contains("code") &&
           value.at("code").is_string() && value.contains("key") && value.at("key").is_string() &&
           value.contains("text") && value.at("text").is_string() && value.contains("args") &&
           value.at("args").is_object();
  }
  return false;
}

// Holds every value of the document against the page's key list: its type,
// and for each object, exactly the keys that the page lists under it. The
// paths met go into seen.
void ExpectKeysOnPage(const json& value, const std::string& path,
                      const std::map<std::string, KeyType>& keys, bool hashed,
                      std::set<std::string>& seen) {
  if (value.is_array()) {
    for (const json& item : value) ExpectKeysOnPage(item, path + "[]", keys, hashed, seen);
    return;
  }
  if (!path.empty()) {
    const auto key = keys.find(path);
    ASSERT_NE(key, keys.end()) << path << " is not on the manual page";
    seen.insert(path);
    if (value.is_null()) {
      EXPECT_TRUE(key->second.nullable) << path << " is null";
      return;
    }
    EXPECT_TRUE(HasType(value, key->second.type)) << path << " is not a " << key->second.type;
    if (key->second.type != "object") return;
  }
  std::set<std::string> names;
  for (const auto& [name, item] : value.items()) {
    names.insert(name);
    const std::string child = path.empty() ? name : path + "." + name;
    if (item.is_array()) seen.insert(child + "[]");
    ExpectKeysOnPage(item, child, keys, hashed, seen);
  }
  EXPECT_EQ(names, PageChildren(keys, path, hashed))
      << "the keys of " << (path.empty() ? "the document" : path);
}

// Every report of the reason images holds to the page, and together they
// show every key it lists; every code they give is named there. The last
// images are reported with --hash as well, for the keys it adds.
TEST(InfoSchema, ReportsHoldTheKeysThatTheManualPageLists) {
  const std::map<std::string, KeyType> keys = PageKeys();
  ASSERT_GT(keys.size(), 50u) << "the key list of " << MAN_PAGE;
  std::vector<Bytes> images;
  for (const ReasonCase& c : AllReasonCases()) images.push_back(c.image());
  images.push_back(Join({ProgramDisk(10).Build(), ProgramDisk(10).Build()}));  // replaced files
  Bytes cutAfterSlot2 = ProgramDisk(10).Build();
  cutAfterSlot2.resize(RecordOffset(0, 3, 1) - 1);  // slots past the end
  images.push_back(cutAfterSlot2);
  Disk shiftJisName = ProgramDisk(3);
  shiftJisName.name = "\x83\x51\x81\x5b\x83\x80";
  images.push_back(shiftJisName.Build());
  const size_t firstHashed = images.size() - 3;
  std::vector<std::pair<Bytes, bool>> runs;
  for (size_t i = 0; i < images.size(); ++i) runs.push_back({images[i], false});
  for (size_t i = firstHashed; i < images.size(); ++i) runs.push_back({images[i], true});
  std::set<std::string> seen;
  std::set<std::string> codes;
  for (const auto& [image, hashed] : runs) {
    const RunResult result = RunJson(image, hashed);
    const json document = json::parse(result.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << result.out;
    ExpectKeysOnPage(document, "", keys, hashed, seen);
    const std::function<void(const json&)> collect = [&](const json& value) {
      if (value.is_object() && value.contains("code")) codes.insert(value.at("code"));
      if (value.is_structured()) {
        for (const json& item : value) collect(item);
      }
    };
    collect(document);
  }
  for (const auto& [key, type] : keys) EXPECT_EQ(seen.count(key), 1u) << key << " never shown";
  // The page's list of codes, with troff's hyphens as hyphens.
  std::string page = ManualPage();
  page = page.substr(page.find(".SS Codes"));
  page = page.substr(0, page.find(".SH"));
  for (size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at)) {
    page.replace(at, 2, "-");
  }
  const auto named = [&](const std::string& code) {
    const auto inName = [](char ch) {
      return std::isalnum(static_cast<unsigned char>(ch)) || ch == '-';
    };
    for (size_t at = page.find(code); at != std::string::npos; at = page.find(code, at + 1)) {
      const size_t end = at + code.size();
      if ((at == 0 || !inName(page[at - 1])) && (end == page.size() || !inName(page[end]))) {
        return true;
      }
    }
    return false;
  };
  for (const std::string& code : codes) {
    EXPECT_TRUE(named(code)) << code << " is not among the manual page's codes";
  }
  EXPECT_GT(codes.size(), 30u);
}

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

// ---- Names in the text view -------------------------------------------------

struct SpellingCase {
  std::string what;
  spelling::Case spelt;
};

void PrintTo(const SpellingCase& c, std::ostream* os) { *os << c.what; }

std::vector<SpellingCase> SpellingCases() {
  std::vector<SpellingCase> cases;
  for (const spelling::Case& c : spelling::Cases()) cases.push_back({c.what, c});
  return cases;
}

// How the test runs the view: into a pipe or on a terminal, in a locale.
struct Reader {
  const char* what;
  bool terminal;
  std::string environment;
  bool utf8;  // whether names arrive in UTF-8 rather than as ASCII
};

const Reader kReaders[] = {
    {"pipe under LANG=C.UTF-8", false, "LANG=C.UTF-8", true},
    {"pipe under LC_ALL=C", false, "LC_ALL=C", false},
    {"terminal under LANG=C.UTF-8", true, "LANG=C.UTF-8", true},
    {"terminal under LC_ALL=C", true, "LC_ALL=C", true},
};

class TextNameTest : public ::testing::TestWithParam<SpellingCase> {};

TEST_P(TextNameTest, NamesArriveInTheReadersCharsetOrEscaped) {
  if (!UnderEmulator() && !TerminalsAvailable()) GTEST_SKIP() << kNoTerminals;
  const spelling::Case& c = GetParam().spelt;
  Disk disk = ProgramDisk(3);
  disk.name = c.raw;
  const Scratch scratch;
  ASSERT_TRUE(scratch.PutImage(disk.Build()));
  const std::string command = CommandFor("D88INFO_COMMAND", D88INFO_PATH);
  for (const Reader& reader : kReaders) {
    SCOPED_TRACE(reader.what);
    if (reader.terminal && UnderEmulator()) continue;  // a pseudo-terminal is no Windows console
    const RunResult result =
        reader.terminal ? RunOnTerminal(scratch.work, command, {"../image.d88"}, reader.environment)
                        : RunIn(scratch.work, command, {"../image.d88"}, Streams::kSeparate, "",
                                "env -u LC_ALL -u LC_CTYPE -u LANG " + reader.environment);
    EXPECT_EQ(result.status, 0) << result.err;
    // Windows gives a pipe its names in UTF-8 in every locale.
    const bool utf8 = reader.utf8 || UnderEmulator();
    const std::string name = "name \"" + (utf8 ? c.utf8 : c.ascii) + "\"";
    EXPECT_NE(result.out.find(name), std::string::npos) << name << "\n" << result.out;
  }
}

INSTANTIATE_TEST_SUITE_P(D88info, TextNameTest, ::testing::ValuesIn(SpellingCases()), CaseName());

}  // namespace
