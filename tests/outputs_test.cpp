// The one guard of every output of every command, end to end: each output
// form (d88put's NEW, with a folder's files and with a patch; PATCH; an IPS
// file; d88diff's PATCH; d88pick's files) run against each thing that can
// stand at its path (a device node, a FIFO, a symbolic link to a file and to
// nothing, a folder, a hard link to an input, an input itself). Each is
// refused with its command's status and line, and left exactly as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/d88_builder.h"
#include "support/case_name.h"
#include "support/expected_files.h"
#include "support/expected_text.h"
#include "support/run_command.h"

namespace fs = std::filesystem;

namespace {

// The images' disks: with edit set, DEMO's byte 7 (slot 2 R1) and M5's
// byte 9 (slot 2 R13 of the user disk, M5's first sector) changed, as the
// edited files change them.
Disk Program(bool edit = false) {
  Disk disk = ProgramDisk(10);
  if (edit) disk.tracks[2][0].data[7] ^= 0x40;
  return disk;
}
Disk User(bool edit = false) {
  Disk disk = UserDisk(5);
  if (edit) disk.tracks[2][12].data[9] ^= 0x02;
  return disk;
}
Bytes TwoDisks() { return Join({Program().Build(), User().Build()}); }

// The edited files of every run, DEMO and M5, and d88diff's B, which holds
// them.
Files EditedFiles() {
  return {{"DEMO", ProgramFiles(Program(true)).at("DEMO")}, {"M5", UserFiles(User(true)).at("M5")}};
}
Bytes EditedImage() { return Join({Program(true).Build(), User(true).Build()}); }

// The outputs, each with its command line (OUT stands for the output's
// path) and what its refusals look like.
enum class Form { kNew, kNewFromPatch, kPatch, kIps, kDiffPatch, kCut };

struct FormRun {
  const char* what;
  const char* commandVariable;
  const char* builtPath;
  std::vector<std::string> args;
  std::string out;  // the output's path where nothing of the row names it
};

FormRun RunOf(Form form) {
  switch (form) {
    case Form::kNew:
      return {"NEW", "D88PUT_COMMAND", D88PUT_PATH, {"--force", "../image.d88", "OUT"}, "new.d88"};
    case Form::kNewFromPatch:
      return {"NEW from a patch",
              "D88PUT_COMMAND",
              D88PUT_PATH,
              {"--force", "--patch", "p.json", "../image.d88", "OUT"},
              "new.d88"};
    case Form::kPatch:
      return {"PATCH",
              "D88PUT_COMMAND",
              D88PUT_PATH,
              {"--force", "--make-patch", "OUT", "../image.d88"},
              "out.json"};
    case Form::kIps:
      return {"an IPS file",
              "D88PUT_COMMAND",
              D88PUT_PATH,
              {"--force", "--make-patch", "p.json", "--export-ips", "ips", "../image.d88"},
              "ips/DEMO.ips"};
    case Form::kDiffPatch:
      return {"d88diff's PATCH",
              "D88DIFF_COMMAND",
              D88DIFF_PATH,
              {"--force", "--patch", "OUT", "../image.d88", "../b.d88"},
              "out.json"};
    case Form::kCut:
      return {"d88pick's DEMO", "D88PICK_COMMAND", D88PICK_PATH, {"../image.d88"}, "DEMO"};
  }
  return {};
}

// What stands at the output's path before the run.
enum class Place { kDevice, kFifo, kLinkToFile, kLinkToNothing, kFolder, kHardLink, kInput };

struct OutputCase {
  std::string what;
  Form form;
  Place place;
  std::string path;   // the output's path, in the work folder
  std::string input;  // kHardLink, kInput: the input it is, as the command names it
  std::string role;   // and how d88put's line names it ("" for IMAGE)
};

const char* PlaceWords(Place place) {
  switch (place) {
    case Place::kDevice: return "a device node";
    case Place::kFifo: return "a FIFO";
    case Place::kLinkToFile: return "a symbolic link to a file";
    case Place::kLinkToNothing: return "a symbolic link to nothing";
    case Place::kFolder: return "a folder";
    case Place::kHardLink: return "a hard link to";
    case Place::kInput: return "the input";
  }
  return "";
}

std::vector<OutputCase> Cases() {
  std::vector<OutputCase> cases;
  const auto add = [&](Form form, Place place, std::string path = "", std::string input = "",
                       std::string role = "") {
    if (path.empty()) path = RunOf(form).out;
    std::string what = std::string(RunOf(form).what) + " at " + PlaceWords(place);
    if (!input.empty()) what += " " + input;
    cases.push_back({what, form, place, path, input, role});
  };
  for (const Form form :
       {Form::kNew, Form::kNewFromPatch, Form::kPatch, Form::kIps, Form::kDiffPatch}) {
    for (const Place place : {Place::kDevice, Place::kFifo, Place::kLinkToFile,
                              Place::kLinkToNothing, Place::kFolder}) {
      add(form, place);
    }
    add(form, Place::kHardLink, "", "../image.d88");
  }
  // Each input of each form, itself and through a hard link.
  add(Form::kNew, Place::kInput, "../image.d88", "../image.d88");
  add(Form::kNew, Place::kInput, "M5", "M5", "the edited file ");
  add(Form::kNew, Place::kHardLink, "", "M5", "the edited file ");
  add(Form::kNewFromPatch, Place::kInput, "p.json", "p.json", "the patch ");
  add(Form::kNewFromPatch, Place::kHardLink, "", "p.json", "the patch ");
  add(Form::kPatch, Place::kInput, "../image.d88", "../image.d88");
  add(Form::kPatch, Place::kInput, "M5", "M5", "the edited file ");
  add(Form::kPatch, Place::kHardLink, "", "DEMO", "the edited file ");
  add(Form::kIps, Place::kHardLink, "", "M5", "the edited file ");
  add(Form::kDiffPatch, Place::kInput, "../image.d88", "../image.d88");
  add(Form::kDiffPatch, Place::kInput, "../b.d88", "../b.d88");
  add(Form::kDiffPatch, Place::kHardLink, "", "../b.d88");
  // d88pick follows links and replaces regular files; a device, a FIFO, a
  // folder and the image are refused.
  for (const Place place : {Place::kDevice, Place::kFifo, Place::kFolder}) {
    add(Form::kCut, place);
  }
  add(Form::kCut, Place::kHardLink, "", "../image.d88");
  return cases;
}

// What stands at path, as far as a run could change it: its kind, its
// bytes, a link's target and what that holds, a device's numbers, a
// folder's entries, its count of links.
std::string Snapshot(const fs::path& path) {
  struct stat there {};
  if (lstat(path.c_str(), &there) != 0) return "nothing";
  std::string shot = "mode " + std::to_string(there.st_mode) + " links " +
                     std::to_string(there.st_nlink) + " inode " + std::to_string(there.st_ino);
  if (S_ISLNK(there.st_mode)) {
    const fs::path target = fs::read_symlink(path);
    shot += " to " + target.string() + ": " + Snapshot(path.parent_path() / target);
  } else if (S_ISREG(there.st_mode)) {
    const Bytes bytes = ReadBytes(path.string());
    shot += " bytes " + std::string(bytes.begin(), bytes.end());
  } else if (S_ISCHR(there.st_mode) || S_ISBLK(there.st_mode)) {
    shot += " device " + std::to_string(major(there.st_rdev)) + "," +
            std::to_string(minor(there.st_rdev));
  } else if (S_ISDIR(there.st_mode)) {
    for (const auto& entry : fs::directory_iterator(path)) {
      shot += " " + entry.path().filename().string();
    }
  }
  return shot;
}

// The names in a folder.
std::string Listing(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::is_directory(folder)) return "none";
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::string listing;
  for (const std::string& name : names) listing += name + "\n";
  return listing;
}

bool NeedsNative(Place place) {
  return place == Place::kDevice || place == Place::kFifo || place == Place::kLinkToFile ||
         place == Place::kLinkToNothing;
}

// The folder as every row has it: the image, B, the edited files (but for
// d88pick, which writes files of their names), the
// patch of their edits in p.json (for the form that applies it: without
// the edited files), an IPS folder, and a file that a link can lead to.
void PrepareFolder(const Scratch& scratch, Form form) {
  ASSERT_TRUE(scratch.PutImage(TwoDisks()));
  ASSERT_TRUE(WriteBytes(scratch.root.File("b.d88"), EditedImage()));
  ASSERT_TRUE(WriteBytes(scratch.root.File("other.bin"), Bytes(300, 0x6f)));
  // d88pick's own files are its outputs.
  if (form == Form::kCut) return;
  for (const auto& [name, bytes] : EditedFiles()) {
    ASSERT_TRUE(WriteBytes((scratch.work / name).string(), bytes));
  }
  fs::create_directory(scratch.work / "ips");
  if (form != Form::kNewFromPatch) return;
  const RunResult made = RunIn(scratch.work, CommandFor("D88PUT_COMMAND", D88PUT_PATH),
                               {"--make-patch", "p.json", "../image.d88"});
  ASSERT_EQ(made.status, 0) << made.err;
  for (const auto& entry : EditedFiles()) fs::remove(scratch.work / entry.first);
}

// Puts what the row names at path; false, with the reason in skip, where
// it cannot be made here.
bool PlaceAt(const OutputCase& c, const Scratch& scratch, std::string& skip) {
  const fs::path at = scratch.work / c.path;
  switch (c.place) {
    case Place::kDevice:
      // The null device's numbers: a write to it goes nowhere.
      if (mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) return true;
      skip = "a device node can be made only as root (mknod: " + std::string(strerror(errno)) + ")";
      return false;
    case Place::kFifo:
      if (mkfifo(at.c_str(), 0600) == 0) return true;
      skip = "mkfifo: " + std::string(strerror(errno));
      return false;
    case Place::kLinkToFile: fs::create_symlink("../other.bin", at); return true;
    case Place::kLinkToNothing: fs::create_symlink("../nothing", at); return true;
    case Place::kFolder: fs::create_directory(at); return true;
    case Place::kHardLink: fs::create_hard_link(scratch.work / c.input, at); return true;
    case Place::kInput: return true;
  }
  return false;
}

// The refusal's line, as the form's command gives it.
std::string Refusal(const OutputCase& c, const std::string& shown) {
  const bool input = c.place == Place::kHardLink || c.place == Place::kInput;
  switch (c.form) {
    case Form::kDiffPatch:
      return "d88diff: " + shown +
             (input ? " is one of the images: no patch is written over it\n"
                    : " is not a regular file, and would be replaced by one\n");
    case Form::kCut:
      return c.place == Place::kHardLink ? expected::IsTheImage("DEMO")
                                         : expected::CreateError("DEMO");
    default:
      return "d88put: " + shown +
             (input ? " is " + c.role + c.input + " itself, by its name or a link\n"
                    : std::string(" is not a regular file, and would be replaced by one\n")) +
             "d88put: nothing written\n";
  }
}

int StatusOf(Form form) { return form == Form::kDiffPatch || form == Form::kCut ? 2 : 1; }

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.what; }

class OutputGuardTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(OutputGuardTest, RefusesAndLeavesItAsItWas) {
  const OutputCase& c = GetParam();
  if (UnderEmulator() && NeedsNative(c.place)) GTEST_SKIP() << "Windows has no such file";
  const Scratch scratch;
  PrepareFolder(scratch, c.form);
  std::string skip;
  if (!PlaceAt(c, scratch, skip)) GTEST_SKIP() << skip;
  const fs::path at = scratch.work / c.path;
  const std::string before = Snapshot(at);
  const std::string inputBefore = c.input.empty() ? "" : Snapshot(scratch.work / c.input);
  const std::string listingBefore = Listing(scratch.work);
  const std::string ipsBefore = Listing(scratch.work / "ips");
  // A FIFO with a reader, which a write would not have to wait for.
  const int reader = c.place == Place::kFifo ? open(at.c_str(), O_RDWR | O_NONBLOCK) : -1;

  FormRun run = RunOf(c.form);
  for (std::string& arg : run.args) {
    if (arg == "OUT") arg = c.path;
  }
  const RunResult result =
      RunIn(scratch.work, CommandFor(run.commandVariable, run.builtPath), run.args);

  uint8_t written = 0;
  const bool fifoGotBytes = reader != -1 && read(reader, &written, 1) == 1;
  if (reader != -1) close(reader);
  EXPECT_EQ(result.status, StatusOf(c.form));
  if (c.form == Form::kCut) {
    EXPECT_NE(result.err.find(Refusal(c, c.path)), std::string::npos) << result.err;
  } else {
    EXPECT_EQ(result.err, Refusal(c, c.path));
    EXPECT_EQ(result.out.find(" written"), std::string::npos) << result.out;
  }
  EXPECT_FALSE(fifoGotBytes) << "the FIFO was written";
  EXPECT_EQ(Snapshot(at), before);
  if (!c.input.empty()) {
    EXPECT_EQ(Snapshot(scratch.work / c.input), inputBefore);
  }
  EXPECT_EQ(ReadBytes(scratch.root.File("image.d88")), TwoDisks()) << "the image changed";
  // Nothing else is written: no other output, no temporary file.
  if (c.form != Form::kCut) {
    EXPECT_EQ(Listing(scratch.work), listingBefore);
    EXPECT_EQ(Listing(scratch.work / "ips"), ipsBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(Outputs, OutputGuardTest, ::testing::ValuesIn(Cases()), CaseName());

}  // namespace

namespace {

// Every output but NEW takes 0666 less the umask, with the owner's write bit
// (NEW takes IMAGE's bits by the same rule: put_test holds it): d88put's
// PATCH and IPS files and d88diff's PATCH alike, written anew and over an
// older file with --force.
TEST(OutputPermissions, EveryPatchTakes0666LessTheUmaskWithTheOwnersWriteBit) {
  if (UnderEmulator()) GTEST_SKIP() << "Windows has no permission bits";
  struct Bits {
    const char* umask;
    unsigned expected;
  };
  for (const Form form : {Form::kPatch, Form::kIps, Form::kDiffPatch}) {
    for (const Bits& bits : {Bits{"022", 0644}, Bits{"027", 0640}, Bits{"0277", 0600}}) {
      const Scratch scratch;
      PrepareFolder(scratch, form);
      FormRun run = RunOf(form);
      for (std::string& arg : run.args) {
        if (arg == "OUT") arg = run.out;
      }
      const std::string masked =
          "sh -c 'umask " + std::string(bits.umask) + "; exec \"$0\" \"$@\"' ";
      for (int pass = 0; pass < 2; ++pass) {
        const RunResult result =
            RunIn(scratch.work, masked + CommandFor(run.commandVariable, run.builtPath), run.args);
        ASSERT_EQ(result.status, form == Form::kDiffPatch ? 1 : 0) << result.err;
        struct stat made {};
        ASSERT_EQ(stat((scratch.work / run.out).c_str(), &made), 0);
        EXPECT_EQ(made.st_mode & 07777, bits.expected)
            << run.what << " under umask " << bits.umask << ", pass " << pass;
      }
    }
  }
}

}  // namespace
