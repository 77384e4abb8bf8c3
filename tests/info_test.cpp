// d88info end to end: the exact report for a few built images, the help,
// each wrong command line with its reason and the usage, the open errors,
// that it never writes a file, how it names the image, the size of a stream
// it reads, and the memory it takes for the largest report. The views, the
// reasons and the JSON schema have suites of their own (info_text_test,
// info_reasons_test, info_json_test).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "builder/d88_builder.h"
#include "builder/heavy_report_image.h"
#include "support/case_name.h"
#include "support/command_row.h"
#include "support/expected_text.h"
#include "support/run_command.h"
#include "support/sanitizer.h"
#include "support/view_images.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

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

// Expected together with status 2, which sets a lost output apart from the status 1 of usage and
// open errors.
const std::string kOutputLost = "d88info: cannot write standard output\n";

const std::string kHelp = kUsage + kDescription + expected::kHelpOptions;

// A wrong command line: the reason, then the usage lines alone.
std::string Wrong(const std::string& reason) { return WrongLine("d88info", reason, kUsage); }

struct InfoCase : CommandRow<InfoCase> {};

InfoCase Row(std::string what) { return NamedRow<InfoCase>(std::move(what)); }

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type. A failure then prints the case's text instead of the raw bytes of the struct.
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

// The parameter is one row of Cases(); the suite is instantiated further down, after the tests of
// the streams.
class InfoTest : public ::testing::TestWithParam<InfoCase> {};

// The run starts in the work folder while the image lies one level above it, as ../image.d88. The
// work folder therefore starts out empty, and anything found in it afterwards was written by the
// run.
TEST_P(InfoTest, ReportsExactlyAndWritesNothing) {
  const InfoCase& c = GetParam();
  const Scratch scratch;
  const fs::path& work = scratch.work;
  // An empty std::function converts to false, and calling one would throw, so rows without an
  // image skip the step.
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
  // Two disks of different kinds, so that the compared reports cover more than one disk section.
  ASSERT_TRUE(scratch.PutImage(Join({ProgramDisk(10).Build(), UserDisk(5).Build()})));
  const std::string command = CommandFor("D88INFO_COMMAND", D88INFO_PATH);
  const RunResult before = RunIn(scratch.work, command, {"--json", "../image.d88"});
  const RunResult after = RunIn(scratch.work, command, {"../image.d88", "--json"});
  EXPECT_EQ(after.status, 0);
  EXPECT_EQ(after.err, "");
  EXPECT_EQ(after.out, before.out);
  // rfind with position 0 can match only at the very start. Without this check two equal text
  // reports would pass, had --json been ignored in both places.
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
  // The work folder's parent is given as the image. Opening a folder for reading can succeed on
  // POSIX systems and the read then fails, so the expected reason is the one for a folder.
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
  // Hangul in the folder's name and katakana in the file's: no single ANSI code page for Japanese
  // or Korean text is relied on to hold the whole path.
  fs::create_directory(scratch.root.path() / "한글");
  fs::copy_file(scratch.root.path() / "image.d88", scratch.root.path() / "한글" / "ゲーム.d88");
  const std::string command = CommandFor("D88INFO_COMMAND", D88INFO_PATH);
  const RunResult plain = RunIn(scratch.work, command, {"../image.d88"});
  const RunResult named = RunIn(scratch.work, command, {"../한글/ゲーム.d88"});
  EXPECT_EQ(named.status, 0);
  EXPECT_EQ(named.err, "");
  // 66656 is the sum of the two disks: 44208 bytes for the ten tracks of the first (688 + 10 *
  // 4352) and 22448 for the five of the second (688 + 5 * 4352).
  const std::string first = "../image.d88: 66656 bytes, 2 disks\n";
  ASSERT_EQ(plain.out.rfind(first, 0), 0u) << plain.out;
  // The colon is at index 12, right after "../image.d88", so the substring keeps everything from
  // the colon on, and only the path differs between the two expected reports.
  EXPECT_EQ(named.out, "../한글/ゲーム.d88" + plain.out.substr(first.find(':')));
  // From here on the name json means this run's result and hides the alias of the same name, which
  // is why the next line spells out nlohmann::json.
  const RunResult json = RunIn(scratch.work, command, {"--json", "../한글/ゲーム.d88"});
  const nlohmann::json document = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << json.out;
  EXPECT_EQ(document.at("path"), "../한글/ゲーム.d88");
  EXPECT_EQ(document.at("size"), 66656);
}

// Control characters of a path are escaped wherever d88info names it, as
// those of disk names are, so that a file named with a terminal's escape
// sequence cannot play it, and so are the format characters that draw as
// nothing or reverse what follows; the JSON document escapes the controls
// as JSON does, and gives the path as it is.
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
      // a right-to-left override, which would show the name reversed after it
      {"rtl\u202e88d.d88", "rtl\\xe2\\x80\\xae88d.d88"},
      {"zero\u200dwidth\ufeff.d88", "zero\\xe2\\x80\\x8dwidth\\xef\\xbb\\xbf.d88"},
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
    // With 16 bytes of header a record takes 64016. The first 63 disks end at 63 * 688 = 43344,
    // the last header at 44032, and record 17 starts at 44032 + 16 * 64016 = 1068288, past the
    // first 1 MiB (1048576). The whole image has 1132304 bytes, the size that the stream test
    // expects.
    record.data.assign(64000, static_cast<uint8_t>(r));
    last.tracks[0].push_back(record);
  }
  disks.push_back(last.Build());
  return Join(disks);
}

// A stream's size is known once the reads have taken its copy to its end,
// and the report gives it then, in both views, before the disks: even where
// only the reads of a map, past the first stretch that the copy takes
// (1 MiB), reach that end.
TEST(InfoStreams, AStreamReadToItsEndHasItsSize) {
  if (UnderEmulator()) GTEST_SKIP() << "the pipe's copy is the native build's";
  // firstLine is what the text view says, and size is the same fact as JSON text, so that "null"
  // can stand for a size that is not known.
  struct StreamCase {
    const char* what;
    std::function<Bytes()> image;  // through a pipe; none for /dev/zero
    std::string firstLine;
    std::string size;  // as JSON
  };
  // The first two rows end within reach of the reads, and so give a byte count; the third is
  // endless, and d88info must both stop reading it and say that it has not seen the end.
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
    // What the run gets as standard input: the endless device by default, or the image just
    // written when the case makes one.
    std::string source = "/dev/zero";
    if (c.image) {
      ASSERT_TRUE(scratch.PutImage(c.image()));
      source = scratch.root.File("image.d88");
    }
    // /dev/stdin is the path given to d88info, so it is also the name at the head of the report,
    // whatever the source was.
    const RunResult text = RunIn(scratch.work, command, {"/dev/stdin"}, Streams::kSeparate, source);
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out.substr(0, text.out.find('\n')), c.firstLine);
    const RunResult json =
        RunIn(scratch.work, command, {"--json", "/dev/stdin"}, Streams::kSeparate, source);
    EXPECT_EQ(json.status, 0) << json.err;
    const nlohmann::json document = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << json.out;
    // The expected size is parsed and not compared as text, so null is compared with null and a
    // number with a number.
    EXPECT_EQ(document.at("size"), nlohmann::json::parse(c.size));
  }
}

INSTANTIATE_TEST_SUITE_P(D88info, InfoTest, ::testing::ValuesIn(Cases()), CaseName());

// ---- Memory ------------------------------------------------------------------

// 64 MiB of address space for d88info, which needed over 800 MB for the
// JSON report of the heavy report's image when it built the report whole.
constexpr char kAddressLimit[] = "ulimit -v 65536";

// Runs d88info under the limit with standard output into a file beside the
// folder: the JSON report of the heavy image is over 130 MB.
int RunLimited(const Scratch& scratch, const std::vector<std::string>& args,
               const std::string& outPath) {
  // The && chain makes the limit hold for d88info and makes a failed cd or ulimit end the line
  // with a status other than 0, so d88info cannot run without the limit unnoticed. The limit ends
  // with this shell and does not touch the test process.
  std::string line = "cd " + ShellQuote(scratch.work.string()) + " && " + kAddressLimit + " && " +
                     CommandFor("D88INFO_COMMAND", D88INFO_PATH);
  for (const std::string& arg : args) line += " " + ShellQuote(arg);
  // The redirections belong to the last command of the line, so they are opened after the cd. What
  // d88info writes to standard error goes into a file beside the report, where a test can check
  // that it is empty.
  line += " </dev/null >" + ShellQuote(outPath) + " 2>" + ShellQuote(outPath + ".err");
  const int raw = std::system(line.c_str());
  // system gives -1 when no child could be started, and WIFEXITED is false when a signal ended it.
  // Both come back as -1, which no exit status (0 to 255) can equal, so a killed run is not taken
  // for a finished one.
  return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

class InfoMemory : public ::testing::Test {
 protected:
  // GTEST_SKIP in SetUp keeps the test body from running. The tests are skipped where the limit
  // cannot be applied or would stop the program for reasons that have nothing to do with its own
  // memory.
  void SetUp() override {
    if (UnderEmulator()) GTEST_SKIP() << "the limit is the native build's";
    if (kUnderAddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory exceeds the limit";
    // Tries the limit in a shell that ends at once. The parentheses make a subshell, so that the
    // redirection outside them also hides the message the shell prints when it refuses.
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
  // The first track met, kept as the pattern for the rest; tracks counts those met, and alike
  // turns false at the first difference and stays so.
  json first;
  int tracks = 0;
  bool alike = true;
  // The parser calls this at each step with the value it has just finished. The depth in the first
  // argument is not needed, since a track is known by its "cells" key.
  const json::parser_callback_t check = [&](int, json::parse_event_t event, json& parsed) {
    // Returning true keeps a value. Notes, sector IDs and disks also end as objects, but have no
    // "cells" of their own, so they stay in the document and can be checked after the parse.
    if (event != json::parse_event_t::object_end || !parsed.contains("cells")) return true;
    // Tracks come in document order, so the running count modulo the slots of a disk gives the
    // slot expected next. A slot left out or repeated shows up here.
    EXPECT_EQ(parsed.at("slot"), tracks % heavy_report::kSlots);
    // The slot number is the one value that should differ between the tracks; set to 0 in each, it
    // leaves objects that can be compared whole.
    parsed["slot"] = 0;
    if (tracks++ == 0) first = parsed;
    alike = alike && parsed == first;
    // Returning false makes the parser drop the track, so at most one track besides the kept one
    // is held at a time and the "tracks" arrays end up empty.
    return false;
  };
  std::ifstream in(out, std::ios::binary);
  // Parses straight from the file instead of reading a report of over 130 MB into a string first.
  // The last argument turns exceptions off: an error gives a discarded value, which the next line
  // checks.
  const json document = json::parse(in, check, false);
  ASSERT_FALSE(document.is_discarded()) << "the document does not parse";
  EXPECT_EQ(document.at("size"), heavy_report::HeavyReportImage().size());
  ASSERT_EQ(document.at("disks").size(), static_cast<size_t>(heavy_report::kDisks));
  EXPECT_EQ(document.at("/disks/63/index"_json_pointer), 63);
  EXPECT_TRUE(document.contains("result"));
  // The dropped tracks can no longer be counted in the document, so the callback's count stands
  // for them: one for each slot of each disk.
  EXPECT_EQ(tracks, heavy_report::kDisks * heavy_report::kSlots);
  EXPECT_TRUE(alike) << "a slot's listing differs from the first";
  // 512 records are listed, and the lists name 32 of them and count the rest: 32 + 480 = 512, for
  // the odd IDs and for the marked records alike.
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
  // --map asks for every track, so that rows which are alike are not folded into one line and the
  // count of rows below can hold.
  ASSERT_EQ(RunLimited(scratch, {"--map", "../image.d88"}, out), 0);
  const Bytes bytes = ReadBytes(out);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.rfind("../image.d88: 53632 bytes, 64 disks\n", 0), 0u);
  // The last disk's header is the end of the image: 52944 + 688 = 53632, the size in the first
  // line.
  EXPECT_NE(text.find("\ndisk 63: offset 52944, size 688,"), std::string::npos);
  // Counts the character over the whole report, so the test relies on '+' appearing once in each
  // slot's row and nowhere else. Text with another plus sign added to the report would break it.
  EXPECT_EQ(static_cast<int>(std::count(text.begin(), text.end(), '+')),
            heavy_report::kDisks * heavy_report::kSlots)
      << "a row for every slot of every disk, its records listed to the limit";
  // The search for a newline starts at size - 2, which steps over the one that ends the text. What
  // follows the newline found is the last line, so the report was written to its end and not cut
  // off on the way.
  EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1), "d88pick ends with status 2\n");

  for (const views::ViewImage& view : views::All()) {
    // One small view is enough here, since ViewTest compares all of them without the limit. The
    // image replaces the heavy one in the same scratch folder, and its report overwrites the
    // earlier one.
    if (view.name != "several-disks") continue;
    ASSERT_TRUE(scratch.PutImage(view.bytes));
    ASSERT_EQ(RunLimited(scratch, {"../image.d88"}, out), 0);
    EXPECT_EQ(ReadBytes(out), ReadBytes(std::string(VIEWS_DIR) + "/several-disks.txt"));
  }
}

}  // namespace
