// d88pick end to end: each case builds an image, runs the built command in a
// scratch folder, and compares the exact stdout and stderr bytes, the exit
// status and every file left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "builder/d88_builder.h"
#include "support/case_name.h"
#include "support/expected_text.h"
#include "support/run_command.h"
#include "support/run_on_terminal.h"

namespace fs = std::filesystem;
using Files = std::map<std::string, Bytes>;

namespace {

constexpr int kSector = 256;

// The files a good disk of each kind gives.
Files ProgramFiles(const Disk& disk) {
  return {{"DEMO", disk.Run(2, 1, 16)}, {"P1", disk.Run(0, 8, 8)}, {"P2", disk.Run(9, 9, 8)}};
}

Files UserFiles(const Disk& disk) {
  const Bytes run = disk.Run(1, 1, 63);
  Files files;
  for (int k = 0; k < 9; ++k) {
    files["M" + std::to_string(k + 1)] =
        Bytes(run.begin() + k * 7 * kSector, run.begin() + (k + 1) * 7 * kSector);
  }
  return files;
}

Files Merge(Files a, const Files& b) {
  for (const auto& [name, bytes] : b) a[name] = bytes;
  return a;
}

// The same disk with other data, to tell two disks of one kind apart.
Disk Salted(Disk disk, uint8_t salt) {
  for (auto& [slot, records] : disk.tracks) {
    for (SectorRecord& record : records) {
      for (size_t i = 1; i < record.data.size(); ++i) record.data[i] ^= salt;
    }
  }
  return disk;
}

Bytes PaddedTo(Bytes bytes, size_t size) {
  bytes.resize(size, 0);
  return bytes;
}

struct CliCase {
  std::string what;
  std::function<Bytes()> image;   // written as ../image.d88; none when empty
  std::vector<std::string> args;  // "IMAGE" stands for the image's path
  std::string out;
  std::string err;
  int status;
  std::function<Files()> files;                            // regular files left in the folder
  std::function<void(const fs::path&)> prepare = nullptr;  // runs in the folder before
  Streams streams = Streams::kSeparate;
  std::string pipeFrom = "";     // standard input: this file through a pipe
  bool nativeOnly = false;       // needs what only the native build has (pipes, FIFOs)
  std::string environment = "";  // assignments for the command's environment
};

const std::vector<std::string> kImageArg = {"../image.d88"};

// What -h and --help print on standard output.
const std::string kHelp = expected::kUsage +
                          "Cuts DEMO, P1 and P2 out of each program disk of the D88 image d88file, "
                          "and\n"
                          "M1 to M9 out of its first user or scenario disk, into the current "
                          "folder.\n"
                          "\n"
                          "  -h, --help   print this help\n"
                          "  --version    print the name and version\n"
                          "An image whose name begins with '-' is given as ./-name.\n";

// Copies the image from ../image.d88 to to, a path relative to the scratch
// root, making its folder first.
std::function<void(const fs::path&)> CopyImageTo(const std::string& to) {
  return [to](const fs::path& dir) {
    const fs::path root = dir.parent_path();
    fs::create_directories((root / to).parent_path());
    fs::copy_file(root / "image.d88", root / to);
  };
}

Files NoFiles() { return {}; }

// A user disk whose last read (M9's first sector) starts with the user-disk
// mark, so that a stale buffer would make the next disk look like one too.
Disk UserDiskEndingIn2() {
  Disk disk = UserDisk();
  disk.tracks[4][8].data[0] = '2';
  return disk;
}

Disk WithoutTrack(Disk disk, int t) {
  disk.tracks.erase(t);
  return disk;
}

Bytes TwoDiskImage() { return Join({ProgramDisk(10).Build(), UserDisk(5).Build()}); }

Files TwoDiskFiles() { return Merge(ProgramFiles(ProgramDisk(10)), UserFiles(UserDisk(5))); }

// The image reached through an output's name, in each way a name can lead to
// a file: the output is never written and the image stays as it was.
void AddImageAsOutputCases(std::vector<CliCase>& cases) {
  using namespace expected;
  for (const std::string name : {"DEMO", "P2", "M3", "M9"}) {
    cases.push_back({"the image itself named " + name,
                     TwoDiskImage,
                     {name},
                     kProgramFiles + kUserFiles,
                     IsTheImage(name),
                     2,
                     [name] {
                       Files files = TwoDiskFiles();
                       files[name] = TwoDiskImage();
                       return files;
                     },
                     [name](const fs::path& dir) {
                       fs::copy_file(dir.parent_path() / "image.d88", dir / name);
                     }});
    cases.push_back({"output " + name + " a symbolic link to the image", TwoDiskImage, kImageArg,
                     kProgramFiles + kUserFiles, IsTheImage(name), 2,
                     [name] {
                       Files files = TwoDiskFiles();
                       files.erase(name);  // the link is no regular file of the folder
                       return files;
                     },
                     [name](const fs::path& dir) {
                       fs::create_symlink(fs::path("..") / "image.d88", dir / name);
                     }});
    cases.push_back({"output " + name + " a hard link to the image", TwoDiskImage, kImageArg,
                     kProgramFiles + kUserFiles, IsTheImage(name), 2,
                     [name] {
                       Files files = TwoDiskFiles();
                       files[name] = TwoDiskImage();
                       return files;
                     },
                     [name](const fs::path& dir) {
                       fs::create_hard_link(dir.parent_path() / "image.d88", dir / name);
                     }});
  }
}

// A disk that holds no record at all gives nothing and takes nothing away: an
// unformatted disk of a set, zero padding after the last disk and the repeats
// of its header. The image cut off after a disk's header is damage, and said.
void AddBlankDiskCases(std::vector<CliCase>& cases) {
  using namespace expected;
  const auto program = [] { return ProgramDisk(10).Build(); };
  const auto user = [] { return UserDisk(5).Build(); };
  const auto blank = [] { return Disk().Build(); };
  const auto programFiles = [] { return ProgramFiles(ProgramDisk(10)); };
  cases.push_back({"a program disk, then an unformatted disk",
                   [=] {
                     return Join({program(), blank()});
                   },
                   kImageArg, kProgramFiles, "", 0, programFiles});
  cases.push_back({"an unformatted disk, then a program disk",
                   [=] {
                     return Join({blank(), program()});
                   },
                   kImageArg, kProgramFiles, "", 0, programFiles});
  cases.push_back({"a user disk, an unformatted disk, then a program disk",
                   [=] {
                     return Join({user(), blank(), program()});
                   },
                   kImageArg, kUserFiles + kProgramFiles, "", 0, TwoDiskFiles});
  cases.push_back({"an unformatted disk alone", blank, kImageArg, "", "", 0, NoFiles});
  for (const size_t zeros : {688, 689, 1024, 4096}) {
    cases.push_back({"a good image, then " + std::to_string(zeros) + " zero bytes",
                     [=] {
                       return Join({TwoDiskImage(), Bytes(zeros, 0)});
                     },
                     kImageArg, kProgramFiles + kUserFiles, "", 0, TwoDiskFiles});
  }
  cases.push_back({"a good image, then a disk header whose tracks the end cuts off",
                   [=] {
                     const Bytes next = UserDisk(5).Build();
                     return Join({TwoDiskImage(), Bytes(next.begin(), next.begin() + kDiskHeaderSize)});
                   },
                   kImageArg, kProgramFiles + kUserFiles, ImageEndsInDisk(2), 2, TwoDiskFiles});
}

// A FIFO beside the folder, fed with the image by a writer that gives up
// after a while if nobody opens the FIFO.
void FeedFifo(const fs::path& dir) {
  const fs::path fifo = dir.parent_path() / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string writer =
      "timeout 30 sh -c " +
      ShellQuote("cat " + ShellQuote((dir.parent_path() / "image.d88").string()) + " > " +
                 ShellQuote(fifo.string())) +
      " &";
  ASSERT_EQ(std::system(writer.c_str()), 0);
}

void AddStreamCases(std::vector<CliCase>& cases) {
  using namespace expected;
  cases.push_back({"a folder as the image",
                   nullptr,
                   {"folder"},
                   "",
                   kOpenError,
                   1,
                   NoFiles,
                   [](const fs::path& dir) { fs::create_directory(dir / "folder"); }});
  cases.push_back({"the image through a pipe: as from a regular file",
                   TwoDiskImage,
                   {"/dev/stdin"},
                   kProgramFiles + kUserFiles,
                   "",
                   0,
                   TwoDiskFiles,
                   nullptr,
                   Streams::kSeparate,
                   "../image.d88",
                   true});
  cases.push_back({"the image through a FIFO: as from a regular file",
                   TwoDiskImage,
                   {"../fifo"},
                   kProgramFiles + kUserFiles,
                   "",
                   0,
                   TwoDiskFiles,
                   FeedFifo,
                   Streams::kSeparate,
                   "",
                   true});
  // More than the stretch that the copy first takes of a pipe (1 MiB): the
  // last disk's files come from past it.
  const auto largeSet = [] {
    return Join({ProgramDisk().Build(), UserDisk().Build(), Salted(ProgramDisk(), 0x5A).Build()});
  };
  cases.push_back({"a set of over 1 MiB through a pipe: as from a regular file", largeSet,
                   kImageArg, kProgramFiles + kUserFiles + kProgramFiles, "", 0, [] {
                     return Merge(ProgramFiles(Salted(ProgramDisk(), 0x5A)), UserFiles(UserDisk()));
                   }});
  cases.push_back(
      {"the same set through a pipe",
       largeSet,
       {"/dev/stdin"},
       kProgramFiles + kUserFiles + kProgramFiles,
       "",
       0,
       [] { return Merge(ProgramFiles(Salted(ProgramDisk(), 0x5A)), UserFiles(UserDisk())); },
       nullptr,
       Streams::kSeparate,
       "../image.d88",
       true});
  cases.push_back({"/dev/zero as the image: 64 blank disks, at once",
                   nullptr,
                   {"/dev/zero"},
                   "",
                   "",
                   0,
                   NoFiles,
                   nullptr,
                   Streams::kSeparate,
                   "",
                   true});
  cases.push_back({"/dev/zero through a pipe: copied only as far as read, at once",
                   nullptr,
                   {"/dev/stdin"},
                   "",
                   "",
                   0,
                   NoFiles,
                   nullptr,
                   Streams::kSeparate,
                   "/dev/zero",
                   true});
  cases.push_back({"a pipe with no temporary folder to copy it into: cannot be opened",
                   TwoDiskImage,
                   {"/dev/stdin"},
                   "",
                   kOpenError,
                   1,
                   NoFiles,
                   nullptr,
                   Streams::kSeparate,
                   "../image.d88",
                   true,
                   "TMPDIR=/nonexistent/folder"});
  cases.push_back({"standard output lost: the files are cut, the loss reported", TwoDiskImage,
                   kImageArg, "", kStdoutError, 2, TwoDiskFiles, nullptr, Streams::kOutputLost});
  // Standard output is buffered in a file and standard error is not: each
  // complaint still comes right after the name of the file it is about.
  cases.push_back(
      {"merged streams: create and write complaints follow their names",
       [] { return ProgramDisk(10).Build(); }, kImageArg,
       kProgramDisk + "DEMO\n" + CreateError("DEMO") + "P1\n" + WriteError("P1") + "P2\n", "", 2,
       [] {
         return Files{{"P2", ProgramDisk(10).Run(9, 9, 8)}};
       },
       [](const fs::path& dir) {
         fs::create_directory(dir / "DEMO");
         fs::create_symlink("/dev/full", dir / "P1");
       },
       Streams::kMerged});
  cases.push_back(
      {"merged streams: the refusal to write the image follows its name",
       TwoDiskImage,
       {"P1"},
       kProgramDisk + "DEMO\nP1\n" + IsTheImage("P1") + "P2\n" + kUserFiles,
       "",
       2,
       [] {
         Files files = TwoDiskFiles();
         files["P1"] = TwoDiskImage();
         return files;
       },
       [](const fs::path& dir) { fs::copy_file(dir.parent_path() / "image.d88", dir / "P1"); },
       Streams::kMerged});
  cases.push_back({"output DEMO a FIFO without a reader: reported at once, no wait", TwoDiskImage,
                   kImageArg, kProgramFiles + kUserFiles, CreateError("DEMO"), 2,
                   [] {
                     Files files = TwoDiskFiles();
                     files.erase("DEMO");
                     return files;
                   },
                   [](const fs::path& dir) { ASSERT_EQ(mkfifo((dir / "DEMO").c_str(), 0600), 0); },
                   Streams::kSeparate, "", true});
  cases.push_back({"longer and shorter files of the same names are replaced", TwoDiskImage,
                   kImageArg, kProgramFiles + kUserFiles, "", 0, TwoDiskFiles,
                   [](const fs::path& dir) {
                     WriteBytes((dir / "M1").string(), Bytes(5000, 0xAA));
                     WriteBytes((dir / "DEMO").string(), Bytes(100, 0xAA));
                   }});
}

// Names outside the ANSI code page, which Windows opens only by their wide
// spelling: the image as ../NAME cuts as under any other name.
void AddWideNameCases(std::vector<CliCase>& cases) {
  using namespace expected;
  const struct {
    const char* what;
    const char* name;
  } kWideNames[] = {{"image named in katakana", "ゲーム.d88"},
                    {"image named in hangul", "한글.d88"},
                    {"image in a folder named in hangul", "한글/ゲーム.d88"}};
  for (const auto& wide : kWideNames) {
    cases.push_back({wide.what,
                     TwoDiskImage,
                     {std::string("../") + wide.name},
                     kProgramFiles + kUserFiles,
                     "",
                     0,
                     TwoDiskFiles,
                     CopyImageTo(wide.name)});
  }
}

std::vector<CliCase> Cases() {
  using namespace expected;
  std::vector<CliCase> cases = {
      {"no argument", nullptr, {}, "", kUsage, 1, NoFiles},
      {"two arguments",
       [] { return ProgramDisk().Build(); },
       {"../image.d88", "x"},
       "",
       kUsage,
       1,
       NoFiles},
      {"image that does not exist", nullptr, {"missing.d88"}, "", kOpenError, 1, NoFiles},
      {"help", nullptr, {"--help"}, kHelp, "", 0, NoFiles},
      {"short help", nullptr, {"-h"}, kHelp, "", 0, NoFiles},
      {"version", nullptr, {"--version"}, "d88pick " PROJECT_VERSION "\n", "", 0, NoFiles},
      {"help with standard output lost",
       nullptr,
       {"--help"},
       "",
       kStdoutError,
       2,
       NoFiles,
       nullptr,
       Streams::kOutputLost},
      {"help with an image: usage",
       [] { return ProgramDisk().Build(); },
       {"--help", "../image.d88"},
       "",
       kUsage,
       1,
       NoFiles},
      {"image named -game.d88 reads as an option: usage",
       [] { return ProgramDisk().Build(); },
       {"-game.d88"},
       "",
       kUsage,
       1,
       [] {
         return Files{{"-game.d88", ProgramDisk().Build()}};
       },
       CopyImageTo("work/-game.d88")},
      {"image named -game.d88 given as ./-game.d88",
       [] { return ProgramDisk().Build(); },
       {"./-game.d88"},
       kProgramFiles,
       "",
       0,
       [] {
         return Merge(ProgramFiles(ProgramDisk()), {{"-game.d88", ProgramDisk().Build()}});
       },
       CopyImageTo("work/-game.d88")},
      {"file shorter than a header", [] { return Bytes(687, 0); }, kImageArg, "", "", 0, NoFiles},
      {"program disk", [] { return ProgramDisk().Build(); }, kImageArg, kProgramFiles, "", 0,
       [] { return ProgramFiles(ProgramDisk()); }},
      {"user disk", [] { return UserDisk().Build(); }, kImageArg, kUserFiles, "", 0,
       [] { return UserFiles(UserDisk()); }},
      {"program disk then user disk",
       [] {
         return Join({ProgramDisk().Build(), UserDisk().Build()});
       },
       kImageArg, kProgramFiles + kUserFiles, "", 0,
       [] { return Merge(ProgramFiles(ProgramDisk()), UserFiles(UserDisk())); }},
      {"user disk then program disk",
       [] {
         return Join({UserDisk().Build(), ProgramDisk().Build()});
       },
       kImageArg, kUserFiles + kProgramFiles, "", 0,
       [] { return Merge(ProgramFiles(ProgramDisk()), UserFiles(UserDisk())); }},
      {"two program disks: the second's files remain",
       [] {
         return Join({ProgramDisk().Build(), Salted(ProgramDisk(), 0x5A).Build()});
       },
       kImageArg, kProgramFiles + kProgramFiles, "", 0,
       [] { return ProgramFiles(Salted(ProgramDisk(), 0x5A)); }},
      {"two user disks: the second is passed over in silence",
       [] {
         return Join({UserDisk().Build(), Salted(UserDisk(), 0x5A).Build()});
       },
       kImageArg, kUserFiles, "", 0, [] { return UserFiles(UserDisk()); }},
      {"size field 0: 64 disks, none with a record inside its size, all passed over",
       [] {
         Disk disk = ProgramDisk(10);
         disk.sizeField = 0;
         return disk.Build();
       },
       kImageArg, "", "", 0, NoFiles},
      {"user disk without track 4: M7 to M9 at full length, zero filled",
       [] { return WithoutTrack(UserDisk(), 4).Build(); }, kImageArg, kUserFiles,
       ShortRead("M7", 1792, 1536) + ShortRead("M8", 1792, 0) + ShortRead("M9", 1792, 0), 2,
       [] {
         Files files = UserFiles(UserDisk());
         files["M7"] = PaddedTo(UserDisk().Run(3, 11, 6), 1792);
         files["M8"] = Bytes(1792, 0);
         files["M9"] = Bytes(1792, 0);
         return files;
       }},
      {"program disk without track 9: P2 is zeros, not an earlier read's bytes",
       [] { return WithoutTrack(ProgramDisk(), 9).Build(); }, kImageArg, kProgramFiles,
       ShortRead("P2", 2048, 0), 2,
       [] {
         Files files = ProgramFiles(ProgramDisk());
         files["P2"] = Bytes(2048, 0);
         return files;
       }},
      {"unreadable identifying sector after a user disk: a program disk, not the stale byte",
       [] {
         return Join({UserDiskEndingIn2().Build(), WithoutTrack(UserDisk(), 1).Build()});
       },
       kImageArg, kUserFiles + kProgramFiles, "", 0,
       [] {
         return Merge(UserFiles(UserDiskEndingIn2()), ProgramFiles(WithoutTrack(UserDisk(), 1)));
       }},
      {"image ending inside DEMO",
       [] {
         const Bytes whole = ProgramDisk(3).Build();
         const size_t cut = RecordOffset(0, 2, 3) + kRecordHeaderSize + 100;
         return Bytes(whole.begin(), whole.begin() + static_cast<long>(cut));
       },
       kImageArg, kProgramFiles, ShortRead("DEMO", 4096, 512) + ShortRead("P2", 2048, 0), 2,
       [] {
         const Disk disk = ProgramDisk(3);
         Bytes demo = disk.Run(2, 1, 3);
         demo.resize(512 + 100);
         return Files{
             {"DEMO", PaddedTo(demo, 4096)}, {"P1", disk.Run(0, 8, 8)}, {"P2", Bytes(2048, 0)}};
       }},
      {"DEMO cannot be created: the others still are", [] { return ProgramDisk().Build(); },
       kImageArg, kProgramFiles, CreateError("DEMO"), 2,
       [] {
         Files files = ProgramFiles(ProgramDisk());
         files.erase("DEMO");
         return files;
       },
       [](const fs::path& dir) { fs::create_directory(dir / "DEMO"); }},
      {"P1 cannot be written", [] { return ProgramDisk().Build(); }, kImageArg, kProgramFiles,
       WriteError("P1"), 2,
       [] {
         Files files = ProgramFiles(ProgramDisk());
         files.erase("P1");
         return files;
       },
       [](const fs::path& dir) { fs::create_symlink("/dev/full", dir / "P1"); }},
  };
  AddImageAsOutputCases(cases);
  AddBlankDiskCases(cases);
  AddStreamCases(cases);
  AddWideNameCases(cases);
  return cases;
}

void PrintTo(const CliCase& c, std::ostream* os) { *os << c.what; }

class CliTest : public ::testing::TestWithParam<CliCase> {};

Files RegularFilesIn(const fs::path& dir) {
  Files files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      files[entry.path().filename().string()] = ReadBytes(entry.path().string());
    }
  }
  return files;
}

TEST_P(CliTest, PrintsWritesAndExitsExactlyAsExpected) {
  const CliCase& c = GetParam();
  if (c.nativeOnly && UnderEmulator()) GTEST_SKIP() << "needs the native build";
  const Scratch scratch;
  const fs::path& work = scratch.work;
  if (c.image) {
    ASSERT_TRUE(scratch.PutImage(c.image()));
  }
  if (c.prepare) c.prepare(work);

  const RunResult result = RunIn(work, CommandFor("D88PICK_COMMAND", D88PICK_PATH), c.args,
                                 c.streams, c.pipeFrom, c.environment);

  if (c.image) {
    EXPECT_TRUE(ReadBytes(scratch.root.File("image.d88")) == c.image()) << "the image changed";
  }
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(result.err, c.err);
  const Files expectedFiles = c.files();
  const Files left = RegularFilesIn(work);
  std::vector<std::string> expectedNames, leftNames;
  for (const auto& entry : expectedFiles) expectedNames.push_back(entry.first);
  for (const auto& entry : left) leftNames.push_back(entry.first);
  ASSERT_EQ(leftNames, expectedNames);
  for (const auto& [name, bytes] : expectedFiles) {
    EXPECT_EQ(left.at(name).size(), bytes.size()) << name;
    EXPECT_TRUE(left.at(name) == bytes) << name << " differs";
  }
}

TEST(CliStreams, EachComplaintFollowsItsFileNameWhenStreamsAreMerged) {
  const Scratch scratch;
  ASSERT_TRUE(scratch.PutImage(WithoutTrack(UserDisk(), 4).Build()));
  const RunResult result = RunIn(scratch.work, CommandFor("D88PICK_COMMAND", D88PICK_PATH),
                                 {"../image.d88"}, Streams::kMerged);
  using expected::ShortRead;
  EXPECT_EQ(result.out, expected::kUserDisk + "M1\nM2\nM3\nM4\nM5\nM6\nM7\n" +
                            ShortRead("M7", 1792, 1536) + "M8\n" + ShortRead("M8", 1792, 0) +
                            "M9\n" + ShortRead("M9", 1792, 0));
  EXPECT_EQ(result.status, 2);
}

INSTANTIATE_TEST_SUITE_P(D88pick, CliTest, ::testing::ValuesIn(Cases()), CaseName());

// On a terminal the Japanese messages come in the locale's charset (UTF-8 in
// the C locale, which tells nothing of the terminal); into pipes and files
// they stay Shift_JIS bytes, which the rows above hold.
struct TerminalCase {
  std::string what;
  std::string environment;
};

void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.what; }

class CliTerminalTest : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(CliTerminalTest, MessagesArriveInTheTerminalsCharset) {
  if (UnderEmulator()) GTEST_SKIP() << "a pseudo-terminal is no Windows console";
  const Scratch scratch;
  ASSERT_TRUE(
      scratch.PutImage(Join({ProgramDisk(10).Build(), WithoutTrack(UserDisk(), 4).Build()})));
  const RunResult result = RunOnTerminal(scratch.work, CommandFor("D88PICK_COMMAND", D88PICK_PATH),
                                         {"../image.d88"}, GetParam().environment);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out,
            "プログラムディスクからファイルを切り出します.\nDEMO\nP1\nP2\n"
            "ユーザディスクまたはシナリオディスクからファイルを切り出します.\n"
            "M1\nM2\nM3\nM4\nM5\nM6\nM7\nM8\nM9\n");
  EXPECT_EQ(result.err,
            "M7: 1792 バイトのうち 1536 バイトしか読み込めませんでした.\n"
            "M8: 1792 バイトのうち 0 バイトしか読み込めませんでした.\n"
            "M9: 1792 バイトのうち 0 バイトしか読み込めませんでした.\n");
  EXPECT_EQ(RegularFilesIn(scratch.work).size(), 12u);
}

TEST(CliTerminal, AnOpenErrorArrivesInTheTerminalsCharset) {
  if (UnderEmulator()) GTEST_SKIP() << "a pseudo-terminal is no Windows console";
  const Scratch scratch;
  const RunResult result = RunOnTerminal(scratch.work, CommandFor("D88PICK_COMMAND", D88PICK_PATH),
                                         {"missing.d88"}, "LANG=C.UTF-8");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "ファイルをオープンできません.\n");
}

INSTANTIATE_TEST_SUITE_P(D88pick, CliTerminalTest,
                         ::testing::Values(TerminalCase{"UTF-8 locale", "LANG=C.UTF-8"},
                                           TerminalCase{"C locale", "LC_ALL=C"},
                                           TerminalCase{"no locale at all", ""}),
                         CaseName());

}  // namespace
