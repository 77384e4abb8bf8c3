// d88put's patches end to end: a patch made on one built image and applied
// to the same disks in other containers, with the lines and NEW that a
// folder of the changed files gives; the refusals of a patch that does not
// fit; the IPS files applied back; the patch and IPS files as outputs that
// are not replaced unasked.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "builder/d88_builder.h"
#include "support/command_row.h"
#include "support/expected_files.h"
#include "support/ips_reader.h"
#include "support/reason_images.h"
#include "support/run_command.h"

namespace fs = std::filesystem;

namespace {

using ips::ApplyIps;
using ips::IpsApplied;

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Every one of from in text, replaced by to.
std::string ReplacedEvery(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string PutCommand() { return CommandFor("D88PUT_COMMAND", D88PUT_PATH); }
std::string PickCommand() { return CommandFor("D88PICK_COMMAND", D88PICK_PATH); }

Disk Program() { return ProgramDisk(10); }
Disk User() { return UserDisk(5); }
Bytes AsBuilt() { return Join({Program().Build(), User().Build()}); }

Disk Renamed(Disk disk) {
  disk.name = "ANOTHER NAME";
  disk.writeProtect = 0x10;
  return disk;
}

Disk Reversed(Disk disk) {
  for (auto& [slot, records] : disk.tracks) std::reverse(records.begin(), records.end());
  return disk;
}

// The same disks in other containers, by name.
const std::vector<std::pair<std::string, Bytes>>& Copies() {
  static const std::vector<std::pair<std::string, Bytes>> copies = {
      {"as_built", AsBuilt()},
      {"table_of_160_slots",
       Join({reason::OlderTableForm(Program()), reason::OlderTableForm(User())})},
      {"another_name", Join({Renamed(Program()).Build(), Renamed(User()).Build()})},
      {"reversed_record_order", Join({Reversed(Program()).Build(), Reversed(User()).Build()})},
      {"user_disk_first", Join({User().Build(), Program().Build()})},
  };
  return copies;
}

// The files cut, with DEMO's first and last bytes, a stretch of P2 and one
// of M3 across two sectors changed.
Files EditedFiles() {
  Files files = Merge(ProgramFiles(Program()), UserFiles(User()));
  files["DEMO"][0] ^= 0xFF;
  files["DEMO"][4095] ^= 0xFF;
  for (size_t k = 250; k < 262; ++k) files["M3"][k] = static_cast<uint8_t>('a' + k % 26);
  for (size_t k = 100; k < 104; ++k) files["P2"][k] = 0;
  return files;
}

Files Only(const Files& files, const std::vector<std::string>& names) {
  Files some;
  for (const std::string& name : names) some[name] = files.at(name);
  return some;
}

const std::vector<std::string> kChanged = {"DEMO", "P2", "M3"};

void PutFiles(const fs::path& dir, const Files& files) {
  fs::create_directories(dir);
  for (const auto& [name, bytes] : files) ASSERT_TRUE(WriteBytes((dir / name).string(), bytes));
}

// A scratch root holding the built image, the edited files in edits/, and
// the patch made of them as patch.json, with its IPS files in ips/.
struct PatchScratch {
  Scratch scratch;
  fs::path root = scratch.root.path();
  RunResult making;

  PatchScratch() {
    scratch.PutImage(AsBuilt());
    PutFiles(root / "edits", EditedFiles());
    fs::create_directory(root / "ips");
    making = RunIn(scratch.work, PutCommand(),
                   {"--from", "../edits", "--make-patch", "../patch.json", "--export-ips", "../ips",
                    "../image.d88"});
  }
  fs::path Path(const std::string& name) const { return root / name; }
};

TEST(MakePatch, WritesThePatchAndAnIpsFileForEachChangedFile) {
  const PatchScratch s;
  EXPECT_EQ(s.making.status, 0) << s.making.err;
  EXPECT_EQ(s.making.err, "");
  const std::string out = s.making.out;
  EXPECT_NE(out.find("DEMO  disk 0, slot 2 C1 H0 R1, 16 sectors: changed, 2 bytes\n"),
            std::string::npos);
  EXPECT_NE(out.find("../ips/DEMO.ips written\n../ips/P2.ips written\n../ips/M3.ips written\n"
                     "../patch.json written: 18 bytes differ from ../image.d88\n"),
            std::string::npos)
      << out;
  const std::string text = [&] {
    const Bytes bytes = ReadBytes(s.Path("patch.json").string());
    return std::string(bytes.begin(), bytes.end());
  }();
  EXPECT_NE(text.find("\"path\": \"image.d88\""), std::string::npos);
  EXPECT_NE(text.find("{\"index\": 1, \"kind\": \"user\", \"name_hex\": \"55534552\"}"),
            std::string::npos);
  const Files original = Merge(ProgramFiles(Program()), UserFiles(User()));
  const Files edited = EditedFiles();
  for (const std::string& name : kChanged) {
    SCOPED_TRACE(name);
    const std::optional<IpsApplied> applied =
        ApplyIps(ReadBytes(s.Path("ips/" + name + ".ips").string()), original.at(name));
    ASSERT_TRUE(applied);
    EXPECT_TRUE(applied->file == edited.at(name));
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(s.Path("ips")), fs::directory_iterator()), 3);
}

class PatchCopyTest : public ::testing::TestWithParam<size_t> {};

// The patch made on the built image applies to each copy, with the lines
// that a folder of the changed files gives (a file the patch leaves alone
// is said to be so, where the folder's is missing), and d88pick then cuts
// the edited files from NEW.
TEST_P(PatchCopyTest, ThePatchAppliesAndGivesTheEditedFiles) {
  const auto& [name, copy] = Copies()[GetParam()];
  const PatchScratch s;
  ASSERT_EQ(s.making.status, 0) << s.making.err;
  ASSERT_TRUE(WriteBytes(s.Path("copy.d88").string(), copy));
  PutFiles(s.Path("changed"), Only(EditedFiles(), kChanged));

  const RunResult patched =
      RunIn(s.scratch.work, PutCommand(), {"../copy.d88", "new.d88", "--patch", "../patch.json"});
  const RunResult byFolder =
      RunIn(s.scratch.work, PutCommand(), {"--from", "../changed", "../copy.d88", "folder.d88"});

  EXPECT_EQ(patched.status, 0) << patched.err;
  EXPECT_EQ(patched.err, "");
  EXPECT_EQ(patched.out,
            ReplacedEvery(Replaced(byFolder.out, "folder.d88", "new.d88"),
                          "missing: its sectors stay as they are", "not in the patch: unchanged"));
  EXPECT_TRUE(ReadBytes((s.scratch.work / "new.d88").string()) ==
              ReadBytes((s.scratch.work / "folder.d88").string()));
  const fs::path cut = s.Path("cut");
  fs::create_directory(cut);
  RunIn(cut, PickCommand(), {"../work/new.d88"});
  EXPECT_TRUE(RegularFilesIn(cut) == EditedFiles());
}

INSTANTIATE_TEST_SUITE_P(Copies, PatchCopyTest, ::testing::Range(size_t{0}, Copies().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return Copies()[info.param].first;
                         });

// What the patch made on the built image guards, as the lines show bytes.
std::string Hex(const Bytes& bytes, size_t from, size_t count) {
  std::string text;
  for (size_t k = from; k < from + count; ++k) {
    char pair[4];
    std::snprintf(pair, sizeof pair, k == from ? "%02x" : " %02x", bytes[k]);
    text += pair;
  }
  return text;
}

// Where byte k of M3 lies in the built image: its run starts at slot 1 R15.
size_t M3Byte(size_t k) {
  const size_t sector = 14 + k / 256;
  return RecordOffset(Program().Build().size(), 1 + static_cast<int>(sector / 16),
                      1 + static_cast<int>(sector % 16)) +
         kRecordHeaderSize + k % 256;
}

struct ApplyCase {
  std::string what;
  std::function<Bytes(const fs::path& root)> image;  // ../target.d88
  std::function<void(const fs::path& root)> prepare;
  std::vector<std::string> args;
  int status;
  std::string err;
  bool newEqualsImage = false;
};

TEST(ApplyPatch, RefusesAPatchThatDoesNotFitAndSaysAnAppliedOne) {
  const Files original = Merge(ProgramFiles(Program()), UserFiles(User()));
  const Files edited = EditedFiles();
  const std::vector<std::string> apply = {"../target.d88", "new.d88", "--patch", "../patch.json"};
  const std::string nothing = "d88put: nothing written\n";
  const int runs = [] {
    const PatchScratch s;
    const Bytes bytes = ReadBytes(s.Path("patch.json").string());
    const std::string text(bytes.begin(), bytes.end());
    int count = 0;
    for (size_t at = text.find("\"offset\""); at != std::string::npos;
         at = text.find("\"offset\"", at + 1)) {
      ++count;
    }
    return count;
  }();
  const std::vector<ApplyCase> cases = {
      {"a guarded byte that is neither its from nor its to",
       [](const fs::path&) {
         Bytes image = AsBuilt();
         image[M3Byte(253)] = 0x01;
         return image;
       },
       nullptr, apply, 1,
       "d88put: ../patch.json does not fit ../target.d88: M3 at 0x00fd holds 01 " +
           Hex(original.at("M3"), 254, 8) + ", where the patch expects " +
           Hex(original.at("M3"), 253, 9) + "\n" + nothing},
      {"a patch partly applied",
       [](const fs::path& root) { return ReadBytes((root / "work" / "partly.d88").string()); },
       nullptr, apply, 1,
       "d88put: ../patch.json is partly applied to ../target.d88: M3 at 0x00fa holds " +
           Hex(edited.at("M3"), 250, 12) + ", where the patch expects " +
           Hex(original.at("M3"), 250, 12) + " (1 of " + std::to_string(runs) +
           " runs hold their new bytes)\n" + nothing},
      {"a patch for a user disk on a program disk",
       [](const fs::path&) { return Program().Build(); }, nullptr, apply, 1,
       "d88put: ../patch.json changes M3, but ../target.d88 has no user or scenario disk\n" +
           nothing},
      {"a file of another length, refused as the patch is read",
       [](const fs::path&) { return AsBuilt(); },
       [](const fs::path& root) {
         const Bytes bytes = ReadBytes((root / "patch.json").string());
         const std::string text = Replaced(std::string(bytes.begin(), bytes.end()),
                                           "\"length\": 2048", "\"length\": 2047");
         WriteBytes((root / "patch.json").string(), Bytes(text.begin(), text.end()));
       },
       apply, 1,
       "d88put: ../patch.json is not a patch: line 24, column 17: a length other than its "
       "file's\n" +
           nothing},
      {"no patch at all", [](const fs::path&) { return AsBuilt(); },
       [](const fs::path& root) {
         WriteBytes((root / "patch.json").string(), {'[', ']'});
       },
       apply, 1,
       "d88put: ../patch.json is not a patch: line 1, column 1: expected an object\n" + nothing},
      {"a patch that is not there", [](const fs::path&) { return AsBuilt(); },
       [](const fs::path& root) { fs::remove(root / "patch.json"); }, apply, 1,
       "d88put: cannot read ../patch.json: No such file or directory\n" + nothing},
      {"an applied patch: NEW is the image",
       [](const fs::path& root) { return ReadBytes((root / "work" / "done.d88").string()); },
       nullptr, apply, 0, "", true},
  };
  for (const ApplyCase& c : cases) {
    SCOPED_TRACE(c.what);
    const PatchScratch s;
    ASSERT_EQ(s.making.status, 0) << s.making.err;
    PutFiles(s.Path("some"), Only(edited, {"M3"}));
    RunIn(s.scratch.work, PutCommand(), {"--from", "../some", "../image.d88", "partly.d88"});
    RunIn(s.scratch.work, PutCommand(), {"--from", "../edits", "../image.d88", "done.d88"});
    const Bytes image = c.image(s.root);
    ASSERT_TRUE(WriteBytes(s.Path("target.d88").string(), image));
    if (c.prepare) c.prepare(s.root);

    const RunResult result = RunIn(s.scratch.work, PutCommand(), c.args);

    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    const fs::path made = s.scratch.work / "new.d88";
    EXPECT_EQ(fs::exists(made), c.status == 0);
    if (c.newEqualsImage) {
      EXPECT_EQ(result.out.rfind("../patch.json is already applied to ../target.d88: nothing "
                                 "changes\n",
                                 0),
                0u)
          << result.out;
      EXPECT_NE(result.out.find("M3    disk 1, slot 1 C0 H1 R15, 7 sectors: unchanged\n"),
                std::string::npos);
      EXPECT_NE(result.out.find("new.d88 written: 0 bytes differ from ../target.d88\n"),
                std::string::npos);
      EXPECT_TRUE(ReadBytes(made.string()) == image);
    }
  }
}

struct OutputCase {
  std::string what;
  std::vector<std::string> args;
  int status;
  std::string err;
  bool patchKept;             // the patch.json made first is still there as it was
  bool patchRemoved = false;  // patch.json is removed first
  bool imageAsIps = false;    // ips/DEMO.ips is a copy of the image first
};

// The patch and the IPS files are outputs as NEW is: an existing one is
// replaced only with --force; and the options go together only as they can.
TEST(MakePatch, ReplacesAnExistingFileOnlyWhenForcedAndTakesOnlyFittingOptions) {
  const std::string usage =
      "Usage: d88put [--from DIR] [--dry-run] [-f] IMAGE [NEW]\n"
      "       d88put [--dry-run] [-f] --patch PATCH IMAGE [NEW]\n"
      "       d88put [--from DIR] [-f] --make-patch PATCH [--export-ips DIR] IMAGE\n";
  auto wrong = [&](const std::string& reason) { return WrongLine("d88put", reason, usage); };
  const std::vector<std::string> make = {"--from", "../edits", "--make-patch", "../patch.json",
                                         "../image.d88"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = make;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const std::vector<OutputCase> cases = {
      {"an existing patch", make, 1,
       "d88put: ../patch.json exists: -f or --force replaces it\nd88put: nothing written\n", true},
      {"an existing patch, forced", with({"-f"}), 0, "", false},
      {"an existing IPS file", with({"--export-ips", "../ips"}), 1,
       "d88put: ../ips/DEMO.ips exists: -f or --force replaces it\nd88put: nothing written\n",
       false, true},
      {"existing IPS files, forced", with({"--export-ips", "../ips", "--force"}), 0, "", false},
      {"an IPS file that is the image, forced",
       {"--from", "../edits", "-f", "--make-patch", "../patch.json", "--export-ips", "../ips",
        "../ips/DEMO.ips"},
       1,
       "d88put: ../ips/DEMO.ips is ../ips/DEMO.ips itself, by its name or a link\n"
       "d88put: nothing written\n",
       true,
       false,
       true},
      // A folder for the IPS files that is not there, or is a file: the patch
      // is kept as it was, and the line names the folder.
      {"IPS files into a missing folder, forced", with({"-f", "--export-ips", "../nowhere"}), 1,
       "d88put: cannot write ../nowhere: No such file or directory\nd88put: nothing written\n",
       true},
      {"IPS files into a file, forced", with({"-f", "--export-ips", "../image.d88"}), 1,
       "d88put: cannot write ../image.d88: Not a directory\nd88put: nothing written\n", true},
      // A wrong command line: its reason, then the usage lines alone.
      {"--patch with --make-patch", with({"--patch", "../patch.json"}), 1,
       wrong("--patch and --make-patch exclude each other"), true},
      {"--make-patch with NEW", with({"new.d88"}), 1,
       wrong("too many names: NEW is not taken with --make-patch"), true},
      {"--make-patch with --dry-run", with({"--dry-run"}), 1,
       wrong("--make-patch and --dry-run exclude each other"), true},
      {"--export-ips alone",
       {"--export-ips", "../ips", "../image.d88"},
       1,
       wrong("--export-ips needs --make-patch"),
       true},
      {"--patch with --from",
       {"--from", "../edits", "--patch", "../patch.json", "../image.d88"},
       1,
       wrong("--patch and --from exclude each other"),
       true},
      {"an empty --make-patch",
       {"--make-patch", "", "../image.d88"},
       1,
       wrong("--make-patch needs a value"),
       true},
      {"an empty --export-ips", with({"--export-ips", ""}), 1, wrong("--export-ips needs a value"),
       true},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.what);
    const PatchScratch s;
    ASSERT_EQ(s.making.status, 0);
    const Bytes patch = ReadBytes(s.Path("patch.json").string());
    if (c.imageAsIps)
      fs::copy_file(s.Path("image.d88"), s.Path("ips/DEMO.ips"),
                    fs::copy_options::overwrite_existing);
    // The IPS refusal: the patch itself may be replaced, an IPS file not.
    const Bytes ips = ReadBytes(s.Path("ips/DEMO.ips").string());
    if (c.patchRemoved) fs::remove(s.Path("patch.json"));

    const RunResult result = RunIn(s.scratch.work, PutCommand(), c.args);

    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_TRUE(ReadBytes(s.Path("ips/DEMO.ips").string()) == ips);
    if (c.patchKept) {
      EXPECT_TRUE(ReadBytes(s.Path("patch.json").string()) == patch);
    }
    // A refusal over an IPS file writes no patch either.
    if (c.patchRemoved) {
      EXPECT_FALSE(fs::exists(s.Path("patch.json")));
    }
    EXPECT_TRUE(fs::is_empty(s.scratch.work));
  }
}

}  // namespace
