// The patch library: its JSON form read strictly, its check of a patch
// against the files at hand, and its IPS writer applied back by the tests'
// own reader, on buffers far longer than d88pick's files.
#include "patch/patch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "builder/d88_builder.h"
#include "support/ips_reader.h"

namespace {

using ips::ApplyIps;
using ips::IpsApplied;

// Patches are large: the tests keep theirs in static storage, as the
// commands do.
Patch made;
// Shared by the reading tests, so it may still hold an earlier test's patch. That is why the
// refusal tests check fileCount is 0 afterwards: a refused document must not leave old files
// standing here.
Patch read;
// Takes the second reading in the bounds test, so that what was first read stays in read beside
// it.
Patch again;

// d88pick's files, in the order it writes them.
const char* const kFileNames[] = {"DEMO", "P1", "P2", "M1", "M2", "M3",
                                  "M4",   "M5", "M6", "M7", "M8", "M9"};

// The sink handed to both writers. The context is the std::string that the caller's braces point
// at, and bytes are appended with their length, so zero bytes in an IPS survive. It returns true
// every time, so a false from a writer in these tests comes from the writer itself.
bool AppendTo(void* context, const char* bytes, size_t length) {
  static_cast<std::string*>(context)->append(bytes, length);
  return true;
}

std::string JsonOf(const Patch& patch) {
  std::string text;
  EXPECT_TRUE(WritePatchJson(patch, {&text, AppendTo}));
  return text;
}

// One length stands for both buffers and is taken from before, so after must be at least as long.
// A failed write is recorded as a test failure, but whatever was written is still returned.
Bytes IpsOf(const Bytes& before, const Bytes& after) {
  std::string text;
  EXPECT_TRUE(WriteIps(before.data(), after.data(), static_cast<int64_t>(before.size()),
                       {&text, AppendTo}));
  return Bytes(text.begin(), text.end());
}

TEST(IpsReaderOfTheTests, TakesARunRecord) {
  // After the five letters comes the offset 0,0,2, then a size of 0,0 that marks a run, then the
  // count 0,3 and the byte 0x7E to repeat. So bytes 2, 3 and 4 change and the other five stay 0.
  const Bytes ips = {'P', 'A', 'T', 'C', 'H', 0, 0, 2, 0, 0, 0, 3, 0x7E, 'E', 'O', 'F'};
  const std::optional<IpsApplied> applied = ApplyIps(ips, Bytes(8, 0));
  ASSERT_TRUE(applied);
  EXPECT_EQ(applied->file, (Bytes{0, 0, 0x7E, 0x7E, 0x7E, 0, 0, 0}));
}

// --- IPS writer, on buffers far longer than any file of d88pick's ---

struct IpsCase {
  const char* what;
  std::vector<std::pair<size_t, size_t>> changes;  // stretches: start, length
};

TEST(IpsWriter, AppliedBackGivesTheEditedBytesAndNoRecordStartsAtTheEndMark) {
  // The end mark's letters, read as a three-byte offset, give 0x454F46. The buffer goes 0x300
  // bytes past it so that changes can lie before, on and after that offset.
  constexpr size_t kLength = 0x454F46 + 0x300;
  // A record's length field is 16 bits, so the 0x1FFFF stretch needs at least three records: two
  // of 0xFFFF bytes and one of a single byte. In the split row a full record from 0x454F46 -
  // 0xFFFF would end exactly at the mark, and the next would start on it. In the row with two
  // changes, byte 0x454F45 lies unchanged between them, and a record that starts one byte early
  // has to take it in.
  const std::vector<IpsCase> cases = {
      {"offset 0", {{0, 1}}},
      {"a record at the end mark's offset starts one byte earlier", {{0x454F46, 1}}},
      {"two bytes from the end mark's offset", {{0x454F46, 2}}},
      {"a stretch through the end mark's offset", {{0x454F40, 0x20}}},
      {"right after a change that ends before the end mark", {{0x454F40, 5}, {0x454F46, 1}}},
      {"a stretch longer than one record", {{0x10, 0x1FFFF}}},
      {"a stretch split at the end mark's offset", {{0x454F46 - 0xFFFF, 0x10010}}},
      {"the last byte", {{kLength - 1, 1}}},
  };
  Bytes before(kLength);
  // Neighbouring bytes differ, so a record that lands one byte off shows up in the comparison. A
  // buffer of one value would hide that.
  for (size_t k = 0; k < kLength; ++k) before[k] = static_cast<uint8_t>(k * 7 + k / 251);
  for (const IpsCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes after = before;
    for (const auto& [start, length] : c.changes) {
      // XOR with a value other than zero changes every byte of the stretch. Stretches within a
      // case must not overlap, since a second XOR would put the old byte back and drop the change.
      for (size_t k = start; k < start + length; ++k) after[k] ^= 0x5A;
    }
    // The records are applied to the old bytes, so a changed byte that the writer left out stays
    // old and fails the comparison below.
    const std::optional<IpsApplied> applied = ApplyIps(IpsOf(before, after), before);
    ASSERT_TRUE(applied) << "malformed IPS";
    EXPECT_TRUE(applied->file == after);
    // Comparing the bytes is not enough here: a reader may get past a record that starts on the
    // mark, while another would stop there. So the start offsets themselves are searched for it.
    EXPECT_EQ(std::count(applied->starts.begin(), applied->starts.end(), 0x454F46U), 0);
  }
}

TEST(IpsWriter, RefusesAFilePastTheOffsetsReach) {
  std::string text;
  // Both pointers lead to this single byte while the length claims kIpsReach + 1, so the refusal
  // has to come from the length alone, before any byte is compared.
  const uint8_t byte = 0;
  EXPECT_FALSE(WriteIps(&byte, &byte, kIpsReach + 1, {&text, AppendTo}));
}

// --- The JSON form ---

// A patch of two files made from buffers of the test's own.
const std::string& SampleJson() {
  // Built once, on the first call, which also fills made as a side effect. A test that checks made
  // has to call SampleJson first, and no test may change made afterwards, or the text and the
  // patch would no longer agree.
  static const std::string text = [] {
    static Bytes demo(4096, 0x11);
    static Bytes m3(1792, 0x22);
    static Bytes demoAfter = demo;
    static Bytes m3After = m3;
    demoAfter[0] = 0xAB;
    // Offsets 300 to 309 get their own low bytes, 0x2C to 0x35. None of them equals the old 0x11,
    // so all ten bytes differ and form one run. With byte 0 that makes two runs for DEMO.
    for (int k = 300; k < 310; ++k) demoAfter[static_cast<size_t>(k)] = static_cast<uint8_t>(k);
    // The file's last byte, offset 1791 or 06ff, so the refusal rows can step over the file's end
    // by altering a single digit or adding one byte.
    m3After[1791] = 0;
    const FileBytes before[] = {{"DEMO", demo.data(), 4096}, {"M3", m3.data(), 1792}};
    const FileBytes after[] = {{"DEMO", demoAfter.data(), 4096}, {"M3", m3After.data(), 1792}};
    // One entry for each file, in the order of the lists above: DEMO with 0, M3 with 1.
    const int32_t disks[] = {0, 1};
    PatchContext context;
    // The quotes have to be escaped when written, and the three bytes after them are one UTF-8
    // character, which several refusal rows replace with broken text.
    std::strcpy(context.image, "games/\"quoted\" \xE3\x81\x82.d88");
    context.size = 697696;
    context.diskCount = 2;
    std::strcpy(context.disks[0].kind, "program");
    context.disks[1].index = 1;
    std::strcpy(context.disks[1].kind, "user");
    context.disks[1].nameLength = 2;
    // The disk's name is raw bytes rather than text, and the document carries it as hex digits,
    // here 82a0.
    context.disks[1].name[0] = 0x82;
    context.disks[1].name[1] = 0xA0;
    EXPECT_EQ(MakePatch(before, 2, after, 2, disks, context, made).result, MakeResult::kMade);
    return JsonOf(made);
  }();
  return text;
}

TEST(PatchJson, WrittenThenReadGivesTheSameDocument) {
  const std::string& text = SampleJson();
  PatchReadError error;
  ASSERT_TRUE(ReadPatchJson(text.data(), text.size(), read, error))
      << error.line << ":" << error.column << " " << error.what;
  // Writing what was read must give the same text byte for byte, so this covers each field the
  // writer puts out. The checks after it pin a few values, in case writer and reader share a
  // mistake.
  EXPECT_EQ(JsonOf(read), text);
  ASSERT_EQ(read.fileCount, 2);
  EXPECT_EQ(read.files[0].runCount, 2);
  EXPECT_EQ(read.files[0].runs[1].offset, 300);
  EXPECT_EQ(read.files[0].runs[1].length, 10);
  EXPECT_STREQ(read.context.image, "games/\"quoted\" \xE3\x81\x82.d88");
}

// A character of the image's name that turns the direction of what follows
// is given escaped, and read back as itself.
TEST(PatchJson, InvisibleFormatCharactersAreEscaped) {
  static Patch patch;
  // The patch is static, so it is reset before use. Apart from the image's name it is empty, with
  // no disks and no files, and such a document must still be read.
  patch = Patch();
  // The literal is in two pieces because e and d are hex digits: in one piece they would be taken
  // as part of the \xAE escape.
  std::strcpy(patch.context.image,
              "turn\xE2\x80\xAE"
              "ed.d88");
  const std::string text = JsonOf(patch);
  EXPECT_NE(text.find(R"("path": "turn\u202eed.d88")"), std::string::npos) << text;
  PatchReadError error;
  ASSERT_TRUE(ReadPatchJson(text.data(), text.size(), read, error)) << error.what;
  EXPECT_STREQ(read.context.image,
               "turn\xE2\x80\xAE"
               "ed.d88");
}

TEST(PatchJson, EveryCutOffDocumentIsRefused) {
  const std::string& text = SampleJson();
  PatchReadError error;
  // The longest cut drops the last two bytes, the closing brace and the newline. A cut of the
  // newline alone is left out, because the document is complete without it.
  for (size_t length = 0; length + 1 < text.size(); ++length) {
    EXPECT_FALSE(ReadPatchJson(text.data(), length, read, error)) << length;
    EXPECT_EQ(read.fileCount, 0);
  }
}

// The largest patch there is: every other byte of all twelve files, over
// half a megabyte of text, far past what a length of 16 bits holds; it reads
// back whole, and cut anywhere it is refused.
TEST(PatchJson, TheLargestPatchReadsBackWholeAndCutIsRefused) {
  static Patch largest;
  std::vector<Bytes> before;
  std::vector<Bytes> after;
  // Index 0 lists the files before the change, index 1 after it. The entries point into the
  // vectors of bytes, so those must live until MakePatch returns.
  std::vector<FileBytes> files[2];
  for (const char* name : kFileNames) {
    const int32_t length = PatchFileLength(name);
    before.emplace_back(static_cast<size_t>(length), 0x5A);
    after.push_back(before.back());
    // With an unchanged byte between any two changed ones, no two changes can join. Each is a run
    // of its own, so a file has length / 2 runs, 2048 for DEMO, the most that separate changes can
    // give.
    for (int32_t k = 0; k < length; k += 2) after.back()[static_cast<size_t>(k)] = 0xA5;
  }
  for (size_t i = 0; i < before.size(); ++i) {
    const int32_t length = static_cast<int32_t>(before[i].size());
    files[0].push_back({kFileNames[i], before[i].data(), length});
    files[1].push_back({kFileNames[i], after[i].data(), length});
  }
  const int32_t count = static_cast<int32_t>(before.size());
  const std::vector<int32_t> disks = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  ASSERT_EQ(MakePatch(files[0].data(), count, files[1].data(), count, disks.data(), PatchContext(),
                      largest)
                .result,
            MakeResult::kMade);
  const std::string text = JsonOf(largest);
  EXPECT_GT(text.size(), size_t{512} << 10);
  PatchReadError error;
  ASSERT_TRUE(ReadPatchJson(text.data(), text.size(), read, error))
      << error.line << ":" << error.column << " " << error.what;
  EXPECT_EQ(JsonOf(read), text);
  EXPECT_EQ(read.fileCount, 12);
  EXPECT_EQ(read.files[0].runCount, PatchFileLength(read.files[0].name) / 2);
  // The cuts sit where a 16-bit length would go wrong: at its last value, one past it, 0x10000
  // short of the whole, and at what is left of the size in 16 bits. The last cut drops just the
  // closing brace and the newline.
  for (const size_t cut : {size_t{0xFFFF}, size_t{0x10000}, text.size() - 0x10000,
                           text.size() & 0xFFFF, text.size() - 2}) {
    EXPECT_FALSE(ReadPatchJson(text.data(), cut, read, error)) << cut;
  }
}

struct HostileCase {
  const char* what;
  std::string from;   // replaced in the sample document,
  std::string to;     // by this
  std::string error;  // "line:column what"
};

// Replaces the first match only, so each from text must first occur at the place its row means. If
// the sample's layout changes and the text is gone, the check fails, and the row can't pass or
// fail for an unrelated reason.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(PatchJson, AnyOtherDocumentIsRefusedWithWhereAndWhy) {
  // Lines and columns count from 1 and depend on the writer's exact layout, so a change of indent
  // or key order moves them. An example: in the row with 18 name bytes, the first hex digit is at
  // column 49 and each byte takes two, so column 83 is the 18th byte, the first that doesn't fit.
  const std::vector<HostileCase> cases = {
      {"another schema", "\"schema\": 1", "\"schema\": 2", "2:13 another schema than 1"},
      {"a schema as text", "\"schema\": 1", "\"schema\": \"1\"", "2:13 expected a whole number"},
      {"a key twice", "\"schema\": 1,", "\"schema\": 1, \"schema\": 1,",
       "2:16 a key is there twice"},
      {"an unknown key", "\"schema\": 1,", "\"schema\": 1, \"extra\": 1,", "2:16 an unknown key"},
      {"a missing key", "\"schema\": 1,\n", "", "1:1 a key is missing"},
      {"a negative number", "\"size\": 697696", "\"size\": -1", "5:13 expected a whole number"},
      {"a fraction", "\"size\": 697696", "\"size\": 1.5", "5:14 expected a whole number"},
      {"a leading zero", "\"size\": 697696", "\"size\": 0697696",
       "5:13 a number with a leading zero"},
      {"a huge number", "\"size\": 697696", "\"size\": 99999999999999999999",
       "5:13 a number too large"},
      {"a name that is not d88pick's", "\"name\": \"M3\"", "\"name\": \"M10\"",
       "22:15 not a name of d88pick's files"},
      {"a file twice", "\"name\": \"M3\"", "\"name\": \"DEMO\"", "22:15 a file is there twice"},
      {"a file longer than any", "\"length\": 1792", "\"length\": 4097",
       "24:17 a number too large"},
      {"a length other than the file's, within the longest", "\"length\": 1792", "\"length\": 4096",
       "24:17 a length other than its file's"},
      {"a length a byte short of the file's", "\"length\": 1792", "\"length\": 1791",
       "24:17 a length other than its file's"},
      {"a run past its file's length", "\"from\": \"22\", \"to\": \"00\"",
       "\"from\": \"2222\", \"to\": \"0000\"", "26:9 a run reaches past its file's length"},
      {"odd hex digits", "\"to\": \"00\"", "\"to\": \"0\"", "26:49 hex digits come two to a byte"},
      {"a hex digit that is none", "\"to\": \"00\"", "\"to\": \"0g\"",
       "26:50 expected a hex digit"},
      {"from and to of two lengths", "\"to\": \"00\"", "\"to\": \"0000\"",
       "26:9 a run's from and to differ in length"},
      {"an empty run", "\"from\": \"22\", \"to\": \"00\"", "\"from\": \"\", \"to\": \"\"",
       "26:9 a run changes no byte"},
      {"runs out of order", "\"offset\": \"012c\"", "\"offset\": \"0000\"",
       "18:9 a run starts before the one before it ends"},
      {"an offset past any file", "\"offset\": \"06ff\"", "\"offset\": \"1000\"",
       "26:20 an offset past its file"},
      {"an offset at its file's length", "\"offset\": \"06ff\"", "\"offset\": \"0700\"",
       "26:20 an offset past its file"},
      {"too many hex digits", "\"offset\": \"06ff\"", "\"offset\": \"0000006ff\"",
       "26:29 too many hex digits"},
      {"a trailing comma", "\"to\": \"00\"}", "\"to\": \"00\"},", "27:7 expected an object"},
      {"text after the document", "]\n}\n", "]\n}\n{}", "31:1 text after the document"},
      {"nesting in place of a value", "\"size\": 697696", "\"size\": [[[[[[[[[[",
       "5:13 expected a whole number"},
      {"a control character in a string", "\"path\": \"games", "\"path\": \"\tgames",
       "4:14 a control character inside a string"},
      {"bytes that are no UTF-8", "\xE3\x81\x82", "\xE3\x81", "4:31 a string is not UTF-8"},
      {"a lone surrogate", "\xE3\x81\x82", "\\ud800", "4:37 a high surrogate stands alone"},
      {"U+0000 escaped", "\xE3\x81\x82", "\\u0000", "4:37 a string holds U+0000"},
      {"a disk index past the 64", "\"index\": 1", "\"index\": 64", "8:17 a number too large"},
      {"a name past the header's", "\"name_hex\": \"82a0\"",
       "\"name_hex\": \"000102030405060708090a0b0c0d0e0f1011\"", "8:83 too many bytes"},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = Replaced(SampleJson(), c.from, c.to);
    PatchReadError error;
    EXPECT_FALSE(ReadPatchJson(text.data(), text.size(), read, error));
    EXPECT_EQ(std::to_string(error.line) + ":" + std::to_string(error.column) + " " + error.what,
              c.error);
    EXPECT_EQ(read.fileCount, 0);
  }
}

TEST(PatchJson, TooLongAndDeepTextsAreRefusedUnread) {
  // Exactly as long as the limit, so the length check lets it through and the refusal comes at the
  // first bracket, where an object is due. The nesting is never followed down.
  const std::string deep(kLongestPatchJson, '[');
  PatchReadError error;
  EXPECT_FALSE(ReadPatchJson(deep.data(), deep.size(), read, error));
  EXPECT_STREQ(error.what, "expected an object");
  // One byte over the limit. The leading spaces are allowed in JSON, so only the length can be the
  // reason given.
  const std::string longer = std::string(kLongestPatchJson, ' ') + "{";
  EXPECT_FALSE(ReadPatchJson(longer.data(), longer.size(), read, error));
  EXPECT_STREQ(error.what, "longer than any patch");
}

// A document laid out one item a line, for rows that name lines: the
// header (line 1), the disks (from line 2), a line that opens the files,
// then the files, each of them a line and its runs one a line.
std::string Document(const std::vector<std::string>& disks, const std::vector<std::string>& files) {
  std::string text = "{\"schema\": 1, \"image\": {\"path\": \"\", \"size\": 0, \"disks\": [\n";
  for (size_t d = 0; d < disks.size(); ++d)
    text += disks[d] + (d + 1 < disks.size() ? ",\n" : "\n");
  text += "]}, \"files\": [\n";
  for (size_t f = 0; f < files.size(); ++f)
    text += files[f] + (f + 1 < files.size() ? ",\n" : "\n");
  return text + "]}\n";
}

std::string Disk(int index, const std::string& kind = "program") {
  // The kind goes in unescaped, so callers pass plain letters. Its first letter is at column 23,
  // which puts the 16th, the first refused, at column 38.
  return "{\"index\": " + std::to_string(index) + ", \"kind\": \"" + kind +
         "\", \"name_hex\": \"\"}";
}

std::vector<std::string> Disks(int count) {
  std::vector<std::string> disks;
  for (int d = 0; d < count; ++d) disks.push_back(Disk(d));
  return disks;
}

std::string RunText(int offset, const std::string& from, const std::string& to) {
  char hex[16];
  // At least four hex digits: 4095 gives 0fff and 4096 gives 1000, so the offset just past DEMO
  // keeps the same width and the columns don't shift.
  std::snprintf(hex, sizeof hex, "%04x", static_cast<unsigned>(offset));
  return "{\"offset\": \"" + std::string(hex) + "\", \"from\": \"" + from + "\", \"to\": \"" + to +
         "\"}";
}

// runs: one a line after the file's own. nameLast puts the name after them.
std::string File(const std::string& name, int length, const std::vector<std::string>& runs,
                 bool nameLast = false) {
  std::string text = nameLast ? "{" : "{\"name\": \"" + name + "\", ";
  // Disk 0 is named even where the document lists no disks. The rows without disks that expect to
  // be taken rely on the reader accepting that.
  text += "\"disk\": 0, \"length\": " + std::to_string(length) + ", \"runs\": [";
  for (size_t r = 0; r < runs.size(); ++r)
    text += "\n" + runs[r] + (r + 1 < runs.size() ? "," : "");
  // Without runs the file stays on one line, which the line numbers of the 12 and 13 file rows
  // need. With runs, the closing bracket gets a line of its own.
  text += runs.empty() ? "]" : "\n]";
  return text + (nameLast ? ", \"name\": \"" + name + "\"}" : "}");
}

std::vector<std::string> EveryByteOfDemo(int count) {
  std::vector<std::string> runs;
  // Each run ends where the next begins, and the reader must take such touching runs as being in
  // order. With 4097 the last run's offset is also past the file, yet the count is what gets
  // refused.
  for (int k = 0; k < count; ++k) runs.push_back(RunText(k, "00", "01"));
  return runs;
}

struct BoundCase {
  const char* what;
  std::string text;
  std::string error;  // "line:column what", or "" where the document is taken
};

// Each bound of the reader at its last value, taken, and at its first past
// it, refused before anything is written past the arrays that hold them
// (the sanitizer build runs this too).
TEST(PatchJson, TakesEachBoundAtItsLastValueAndRefusesTheFirstPastIt) {
  std::vector<std::string> twelve;
  for (const char* name : kFileNames) {
    twelve.push_back(File(name, PatchFileLength(name), {}));
  }
  std::vector<std::string> thirteen = twelve;
  thirteen.push_back(File("DEMO", 4096, {}));
  // Where the name comes last, the reader can't yet know the file's length while it reads the
  // runs. Offset 2048 is within the longest file, so P1's run is refused only once the file is
  // complete, and the error points at the file's start, 3:1, instead of at the offset, 4:12.
  const std::vector<BoundCase> cases = {
      {"64 disks", Document(Disks(64), {}), ""},
      {"65 disks", Document(Disks(65), {}), "66:1 too many disks"},
      {"a kind of 15 bytes", Document({Disk(0, std::string(15, 'k'))}, {}), ""},
      {"a kind of 16 bytes", Document({Disk(0, std::string(16, 'k'))}, {}),
       "2:38 a string is too long"},
      {"12 files", Document({}, twelve), ""},
      {"13 files", Document({}, thirteen), "15:1 too many files"},
      {"a run at DEMO's last byte", Document({}, {File("DEMO", 4096, {RunText(4095, "00", "01")})}),
       ""},
      {"a run at DEMO's length", Document({}, {File("DEMO", 4096, {RunText(4096, "00", "01")})}),
       "4:12 an offset past its file"},
      {"a run of two at DEMO's last byte",
       Document({}, {File("DEMO", 4096, {RunText(4095, "0000", "0101")})}),
       "4:1 a run reaches past its file's length"},
      {"a run at P1's last byte", Document({}, {File("P1", 2048, {RunText(2047, "00", "01")})}),
       ""},
      {"a run at P1's length", Document({}, {File("P1", 2048, {RunText(2048, "00", "01")})}),
       "4:12 an offset past its file"},
      {"a run at P1's length, its name after the runs",
       Document({}, {File("P1", 2048, {RunText(2048, "00", "01")}, true)}),
       "3:1 a run reaches past its file's length"},
      {"P1 as long as DEMO", Document({}, {File("P1", 4096, {})}),
       "3:37 a length other than its file's"},
      {"P1 as long as DEMO, its name after the length", Document({}, {File("P1", 4096, {}, true)}),
       "3:23 a length other than its file's"},
      {"a run on every byte of DEMO", Document({}, {File("DEMO", 4096, EveryByteOfDemo(4096))}),
       ""},
      {"a run more", Document({}, {File("DEMO", 4096, EveryByteOfDemo(4097))}),
       "4100:1 too many runs"},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.what);
    PatchReadError error;
    const bool taken = ReadPatchJson(c.text.data(), c.text.size(), read, error);
    EXPECT_EQ(taken, c.error.empty());
    if (!taken) {
      EXPECT_EQ(std::to_string(error.line) + ":" + std::to_string(error.column) + " " + error.what,
                c.error);
      EXPECT_EQ(read.fileCount, 0);
      continue;
    }
    // What was taken is whole: written and read again, it is the same.
    const std::string written = JsonOf(read);
    ASSERT_TRUE(ReadPatchJson(written.data(), written.size(), again, error)) << error.what;
    // Compared with the written text and not with the row's own, since Document lays its lines out
    // differently from the writer.
    EXPECT_EQ(JsonOf(again), written);
  }
}

// --- Checking a patch against files ---

struct FitCase {
  const char* what;
  std::vector<std::pair<int, uint8_t>> demoBytes;  // DEMO's bytes set before the check
  PatchFit fit;
  int32_t offset;
  int32_t shown;
};

TEST(PatchCheck, TellsWhereAFileStandsAgainstTheRuns) {
  SampleJson();  // makes the patch: DEMO 0 from 11 to ab, 300-309 from 11 to 2c..35
  Bytes m3(1792, 0x22);
  const std::vector<FitCase> cases = {
      {"every run at its from bytes", {}, PatchFit::kApplies, 0, 0},
      {"a byte that is neither", {{305, 0x99}}, PatchFit::kMismatch, 305, 5},
      {"a run at its to bytes, the other not", {{0, 0xAB}}, PatchFit::kPartlyApplied, 0, 1},
      {"half a run at its to bytes", {{309, 309 & 0xFF}}, PatchFit::kPartlyApplied, 309, 1},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes demo(4096, 0x11);
    for (const auto& [at, value] : c.demoBytes) demo[static_cast<size_t>(at)] = value;
    // The files are listed in the other order than in the patch, so they have to be matched by
    // name. The file index checked below is the patch's own: DEMO is 0 although it is second here.
    const FileBytes files[] = {{"M3", m3.data(), 1792}, {"DEMO", demo.data(), 4096}};
    const PatchCheck check = CheckPatch(made, files, 2);
    EXPECT_EQ(check.fit, c.fit);
    if (c.fit == PatchFit::kApplies) continue;
    EXPECT_EQ(check.file, 0);
    EXPECT_EQ(check.offset, c.offset);
    EXPECT_EQ(check.shown, c.shown);
    EXPECT_EQ(check.expected[0], 0x11);
    // The expected byte is the old one even when the file already holds the new one, so a partly
    // applied run shows 0x11 against the new byte found.
    EXPECT_EQ(check.found[0], demo[static_cast<size_t>(c.offset)]);
  }
  // A fresh DEMO, since the loop's copies were altered. The m3 buffer is patched in place from
  // here on, so the cases that need its old bytes have to run before this.
  Bytes demo(4096, 0x11);
  ApplyPatchFile(made.files[0], demo.data());
  ApplyPatchFile(made.files[1], m3.data());
  const FileBytes applied[] = {{"DEMO", demo.data(), 4096}, {"M3", m3.data(), 1792}};
  EXPECT_EQ(CheckPatch(made, applied, 2).fit, PatchFit::kAlreadyApplied);
  // One byte short, with DEMO in order, so M3's length is the only thing wrong. The check after it
  // passes a count of 1, which leaves M3 out of the list.
  const FileBytes shorter[] = {{"DEMO", demo.data(), 4096}, {"M3", m3.data(), 1791}};
  EXPECT_EQ(CheckPatch(made, shorter, 2).fit, PatchFit::kWrongLength);
  EXPECT_EQ(CheckPatch(made, applied, 1).fit, PatchFit::kNoFile);
}

// A patch of one run of two bytes: a file that holds one of its new bytes,
// the other still old, is partly applied, never taken for applied.
TEST(PatchCheck, OneRunHoldingOneOfItsTwoNewBytesIsPartlyApplied) {
  static Patch one;
  const Bytes p1(2048, 0x33);
  Bytes p1After = p1;
  p1After[100] = 0x44;
  p1After[101] = 0x55;
  const FileBytes before[] = {{"P1", p1.data(), 2048}};
  const FileBytes after[] = {{"P1", p1After.data(), 2048}};
  ASSERT_EQ(MakePatch(before, 1, after, 1, nullptr, PatchContext(), one).result, MakeResult::kMade);
  // The rows below make sense only if the two neighbouring changes were joined into one run, so
  // the test stops here if they weren't.
  ASSERT_EQ(one.files[0].runCount, 1);
  struct OneRunCase {
    const char* what;
    std::vector<std::pair<int, uint8_t>> bytes;  // set in P1 before the check
    PatchFit fit;
    int32_t offset;  // where the refusal points
    int32_t shown;
  };
  // A partly applied run is pointed at from its first byte that holds the new value: 100 shows 2
  // bytes, 101 shows 1. A byte that is neither old nor new outweighs that, so the last row is a
  // mismatch at 101 even though 100 is already new.
  const std::vector<OneRunCase> cases = {
      {"neither new byte", {}, PatchFit::kApplies, 0, 0},
      {"the first new byte alone", {{100, 0x44}}, PatchFit::kPartlyApplied, 100, 2},
      {"the second new byte alone", {{101, 0x55}}, PatchFit::kPartlyApplied, 101, 1},
      {"both new bytes", {{100, 0x44}, {101, 0x55}}, PatchFit::kAlreadyApplied, 0, 0},
      {"the first new, the second neither",
       {{100, 0x44}, {101, 0x66}},
       PatchFit::kMismatch,
       101,
       1},
  };
  for (const OneRunCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = p1;
    for (const auto& [at, value] : c.bytes) file[static_cast<size_t>(at)] = value;
    const FileBytes files[] = {{"P1", file.data(), 2048}};
    const PatchCheck check = CheckPatch(one, files, 1);
    EXPECT_EQ(check.fit, c.fit);
    EXPECT_EQ(check.offset, c.offset);
    EXPECT_EQ(check.shown, c.shown);
    if (c.fit != PatchFit::kPartlyApplied) continue;
    // A run counts here as soon as one of its new bytes is found, so this is 1 of 1 although the
    // run is only half there. Equal counts therefore don't mean the patch is applied; fit tells
    // that.
    EXPECT_EQ(check.appliedRuns, 1);
    EXPECT_EQ(check.runCount, 1);
    EXPECT_EQ(check.expected[0], p1[static_cast<size_t>(c.offset)]);
    EXPECT_EQ(check.found[0], file[static_cast<size_t>(c.offset)]);
  }
}

}  // namespace
