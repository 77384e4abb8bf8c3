// The console's rules as functions: which charset a terminal, a pipe or a
// file gets the Shift_JIS texts in, the conversion itself, which charset d88info spells
// disk names in and how, and what a run started from Explorer does.
#include "host/console.h"

#include <gtest/gtest.h>

#include <string>

#include "host/command_run.h"
#include "host/shift_jis.h"
#include "info/report_names.h"
#include "support/case_name.h"
#include "support/spelling_cases.h"

namespace {

// プログラム in code page 932, UTF-8 and EUC-JP.
const std::string kSjis = "\x83\x76\x83\x8d\x83\x4f\x83\x89\x83\x80.\n";
const std::string kUtf8 = "\xe3\x83\x97\xe3\x83\xad\xe3\x82\xb0\xe3\x83\xa9\xe3\x83\xa0.\n";
const std::string kEucJp = "\xa5\xd7\xa5\xed\xa5\xb0\xa5\xe9\xa5\xe0.\n";

struct CharsetCase {
  std::string what;
  const char* codeset;  // as nl_langinfo(CODESET) gives it
  bool terminal;        // the stream is a terminal, else a pipe or a file
  const char* charset;  // what the texts are converted to; nullptr: left as they are
  std::string text;     // kSjis as the stream then gets it
};

void PrintTo(const CharsetCase& c, std::ostream* os) { *os << c.what; }

class TextCharsetTest : public ::testing::TestWithParam<CharsetCase> {};

// What PutText writes to such a stream: the conversion, or the bytes as they
// are where there is none or it cannot hold the text.
std::string Written(const char* codeset, bool terminal, const std::string& text) {
  const char* charset = TextCharset(codeset, terminal);
  std::string converted;
  if (charset != nullptr && ConvertShiftJis(text, charset, converted)) return converted;
  return text;
}

TEST_P(TextCharsetTest, ConvertsTheTextsAsTheLocaleReads) {
  const CharsetCase& c = GetParam();
  const char* charset = TextCharset(c.codeset, c.terminal);
  if (c.charset == nullptr) {
    EXPECT_EQ(charset, nullptr);
  } else {
    ASSERT_NE(charset, nullptr);
    EXPECT_STREQ(charset, c.charset);
  }
  EXPECT_EQ(Written(c.codeset, c.terminal, kSjis), c.text);
  EXPECT_EQ(Written(c.codeset, c.terminal, "DEMO\n"), "DEMO\n") << "ASCII stays ASCII";
  // The run's one converter serves both streams: a pipe beside a terminal
  // converts to the terminal's charset or not at all.
  const char* other = TextCharset(c.codeset, !c.terminal);
  if (charset != nullptr && other != nullptr) {
    EXPECT_STREQ(other, charset);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Console, TextCharsetTest,
    ::testing::Values(
        CharsetCase{"UTF-8 terminal", "UTF-8", true, "UTF-8", kUtf8},
        CharsetCase{"UTF-8 pipe", "UTF-8", false, "UTF-8", kUtf8},
        CharsetCase{"EUC-JP terminal", "EUC-JP", true, "EUC-JP", kEucJp},
        CharsetCase{"EUC-JP pipe", "EUC-JP", false, "EUC-JP", kEucJp},
        CharsetCase{"C locale terminal: UTF-8", "ANSI_X3.4-1968", true, "UTF-8", kUtf8},
        CharsetCase{"C locale pipe: as they are", "ANSI_X3.4-1968", false, nullptr, kSjis},
        CharsetCase{"no codeset, terminal: UTF-8", "", true, "UTF-8", kUtf8},
        CharsetCase{"no codeset, pipe: as they are", "", false, nullptr, kSjis},
        CharsetCase{"Shift_JIS terminal: as they are", "SHIFT_JIS", true, nullptr, kSjis},
        CharsetCase{"CP932 pipe: as they are", "cp932", false, nullptr, kSjis},
        CharsetCase{"Latin-1 terminal cannot hold them: as they are", "ISO-8859-1", true,
                    "ISO-8859-1", kSjis},
        CharsetCase{"Latin-1 pipe cannot hold them: as they are", "ISO-8859-1", false, "ISO-8859-1",
                    kSjis}),
    CaseName());

struct ConvertCase {
  std::string what;
  std::string bytes;
  bool converts;
  std::string utf8;
};

void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.what; }

class ShiftJisTest : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ShiftJisTest, DecodesWholeSequencesOnly) {
  const ConvertCase& c = GetParam();
  std::string utf8 = "left over";
  EXPECT_EQ(DecodeShiftJis(c.bytes, utf8), c.converts);
  EXPECT_EQ(utf8, c.utf8);
}

INSTANTIATE_TEST_SUITE_P(Console, ShiftJisTest,
                         ::testing::Values(ConvertCase{"empty", "", true, ""},
                                           ConvertCase{"ascii", "GAME", true, "GAME"},
                                           ConvertCase{"katakana", kSjis, true, kUtf8},
                                           ConvertCase{"a lead byte cut off", "AB\x83", false, ""},
                                           ConvertCase{"a byte that is no character", "\xa0\xfd",
                                                       false, ""}),
                         CaseName());

// After a text that fails, the next converts from a clean state.
TEST(ShiftJisConverter, ATextThatFailsLeavesNothingBehind) {
  ShiftJisConverter converter;
  ASSERT_TRUE(converter.Open("UTF-8"));
  char out[64];
  EXPECT_EQ(converter.Convert("\x83", 1, out, sizeof out), -1);
  const long length = converter.Convert(kSjis.data(), kSjis.size(), out, sizeof out);
  ASSERT_GT(length, 0);
  EXPECT_EQ(std::string(out, static_cast<size_t>(length)), kUtf8);
  EXPECT_EQ(converter.Convert(kSjis.data(), kSjis.size(), out, 4), -1) << "too little room";
}

struct NameCharsetCase {
  std::string what;
  const char* codeset;
  bool terminal;
  const char* charset;  // nullptr: escapes beyond ASCII
};

void PrintTo(const NameCharsetCase& c, std::ostream* os) { *os << c.what; }

class NameCharsetTest : public ::testing::TestWithParam<NameCharsetCase> {};

// Names come as the texts do: in the locale's charset, but ASCII into a pipe
// in the C locale, which says nothing of the reader; code page 932 as it is
// where that is the locale's own.
TEST_P(NameCharsetTest, FollowsTheLocaleAndTheStream) {
  const NameCharsetCase& c = GetParam();
  const char* charset = NameCharset(c.codeset, c.terminal);
  if (c.charset == nullptr) {
    EXPECT_EQ(charset, nullptr);
  } else {
    ASSERT_NE(charset, nullptr);
    EXPECT_STREQ(charset, c.charset);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Console, NameCharsetTest,
    ::testing::Values(NameCharsetCase{"UTF-8 terminal", "UTF-8", true, "UTF-8"},
                      NameCharsetCase{"UTF-8 pipe", "UTF-8", false, "UTF-8"},
                      NameCharsetCase{"C locale terminal: UTF-8", "ANSI_X3.4-1968", true, "UTF-8"},
                      NameCharsetCase{"C locale pipe: ASCII", "ANSI_X3.4-1968", false, nullptr},
                      NameCharsetCase{"no codeset, pipe: ASCII", "", false, nullptr},
                      NameCharsetCase{"EUC-JP pipe", "EUC-JP", false, "EUC-JP"},
                      NameCharsetCase{"Shift_JIS terminal: as they are", "SHIFT_JIS", true,
                                      "CP932"},
                      NameCharsetCase{"Shift_JIS pipe: as they are", "SJIS", false, "CP932"},
                      NameCharsetCase{"Latin-1 pipe", "ISO-8859-1", false, "ISO-8859-1"}),
    CaseName());

struct SpellCase {
  std::string what;
  const char* charset;
  std::string raw;
  std::string spelt;
};

void PrintTo(const SpellCase& c, std::ostream* os) { *os << c.what; }

// Every shared case in UTF-8 and in ASCII, and the charsets that hold
// Japanese otherwise, or not at all.
std::vector<SpellCase> SpellCases() {
  std::vector<SpellCase> cases;
  for (const spelling::Case& c : spelling::Cases()) {
    cases.push_back({std::string("UTF-8: ") + c.what, "UTF-8", c.raw, c.utf8});
    cases.push_back({std::string("ASCII: ") + c.what, nullptr, c.raw, c.ascii});
  }
  const std::string katakana = "\x83\x51\x81\x5b\x83\x80";  // ゲーム
  const std::vector<SpellCase> others = {
      {"EUC-JP", "EUC-JP", katakana + "1",
       "\xa5\xb2\xa1\xbc\xa5\xe0"
       "1"},
      {"Shift_JIS: the bytes as they are", "CP932", katakana, katakana},
      {"Latin-1 holds no katakana: each byte of them escaped", "ISO-8859-1", katakana + "!",
       "\\x83\\x51\\x81\\x5b\\x83\\x80!"},
      {"a charset the platform cannot convert to: escapes", "NO-SUCH-CHARSET", katakana,
       "\\x83Q\\x81[\\x83\\x80"},
      {"a byte of the user-defined area is no text", "UTF-8", "A\xf0\x40", "A\\xf0@"},
  };
  cases.insert(cases.end(), others.begin(), others.end());
  return cases;
}

class NameSpellerTest : public ::testing::TestWithParam<SpellCase> {};

TEST_P(NameSpellerTest, SpellsCharactersTheCharsetHoldsAndEscapesTheRest) {
  const SpellCase& c = GetParam();
  NameSpeller speller(c.charset);
  EXPECT_EQ(speller.Spell(c.raw), c.spelt);
  EXPECT_EQ(speller.Spell("PROGRAM"), "PROGRAM") << "a second name, through the same converter";
}

INSTANTIATE_TEST_SUITE_P(Console, NameSpellerTest, ::testing::ValuesIn(SpellCases()), CaseName());

struct StartCase {
  std::string what;
  unsigned long processes;  // attached to the console
  const char* image;
  bool ownWindow;
  std::string folder;  // the leading part of the image path worked in
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.what; }

class ExplorerStartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(ExplorerStartTest, WorksBesideTheImageOnlyInAWindowOfItsOwn) {
  const StartCase& c = GetParam();
  const StartPlan plan = PlanStart(c.processes, c.image);
  EXPECT_EQ(plan.ownWindow, c.ownWindow);
  const std::string image = c.image == nullptr ? "" : c.image;
  EXPECT_EQ(image.substr(0, plan.folderLength), c.folder);
}

INSTANTIATE_TEST_SUITE_P(
    Console, ExplorerStartTest,
    ::testing::Values(
        StartCase{"dropped on the exe", 1, "C:\\Games\\Disks\\game.d88", true,
                  "C:\\Games\\Disks\\"},
        StartCase{"dropped from a drive's root", 1, "D:\\game.d88", true, "D:\\"},
        StartCase{"dropped from a network share", 1, "\\\\server\\share\\game.d88", true,
                  "\\\\server\\share\\"},
        StartCase{"forward slashes", 1, "C:/Games/game.d88", true, "C:/Games/"},
        StartCase{"a drive's current folder", 1, "D:game.d88", true, "D:"},
        StartCase{"no folder in the name: stays", 1, "game.d88", true, ""},
        StartCase{"a double click without an image", 1, nullptr, true, ""},
        StartCase{"from cmd: two processes", 2, "C:\\Games\\game.d88", false, ""},
        StartCase{"from a script: many processes", 5, "C:\\Games\\game.d88", false, ""},
        StartCase{"no console: wine without a terminal", 0, "C:\\Games\\game.d88", false, ""}),
    CaseName());

}  // namespace
