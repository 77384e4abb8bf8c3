// d88info's text view end to end: each view against its golden file of
// tests/views, the size of a clean disk's view, the first line's count of
// disks, and disk names in the reader's charset or escaped.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "builder/d88_builder.h"
#include "support/case_name.h"
#include "support/run_command.h"
#include "support/run_on_terminal.h"
#include "support/spelling_cases.h"
#include "support/view_images.h"

namespace fs = std::filesystem;

namespace {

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

// The first line counts disks at offsets of their own: a size field of 0
// repeats a header, and only the all-zero headers after the last disk are
// zero padding. It says the same in the views' locale as in the C locale.
TEST(InfoFirstLine, CountsDistinctDisksAndSaysZeroPadding) {
  Disk namedSizeZero;
  namedSizeZero.name = "BLANK";
  namedSizeZero.sizeField = 0;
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
      {"an unformatted disk last", Join({ProgramDisk(10).Build(), Disk().Build()}),
       "../image.d88: 44896 bytes, 2 disks"},
      {"a named header of size field 0 last",
       Join({ProgramDisk(10).Build(), namedSizeZero.Build()}),
       "../image.d88: 44896 bytes, 2 disks"},
      {"zeros alone", Bytes(1000, 0), "../image.d88: 1000 bytes, no disk, only zero padding"},
  };
  for (const auto& c : cases) {
    for (const std::string locale : {"", views::kLocale}) {
      SCOPED_TRACE(std::string(c.what) + (locale.empty() ? "" : " under " + locale));
      const Scratch scratch;
      ASSERT_TRUE(scratch.PutImage(c.image));
      const RunResult result = RunIn(scratch.work, CommandFor("D88INFO_COMMAND", D88INFO_PATH),
                                     {"../image.d88"}, Streams::kSeparate, "", locale);
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.out.substr(0, result.out.find('\n')), c.firstLine);
    }
  }
}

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
