// d88put's patches end to end: a patch made on one built image and applied
// to the same disks in other containers, with the lines and NEW that a
// folder of the changed files gives; the refusals of a patch that does not
// fit; the IPS and BPS files applied back, by the tests' own readers and by
// d88put --patch DIR; the patch and its files as outputs that are not
// replaced unasked, in folders made for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "builder/d88_builder.h"
#include "host/digest.h"
#include "support/bps_reader.h"
#include "support/command_row.h"
#include "support/expected_files.h"
#include "support/ips_reader.h"
#include "support/reason_images.h"
#include "support/run_command.h"

namespace fs = std::filesystem;

namespace {

using ips::ApplyIps;
using ips::IpsApplied;

// Replaces the first occurrence and leaves later ones alone. When from is missing, the EXPECT
// records a failure and text comes back unchanged, so the test goes on to its own comparison and
// still shows what it got.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Every one of from in text, replaced by to.
std::string ReplacedEvery(std::string text, const std::string& from, const std::string& to) {
  // The search goes on after the text just put in, so a to that contains from is not replaced
  // again and the loop ends. The argument from must not be empty, since an empty string is found
  // at every position. Unlike Replaced, finding nothing is no failure here.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string PutCommand() { return CommandFor("D88PUT_COMMAND", D88PUT_PATH); }
std::string PickCommand() { return CommandFor("D88PICK_COMMAND", D88PICK_PATH); }

Disk Program() { return ProgramDisk(10); }
Disk User() { return UserDisk(5); }
// The program disk comes first and the user disk second, so DEMO's disk is disk 0 in the expected
// lines and M3's is disk 1. M3Byte counts on this order as well.
Bytes AsBuilt() { return Join({Program().Build(), User().Build()}); }

// Changes the disk's name and write protection and none of its tracks. The disk is taken by value,
// so the caller's stays as it was. A patch tied to either field would fail on this copy.
Disk Renamed(Disk disk) {
  disk.name = "ANOTHER NAME";
  disk.writeProtect = 0x10;
  return disk;
}

// Turns round the order of the records within each track and leaves their contents alone. A patch
// that found its sectors by their place in the container, and not by the numbers they carry, would
// write into the wrong ones.
Disk Reversed(Disk disk) {
  for (auto& [slot, records] : disk.tracks) std::reverse(records.begin(), records.end());
  return disk;
}

// The same disks in other containers, by name.
const std::vector<std::pair<std::string, Bytes>>& Copies() {
  // A local static is built once, at the first call, and lives to the end of the run. The suite's
  // instantiation, its naming function and the tests can therefore all index the same vector and
  // hold references into it. In user_disk_first the user disk is disk 0, although the patch notes
  // it as index 1, so the index alone cannot pick the disk.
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
  // The edits add up to the 18 bytes that the patch's last line reports: 2 in DEMO, 4 in P2 and 12
  // in M3. A changed edit here also changes the counts in the expected lines and the offsets in
  // the refusals.
  Files files = Merge(ProgramFiles(Program()), UserFiles(User()));
  // An exclusive or with 0xFF changes the byte whatever it holds, so the two edits of DEMO cannot
  // vanish if the built contents change.
  files["DEMO"][0] ^= 0xFF;
  files["DEMO"][4095] ^= 0xFF;
  // Bytes 250 to 255 end M3's first sector of 256 bytes and 256 to 261 begin its second, six in
  // each. The letters follow k % 26: 250 gives 16, which is 'q', 259 gives 'z', and 260 starts
  // again at 'a'.
  for (size_t k = 250; k < 262; ++k) files["M3"][k] = static_cast<uint8_t>('a' + k % 26);
  for (size_t k = 100; k < 104; ++k) files["P2"][k] = 0;
  return files;
}

// Copies the named files out of a full set. A name that the set lacks ends in an exception from
// at(), where operator[] would quietly add an empty file.
Files Only(const Files& files, const std::vector<std::string>& names) {
  Files some;
  for (const std::string& name : names) some[name] = files.at(name);
  return some;
}

// These are the files that EditedFiles changes, in the order in which the command lists them. The
// two must agree: the tests look for one IPS and one BPS file for each name here, and for no more.
const std::vector<std::string> kChanged = {"DEMO", "P2", "M3"};

// Makes missing parent folders too, and takes a folder that is there already. The ASSERT leaves
// this helper alone on a failed write: the calling test records the failure but runs on.
void PutFiles(const fs::path& dir, const Files& files) {
  fs::create_directories(dir);
  for (const auto& [name, bytes] : files) ASSERT_TRUE(WriteBytes((dir / name).string(), bytes));
}

// A scratch root holding the built image, the edited files in edits/, and
// the patch made of them as patch.json, with its IPS files in ips/ and its
// BPS files in bps/, which the command makes.
struct PatchScratch {
  Scratch scratch;
  // Members are initialised in the order of their declaration, so scratch has to stand above root,
  // which is taken from it.
  fs::path root = scratch.root.path();
  // A constructor cannot use gtest's ASSERT macros, which return from the function. The result is
  // kept instead, and each test checks its status before it builds on the patch.
  RunResult making;

  PatchScratch() {
    scratch.PutImage(AsBuilt());
    PutFiles(root / "edits", EditedFiles());
    // The ips folder is there before the run and bps is not, so this one run goes through both a
    // given folder and one that the command makes.
    fs::create_directory(root / "ips");
    // The command runs in the work folder and every path it gets leads out of it with "../".
    // Nothing is put into work itself, which the last test relies on when it expects that folder
    // to be empty.
    making = RunIn(scratch.work, PutCommand(),
                   {"--from", "../edits", "--make-patch", "../patch.json", "--export-ips", "../ips",
                    "--export-bps", "../bps", "../image.d88"});
  }
  fs::path Path(const std::string& name) const { return root / name; }
};

TEST(MakePatch, WritesThePatchAndAnIpsAndBpsFileForEachChangedFile) {
  const PatchScratch s;
  EXPECT_EQ(s.making.status, 0) << s.making.err;
  EXPECT_EQ(s.making.err, "");
  const std::string out = s.making.out;
  EXPECT_NE(out.find("DEMO  disk 0, slot 2 C1 H0 R1, 16 sectors: changed, 2 bytes\n"),
            std::string::npos);
  // The order is part of what is checked: the IPS files, then the BPS files, then PATCH last, with
  // the sum of the differing bytes, 2 + 4 + 12 = 18.
  EXPECT_NE(out.find("../ips/DEMO.ips written\n../ips/P2.ips written\n../ips/M3.ips written\n"
                     "../bps/DEMO.bps written\n../bps/P2.bps written\n../bps/M3.bps written\n"
                     "../patch.json written: 18 bytes differ from ../image.d88\n"),
            std::string::npos)
      << out;
  const std::string text = [&] {
    const Bytes bytes = ReadBytes(s.Path("patch.json").string());
    return std::string(bytes.begin(), bytes.end());
  }();
  // The patch notes the image by its file name alone, without the "../" that the command line
  // gave.
  EXPECT_NE(text.find("\"path\": \"image.d88\""), std::string::npos);
  EXPECT_NE(text.find("{\"index\": 1, \"kind\": \"user\", \"name_hex\": \"55534552\"}"),
            std::string::npos);
  // The original files are built afresh from the disks and not cut by d88pick, so this test does
  // not depend on the other command.
  const Files original = Merge(ProgramFiles(Program()), UserFiles(User()));
  const Files edited = EditedFiles();
  for (const std::string& name : kChanged) {
    SCOPED_TRACE(name);
    const std::optional<IpsApplied> applied =
        ApplyIps(ReadBytes(s.Path("ips/" + name + ".ips").string()), original.at(name));
    // An ASSERT, since the next line dereferences the optional, which must not be empty there.
    ASSERT_TRUE(applied);
    // Compared with == inside EXPECT_TRUE, so that a mismatch is reported as one line and not as a
    // dump of both files' bytes.
    EXPECT_TRUE(applied->file == edited.at(name));
    const Bytes bps = ReadBytes(s.Path("bps/" + name + ".bps").string());
    const bps::BpsApplied patched = bps::ApplyBps(bps, original.at(name));
    ASSERT_TRUE(patched.ok) << patched.refusal;
    EXPECT_TRUE(patched.target == edited.at(name));
    // Made on the file as d88pick cuts it: the edited file is refused by
    // the source's CRC-32, where the patch would be applied twice.
    EXPECT_EQ(bps::ApplyBps(bps, edited.at(name)).refusal, "source CRC-32");
  }
  // Three entries are the three changed files. A patch written for an unchanged file, or a
  // temporary file left behind, would raise the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(s.Path("ips")), fs::directory_iterator()), 3);
  EXPECT_EQ(std::distance(fs::directory_iterator(s.Path("bps")), fs::directory_iterator()), 3);
}

// A folder for the patches of files is made when it is missing, one level,
// and removed again when the run writes nothing there.
TEST(MakePatch, MakesAMissingFolderAndRemovesItWhenNothingIsWritten) {
  struct FolderCase {
    // More than a label: the loop compares this text to choose the failing PATCH path and the
    // check of the shared folder. Rewording those two rows without the comparisons below would
    // switch their special handling off.
    std::string what;
    std::vector<std::string> more;
    int status;
    std::string err;
    std::vector<std::string> folders;  // those there after the run, under the root
  };
  const std::string nothing = "d88put: nothing written\n";
  const std::vector<FolderCase> cases = {
      {"two new folders",
       {"--export-ips", "../new-ips", "--export-bps", "../new-bps"},
       0,
       "",
       {"new-ips", "new-bps"}},
      {"one new folder for both",
       {"--export-ips", "../both", "--export-bps", "../both"},
       0,
       "",
       {"both"}},
      {"a folder inside a missing one",
       {"--export-bps", "../missing/bps"},
       1,
       "d88put: cannot write ../missing/bps: No such file or directory\n" + nothing,
       {}},
      {"a file where the folder would be",
       {"--export-bps", "../image.d88"},
       1,
       "d88put: cannot write ../image.d88: Not a directory\n" + nothing,
       {}},
      // PATCH's own folder is missing: nothing is written, and the folder
      // made for the BPS files goes again.
      {"nothing written", {"--export-bps", "../gone"}, 1, "", {}},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row gets a fresh scratch root, so a folder that an earlier row made cannot pass for one
    // made by this row.
    const PatchScratch s;
    ASSERT_EQ(s.making.status, 0) << s.making.err;
    const bool patchFails = c.what == "nothing written";
    // The -f is needed because building the scratch has already written ../patch.json, and without
    // it the rows would be refused for that. The failing row aims PATCH at ../no, a folder that
    // does not exist.
    std::vector<std::string> args = {"--from", "../edits", "-f", "--make-patch",
                                     patchFails ? "../no/patch.json" : "../patch.json"};
    args.insert(args.end(), c.more.begin(), c.more.end());
    args.push_back("../image.d88");
    const RunResult result = RunIn(s.scratch.work, PutCommand(), args);
    EXPECT_EQ(result.status, c.status) << result.err;
    // This row's own err column is empty and not used. The line it must give names PATCH, which is
    // set just above and not in the row.
    if (patchFails) {
      EXPECT_EQ(result.err,
                "d88put: cannot write ../no/patch.json: No such file or directory\n" + nothing);
    } else {
      EXPECT_EQ(result.err, c.err);
    }
    for (const std::string& folder : c.folders) {
      EXPECT_TRUE(fs::is_directory(s.Path(folder))) << folder;
    }
    // This list holds the folders that the rows could make, at their top level. Those a row
    // expects must be there and all the others must not, so a new row with another folder needs
    // its name added here. For ../missing/bps it shows that the missing parent was not made.
    for (const char* missing : {"new-ips", "new-bps", "both", "missing", "gone"}) {
      const bool kept = std::find(c.folders.begin(), c.folders.end(), missing) != c.folders.end();
      EXPECT_EQ(fs::exists(s.Path(missing)), kept) << missing;
    }
    // Both formats can share a folder because their files differ in the extension: M3.ips and
    // M3.bps stand side by side.
    if (c.what == "one new folder for both") {
      EXPECT_TRUE(fs::exists(s.Path("both/M3.ips")));
      EXPECT_TRUE(fs::exists(s.Path("both/M3.bps")));
    }
  }
}

// The parameter is an index into Copies and not the image itself, which keeps whole disk images
// out of gtest's printed parameters.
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
  // The folder holds the changed files and no others, so that it says exactly as much as the patch
  // does. The remaining files are then missing in the one run and not in the patch in the other.
  PutFiles(s.Path("changed"), Only(EditedFiles(), kChanged));

  // The names come before --patch here, which also shows that an option may follow IMAGE and NEW.
  const RunResult patched =
      RunIn(s.scratch.work, PutCommand(), {"../copy.d88", "new.d88", "--patch", "../patch.json"});
  const RunResult byFolder =
      RunIn(s.scratch.work, PutCommand(), {"--from", "../changed", "../copy.d88", "folder.d88"});

  EXPECT_EQ(patched.status, 0) << patched.err;
  EXPECT_EQ(patched.err, "");
  // The folder run's lines are turned into the patch run's by two replacements: NEW's name, once,
  // and the words for a file that is not given, wherever they stand. Anything else that differs,
  // such as a sector, a count or the order, fails.
  EXPECT_EQ(patched.out,
            ReplacedEvery(Replaced(byFolder.out, "folder.d88", "new.d88"),
                          "missing: its sectors stay as they are", "not in the patch: unchanged"));
  EXPECT_TRUE(ReadBytes((s.scratch.work / "new.d88").string()) ==
              ReadBytes((s.scratch.work / "folder.d88").string()));
  // d88pick writes into the folder it runs in, so it gets an empty one of its own and reaches NEW
  // as ../work/new.d88.
  const fs::path cut = s.Path("cut");
  fs::create_directory(cut);
  RunIn(cut, PickCommand(), {"../work/new.d88"});
  // The whole set is compared, so an unchanged file that was damaged, a missing file or an extra
  // one fails as well as a wrong edit.
  EXPECT_TRUE(RegularFilesIn(cut) == EditedFiles());
}

// The range is taken from the vector's size, so a container added to Copies is tested without a
// change here. Its name becomes part of the test's name, where gtest takes letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Copies, PatchCopyTest, ::testing::Range(size_t{0}, Copies().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return Copies()[info.param].first;
                         });

// What the patch made on the built image guards, as the lines show bytes.
std::string Hex(const Bytes& bytes, size_t from, size_t count) {
  std::string text;
  for (size_t k = from; k < from + count; ++k) {
    // Room for the longest form, a space and two digits, and the closing null. The space goes
    // before each byte but the first, so 0x01 and 0xAB give "01 ab".
    char pair[4];
    std::snprintf(pair, sizeof pair, k == from ? "%02x" : " %02x", bytes[k]);
    text += pair;
  }
  return text;
}

// Where byte k of M3 lies in the built image: its run starts at slot 1 R15.
size_t M3Byte(size_t k) {
  // Sectors are counted from 0 at slot 1's R1, with 16 to a slot, so M3's first, R15, is 14. Byte
  // 253 stays in sector 14, which is slot 1 R15. Byte 512 is in sector 16, which is slot 2 R1.
  const size_t sector = 14 + k / 256;
  // The program disk's size is the base because the user disk follows it in AsBuilt. The offset
  // therefore holds for that image and not for copies with the disks or records in another order.
  return RecordOffset(Program().Build().size(), 1 + static_cast<int>(sector / 16),
                      1 + static_cast<int>(sector % 16)) +
         kRecordHeaderSize + k % 256;
}

struct ApplyCase {
  std::string what;
  // A function and not plain bytes, because some rows take an image that the loop has just made
  // with the command. It is called after those runs and before prepare.
  std::function<Bytes(const fs::path& root)> image;  // ../target.d88
  // Changes the patch once the target is written, right before the run under test. Rows that leave
  // the patch alone give nullptr, which the loop tests for.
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
  // Counts the "offset" keys of a patch made just for this. The refusal of a partly applied patch
  // names the total of runs, and taking it from the patch keeps the expected line right when the
  // edits change.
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
         // Byte 253 lies within the changed stretch 250 to 261, where the patch expects the
         // original byte or its edited 't', and 0x01 is neither. The expected line starts at that
         // byte, 0x00fd, and shows nine bytes, 253 to 261.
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
         // The new number has as many digits as the old, so the rest of the text stays in its
         // place. The line and column in the expected refusal follow the layout of the written
         // patch and move if that layout does.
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
         // An empty array is well-formed JSON, so the refusal is about the kind of value and not
         // about its syntax.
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
    // With M3 alone put in, this image has M3's new bytes but the old ones of DEMO and P2, which
    // is the partly applied state: 1 of the runs is there.
    RunIn(s.scratch.work, PutCommand(), {"--from", "../some", "../image.d88", "partly.d88"});
    RunIn(s.scratch.work, PutCommand(), {"--from", "../edits", "../image.d88", "done.d88"});
    // Must follow the two runs above, since image may read partly.d88 or done.d88, and must come
    // before prepare.
    const Bytes image = c.image(s.root);
    ASSERT_TRUE(WriteBytes(s.Path("target.d88").string(), image));
    if (c.prepare) c.prepare(s.root);

    const RunResult result = RunIn(s.scratch.work, PutCommand(), c.args);

    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    const fs::path made = s.scratch.work / "new.d88";
    // NEW is there exactly when the run succeeded, so a refusal must not leave a file behind, not
    // even a partial one.
    EXPECT_EQ(fs::exists(made), c.status == 0);
    if (c.newEqualsImage) {
      // The rfind from position 0 can match at the very start and nowhere else, so this checks
      // that the output begins with the line.
      EXPECT_EQ(result.out.rfind("../patch.json is already applied to ../target.d88: nothing "
                                 "changes\n",
                                 0),
                0u)
          << result.out;
      EXPECT_NE(result.out.find("M3    disk 1, slot 1 C0 H1 R15, 7 sectors: unchanged\n"),
                std::string::npos);
      EXPECT_NE(result.out.find("new.d88 written: 0 bytes differ from ../target.d88\n"),
                std::string::npos);
      // An applied patch is no reason to skip the output: NEW is still written, as a copy of the
      // image.
      EXPECT_TRUE(ReadBytes(made.string()) == image);
    }
  }
}

// Eight digits and the closing null fill the nine characters, with leading zeros kept. The sum
// comes from the tests' own bitwise CRC-32 and not from the command, so the two are checked
// against each other.
std::string Crc(const Bytes& bytes) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", bps::BitwiseCrc32(bytes));
  return text;
}

struct FolderApplyCase {
  std::string what;
  std::string folder;                                // given to --patch, under the root
  std::function<Bytes(const fs::path& root)> image;  // ../target.d88
  std::function<void(const fs::path& root)> prepare;
  int status;
  std::string err;
};

// A folder of IPS or BPS patches of single files, from d88put or any tool,
// goes through the one put as a folder of edited files does; a BPS patch
// made on another file, or already applied, is told by its CRC-32s.
TEST(ApplyFilePatches, PutsAFoldersPatchesBackOrSaysWhyNot) {
  const Files original = Merge(ProgramFiles(Program()), UserFiles(User()));
  const std::string nothing = "d88put: nothing written\n";
  // Other names and write protection around the same files: patches of single files must not
  // depend on the container they are put into.
  const auto other = [](const fs::path&) {
    return Join({Renamed(Program()).Build(), Renamed(User()).Build()});
  };
  // Writes a patch made by hand, first making the folder its name leads through, such as mine/
  // under the root.
  const auto put = [](const fs::path& root, const std::string& name, const Bytes& bytes) {
    fs::create_directories((root / name).parent_path());
    WriteBytes((root / name).string(), bytes);
  };
  // M3 as the image of the row for another M3 holds it. The expected line takes its CRC-32 from
  // here, so this change and the one to the image have to stay the same byte and the same value.
  Bytes otherM3 = original.at("M3");
  otherM3[0] ^= 0x55;
  // The patch gives 1792 bytes as its source length, which is M3's own, and 1800 as the target's.
  // The source length fits, so the refusal has to come from the length that it makes.
  const Bytes longer = bps::Patch(1792, 1800, "", bps::Action(0, 1792), 0, 0);
  const std::vector<FolderApplyCase> cases = {
      {"BPS files, on another container", "bps", other, nullptr, 0, ""},
      {"IPS files, unchecked", "ips", other, nullptr, 0, ""},
      {"BPS files already applied", "bps",
       [](const fs::path& root) { return ReadBytes((root / "work" / "done.d88").string()); },
       nullptr, 0, ""},
      {"a BPS file made on another M3", "bps",
       [&](const fs::path&) {
         Bytes image = AsBuilt();
         // Byte 0 is outside the stretch that the patch changes, so the bytes to be replaced are
         // all as expected. It takes the CRC-32 over the whole file to show that this is another
         // M3.
         image[M3Byte(0)] ^= 0x55;
         return image;
       },
       nullptr, 1,
       "d88put: ../bps/M3.bps does not fit ../target.d88: its M3 has CRC32 " + Crc(otherM3) +
           ", where the patch expects " + Crc(original.at("M3")) + "\n" + nothing},
      {"a BPS file of M3 for an image without a user disk", "bps",
       [](const fs::path&) { return Program().Build(); }, nullptr, 1,
       "d88put: ../bps/M3.bps changes M3, but ../target.d88 has no user or scenario disk\n" +
           nothing},
      {"both formats of one file", "bps", other,
       [](const fs::path& root) {
         // M3.bps is in the folder already, so the copy gives one file two patches, and neither is
         // to win silently over the other.
         fs::copy_file(root / "ips" / "M3.ips", root / "bps" / "M3.ips");
       },
       1,
       "d88put: ../bps holds both M3.ips and M3.bps: one patch of each file is taken\n" + nothing},
      {"a folder without patches", "empty", other,
       [](const fs::path& root) { fs::create_directory(root / "empty"); }, 1,
       "d88put: ../empty holds no patch of d88pick's files (NAME.ips or NAME.bps)\n" + nothing},
      {"an IPS record past the file's end", "mine", other,
       [&](const fs::path& root) {
         // An IPS record is a three-byte offset, a two-byte length and the data, high byte first.
         // Here the offset is 0x0006FE, or 1790, and the length 4, so the record ends at 1794, two
         // bytes past M3's 1792.
         put(root, "mine/M3.ips",
             {'P', 'A', 'T', 'C', 'H', 0x00, 0x06, 0xFE, 0x00, 0x04, 1, 2, 3, 4, 'E', 'O', 'F'});
       },
       1,
       "d88put: ../mine/M3.ips does not fit ../target.d88: a record reaches byte 1794, past the "
       "end of its M3 of 1792 bytes\n" +
           nothing},
      {"a BPS file that makes a longer M3", "mine", other,
       [&](const fs::path& root) { put(root, "mine/M3.bps", longer); }, 1,
       "d88put: ../mine/M3.bps does not fit ../target.d88: its M3 is 1792 bytes long, where the "
       "patch makes 1800\n" +
           nothing},
      {"a BPS file made on a shorter file", "mine", other,
       [&](const fs::path& root) {
         // The target length is M3's 1792 and the source length is 1000, so the source length is
         // what the refusal has to name.
         put(root, "mine/M3.bps",
             bps::Patch(1000, 1792, "", bps::Action(1, 1792, Bytes(1792, 0)), 0, 0));
       },
       1,
       "d88put: ../mine/M3.bps does not fit ../target.d88: its M3 is 1792 bytes long, where the "
       "patch expects 1000\n" +
           nothing},
      {"a BPS file that is none", "mine", other,
       [&](const fs::path& root) {
         // The four bytes of the mark and one more make five, while the three CRC-32s that end a
         // BPS file take twelve by themselves. The refusal gives byte 4, the first after the mark.
         put(root, "mine/DEMO.bps", {'B', 'P', 'S', '1', 0x80});
       },
       1,
       "d88put: ../mine/DEMO.bps is not a BPS patch: at byte 4, too short to end in its CRC-32s\n" +
           nothing},
  };
  for (const FolderApplyCase& c : cases) {
    SCOPED_TRACE(c.what);
    const PatchScratch s;
    ASSERT_EQ(s.making.status, 0) << s.making.err;
    // Makes the image with all edits in it, which the row for applied BPS files then reads as its
    // target. It therefore has to run before image is called.
    RunIn(s.scratch.work, PutCommand(), {"--from", "../edits", "../image.d88", "done.d88"});
    ASSERT_TRUE(WriteBytes(s.Path("target.d88").string(), c.image(s.root)));
    if (c.prepare) c.prepare(s.root);

    const RunResult result = RunIn(s.scratch.work, PutCommand(),
                                   {"../target.d88", "new.d88", "--patch", "../" + c.folder});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(fs::exists(s.scratch.work / "new.d88"), c.status == 0);
    // A refused row has no NEW to compare, so the rest is for the rows that succeed.
    if (c.status != 0) continue;
    // NEW and the lines are the JSON patch's, but for the word on what each
    // patch checks.
    const RunResult byJson = RunIn(s.scratch.work, PutCommand(),
                                   {"../target.d88", "json.d88", "--patch", "../patch.json"});
    EXPECT_TRUE(ReadBytes((s.scratch.work / "new.d88").string()) ==
                ReadBytes((s.scratch.work / "json.d88").string()));
    // The JSON patch's output is the model, since it is checked in full elsewhere. It is changed
    // below where the folder's wording differs, and compared whole at the end.
    std::string expected = Replaced(byJson.out, "json.d88", "new.d88");
    if (c.folder == "ips") {
      // IPS carries no checksum, so each changed line is marked as unchecked. The counts 2, 4 and
      // 12 are those of DEMO, P2 and M3, and each picks one line: the text before the number keeps
      // "2 bytes" from matching within "12 bytes".
      for (const char* changed :
           {"changed, 2 bytes\n", "changed, 4 bytes\n", "changed, 12 bytes\n"}) {
        const std::string line = changed;
        // The line break is cut off and put back after the added words: "changed, 2 bytes\n"
        // becomes "changed, 2 bytes (IPS, unchecked)\n".
        expected =
            Replaced(expected, line, line.substr(0, line.size() - 1) + " (IPS, unchecked)\n");
      }
    }
    // Each BPS file is judged by its own CRC-32s, so the JSON patch's single line at the top gives
    // way to one line for each file. The row is known by its text, which has to stay the same in
    // both places.
    if (c.what == "BPS files already applied") {
      expected =
          Replaced(expected, "../patch.json is already applied to ../target.d88: nothing changes\n",
                   "../bps/DEMO.bps is already applied to ../target.d88: its DEMO stays "
                   "as it is\n../bps/P2.bps is already applied to ../target.d88: its P2 "
                   "stays as it is\n../bps/M3.bps is already applied to ../target.d88: "
                   "its M3 stays as it is\n");
    }
    EXPECT_EQ(result.out, expected);
  }
}

// A stand-in for d88pick's built page: its policy, its WebAssembly's block,
// and a script whose text mentions the patch's block, which is no block.
const std::string kPage =
    "<!doctype html>\n<html><head><meta http-equiv=\"Content-Security-Policy\" "
    "content=\"script-src 'sha256-x'\"></head>\n<body>\n"
    "<script type=\"application/octet-stream\" id=\"d88-wasm\">AGFzbQ==</script>\n"
    "<script>// a page may carry <script type=\"application/json\" id=\"d88-patch\"></script>\n"
    "</body>\n</html>\n";

// The digest comes from the host's own Sha256, whose Finish can report a failure. Each byte gives
// two digits with a leading zero kept, so the text is 64 characters long.
std::string Sha256Hex(const Bytes& bytes) {
  Sha256 sha;
  sha.Add(bytes.data(), bytes.size());
  uint8_t digest[kSha256Size];
  EXPECT_TRUE(sha.Finish(digest));
  std::string hex;
  for (const uint8_t byte : digest) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", byte);
    hex += pair;
  }
  return hex;
}

// Decodes plain Base64 without line breaks. A character outside the alphabet is not reported and
// spoils the bytes around it, so a damaged block shows up when the caller compares the result.
std::string FromBase64(const std::string& text) {
  static const std::string kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  uint32_t group = 0;
  int bits = 0;
  for (const char ch : text) {
    if (ch == '=') break;
    // Each character adds six bits at the low end. What has been used already moves up and out of
    // the unsigned group, so it needs no clearing.
    group = (group << 6) | static_cast<uint32_t>(kDigits.find(ch));
    bits += 6;
    // A byte is taken as soon as eight bits are waiting. For "QQ==", two digits of 16 make group
    // 1040 with 12 bits; four stay behind, and 1040 >> 4 is 65, the letter A. The padding then
    // ends the loop and the four spare bits are dropped.
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((group >> bits) & 0xFF);
    }
  }
  return bytes;
}

struct PatcherCase {
  std::string what;
  std::vector<std::string> more;  // after --make-patch ../patch.json
  std::string page;               // ../page.html's bytes, none when empty
  int status;
  std::string err;
};

// --patcher writes the page with the patch inside, in a block of its own
// just before the body's end, so that the page's scripts (and with them the
// hashes its policy names) stay as they were; with the patch, all or none.
// A page that is none, or carries a patch already, is refused.
TEST(MakePatch, WritesAPatcherPageWithThePatchInside) {
  const std::string nothing = "d88put: nothing written\n";
  const std::vector<PatcherCase> cases = {
      {"a page and a title",
       {"--patcher", "../out.html", "--page", "../page.html", "--title", "Game <1> & \"2\""},
       kPage,
       0,
       ""},
      {"no page given and none installed",
       {"--patcher", "../out.html"},
       "",
       1,
       "d88put: no page to make ../out.html of: --page FILE names d88pick.html (built by "
       "scripts/web.sh, or installed under share/d88pick/ with the commands)\n" +
           nothing},
      {"a page that is none",
       {"--patcher", "../out.html", "--page", "../image.d88"},
       "",
       1,
       "d88put: ../image.d88 is not d88pick's page: it holds no WebAssembly block\n" + nothing},
      {"a patcher page given as the page",
       {"--patcher", "../out.html", "--page", "../page.html"},
       Replaced(kPage, "</body>",
                "<script type=\"application/json\" id=\"d88-patch\">e30=</script>\n</body>"),
       1,
       "d88put: ../page.html carries a patch already: a patcher page is made of the page "
       "itself\n" +
           nothing},
      {"the page as the patcher page",
       {"-f", "--patcher", "../page.html", "--page", "../page.html"},
       kPage,
       1,
       "d88put: ../page.html is the page ../page.html itself, by its name or a link\n" + nothing},
  };
  for (const PatcherCase& c : cases) {
    SCOPED_TRACE(c.what);
    const PatchScratch s;
    ASSERT_EQ(s.making.status, 0) << s.making.err;
    // The patch that came with the scratch goes first. The rows without -f would otherwise be
    // refused for it, and its presence afterwards would not show that this run wrote it.
    fs::remove(s.Path("patch.json"));
    if (!c.page.empty())
      WriteBytes(s.Path("page.html").string(), Bytes(c.page.begin(), c.page.end()));
    std::vector<std::string> args = {"--from", "../edits", "--make-patch", "../patch.json"};
    args.insert(args.end(), c.more.begin(), c.more.end());
    args.push_back("../image.d88");
    const RunResult result = RunIn(s.scratch.work, PutCommand(), args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    // The patch and the page are written together or not at all: a row refused because of its page
    // must leave no patch either.
    EXPECT_EQ(fs::exists(s.Path("patch.json")), c.status == 0);
    if (c.status != 0) {
      EXPECT_FALSE(fs::exists(s.Path("out.html")));
      continue;
    }
    const Bytes patch = ReadBytes(s.Path("patch.json").string());
    const Bytes page(kPage.begin(), kPage.end());
    // Both sums are over whole files, the page as it was given and the patch as it was written,
    // and the page's line comes before the patch's.
    EXPECT_NE(result.out.find("../out.html written: page sha256 " + Sha256Hex(page) +
                              ", patch sha256 " + Sha256Hex(patch) + "\n../patch.json written"),
              std::string::npos)
        << result.out;
    const Bytes out = ReadBytes(s.Path("out.html").string());
    const std::string text(out.begin(), out.end());
    // The expected opening tag, byte for byte. The title stands in a quoted attribute, so <, >, &
    // and the quotes become entities, and data-name is the patch's file name without its folder.
    // The title is fixed here, so a second successful row would need it to come from the row.
    const std::string head =
        "<script type=\"application/json\" id=\"d88-patch\" data-name=\"patch.json\" "
        "data-encoding=\"base64\" data-title=\"Game &lt;1&gt; &amp; &quot;2&quot;\" "
        "data-page-sha256=\"" +
        Sha256Hex(page) + "\" data-patch-sha256=\"" + Sha256Hex(patch) + "\">";
    // Where the block has to begin: at the page's last closing body tag, which is also the place
    // where the unchanged tail starts.
    const size_t block = kPage.rfind("</body>");
    // The page up to the block and after it is the page's own, byte for byte.
    EXPECT_EQ(text.substr(0, block), kPage.substr(0, block));
    // The tail is measured from the end, because the block's length depends on the patch. Its
    // length is the page's size less the position of the block.
    EXPECT_EQ(text.substr(text.size() - (kPage.size() - block)), kPage.substr(block));
    ASSERT_EQ(text.compare(block, head.size(), head), 0) << text.substr(block);
    // The search starts at the block, past the page's own scripts. Base64 has no '<' among its
    // characters, so the first closing tag found from here ends the block and not the data.
    const size_t end = text.find("</script>\n</body>", block);
    ASSERT_NE(end, std::string::npos);
    // What lies between the opening tag and the closing one, decoded, must be patch.json itself,
    // so that the page and the separate file cannot carry different patches.
    EXPECT_EQ(FromBase64(text.substr(block + head.size(), end - block - head.size())),
              std::string(patch.begin(), patch.end()));
  }
}

// The page that a package installs, at share/d88pick/ above the command's
// folder, is the one taken without --page.
TEST(MakePatch, TakesTheInstalledPageWithoutPage) {
  if (UnderEmulator()) GTEST_SKIP() << "the Windows build looks beside its .exe";
  const PatchScratch s;
  ASSERT_EQ(s.making.status, 0) << s.making.err;
  fs::create_directories(s.Path("usr/bin"));
  fs::create_directories(s.Path("usr/share/d88pick"));
  // The page is looked for from the command's own folder, so the program is copied into a small
  // installed tree and run from there, by its path and not through PutCommand.
  fs::copy_file(D88PUT_PATH, s.Path("usr/bin/d88put"));
  WriteBytes(s.Path("usr/share/d88pick/d88pick.html").string(), Bytes(kPage.begin(), kPage.end()));
  const RunResult result = RunIn(s.scratch.work, s.Path("usr/bin/d88put").string(),
                                 {"--from", "../edits", "-f", "--make-patch", "../patch.json",
                                  "--patcher", "../out.html", "../image.d88"});
  EXPECT_EQ(result.status, 0) << result.err;
  // The sum of the page in the output shows that the installed file was found and used, without
  // --page on the command line.
  EXPECT_NE(result.out.find("../out.html written: page sha256 " +
                            Sha256Hex(Bytes(kPage.begin(), kPage.end()))),
            std::string::npos)
      << result.out;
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
  // The whole usage text as the command prints it after a wrong command line. It is compared to
  // the last character, so a new option of d88put has to be added here too.
  const std::string usage =
      "Usage: d88put [--from DIR] [--dry-run] [-f] IMAGE [NEW]\n"
      "       d88put [--dry-run] [-f] --patch PATCH|DIR IMAGE [NEW]\n"
      "       d88put [--from DIR] [-f] --make-patch PATCH [--export-ips DIR]\n"
      "              [--export-bps DIR] [--patcher OUT.html [--title TEXT]\n"
      "              [--page FILE]] IMAGE\n";
  auto wrong = [&](const std::string& reason) { return WrongLine("d88put", reason, usage); };
  // The scratch already holds ../patch.json, so this command line by itself is the refused case,
  // and the other rows are built by adding to it.
  const std::vector<std::string> make = {"--from", "../edits", "--make-patch", "../patch.json",
                                         "../image.d88"};
  // Adds the words after IMAGE, on a copy of make. An option there is still read as one, while a
  // bare name such as new.d88 becomes a second name and is refused.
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
      // A folder for the IPS files that cannot be made, or is a file: the
      // patch is kept as it was, and the line names the folder.
      {"IPS files into a missing folder's, forced", with({"-f", "--export-ips", "../nowhere/ips"}),
       1,
       "d88put: cannot write ../nowhere/ips: No such file or directory\nd88put: nothing written\n",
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
      {"--export-bps alone",
       {"--export-bps", "../bps", "../image.d88"},
       1,
       wrong("--export-bps needs --make-patch"),
       true},
      {"--patcher alone",
       {"--patcher", "../out.html", "../image.d88"},
       1,
       wrong("--patcher needs --make-patch"),
       true},
      {"--title without --patcher", with({"--title", "T"}), 1, wrong("--title needs --patcher"),
       true},
      {"--page without --patcher", with({"--page", "../page.html"}), 1,
       wrong("--page needs --patcher"), true},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.what);
    const PatchScratch s;
    ASSERT_EQ(s.making.status, 0);
    const Bytes patch = ReadBytes(s.Path("patch.json").string());
    // Puts the image's bytes over the IPS file that the scratch came with. The row then names this
    // file as IMAGE and exports to the same path, where even --force must not replace the input.
    if (c.imageAsIps)
      fs::copy_file(s.Path("image.d88"), s.Path("ips/DEMO.ips"),
                    fs::copy_options::overwrite_existing);
    // The IPS refusal: the patch itself may be replaced, an IPS file not.
    const Bytes ips = ReadBytes(s.Path("ips/DEMO.ips").string());
    if (c.patchRemoved) fs::remove(s.Path("patch.json"));

    const RunResult result = RunIn(s.scratch.work, PutCommand(), c.args);

    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    // Holds for the forced rows too: the same edits of the same image give the same IPS file, so
    // writing it again leaves equal bytes.
    EXPECT_TRUE(ReadBytes(s.Path("ips/DEMO.ips").string()) == ips);
    // A false patchKept leaves this check out and does not ask for a changed patch: a forced run
    // may well write the same bytes again.
    if (c.patchKept) {
      EXPECT_TRUE(ReadBytes(s.Path("patch.json").string()) == patch);
    }
    // A refusal over an IPS file writes no patch either.
    if (c.patchRemoved) {
      EXPECT_FALSE(fs::exists(s.Path("patch.json")));
    }
    // No row may leave anything in the folder the command runs in: not the NEW named beside
    // --make-patch, and no temporary file.
    EXPECT_TRUE(fs::is_empty(s.scratch.work));
  }
}

}  // namespace
