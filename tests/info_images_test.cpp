// d88info over several images at once, end to end: the text view of each,
// the summary, JSON Lines and the exit status of the whole run, with images
// that cannot be opened among good ones; and --hash, whose digests are held
// to the bytes of each disk and to the files d88pick writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "builder/d88_builder.h"
#include "host/digest.h"
#include "support/case_name.h"
#include "support/expected_files.h"
#include "support/packed_images.h"
#include "support/reason_images.h"
#include "support/run_command.h"
#include "support/sanitizer.h"

namespace fs = std::filesystem;
using nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

namespace {

std::string Hex(const uint8_t* bytes, size_t length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < length; ++i) {
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 0x0F];
  }
  return hex;
}

// The digest of bytes, given to one Sha256 in pieces of at most piece bytes.
std::string DigestOf(Sha256& digest, const std::string& bytes, size_t piece) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  for (size_t at = 0; at < bytes.size(); at += piece) {
    digest.Add(data + at, std::min(piece, bytes.size() - at));
  }
  uint8_t out[kSha256Size];
  EXPECT_TRUE(digest.Finish(out));
  return Hex(out, sizeof out);
}

std::string DigestOf(const Bytes& bytes) {
  Sha256 digest;
  return DigestOf(digest, std::string(bytes.begin(), bytes.end()), bytes.size() + 1);
}

// ---- The digest, against the published values -----------------------------

struct KnownDigest {
  const char* what;
  std::string bytes;
  const char* sha256;
};

void PrintTo(const KnownDigest& c, std::ostream* os) { *os << c.what; }

// The values that FIPS 180-2 gives for its examples, and the empty string's.
std::vector<KnownDigest> KnownDigests() {
  return {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"a million a", std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
}

class DigestTest : public ::testing::TestWithParam<KnownDigest> {};

// Whole and in pieces that cut across the 64-byte blocks, and again from the
// same digest after a Finish, which starts it anew.
TEST_P(DigestTest, GivesThePublishedValue) {
  const KnownDigest& c = GetParam();
  Sha256 digest;
  for (const size_t piece : {c.bytes.size() + 1, size_t{1}, size_t{63}, size_t{65}}) {
    EXPECT_EQ(DigestOf(digest, c.bytes, piece), c.sha256) << "in pieces of " << piece;
  }
}

INSTANTIATE_TEST_SUITE_P(D88info, DigestTest, ::testing::ValuesIn(KnownDigests()), CaseName());

// ---- A folder of images ------------------------------------------------------

const char kHeader[] = "path\tdisks\tkinds\tfiles\tmarked\tstatus\tproblems\n";

// The images of the folder, by name; a name without bytes is not there.
struct FolderImage {
  std::string name;
  Bytes bytes;
  std::string summary;  // its line of the summary, without the path
};

Disk MarkedDisk() {
  Disk disk = ProgramDisk(10);
  disk.tracks[2][3].status = 0xB0;  // DEMO's fourth sector: a data CRC error
  return disk;
}

// A program disk, then a user disk that the image's end cuts off inside its
// identifying sector.
Bytes CutInsideSecondDisk() {
  Bytes image = Join({ProgramDisk(10).Build(), UserDisk(5).Build()});
  image.resize(ProgramDisk(10).Build().size() + RecordOffset(0, 1, 1) + 100);
  return image;
}

std::vector<FolderImage> Folder() {
  return {
      {"program.d88", ProgramDisk(10).Build(), "1\tprogram\tDEMO,P1,P2\t0\t0\t-"},
      {"set.d88", Join({ProgramDisk(10).Build(), UserDisk(5).Build()}),
       "2\tprogram,user\tDEMO,P1,P2,M1-M9\t0\t0\t-"},
      {"missing.d88", {}, "-\t-\t-\t-\t1\tcannot-open"},
      // The archive's bytes read as a disk whose tracks and files show why
      // d88pick refuses it.
      {"zip.d88", packed::Zip("GAME.D88", ProgramDisk(3).Build()),
       "1\tprogram\t-\t0\t1\tzip-archive,numbered-beyond-16,count-zero,image-ends-inside-record,"
       "slot-outside-disk,slot-past-image-end"},
      // Zero padding after the last disk is no disk of the set.
      {"padded.d88", Join({ProgramDisk(10).Build(), Bytes(2 * kDiskHeaderSize, 0)}),
       "1\tprogram\tDEMO,P1,P2\t0\t0\t-"},
      {"marked.d88", MarkedDisk().Build(), "1\tprogram\tDEMO,P1,P2\t1\t0\tdata-crc-error"},
      {"cut.d88", CutInsideSecondDisk(),
       "2\tprogram,cut-off\tDEMO,P1,P2\t0\t2\tdisk-cut-off,image-ends-inside-record,"
       "image-ends-inside-disk"},
  };
}

// The folder's images in a scratch root, named from work as ../NAME.
class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const FolderImage& image : Folder()) {
      if (!image.bytes.empty()) {
        ASSERT_TRUE(WriteBytes(scratch.root.File(image.name), image.bytes));
      }
    }
  }

  RunResult Run(const std::vector<std::string>& args) const {
    return RunIn(scratch.work, CommandFor("D88INFO_COMMAND", D88INFO_PATH), args);
  }

  // The folder's paths as the command line gives them, and that line with
  // the options before them.
  static std::vector<std::string> Paths() {
    std::vector<std::string> paths;
    for (const FolderImage& image : Folder()) {
      paths.push_back(image.bytes.empty() ? image.name : "../" + image.name);
    }
    return paths;
  }
  static std::vector<std::string> Line(std::vector<std::string> options) {
    for (const std::string& path : Paths()) options.push_back(path);
    return options;
  }

  Scratch scratch;
};

const char kMissingLine[] = "d88info: cannot open missing.d88: No such file or directory\n";

// Each image's text view is the one it has alone, and the views part at a
// blank line; the image that cannot be opened is said on standard error and
// the others follow it.
TEST_F(FolderTest, TextViewsAreEachImagesOwn) {
  std::string views;
  for (const std::string& path : Paths()) {
    const RunResult alone = Run({path});
    if (alone.status == 1) continue;
    views += (views.empty() ? "" : "\n") + alone.out;
  }
  const RunResult all = Run(Paths());
  EXPECT_EQ(all.out, views);
  EXPECT_EQ(all.err, kMissingLine);
  EXPECT_EQ(all.status, 2);
  EXPECT_TRUE(fs::is_empty(scratch.work)) << "d88info wrote a file";
}

// Every line of the summary has as many columns as its first line names,
// with the digests or without them, an image that cannot be opened too.
TEST_F(FolderTest, SummaryLinesHaveTheColumnsOfItsHeader) {
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--summary"}, {"--summary", "--hash"}}) {
    const RunResult result = Run(Line(options));
    std::istringstream lines(result.out);
    std::string header;
    std::getline(lines, header);
    const auto columns = [](const std::string& line) {
      return std::count(line.begin(), line.end(), '\t') + 1;
    };
    int rows = 0;
    for (std::string line; std::getline(lines, line); ++rows) {
      EXPECT_EQ(columns(line), columns(header)) << line;
    }
    EXPECT_EQ(rows, static_cast<int>(Folder().size()));
  }
}

// A read of the image that fails is a problem of the summary's line too.
TEST(InfoSummary, AReadErrorIsAProblemOfTheImagesLine) {
  if (UnderEmulator()) GTEST_SKIP() << "strace's injected errors do not reach a Windows build";
  if (kUnderAddressSanitizer) GTEST_SKIP() << "a sanitizer's runtime cannot run under strace";
  const Scratch scratch;
  // Seven pairs of full disks, 4.9 MB: more than d88info's read window of
  // 4 MiB holds, which reads a smaller image whole when it opens it.
  std::vector<Bytes> disks;
  for (int pair = 0; pair < 7; ++pair) {
    disks.push_back(ProgramDisk(80).Build());
    disks.push_back(UserDisk(80).Build());
  }
  ASSERT_TRUE(scratch.PutImage(Join(disks)));
  // The image's second read fails; the first, which opens it, does not.
  const std::string command =
      "strace -f -qq -o /dev/null -P ../image.d88 -e trace=pread64 "
      "-e inject=pread64:error=EIO:when=2 " +
      CommandFor("D88INFO_COMMAND", D88INFO_PATH);
  const RunResult result = RunIn(scratch.work, command, {"--summary", "../image.d88"});
  EXPECT_EQ(result.status, 2) << result.err;
  std::istringstream lines(result.out);
  std::string header, line;
  std::getline(lines, header);
  std::getline(lines, line);
  EXPECT_EQ(line.substr(line.rfind('\t') + 1), "read-error") << line;
}

TEST_F(FolderTest, SummaryHasALineForEveryImage) {
  std::string expected = kHeader;
  for (const FolderImage& image : Folder()) {
    expected +=
        (image.bytes.empty() ? image.name : "../" + image.name) + "\t" + image.summary + "\n";
  }
  const RunResult result = Run(Line({"--summary"}));
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.err, kMissingLine);
  EXPECT_EQ(result.status, 2);
}

// One line an image, each the document it has alone, in the serializer's
// compact form, and for one that cannot be opened its path and why; one
// image keeps its document as it is.
TEST_F(FolderTest, JsonGivesOneCompactDocumentALine) {
  std::string lines;
  for (const std::string& path : Paths()) {
    const RunResult alone = Run({"--json", path});
    lines += alone.status == 1
                 ? R"({"path":")" + path +
                       R"(","error":{"code":"cannot-open","text":"No such file or directory"}})"
                       "\n"
                 : OrderedJson::parse(alone.out).dump() + "\n";
  }
  const RunResult all = Run(Line({"--json"}));
  EXPECT_EQ(all.out, lines);
  EXPECT_EQ(all.err, kMissingLine);
  EXPECT_EQ(all.status, 2);
  const RunResult one = Run({"--json", "../set.d88"});
  EXPECT_EQ(one.out, OrderedJson::parse(one.out).dump(2) + "\n");
  // --json-lines gives one line an image, however many.
  const RunResult oneLine = Run({"--json-lines", "../set.d88"});
  EXPECT_EQ(oneLine.out, OrderedJson::parse(one.out).dump() + "\n");
  EXPECT_EQ(Run(Line({"--json-lines"})).out, lines);
}

struct StatusCase {
  const char* what;
  std::vector<std::string> paths;
  int status;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.what; }

// Every view ends with the same status: 0 when every image's report was
// made, whatever d88pick would make of the image, 1 when no image could be
// opened, 2 otherwise.
std::vector<StatusCase> StatusCases() {
  return {
      {"all reported", {"../program.d88", "../zip.d88", "../cut.d88"}, 0},
      {"one reported", {"../set.d88"}, 0},
      {"none opened", {"missing.d88", "..", "missing.d88"}, 1},
      {"one not opened after a good one", {"../program.d88", "missing.d88"}, 2},
      {"one not opened before a good one", {"missing.d88", "../set.d88"}, 2},
  };
}

class FolderStatusTest : public FolderTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(FolderStatusTest, StatusOfTheWholeRun) {
  const StatusCase& c = GetParam();
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"--json"}, {"--summary"}, {"--summary", "--hash"}}) {
    std::vector<std::string> args = options;
    args.insert(args.end(), c.paths.begin(), c.paths.end());
    const RunResult result = Run(args);
    EXPECT_EQ(result.status, c.status) << testing::PrintToString(args);
    size_t lines = 0;
    for (const char ch : result.err) lines += ch == '\n' ? 1 : 0;
    size_t unopened = 0;
    for (const std::string& path : c.paths) unopened += path.rfind("../", 0) != 0 ? 1 : 0;
    EXPECT_EQ(lines, unopened) << "a line on standard error for each image not opened";
  }
}

INSTANTIATE_TEST_SUITE_P(D88info, FolderStatusTest, ::testing::ValuesIn(StatusCases()), CaseName());

// ---- --hash ------------------------------------------------------------------

// A disk's bytes from its offset for its size field, as far as the image
// goes.
std::string DiskDigest(const Bytes& image, size_t offset, size_t size) {
  const size_t end = std::min(image.size(), offset + size);
  return DigestOf(Bytes(image.begin() + static_cast<std::ptrdiff_t>(offset),
                        image.begin() + static_cast<std::ptrdiff_t>(end)));
}

// A set of two disks whose second the image cuts off after its last track:
// its files read in full, its digest that of the bytes the image holds.
Bytes CutAfterSecondDisksTracks() {
  Bytes image = Join({ProgramDisk(10).Build(), UserDisk(5).Build()});
  image.resize(image.size() - 1000);
  return image;
}

struct HashCase {
  const char* what;
  std::function<Bytes()> image;
};

void PrintTo(const HashCase& c, std::ostream* os) { *os << c.what; }

std::vector<HashCase> HashCases() {
  return {
      {"a set of two",
       [] {
         return Join({ProgramDisk(10).Build(), UserDisk(5).Build()});
       }},
      {"two program disks",
       [] {
         return Join({ProgramDisk(10).Build(), ProgramDisk(3).Build()});
       }},
      {"the second disk cut off", CutAfterSecondDisksTracks},
      {"a sector not read",
       [] {
         Disk disk = ProgramDisk(10);
         disk.tracks[9].resize(12);  // P2 stops at slot 9 R13
         return disk.Build();
       }},
  };
}

class HashTest : public ::testing::TestWithParam<HashCase> {
 protected:
  RunResult Run(const std::vector<std::string>& args) const {
    return RunIn(scratch.work, CommandFor("D88INFO_COMMAND", D88INFO_PATH), args);
  }
  Scratch scratch;
};

// Each disk's digest is that of its bytes in the image, each file's that of
// the file d88pick writes, in the JSON and in the summary alike.
TEST_P(HashTest, DigestsAreThoseOfTheDisksAndOfTheFilesWritten) {
  const Bytes image = GetParam().image();
  ASSERT_TRUE(scratch.PutImage(image));
  const RunResult pick =
      RunIn(scratch.work, CommandFor("D88PICK_COMMAND", D88PICK_PATH), {"../image.d88"});
  const Files written = RegularFilesIn(scratch.work);
  ASSERT_FALSE(written.empty()) << pick.err;
  for (const auto& [name, bytes] : written) fs::remove(scratch.work / name);

  const RunResult report = Run({"--json", "--hash", "../image.d88"});
  ASSERT_EQ(report.status, 0) << report.err;
  const json document = json::parse(report.out);
  const std::string whole = DigestOf(image);
  EXPECT_EQ(document.at("sha256"), whole) << "the whole file's";
  std::string diskDigests;
  for (const json& disk : document.at("disks")) {
    const std::string expected =
        DiskDigest(image, disk.at("offset").get<size_t>(), disk.at("size").get<uint32_t>());
    EXPECT_EQ(disk.at("sha256"), expected) << "disk " << disk.at("index");
    diskDigests += (diskDigests.empty() ? "" : ",") + expected;
    for (const json& file : disk.at("files")) {
      const std::string name = file.at("name");
      // A file written again by a later disk is on the folder as that one.
      bool last = true;
      for (const json& left : document.at("result").at("files")) {
        if (left.at("name") == name) last = left.at("disk") == disk.at("index");
      }
      if (last) {
        EXPECT_EQ(file.at("sha256"), DigestOf(written.at(name))) << name;
      }
    }
  }
  std::string fileDigests;
  for (const json& file : document.at("result").at("files")) {
    const std::string name = file.at("name");
    EXPECT_EQ(file.at("sha256"), DigestOf(written.at(name))) << name;
    fileDigests += (fileDigests.empty() ? "" : ",") + name + ":" + DigestOf(written.at(name));
  }

  const RunResult summary = Run({"--hash", "--summary", "../image.d88"});
  EXPECT_EQ(summary.status, 0);
  std::istringstream lines(summary.out);
  std::string header, line;
  std::getline(lines, header);
  std::getline(lines, line);
  EXPECT_EQ(header, std::string(kHeader, sizeof kHeader - 2) +
                        "\timage_sha256\tdisk_sha256\tfile_sha256\tcontent_sha256");
  std::string contentDigests;
  for (const json& disk : document.at("disks")) {
    contentDigests +=
        (contentDigests.empty() ? "" : ",") + disk.at("content_sha256").get<std::string>();
  }
  const std::string columns =
      "\t" + whole + "\t" + diskDigests + "\t" + fileDigests + "\t" + contentDigests;
  ASSERT_GE(line.size(), columns.size());
  EXPECT_EQ(line.substr(line.size() - columns.size()), columns);

  // The text view: a line for the whole file under the first, one under each
  // disk's header, and one under each file that d88pick leaves.
  const RunResult text = Run({"--hash", "../image.d88"});
  EXPECT_EQ(text.status, 0);
  std::vector<std::string> shown;
  std::istringstream view(text.out);
  for (std::string row; std::getline(view, row);) {
    const size_t at = row.find("sha256 ");
    if (at != std::string::npos) shown.push_back(row.substr(at + 7));
  }
  std::vector<std::string> digests = {whole};
  for (const json& disk : document.at("disks")) {
    digests.push_back(disk.at("sha256"));
    digests.push_back(disk.at("content_sha256"));
  }
  for (const json& file : document.at("result").at("files")) digests.push_back(file.at("sha256"));
  EXPECT_EQ(shown.size(), digests.size());
  std::sort(shown.begin(), shown.end());
  std::sort(digests.begin(), digests.end());
  EXPECT_EQ(shown, digests);
  EXPECT_TRUE(fs::is_empty(scratch.work)) << "d88info wrote a file";
}

INSTANTIATE_TEST_SUITE_P(D88info, HashTest, ::testing::ValuesIn(HashCases()), CaseName());

// The format characters that draw as nothing or turn what follows round are
// \u escapes in the JSON, as every other writer of it gives them.
TEST(InfoJson, InvisibleFormatCharactersOfAPathAreEscaped) {
  const Scratch scratch;
  const std::string name =
      "turn\xE2\x80\xAE"
      "ed\xE2\x80\x8B.d88";
  ASSERT_TRUE(WriteBytes((scratch.work / name).string(), ProgramDisk(3).Build()));
  const RunResult result =
      RunIn(scratch.work, CommandFor("D88INFO_COMMAND", D88INFO_PATH), {"--json", name});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find(R"("path": "turn\u202eed\u200b.d88")"), std::string::npos)
      << result.out.substr(0, 200);
  EXPECT_EQ(json::parse(result.out).at("path"), name);
}

// ---- The content digest --------------------------------------------------

// One slot of two small records, whose every byte of content can be changed
// in turn: C, H, R, N, density, deleted mark, status, and the data.
Disk SmallDisk() {
  Disk disk;
  disk.name = "SMALL";
  TrackRecords track(2);
  for (int i = 0; i < 2; ++i) {
    track[static_cast<size_t>(i)].r = static_cast<uint8_t>(i + 1);
    track[static_cast<size_t>(i)].data = {1, 2, 3, 4, 5, 6, 7, static_cast<uint8_t>(i)};
  }
  disk.tracks[4] = track;
  return disk;
}

class ContentTest : public ::testing::Test {
 protected:
  // The content digest of the image's first disk.
  std::string Content(const Bytes& image) {
    EXPECT_TRUE(WriteBytes(scratch.root.File("a.d88"), image));
    const RunResult result = RunIn(scratch.work, CommandFor("D88INFO_COMMAND", D88INFO_PATH),
                                   {"--json", "--hash", "../a.d88"});
    const json document = json::parse(result.out, nullptr, false);
    if (document.is_discarded()) return "";
    return document.at("disks").at(0).at("content_sha256");
  }
  // d88diff's status on the two images' sectors.
  int Diff(const Bytes& a, const Bytes& b) {
    EXPECT_TRUE(WriteBytes(scratch.root.File("a.d88"), a));
    EXPECT_TRUE(WriteBytes(scratch.root.File("b.d88"), b));
    return RunIn(scratch.work, CommandFor("D88DIFF_COMMAND", D88DIFF_PATH),
                 {"--sectors", "../a.d88", "../b.d88"})
        .status;
  }
  const Scratch scratch;
};

// Two disks have the same content digest exactly when d88diff finds the same
// content in them: what only the container holds changes neither, and every
// byte of a record's ID, marks or data changes both.
TEST_F(ContentTest, IsTheSameExactlyWhenD88diffFindsTheSameContent) {
  const Bytes base = SmallDisk().Build();
  const std::string digest = Content(base);
  ASSERT_EQ(digest.size(), 64u);
  const std::vector<std::pair<std::string, std::function<Bytes()>>> containers = {
      {"renamed",
       [] {
         Disk disk = SmallDisk();
         disk.name = "OTHER NAME";
         return disk.Build();
       }},
      {"write-protected",
       [] {
         Disk disk = SmallDisk();
         disk.writeProtect = 0x10;
         return disk.Build();
       }},
      {"another media byte",
       [] {
         Disk disk = SmallDisk();
         disk.mediaType = 0x20;
         return disk.Build();
       }},
      {"records reversed",
       [] {
         Disk disk = SmallDisk();
         std::reverse(disk.tracks[4].begin(), disk.tracks[4].end());
         return disk.Build();
       }},
      {"moved to other positions, behind an empty track laid out first",
       [] {
         Disk disk = SmallDisk();
         Bytes bytes = disk.Build();
         bytes.insert(bytes.begin() + static_cast<long>(kDiskHeaderSize), 32, 0);
         const uint32_t offset = kDiskHeaderSize + 32;
         for (size_t k = 0; k < 4; ++k) {
           bytes[kTrackTableStart + 4 * 4 + k] = static_cast<uint8_t>(offset >> (8 * k));
           bytes[kDiskSizeField + k] = static_cast<uint8_t>(bytes.size() >> (8 * k));
         }
         return bytes;
       }},
      {"zero padding after it",
       [] {
         return Join({SmallDisk().Build(), Bytes(1000, 0)});
       }},
      {"a track table of the older form, of 160 slots",
       [] { return reason::OlderTableForm(SmallDisk()); }},
  };
  for (const auto& [what, image] : containers) {
    EXPECT_EQ(Content(image()), digest) << what;
    EXPECT_EQ(Diff(base, image()), 0) << what;
  }
  // Each record's C, H, R, N (0-3), density, deleted mark and status
  // (6-8), and its data bytes.
  std::vector<size_t> content = {0, 1, 2, 3, 6, 7, 8};
  for (size_t k = 0; k < 8; ++k) content.push_back(kRecordHeaderSize + k);
  const size_t recordSize = kRecordHeaderSize + 8;
  for (size_t record = 0; record < 2; ++record) {
    for (const size_t at : content) {
      Bytes changed = base;
      changed[kDiskHeaderSize + record * recordSize + at] ^= 0x40;
      EXPECT_NE(Content(changed), digest) << "record " << record << ", byte " << at;
      EXPECT_EQ(Diff(base, changed), 1) << "record " << record << ", byte " << at;
    }
  }
}

// Without --hash the reports hold no digest: the document of one image is
// the one it has always been.
TEST(InfoHash, NoDigestWithoutTheOption) {
  const Scratch scratch;
  ASSERT_TRUE(scratch.PutImage(ProgramDisk(10).Build()));
  const RunResult result =
      RunIn(scratch.work, CommandFor("D88INFO_COMMAND", D88INFO_PATH), {"--json", "../image.d88"});
  EXPECT_EQ(result.out.find("sha256"), std::string::npos);
  const RunResult summary = RunIn(scratch.work, CommandFor("D88INFO_COMMAND", D88INFO_PATH),
                                  {"--summary", "../image.d88"});
  EXPECT_EQ(summary.out, std::string(kHeader) + "../image.d88\t1\tprogram\tDEMO,P1,P2\t0\t0\t-\n");
}

}  // namespace
