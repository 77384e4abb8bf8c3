// d88put end to end: each row builds an image, puts files into a scratch
// folder, runs the built command there, and compares the exact standard
// output and error, the exit status, what NEW holds afterwards (or that
// there is none), and that the image, the files and the folder are left as
// they were but for NEW. The files of crafted images are d88pick's own cut,
// and a few round trips run d88pick before and after d88put.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "builder/d88_builder.h"
#include "support/case_name.h"
#include "support/command_row.h"
#include "support/expected_files.h"
#include "support/expected_text.h"
#include "support/packed_images.h"
#include "support/put_images.h"
#include "support/run_command.h"
#include "support/run_on_terminal.h"

namespace fs = std::filesystem;

namespace {

// Data bytes in one sector record of the disks built here. Each record also has a header in the
// image, so two neighbouring sectors of a file are further than 256 bytes apart there, and offsets
// have to go through RunByte.
constexpr int kSector = 256;

// Where byte k of a run that starts at sector r of slot t lies, on a disk of
// standard tracks at diskStart.
size_t RunByte(size_t diskStart, int t, int r, int k) {
  // The sector that holds byte k, counted from 0 at the start of slot t; r counts from 1, hence
  // the -1. M3 starts at slot 1 R15, so its byte 256 gives 14 + 1 = 15, which is R16 of the same
  // slot.
  const int sector = r - 1 + k / kSector;
  // Sixteen sectors fill a slot, so the count carries into the next one: sector 16 from slot 1 is
  // slot 2 R1. RecordOffset leads to the record's header, and the data lies behind that, which is
  // why the header's size is added before the place within the sector.
  return RecordOffset(diskStart, t + sector / 16, 1 + sector % 16) + kRecordHeaderSize +
         static_cast<size_t>(k % kSector);
}

// DEMO has slot 2 to itself on the program disk: 16 sectors from R1, so k runs from 0 to 4095.
// diskStart is where that disk begins in the image, 0 when it comes first.
size_t DemoByte(size_t diskStart, int k) { return RunByte(diskStart, 2, 1, k); }
// The M files lie end to end from slot 1 R1, seven sectors (1792 bytes) each, and m counts from 1.
// For M9 the run starts 8 * 1792 = 14336 bytes in, which is sector 56, and so slot 4 R9, as kRuns
// says.
size_t UserByte(size_t diskStart, int m, int k) {
  return RunByte(diskStart, 1, 1, (m - 1) * 1792 + k);
}

// In TwoDisks the user disk follows the program disk directly, so it starts at the size of one
// program disk. The row with two program disks uses the same number for the start of the second
// one.
const size_t kUserStart = put_images::ProgramSize();

// The order fixes the disk numbers that the rows expect: the program disk is disk 0 and the user
// disk is disk 1, hence Lines(0, 1) throughout.
Bytes TwoDisks() { return Join({ProgramDisk(10).Build(), UserDisk(5).Build()}); }
// The files must match TwoDisks byte for byte, so both functions build their disks with the same
// arguments. If one were changed alone, every row that expects "unchanged" would report edits.
Files TwoDiskFiles() { return Merge(ProgramFiles(ProgramDisk(10)), UserFiles(UserDisk(5))); }

// One byte of a file changed, and the same byte of an image.
Files Edited(Files files, const std::string& name, int k, uint8_t value) {
  // The name must be among the files and k inside its bytes: a name that is absent would get an
  // empty entry, and the write would then fall outside it. The new value must also differ from the
  // old one, as the rows count each edit as a changed byte.
  files[name][static_cast<size_t>(k)] = value;
  return files;
}

// Works on its own copy, so calls can be nested or chained to change several bytes. The offset is
// into the whole image, as RunByte, DemoByte and UserByte give it, and it isn't checked against
// the size.
Bytes Patched(Bytes image, size_t at, uint8_t value) {
  image[at] = value;
  return image;
}

// For rows where a file is missing, and for those whose Prepare step puts a link under that name:
// the file must be out of the way first, or the link can't be created.
Files Without(Files files, const std::string& name) {
  files.erase(name);
  return files;
}

// Where each file's run starts, as the lines say it.
const std::vector<std::pair<std::string, std::string>> kRuns = {
    {"DEMO", "slot 2 C1 H0 R1, 16 sectors"}, {"P1", "slot 0 C0 H0 R8, 8 sectors"},
    {"P2", "slot 9 C4 H1 R9, 8 sectors"},    {"M1", "slot 1 C0 H1 R1, 7 sectors"},
    {"M2", "slot 1 C0 H1 R8, 7 sectors"},    {"M3", "slot 1 C0 H1 R15, 7 sectors"},
    {"M4", "slot 2 C1 H0 R6, 7 sectors"},    {"M5", "slot 2 C1 H0 R13, 7 sectors"},
    {"M6", "slot 3 C1 H1 R4, 7 sectors"},    {"M7", "slot 3 C1 H1 R11, 7 sectors"},
    {"M8", "slot 4 C2 H0 R2, 7 sectors"},    {"M9", "slot 4 C2 H0 R9, 7 sectors"},
};

using States = std::map<std::string, std::string>;

// The lines of a program disk's files on disk program and a user disk's on
// disk user (-1: none), in that order, each unchanged unless states says.
std::string Lines(int program, int user, const States& states = {}) {
  // Follows the order of kRuns, so a program disk's lines come before a user disk's. A row that
  // expects the user disk's lines first joins two calls, each with -1 for the other kind.
  std::string out;
  for (const auto& [name, run] : kRuns) {
    // The first letter decides the disk: M1 to M9 belong to the user disk; DEMO, P1 and P2 belong
    // to the program disk.
    const int disk = name[0] == 'M' ? user : program;
    if (disk < 0) continue;
    const auto state = states.find(name);
    // Names are padded to six columns: DEMO gets two spaces, P1 four. A name longer than six
    // letters would make the unsigned count wrap. A state brings its own leading ": " or ", ",
    // because a short run's byte counts come before the colon.
    out += name + std::string(6 - name.size(), ' ') + "disk " + std::to_string(disk) + ", " + run +
           (state == states.end() ? ": unchanged" : state->second) + "\n";
  }
  return out;
}

// Every file of the image missing from the folder.
States AllMissing() {
  // Covers the files of both disks. Lines looks up states by the names it prints, so entries for a
  // disk that it leaves out do no harm.
  States states;
  for (const auto& run : kRuns) states[run.first] = ": missing: its sectors stay as they are";
  return states;
}

// The verb is part of differ, as it has to agree with the number: "1 byte differs" but "0 bytes
// differ". The image's name is fixed, so a row that runs on an image of another name spells its
// line out.
std::string Written(const std::string& differ, const std::string& newPath = "new.d88") {
  return newPath + " written: " + differ + " from ../image.d88\n";
}

// The second line of a refusal, after its reason. Refused adds it, and the terminal and full-disk
// tests compare with it too.
const std::string kNothingWritten = "d88put: nothing written\n";
// A put in a folder that holds none of the image's files.
const std::string kNoneFound =
    "d88put: none of the files that d88pick cuts from ../image.d88 is in the current folder: "
    "nothing is put back (d88pick ../image.d88 here cuts them; --from DIR names their folder)\n";
// Printed in two situations: after the reason when a command line is wrong, and as the first lines
// of the help. Both compare with this one text.
const std::string kUsage =
    "Usage: d88put [--from DIR] [--dry-run] [-f] IMAGE [NEW]\n"
    "       d88put [--dry-run] [-f] --patch PATCH|DIR IMAGE [NEW]\n"
    "       d88put [--from DIR] [-f] --make-patch PATCH [--export-ips DIR]\n"
    "              [--export-bps DIR] [--patcher OUT.html [--title TEXT]\n"
    "              [--page FILE]] IMAGE\n";
// Built from kUsage when the program starts, so it has to stay below that definition: constants of
// one file that need code to run are set up in the order they are written.
const std::string kHelp = kUsage +
                          "Writes NEW, a copy of the D88 image IMAGE in which the sectors that "
                          "d88pick\n"
                          "cuts each file from hold that file's bytes, taken from the current "
                          "folder.\n"
                          "A missing file leaves its sectors as they are. IMAGE is never written.\n"
                          "NEW is IMAGE's name with -new before its extension when it is not "
                          "given.\n"
                          "\n"
                          "  --from DIR            take the files from DIR\n"
                          "  --dry-run             say what would change, and write nothing\n"
                          "  -f, --force           replace NEW (PATCH, the IPS and BPS files) if "
                          "it exists\n"
                          "  --patch PATCH         make the files by applying PATCH to IMAGE's, "
                          "in place\n"
                          "                        of the folder's; its original bytes must be "
                          "there\n"
                          "  --patch DIR           the same with DIR's NAME.ips and NAME.bps "
                          "files, one\n"
                          "                        patch of each file, made by any tool\n"
                          "  --make-patch PATCH    write PATCH, of what the folder's files "
                          "change, in\n"
                          "                        place of NEW\n"
                          "  --export-ips DIR      with --make-patch: also DIR/NAME.ips for "
                          "each\n"
                          "                        changed file (DIR is made if it is missing)\n"
                          "  --export-bps DIR      with --make-patch: also DIR/NAME.bps for "
                          "each\n"
                          "                        changed file\n"
                          "  --patcher OUT.html    with --make-patch: also OUT.html, d88pick's "
                          "page with\n"
                          "                        the patch inside, which patches a player's "
                          "image\n"
                          "  --title TEXT          the patcher page's title\n"
                          "  --page FILE           the page to make it of, d88pick.html (the one\n"
                          "                        installed with the commands when not given)\n" +
                          expected::kHelpOptions;

// The files that d88pick cuts from image, as a user has them after it.
Files CutBy(const Bytes& image) {
  // Gives what d88pick really cuts, by running it in a scratch folder of its own. The crafted
  // images use this because their runs overlap or stop short, and the file contents can't simply
  // be taken from the disk builder.
  const Scratch scratch;
  // A failure to write the image gives no files at all. The row that asked for them then fails on
  // its expected lines, or at() or an index goes wrong there, rather than here.
  if (!scratch.PutImage(image)) return {};
  // The result isn't looked at: what counts is which regular files the folder holds afterwards.
  RunIn(scratch.work, CommandFor("D88PICK_COMMAND", D88PICK_PATH), {"../image.d88"});
  return RegularFilesIn(scratch.work);
}

Files NoFiles() { return {}; }
// No value means that newPath must not exist after the run, which is more than leaving its
// contents unchecked.
std::optional<Bytes> NoNew() { return std::nullopt; }
// Turns an image into the optional that newImage expects, for rows where the put must reproduce
// the image exactly or leave it as it was.
std::optional<Bytes> SameAsImage(const Bytes& image) { return image; }

// One row: an image, the files beside the command, a command line, and all
// that the run must give. Each row names what it sets; the rest is as for a
// run on the program and user disk with no files, which prints nothing,
// writes no NEW and ends with 1.
struct PutCase : CommandRow<PutCase> {
  // Called before the row's Prepare step, so that step can add to these files or put links beside
  // them.
  std::function<Files()> files = NoFiles;                  // put into the folder first
  // Compared as a whole, size and bytes. For a NEW that existed before and has to survive, this is
  // the old content.
  std::function<std::optional<Bytes>()> newImage = NoNew;  // what newPath holds after
  // Relative to the folder the command runs in, and separate from the arguments: a row that passes
  // another NEW must set this too, or the test looks at the wrong file.
  std::string newPath = "new.d88";                         // from the folder
  std::string wrapper;  // a command that runs d88put (a shell with limits)

  // A row that changes nothing runs d88put on the two disks with both names given, in an empty
  // folder.
  PutCase() {
    image = TwoDisks;  // written as ../image.d88
    args = {"../image.d88", "new.d88"};
  }
  PutCase& Give(std::function<Files()> value) { return Set(files, std::move(value)); }
  PutCase& New(std::function<std::optional<Bytes>()> value) {
    return Set(newImage, std::move(value));
  }
  PutCase& NewAt(std::string value) { return Set(newPath, std::move(value)); }
  PutCase& Wrapped(std::string value) { return Set(wrapper, std::move(value)); }
};

// The text names the test, and it's also what is printed for the row when it fails.
PutCase Row(std::string what) { return NamedRow<PutCase>(std::move(what)); }

// A refusal: its line, then that nothing was written.
PutCase Refused(std::string what, std::string line) {
  // Standard output stays as the row's default, empty, so a refusal must not print the lines of
  // the files before it. A row where NEW existed already adds New with the old content, since
  // otherwise NEW must not exist.
  return Row(std::move(what)).Err("d88put: " + line + "\n" + kNothingWritten).Status(1);
}

// A wrong command line: the reason, then the usage lines alone; one row for
// each reason the line can have, but for the patches' options (patch_put_test).
void AddCommandLineCases(std::vector<PutCase>& cases) {
  // Pairs of arguments and the reason they must give. Where an option has two spellings, using
  // both counts as giving it twice, and the message names the second one: -f followed by --force
  // says "--force is given twice". Options may stand before or after the names, so both places are
  // tried.
  const std::vector<std::pair<std::vector<std::string>, std::string>> wrong = {
      {{}, "too few names: IMAGE is missing"},
      {{"../image.d88", ""}, "NEW is empty"},
      {{"../image.d88", "--dryrun"}, "unknown option --dryrun"},
      {{"../image.d88", "new.d88", "-F"}, "unknown option -F"},
      {{"-f", "--force", "../image.d88", "n"}, "--force is given twice"},
      {{"../image.d88", "a", "b"}, "too many names: only IMAGE and NEW are taken"},
      {{"--from"}, "--from needs a value"},
      {{"../image.d88", "new.d88", "--from"}, "--from needs a value"},
      {{"--dry-run", "--dry-run", "../image.d88", "n"}, "--dry-run is given twice"},
      {{"--from", ".", "--from", ".", "../image.d88", "n"}, "--from is given twice"},
      {{"--quiet", "../image.d88", "new.d88"}, "unknown option --quiet"},
      {{"../image.d88", "--help"}, "--help takes no other argument"}};
  for (const auto& [args, reason] : wrong) {
    std::string what = "usage for";
    // An empty argument is written as '' so that it can be seen in the test's name; without that,
    // the row for an empty NEW would read as if IMAGE had been given alone.
    for (const std::string& arg : args) what += " " + (arg.empty() ? std::string("''") : arg);
    // WrongLine puts the reason and the usage together. No NEW is expected for any of them, even
    // where the command line names an IMAGE that exists.
    cases.push_back(Row(what).Args(args).Err(WrongLine("d88put", reason, kUsage)).Status(1));
  }
  cases.push_back(Row("help").Args({"--help"}).Out(kHelp));
  cases.push_back(Row("short help").Args({"-h"}).Out(kHelp));
  // PROJECT_VERSION is joined to the text by the compiler, so it must be defined as a string
  // literal with its quotes.
  cases.push_back(Row("version").Args({"--version"}).Out("d88put " PROJECT_VERSION "\n"));
  // The dot names the current folder outright, so the result must be the same as without --from.
  // The byte of P2 is counted, but no new.d88 may appear.
  cases.push_back(Row("options after the names, files from another folder")
                      .Give([] { return Edited(TwoDiskFiles(), "P2", 5, 0xEE); })
                      .Args({"../image.d88", "new.d88", "--dry-run", "--from", "."})
                      .Out(Lines(0, 1, {{"P2", ": changed, 1 byte"}}) +
                           "new.d88 not written (--dry-run): 1 byte would differ from "
                           "../image.d88\n"));
  // The files are put in a folder beside the working one, which itself stays empty. A run that
  // ignored --from would report each of them as missing.
  cases.push_back(Row("--from a folder beside, before the names")
                      .Prepare([](const fs::path& dir) {
                        // The working folder's parent is the scratch root, where image.d88 lies.
                        // Seen from the command this folder is ../edits.
                        const fs::path edits = dir.parent_path() / "edits";
                        fs::create_directory(edits);
                        const Files files = Edited(TwoDiskFiles(), "M9", 0, 'x');
                        for (const auto& [name, bytes] : files) {
                          WriteBytes((edits / name).string(), bytes);
                        }
                      })
                      .Args({"--from", "../edits", "../image.d88", "new.d88"})
                      .Out(Lines(0, 1, {{"M9", ": changed, 1 byte"}}) + Written("1 byte differs"))
                      .New([] { return Patched(TwoDisks(), UserByte(kUserStart, 9, 0), 'x'); }));
  // A folder that can't be read is an error of its own. It isn't taken as a folder in which all
  // files are missing, which would write a NEW equal to the image.
  cases.push_back(Refused("--from a folder that is not there",
                          "cannot read the folder ../nosuch: No such file or directory")
                      .Args({"--from", "../nosuch", "../image.d88", "new.d88"}));
}

// An existing NEW is replaced only when --force says so (a terminal's
// answer: see PutOnTerminal); --dry-run says whether the put would be
// refused.
void AddExistingNewCases(std::vector<PutCase>& cases) {
  // Two million bytes, more than the two disks take. If a put wrote over the front of the old file
  // without replacing it, the old tail would remain and NEW's size would be wrong.
  const auto older = [](const fs::path& dir) {
    WriteBytes((dir / "new.d88").string(), Bytes(2000000, 0xAA));
  };
  const auto olderKept = [] { return std::optional<Bytes>(Bytes(2000000, 0xAA)); };
  // The old bytes are compared after the run, so the refusal has to come before NEW is opened for
  // writing.
  cases.push_back(Refused("an existing NEW: refused", "new.d88 exists: -f or --force replaces it")
                      .Give(TwoDiskFiles)
                      .Prepare(older)
                      .New(olderKept));
  // The size and all bytes must be the image's, with nothing left of the older and longer file.
  cases.push_back(Row("an existing NEW with --force is replaced whole")
                      .Give(TwoDiskFiles)
                      .Prepare(older)
                      .Args({"--force", "../image.d88", "new.d88"})
                      .Out(Lines(0, 1) + Written("0 bytes differ"))
                      .New([] { return SameAsImage(TwoDisks()); }));
  // --force permits a replacement and doesn't demand one: with no NEW there, the run is the same
  // as without it.
  cases.push_back(Row("-f, and no NEW before")
                      .Give(TwoDiskFiles)
                      .Args({"../image.d88", "new.d88", "-f"})
                      .Out(Lines(0, 1) + Written("0 bytes differ"))
                      .New([] { return SameAsImage(TwoDisks()); }));
  // A dry run ends with status 1 here too, so a script can rely on it to learn whether the real
  // put would go through. The wording differs from the real refusal's, as nothing was going to be
  // written in any case.
  cases.push_back(Refused("--dry-run over an existing NEW says the put would be refused",
                          "new.d88 exists: the put would be refused without -f or --force")
                      .Give(TwoDiskFiles)
                      .Prepare(older)
                      .Args({"--dry-run", "../image.d88", "new.d88"})
                      .New(olderKept));
  // With --force the dry run goes on to count the changes, but it still must not touch the old
  // NEW.
  cases.push_back(Row("--dry-run --force over an existing NEW")
                      .Give([] { return Edited(TwoDiskFiles(), "M2", 3, 0); })
                      .Prepare(older)
                      .Args({"--dry-run", "-f", "../image.d88", "new.d88"})
                      .Out(Lines(0, 1, {{"M2", ": changed, 1 byte"}}) +
                           "new.d88 not written (--dry-run): 1 byte would differ from "
                           "../image.d88\n")
                      .New(olderKept));
  // The default name is put together from IMAGE's own path: ../image.d88 becomes ../image-new.d88,
  // in IMAGE's folder and not in the current one. P1 starts at slot 0 R8, so its byte 0 is looked
  // for there.
  cases.push_back(Row("IMAGE alone: NEW is IMAGE's stem with -new, beside it")
                      .Give([] { return Edited(TwoDiskFiles(), "P1", 0, 1); })
                      .Args({"../image.d88"})
                      .Out(Lines(0, 1, {{"P1", ": changed, 1 byte"}}) +
                           "../image-new.d88 written: 1 byte differs from ../image.d88\n")
                      .NewAt("../image-new.d88")
                      .New([] { return Patched(TwoDisks(), RunByte(0, 0, 8, 0), 1); }));
  // There is no extension to keep, so ../game becomes ../game-new.d88. The message names ../game
  // as the image, which is why the line is spelled out and not taken from Written.
  cases.push_back(Row("IMAGE alone without an extension: NEW takes .d88")
                      .Prepare([](const fs::path& dir) {
                        // Works because the test writes image.d88 before it calls Prepare.
                        fs::copy_file(dir.parent_path() / "image.d88", dir.parent_path() / "game");
                      })
                      .Give(TwoDiskFiles)
                      .Args({"../game"})
                      .Out(Lines(0, 1) + "../game-new.d88 written: 0 bytes differ from ../game\n")
                      .NewAt("../game-new.d88")
                      .New([] { return SameAsImage(TwoDisks()); }));
  // A name that d88put chose itself is protected like one that the user gave: the file with the
  // single byte 7 has to survive.
  cases.push_back(Refused("IMAGE alone, its -new file there already",
                          "../image-new.d88 exists: -f or --force replaces it")
                      .Give(TwoDiskFiles)
                      .Prepare([](const fs::path& dir) {
                        WriteBytes((dir.parent_path() / "image-new.d88").string(), {7});
                      })
                      .Args({"../image.d88"})
                      .NewAt("../image-new.d88")
                      .New([] { return std::optional<Bytes>(Bytes{7}); }));
}

// Files whose disk the image lacks have no place: a line each, M1 to M9 in
// one, status 2; NEW is written all the same.
void AddFilesWithoutDiskCases(std::vector<PutCase>& cases) {
  // An archive holds no disk to put into: refused whole, whatever the folder
  // holds, as d88pick refuses it.
  cases.push_back(Refused("a ZIP of the image: refused",
                          "../image.d88 is a ZIP archive, not a D88 image: unpack it first")
                      .Image([] { return packed::Zip("game.d88", TwoDisks()); })
                      .Give(TwoDiskFiles));
  // With IMAGE alone the name of NEW would have to be derived first; the refusal must be the same,
  // and leave nothing behind.
  cases.push_back(Refused("a gzip of the image, by IMAGE alone: refused",
                          "../image.d88 is a gzip file, not a D88 image: unpack it first")
                      .Image([] { return packed::Gzip(TwoDisks()); })
                      .Args({"../image.d88"}));
  // An image of one disk, so the program disk is disk 0 and no disk is there for the M files.
  const auto programOnly = [] { return ProgramDisk(10).Build(); };
  cases.push_back(
      Row("M files without a user disk: one line for them, status 2")
          .Image(programOnly)
          .Give([] {
            // The program disk's own files are given as cut, so each of their lines says
            // "unchanged" and the three M files are all that is left to complain about.
            Files files = ProgramFiles(ProgramDisk(10));
            files["M1"] = Bytes(1792, 1);
            // Ten bytes, where an M file has 1792. With a user disk in the image this length would
            // be refused; without one the file has no place, and its length must not stop the put.
            files["M4"] = Bytes(10, 1);
            files["M9"] = Bytes(1792, 0);
            return files;
          })
          .Out(Lines(0, -1) + Written("0 bytes differ"))
          .Err("d88put: M1, M4 and M9 are in the folder, but the image has no user or scenario "
               "disk: they have no place\n")
          .Status(2)
          .New([=] { return SameAsImage(programOnly()); }));
  const auto pastIndex = [] {
    // Sixty-four blank disks fill what is read, and the 65th is a user disk. If it were read, the
    // output would have lines for M1 to M9; none are expected.
    std::vector<Bytes> disks(64, Disk().Build());
    disks.push_back(UserDisk(5).Build());
    return Join(disks);
  };
  cases.push_back(Row("a disk after 64 distinct ones: not read, said, status 2")
                      .Image(pastIndex)
                      .Out(Written("0 bytes differ"))
                      .Err("d88put: ../image.d88 holds disks past the 64th, which are not read: "
                           "they stay as they are\n")
                      .Status(2)
                      .New([=] { return SameAsImage(pastIndex()); }));
  // Here the user disk is disk 0, hence Lines(-1, 0).
  const auto userOnly = [] { return UserDisk(5).Build(); };
  // DEMO and P2 get a line each, unlike the M files, which share one. P1 isn't in the folder, so
  // nothing is said about it.
  cases.push_back(Row("DEMO and P2 without a program disk: a line each, status 2")
                      .Image(userOnly)
                      .Give([] {
                        Files files = UserFiles(UserDisk(5));
                        files["DEMO"] = Bytes(4096, 0);
                        files["P2"] = Bytes(2048, 0);
                        return files;
                      })
                      .Out(Lines(-1, 0) + Written("0 bytes differ"))
                      .Err("d88put: DEMO is in the folder, but the image has no program disk: it "
                           "has no place\n"
                           "d88put: P2 is in the folder, but the image has no program disk: it "
                           "has no place\n")
                      .Status(2)
                      .New([=] { return SameAsImage(userOnly()); }));
}

// A wrong length says by how much; one or two bytes more that are a line
// end say that an editor may have added it.
void AddLengthCases(std::vector<PutCase>& cases) {
  // Cuts bytes off the end of a file and then adds tail. It returns a function with its own copies
  // of the arguments, since the row calls it long after this code has finished. cut must not be
  // more than the file's size, or the subtraction wraps.
  const auto resized = [](const std::string& name, const std::string& tail, size_t cut) {
    return [=] {
      Files files = TwoDiskFiles();
      Bytes& bytes = files[name];
      bytes.resize(bytes.size() - cut);
      bytes.insert(bytes.end(), tail.begin(), tail.end());
      return files;
    };
  };
  // Shared by the two rows with one byte too many, which differ in what that byte is: a zero gets
  // this text alone, an LF gets the remark about an editor as well.
  const std::string m9 = "M9 is 1793 bytes long, 1 more than the 1792 that d88pick cuts";
  cases.push_back(Refused("a file of another length",
                          "DEMO is 4000 bytes long, 96 fewer than "
                          "the 4096 that d88pick cuts")
                      .Give(resized("DEMO", "", 96)));
  // Written as a string of one zero byte with its count, because the literal "\0" would be read as
  // a C string and give an empty tail, and so a file of the right length.
  cases.push_back(
      Refused("a file one byte longer", m9).Give(resized("M9", std::string(1, '\0'), 0)));
  // Two bytes more, but not a line end, so there is no remark about an editor.
  cases.push_back(Refused("a file two bytes longer",
                          "M9 is 1794 bytes long, 2 more than the 1792 that d88pick cuts")
                      .Give(resized("M9", "ab", 0)));
  cases.push_back(Refused("a file one byte longer, ending in LF",
                          m9 + " (it ends in a line end, LF, that an editor may have added)")
                      .Give(resized("M9", "\n", 0)));
  // CR LF is named as one line end, not as an LF with a stray byte before it.
  cases.push_back(
      Refused("a file two bytes longer, ending in CR LF",
              "M9 is 1794 bytes long, 2 more than the 1792 that d88pick cuts (it ends in a line "
              "end, CR LF, that an editor may have added)")
          .Give(resized("M9", "\r\n", 0)));
  // It does end in CR LF, but three bytes too many aren't explained by one added line end, so the
  // remark must be absent.
  cases.push_back(Refused("a file three bytes longer, ending in CR LF",
                          "M9 is 1795 bytes long, 3 more than the 1792 that d88pick cuts")
                      .Give(resized("M9", "x\r\n", 0)));
  // A length over 4 GiB shows that the size isn't cut down to 32 bits on the way to the message.
  // The difference is 8589934592 - 1792 = 8589932800.
  cases.push_back(
      Refused("an edited file of 8 GiB: its length as it is",
              "M3 is 8589934592 bytes long, 8589932800 more than the 1792 that d88pick cuts")
          .Give([] { return Without(TwoDiskFiles(), "M3"); })
          .Prepare([](const fs::path& dir) {
            // Sparse, beside the folder, and reached by a link, which the
            // comparison of the folder's files passes over.
            const fs::path large = dir.parent_path() / "large";
            // A failed ASSERT leaves this function alone; the test around it goes on, so the row
            // then fails on its other checks as well.
            ASSERT_TRUE(WriteBytes(large.string(), {}));
            // Sets the length without writing 8 GiB. The 8 is widened before the shift, because 8
            // << 30 doesn't fit in an int.
            fs::resize_file(large, uintmax_t{8} << 30);
            fs::create_symlink(large, dir / "M3");
          })
          .NativeOnly());
  // /proc/self/mem is a regular file of size 0 whose first page cannot be
  // read: the read's error, not a length.
  cases.push_back(
      Refused("an edited file whose read fails", "cannot read P1: Input/output error")
          .Give([] { return Without(TwoDiskFiles(), "P1"); })
          .Prepare([](const fs::path& dir) { fs::create_symlink("/proc/self/mem", dir / "P1"); })
          .NativeOnly());
}

// Paths are shown with their control characters escaped, as disk names are,
// and the format characters that draw as nothing or turn the direction of
// what follows (a right-to-left override shows the rest of a name reversed).
void AddShownPathCases(std::vector<PutCase>& cases) {
  // The escape sequence and the delete character appear as \x1b and \x7f in the message, while the
  // file itself must bear the raw name, so NewAt has the real characters.
  cases.push_back(Row("a NEW named with an escape sequence")
                      .Give(TwoDiskFiles)
                      .Args({"../image.d88", "\x1b[31mred\x7f.d88"})
                      .Out(Lines(0, 1) + Written("0 bytes differ", "\\x1b[31mred\\x7f.d88"))
                      .NewAt("\x1b[31mred\x7f.d88")
                      .New([] { return SameAsImage(TwoDisks()); })
                      .NativeOnly());
  // Each row holds the raw name and the text it must be shown as. The name is UTF-8, and each byte
  // of such a character is escaped by itself: U+202E is e2 80 ae, so three escapes stand for one
  // character. The visible characters around it stay as they are.
  const struct {
    const char* what;
    const char* name;
    const char* shown;
  } kInvisible[] = {
      {"a right-to-left override", "new\u202e8d.d88", "new\\xe2\\x80\\xae8d.d88"},
      {"a zero-width space and a byte order mark", "n\u200bew\ufeff.d88",
       "n\\xe2\\x80\\x8bew\\xef\\xbb\\xbf.d88"},
      {"a first-strong isolate and its end", "\u2068new\u2069.d88",
       "\\xe2\\x81\\xa8new\\xe2\\x81\\xa9.d88"},
  };
  for (const auto& invisible : kInvisible) {
    // The raw name goes into the arguments and NewAt, the escaped one into the expected line: the
    // escaping concerns the message and must not change the file's name.
    cases.push_back(Row(std::string("a NEW named with ") + invisible.what)
                        .Give(TwoDiskFiles)
                        .Args({"../image.d88", invisible.name})
                        .Out(Lines(0, 1) + Written("0 bytes differ", invisible.shown))
                        .NewAt(invisible.name)
                        .New([] { return SameAsImage(TwoDisks()); }));
  }
}

void AddPutCases(std::vector<PutCase>& cases) {
  // The base case: files that nobody touched must give back the image itself, with a difference of
  // 0.
  cases.push_back(Row("the files as cut: NEW is the image byte for byte")
                      .Give(TwoDiskFiles)
                      .Out(Lines(0, 1) + Written("0 bytes differ"))
                      .New([] { return SameAsImage(TwoDisks()); }));
  // The edits are at the ends of runs, where an offset that is wrong by one shows: DEMO's last
  // byte, and M5's first and last. M5 also runs from one slot into the next.
  cases.push_back(
      Row("a byte of DEMO and two of M5 edited: exactly those bytes of NEW differ")
          .Give([] {
            return Edited(Edited(Edited(TwoDiskFiles(), "DEMO", 4095, 0), "M5", 0, 1), "M5", 1791,
                          2);
          })
          .Out(Lines(0, 1, {{"DEMO", ": changed, 1 byte"}, {"M5", ": changed, 2 bytes"}}) +
               Written("3 bytes differ"))
          .New([] {
            // DEMO's byte 4095 is the last of its sixteenth sector, slot 2 R16.
            Bytes image = Patched(TwoDisks(), DemoByte(0, 4095), 0);
            // M5 starts 4 * 1792 = 7168 bytes into the M files, sector 28, so slot 2 R13. Its last
            // byte is in sector 34, which is slot 3 R3, so the edit has to be carried over the end
            // of a slot.
            image = Patched(image, UserByte(kUserStart, 5, 0), 1);
            return Patched(image, UserByte(kUserStart, 5, 1791), 2);
          }));
  // One file is missing and another is edited in the same run: the missing one must not keep the
  // edit from being written, and its sectors hold what they held in the image.
  cases.push_back(Row("a missing file leaves its sectors, and says so")
                      .Give([] { return Without(Edited(TwoDiskFiles(), "P2", 0, 9), "P1"); })
                      .Out(Lines(0, 1,
                                 {{"P1", ": missing: its sectors stay as they are"},
                                  {"P2", ": changed, 1 byte"}}) +
                           Written("1 byte differs"))
                      .New([] { return Patched(TwoDisks(), RunByte(0, 9, 9, 0), 9); }));
  // Finding no file is said on standard error, but NEW is written all the same, as a plain copy.
  cases.push_back(Row("no file at all: NEW is the image")
                      .Out(Lines(0, 1, AllMissing()) + Written("0 bytes differ"))
                      .Err(kNoneFound)
                      .New([] { return SameAsImage(TwoDisks()); }));
  // When --from names the folder, the message is shorter: it names that folder and leaves out the
  // advice on how to cut the files or point to them.
  cases.push_back(Row("no file in --from's folder: said with that folder")
                      .Prepare([](const fs::path& dir) { fs::create_directory(dir / "edits"); })
                      .Args({"--from", "edits", "--dry-run", "../image.d88", "new.d88"})
                      .Out(Lines(0, 1, AllMissing()) +
                           "new.d88 not written (--dry-run): 0 bytes would differ from "
                           "../image.d88\n")
                      .Err("d88put: none of the files that d88pick cuts from ../image.d88 is in "
                           "edits: nothing is put back\n"));
  // The count is worked out as for a real put; only the last line and the absence of NEW differ.
  cases.push_back(Row("--dry-run writes nothing")
                      .Give([] { return Edited(TwoDiskFiles(), "DEMO", 0, 0x55); })
                      .Args({"--dry-run", "../image.d88", "new.d88"})
                      .Out(Lines(0, 1, {{"DEMO", ": changed, 1 byte"}}) +
                           "new.d88 not written (--dry-run): 1 byte would differ from "
                           "../image.d88\n"));
  // The disks are numbered 0, 1 and 2 here, so the files' lines say 1 for the program disk and 2
  // for the user disk.
  const auto twoPrograms = [] {
    return Join({ProgramDisk(10).Build(), ProgramDisk(10).Build(), UserDisk(5).Build()});
  };
  // The edit is looked for one program disk's size into the image, where the second copy begins.
  // Had the first disk been taken, the byte would differ at DemoByte(0, 7).
  cases.push_back(Row("two program disks: the files go into the last")
                      .Image(twoPrograms)
                      .Give([] { return Edited(TwoDiskFiles(), "DEMO", 7, 0); })
                      .Out(Lines(1, 2, {{"DEMO", ": changed, 1 byte"}}) + Written("1 byte differs"))
                      .New([=] { return Patched(twoPrograms(), DemoByte(kUserStart, 7), 0); }));
  // No disk here gives files, so there are no lines for them, and nothing is said about missing
  // ones either: that message is for an image that has files to offer.
  cases.push_back(Row("a blank image: no file to put back")
                      .Image([] { return Disk().Build(); })
                      .Out(Written("0 bytes differ"))
                      .New([] { return SameAsImage(Disk().Build()); }));
  AddExistingNewCases(cases);
  // Japanese and Korean names together don't fit one ANSI code page, so they have to pass as
  // Unicode through the arguments, the folder and the messages. NEW is written into the very
  // folder that the files are read from.
  cases.push_back(Row("names outside the ANSI code page: image, NEW and folder")
                      .Prepare([](const fs::path& dir) {
                        fs::copy_file(dir.parent_path() / "image.d88",
                                      dir.parent_path() / "ゲーム.d88");
                        fs::create_directory(dir / "한글");
                        const Files files = Edited(TwoDiskFiles(), "P1", 1, 0);
                        for (const auto& [name, bytes] : files) {
                          WriteBytes((dir / "한글" / name).string(), bytes);
                        }
                      })
                      .Args({"../ゲーム.d88", "한글/새.d88", "--from", "한글"})
                      .Out(Lines(0, 1, {{"P1", ": changed, 1 byte"}}) +
                           "한글/새.d88 written: 1 byte differs from ../ゲーム.d88\n")
                      .NewAt("한글/새.d88")
                      .New([] { return Patched(TwoDisks(), RunByte(0, 0, 8, 1), 0); }));
}

// Runs that stop short: a user disk without track 4 gives M7 six sectors of
// the image and M8, M9 none; the image cut inside DEMO's third sector gives
// DEMO 612 bytes of it, the last 100 of them a sector that the end cuts off.
void AddShortRunCases(std::vector<PutCase>& cases) {
  // Slot 3 ends with the sixth of M7's sectors (R11 to R16), so its seventh and all of M8 and M9
  // would lie in the slot taken away. The slots before it keep their offsets, and UserByte still
  // holds for them.
  const auto noTrack4 = [] {
    Disk disk = UserDisk(5);
    disk.tracks.erase(4);
    return disk;
  };
  // d88pick still cuts M7, M8 and M9 at their full 1792 bytes, with zeros where the image has
  // nothing. That is what allows the edits further down to reach bytes such as 1600 and 1791.
  const auto noTrack4Files = [=] { return CutBy(noTrack4().Build()); };
  // These states start with a comma, since the count of bytes that the image holds stands between
  // the run and the colon.
  const States shortStates = {{"M7", ", 1536 of 1792 bytes in the image: unchanged"},
                              {"M8", ", 0 of 1792 bytes in the image: unchanged"},
                              {"M9", ", 0 of 1792 bytes in the image: unchanged"}};
  // The zeros at the end of a short file aren't edits: they are what d88pick puts there, so
  // they're compared as zeros and not reported as bytes without a place.
  cases.push_back(Row("a short run whose zero tail is kept")
                      .Image([=] { return noTrack4().Build(); })
                      .Give(noTrack4Files)
                      .Out(Lines(-1, 0, shortStates) + Written("0 bytes differ"))
                      .New([=] { return SameAsImage(noTrack4().Build()); }));
  States edited = shortStates;
  // M7 has 1536 bytes in the image. Its byte 0 is below that and is written; byte 1600 is beyond
  // it, and is counted apart.
  edited["M7"] = ", 1536 of 1792 bytes in the image: changed, 1 byte, and 1 more without a place";
  // M8 has no byte in the image, so both of its edits lack a place and the line has no count of
  // changes made.
  edited["M8"] = ", 0 of 1792 bytes in the image: changed, but its 2 changed bytes have no place";
  // Four edits, of which one can be written: M7's byte 0. So Written says "1 byte differs", though
  // three more bytes of the files were changed.
  const auto tailsEdited = [=] {
    return Edited(Edited(Edited(Edited(noTrack4Files(), "M7", 0, 7), "M7", 1600, 1), "M8", 0, 1),
                  "M8", 1791, 1);
  };
  const std::string unplaced =
      "d88put: M7: 1 changed byte without a place: the image holds only 1536 of its 1792 bytes\n"
      "d88put: M8: 2 changed bytes without a place: the image holds only 0 of its 1792 bytes\n";
  // What can be placed is written even though the rest can't be. Status 2 tells this from a full
  // success and from a refusal, which ends with 1 and writes nothing.
  cases.push_back(Row("short runs whose tails were edited: the rest goes back, status 2")
                      .Image([=] { return noTrack4().Build(); })
                      .Give(tailsEdited)
                      .Out(Lines(-1, 0, edited) + Written("1 byte differs"))
                      .Err(unplaced)
                      .Status(2)
                      .New([=] { return Patched(noTrack4().Build(), UserByte(0, 7, 0), 7); }));
  // With both streams in one, their order can be checked: the warnings must follow the line that
  // NEW was written. Everything is then expected in the output, and the error text stays empty.
  cases.push_back(Row("the same into one stream: what has no place comes after the lines")
                      .Image([=] { return noTrack4().Build(); })
                      .Give(tailsEdited)
                      .With(Streams::kMerged)
                      .Out(Lines(-1, 0, edited) + Written("1 byte differs") + unplaced)
                      .Status(2)
                      .New([=] { return Patched(noTrack4().Build(), UserByte(0, 7, 0), 7); }));
  States oneByte = shortStates;
  oneByte["M9"] = ", 0 of 1792 bytes in the image: changed, but its 1 changed byte has no place";
  // The one edit has no place, so NEW equals the image; the status must still be 2, since the
  // user's change didn't go in.
  cases.push_back(
      Row("a short run's one changed byte without a place: NEW is the image, status 2")
          .Image([=] { return noTrack4().Build(); })
          .Give([=] { return Edited(noTrack4Files(), "M9", 1791, 1); })
          .Out(Lines(-1, 0, oneByte) + Written("0 bytes differ"))
          .Err("d88put: M9: 1 changed byte without a place: the image holds only 0 of its 1792 "
               "bytes\n")
          .Status(2)
          .New([=] { return SameAsImage(noTrack4().Build()); }));
  // Keeps slot 2's first two sectors whole, then the third one's header and 100 bytes of its data.
  // So DEMO has 2 * 256 + 100 = 612 bytes in the image, and P2 in slot 9 has none.
  const auto cutInDemo = [] {
    Bytes image = ProgramDisk(3).Build();
    image.resize(RecordOffset(0, 2, 3) + kRecordHeaderSize + 100);
    return image;
  };
  cases.push_back(
      Row("bytes of a sector that the end cuts off go back where they lie")
          .Image(cutInDemo)
          .Give([] {
            // The files are made by hand as d88pick would leave them: full length, with zeros for
            // what the image lacks. P1 lies in slot 0, before the cut, and is complete.
            Files files = {{"DEMO", Bytes(4096, 0)},
                           {"P1", ProgramDisk(3).Run(0, 8, 8)},
                           {"P2", Bytes(2048, 0)}};
            // Three sectors are 768 bytes, of which the first 612 are copied; the rest of DEMO
            // stays zero.
            const Bytes run = ProgramDisk(3).Run(2, 1, 3);
            std::copy(run.begin(), run.begin() + 612, files["DEMO"].begin());
            // Byte 611 is the last one of DEMO that the image holds, which is also the image's
            // last byte. Flipping all its bits changes it whatever its value is.
            files["DEMO"][611] ^= 0xFF;
            return files;
          })
          .Out("DEMO  disk 0, slot 2 C1 H0 R1, 16 sectors, 612 of 4096 bytes in the image: "
               "changed, 1 byte\n"
               "P1    disk 0, slot 0 C0 H0 R8, 8 sectors: unchanged\n"
               "P2    disk 0, slot 9 C4 H1 R9, 8 sectors, 0 of 2048 bytes in the image: "
               "unchanged\n" +
               Written("1 byte differs"))
          .New([=] {
            Bytes image = cutInDemo();
            // The same flip at the image's end. Had d88put dropped the sector as incomplete, this
            // byte would be the old one.
            image.back() ^= 0xFF;
            return image;
          }));
}

void AddRefusalCases(std::vector<PutCase>& cases) {
  AddLengthCases(cases);
  // M1 starts where the user disk's identifying byte lies. With '1' there in place of '2', d88pick
  // would no longer take the disk for a user disk and would cut no M files from NEW, so the put is
  // refused.
  cases.push_back(
      Refused("an M1 whose first byte would change the user disk's mark",
              "M1 byte 0 would change the identifying byte of disk 1 (image offset " +
                  std::to_string(UserByte(kUserStart, 1, 0)) +
                  ") from 0x32 ('2') to 0x31: the disk would no longer be a user or scenario disk")
          .Give([] { return Edited(TwoDiskFiles(), "M1", 0, '1'); }));
  // In the shared track DEMO's byte 1280 is M4's byte 0, 0x68 in both.
  const std::string shared =
      "DEMO byte 1280 and M4 byte 0 lie at the same byte of the image "
      "(offset " +
      std::to_string(DemoByte(0, 1280)) + "), but would hold 0x00 and 0x68";
  // DEMO is edited and M4 is as cut, so one byte of the image would have to hold two values.
  // Neither is preferred: the put is refused, and both values are named.
  cases.push_back(Refused("two files that reach the same bytes with different contents", shared)
                      .Image(put_images::SharedTrack)
                      .Give([] { return Edited(TwoDiskFiles(), "DEMO", 1280, 0); }));
  // A missing file counts as holding the image's bytes, so an edit through DEMO would change M4
  // without a word. The ending "as it is missing" tells the user where the second value comes
  // from.
  cases.push_back(
      Refused("an edit of bytes that a missing file also reaches", shared + ", as it is missing")
          .Image(put_images::SharedTrack)
          .Give([] { return Without(Edited(TwoDiskFiles(), "DEMO", 1280, 0), "M4"); }));
  // Both files agree on the new value, so there is no conflict. Each reports its own change, but
  // the image differs in one byte, and Written counts that one.
  cases.push_back(
      Row("two files that reach the same bytes, edited alike: put back once")
          .Image(put_images::SharedTrack)
          .Give([] { return Edited(Edited(TwoDiskFiles(), "DEMO", 1280, 0), "M4", 0, 0); })
          .Out(Lines(0, 1, {{"DEMO", ": changed, 1 byte"}, {"M4", ": changed, 1 byte"}}) +
               Written("1 byte differs"))
          .New([] { return Patched(put_images::SharedTrack(), DemoByte(0, 1280), 0); }));
  // The two fixed parts of the message; the disk's number goes between them.
  const std::string alsoRead = " that d88pick reads on disk ";
  const std::string wouldChange = ": changing it would change what d88pick finds";
  cases.push_back(
      Refused("a changed byte that another run's walk reads as a record header",
              "DEMO byte 1024 (image offset " + std::to_string(put_images::kFakeHeaderPosition) +
                  ") is also part of a record header" + alsoRead + "0" + wouldChange)
          .Image(put_images::HeaderInsideDemo)
          .Give([] { return Edited(CutBy(put_images::HeaderInsideDemo()), "DEMO", 1024, 5); }));
  cases.push_back(
      Refused("a changed byte that a file's own track reads as a record header",
              "P2 byte 240 (image offset " + std::to_string(RecordOffset(0, 2, 6)) +
                  ") is also part of a record header" + alsoRead + "0" + wouldChange)
          .Image(put_images::HeaderInsideDemo)
          .Give([] { return Edited(CutBy(put_images::HeaderInsideDemo()), "P2", 240, 5); }));
  // P2's byte 240 is the header's first byte and 255 its last, 15 further on. This row and the one
  // before it pin both ends of the range that must be protected.
  cases.push_back(
      Refused("a changed byte that is a record header's last, its data size's high byte",
              "P2 byte 255 (image offset " + std::to_string(RecordOffset(0, 2, 6) + 15) +
                  ") is also part of a record header" + alsoRead + "0" + wouldChange)
          .Image(put_images::HeaderInsideDemo)
          .Give([] { return Edited(CutBy(put_images::HeaderInsideDemo()), "P2", 255, 5); }));
  // Where M2's data starts in these crafted images. Disk 1 is found inside M2: a header takes M2's
  // bytes 0 to 15, and the disk's identifying byte is byte 16.
  const size_t m2 = put_images::kM2Data;
  // The header belongs to disk 1, though the file being edited belongs to another disk. So the
  // check has to cover what is read on every disk, not just on the one that M2 comes from.
  cases.push_back(
      Refused("a changed byte that a disk's classification reads as a record header",
              "M2 byte 0 (image offset " + std::to_string(m2) +
                  ") is also part of a record header" + alsoRead + "1" + wouldChange)
          .Image(put_images::IdentifiedInsideM2)
          .Give([] { return Edited(CutBy(put_images::IdentifiedInsideM2()), "M2", 0, 5); }));
  // The byte isn't a user disk's mark before the edit but would become one, 0x32. The text
  // therefore says that the byte decides the kind of disk, and not that a kind is lost.
  cases.push_back(
      Refused("a changed byte that is a program disk's identifying byte",
              "M2 byte 16 would change the identifying byte of disk 1 (image offset " +
                  std::to_string(m2 + 16) +
                  ") from 0x87 to 0x32, which decides what kind of disk it is")
          .Image(put_images::IdentifiedInsideM2)
          .Give([] { return Edited(CutBy(put_images::IdentifiedInsideM2()), "M2", 16, '2'); }));
  // M2 isn't cut from disk 1, and neither is any other file, yet its mark is protected: changing
  // it would alter how the disks are told apart.
  cases.push_back(
      Refused("a changed byte that is the mark of a user disk that d88pick passes over",
              "M2 byte 16 would change the identifying byte of disk 1 (image offset " +
                  std::to_string(m2 + 16) +
                  ") from 0x32 ('2') to 0x31: the disk would no longer be a user or scenario disk")
          .Image(put_images::SecondUserInsideM2)
          .Give([] { return Edited(CutBy(put_images::SecondUserInsideM2()), "M2", 16, '1'); }));
  // The walk that reads the header belongs to disk 0; the disk after it
  // must not take the refusal over.
  const auto headerThenUser = [] {
    // The crafted image keeps offset 0, so kFakeHeaderPosition still holds; the user disk is added
    // behind it.
    return Join({put_images::HeaderInsideDemo(), UserDisk(5).Build()});
  };
  cases.push_back(Refused("a record header read on disk 0, with a user disk after it",
                          "DEMO byte 1024 (image offset " +
                              std::to_string(put_images::kFakeHeaderPosition) +
                              ") is also part of a record header" + alsoRead + "0" + wouldChange)
                      .Image(headerThenUser)
                      .Give([=] { return Edited(CutBy(headerThenUser()), "DEMO", 1024, 5); }));
  // The other files are missing as well, which alone would be no obstacle. A folder under a file's
  // name isn't taken as a missing file: it is refused.
  cases.push_back(Refused("an edited file that is a folder", "DEMO is not a regular file")
                      .Prepare([](const fs::path& dir) { fs::create_directory(dir / "DEMO"); }));
  // A file of /proc has no size until it is read: its length is what the
  // read gives, one byte beyond the file's.
  cases.push_back(
      Refused("an edited file longer than the system says",
              "P1 is 2050 bytes long, 2 more than the 2048 that d88pick cuts")
          .Give([] { return Without(TwoDiskFiles(), "P1"); })
          .Prepare([](const fs::path& dir) { fs::create_symlink("/proc/self/smaps", dir / "P1"); })
          .NativeOnly());
}

// Parts that lie inside another part, or end where a disk's identifying
// byte lies: what is checked and counted is the bytes they reach, none
// beyond them.
void AddPartEdgeCases(std::vector<PutCase>& cases) {
  // The crafted image has the user disk first, so the M files are on disk 0 and the program disk
  // is disk 1.
  const auto after = put_images::IdentifiedAfterM2Part;
  // M2's byte 256 is the first of its second sector, directly behind the part that ends at the
  // identifying byte. A check that reached one byte too far would refuse this edit. Two calls of
  // Lines are joined because the user disk's lines come first here.
  cases.push_back(Row("an edit just after a part that ends at a program disk's identifying byte")
                      .Image(after)
                      .Give([=] { return Edited(CutBy(after()), "M2", 256, 5); })
                      .Out(Lines(-1, 0, {{"M2", ": changed, 1 byte"}}) + Lines(1, -1) +
                           Written("1 byte differs"))
                      .New([=] { return Patched(after(), UserByte(0, 2, 256), 5); }));
  // Runs of P1 and P2 lie inside DEMO's sectors and are short: 50 and 100 bytes of them are in the
  // image.
  const auto inside = put_images::ShortSectorsInsideDemo;
  const States shortParts = {{"P1", ", 50 of 2048 bytes in the image: unchanged"},
                             {"P2", ", 100 of 2048 bytes in the image: unchanged"}};
  cases.push_back(Row("short parts inside one of DEMO's, as cut: NEW is the image")
                      .Image(inside)
                      .Give([=] { return CutBy(inside()); })
                      .Out(Lines(0, -1, shortParts) + Written("0 bytes differ"))
                      .New([=] { return SameAsImage(inside()); }));
  States edited = shortParts;
  edited["DEMO"] = ": changed, 1 byte";
  edited["P1"] = ", 50 of 2048 bytes in the image: changed, 1 byte";
  // The place in DEMO that is also P1's byte 4. Both files have to be edited there with the same
  // value, or the put would be refused as a conflict.
  const int k = put_images::kShortP1InDemo + 4;
  // Both lines report a change of one byte, and Written must say 1, not 2. Adding up the counts of
  // the files, or of their parts, would go wrong here.
  cases.push_back(
      Row("a byte of DEMO that a short part inside it also holds, edited alike: counted once")
          .Image(inside)
          .Give([=] { return Edited(Edited(CutBy(inside()), "DEMO", k, 7), "P1", 4, 7); })
          .Out(Lines(0, -1, edited) + Written("1 byte differs"))
          .New([=] { return Patched(inside(), DemoByte(0, k), 7); }));
}

// NEW reached as IMAGE: refused before anything is written, and the file
// stays as it was, whichever name leads to it.
void AddNewIsImageCases(std::vector<PutCase>& cases) {
  // The same ending whichever way NEW leads to IMAGE; each row puts the name from its own command
  // line in front.
  const std::string itself = " is ../image.d88 itself, by its name or a link";
  // No --force is given, and the reason must still be that NEW is IMAGE itself, not that it exists
  // and could be replaced. The latter would invite the user to force it.
  cases.push_back(Refused("NEW is IMAGE by its name", "../image.d88" + itself)
                      .Give(TwoDiskFiles)
                      .Args({"../image.d88", "../image.d88"})
                      .NewAt("../image.d88")
                      .New([] { return SameAsImage(TwoDisks()); }));
  // The link's target is relative to the folder that holds the link, not to the one the command
  // runs in; here the two are the same.
  cases.push_back(Refused("NEW a symbolic link to IMAGE", "new.d88" + itself)
                      .Give(TwoDiskFiles)
                      .Prepare([](const fs::path& dir) {
                        fs::create_symlink(fs::path("..") / "image.d88", dir / "new.d88");
                      })
                      .New([] { return SameAsImage(TwoDisks()); }));
  // A hard link has no target that could be followed back to IMAGE, so comparing resolved paths
  // wouldn't show it. The two names have to be recognised as one file.
  cases.push_back(Refused("NEW a hard link to IMAGE", "new.d88" + itself)
                      .Give(TwoDiskFiles)
                      .Prepare([](const fs::path& dir) {
                        fs::create_hard_link(dir.parent_path() / "image.d88", dir / "new.d88");
                      })
                      .New([] { return SameAsImage(TwoDisks()); }));
}

void AddOpenAndWriteCases(std::vector<PutCase>& cases) {
  cases.push_back(
      Refused("IMAGE that is not there", "cannot open missing.d88: No such file or directory")
          .Args({"missing.d88", "new.d88"}));
  cases.push_back(Refused("IMAGE a folder", "folder is not a regular file")
                      .Args({"folder", "new.d88"})
                      .Prepare([](const fs::path& dir) { fs::create_directory(dir / "folder"); }));
  // The bytes that come through the pipe are those of a good image, so the refusal is about the
  // kind of file and not about its contents.
  cases.push_back(Refused("IMAGE through a pipe", "/dev/stdin is not a regular file")
                      .Args({"/dev/stdin", "new.d88"})
                      .PipeFrom("../image.d88")
                      .NativeOnly());
  // The files were read and are as cut, yet no line about them is expected on standard output:
  // those lines are for a put that succeeded or a dry run.
  cases.push_back(
      Row("NEW in a folder that is not there")
          .Give(TwoDiskFiles)
          .Args({"../image.d88", "nosuch/new.d88"})
          .Err("d88put: cannot write nosuch/new.d88: No such file or directory\n" + kNothingWritten)
          .Status(1)
          .NewAt("nosuch/new.d88"));
  // A rename would put a file in the place of each of these: a replaced one
  // shows as a regular new.d88 in the folder, which the run must not leave.
  const std::string notRegular = "new.d88 is not a regular file, and would be replaced by one";
  // new.d88 exists, as a folder, so NewAt can't name it where the row expects no NEW. It names
  // something inside that folder which must not appear.
  cases.push_back(Refused("NEW a folder: not replaced", notRegular)
                      .Give(TwoDiskFiles)
                      .Prepare([](const fs::path& dir) { fs::create_directory(dir / "new.d88"); })
                      .NewAt("new.d88/none")
                      .NativeOnly());
  // The check looks at an unused name for the same reason, so the test doesn't open the FIFO for
  // reading, which could block without a writer.
  cases.push_back(Refused("NEW a FIFO: not replaced", notRegular)
                      .Give(TwoDiskFiles)
                      .Prepare([](const fs::path& dir) {
                        ASSERT_EQ(mkfifo((dir / "new.d88").c_str(), 0600), 0);
                      })
                      .NewAt("none")
                      .NativeOnly());
  // What the link leads to is compared after the run: the single byte 1 must still be there, so
  // nothing was written through the link either.
  cases.push_back(Refused("NEW a symbolic link to another file: not replaced", notRegular)
                      .Give(TwoDiskFiles)
                      .Prepare([](const fs::path& dir) {
                        ASSERT_TRUE(WriteBytes((dir.parent_path() / "other.d88").string(), {1}));
                        fs::create_symlink(fs::path("..") / "other.d88", dir / "new.d88");
                      })
                      .NewAt("../other.d88")
                      .New([] { return std::optional<Bytes>(Bytes{1}); })
                      .NativeOnly());
  // NEW is complete by the time the report fails, so it stays. Status 2 and the message say that
  // the report was lost, where 1 would mean that nothing was written.
  cases.push_back(Row("standard output lost: NEW is written, the loss reported")
                      .Give(TwoDiskFiles)
                      .With(Streams::kOutputLost)
                      .Err("d88put: cannot write standard output\n")
                      .Status(2)
                      .New([] { return SameAsImage(TwoDisks()); }));
  // An image of /proc is as long as its reads go, not as the system said it
  // was when it was opened.
  cases.push_back(Refused("IMAGE that is longer than the system says",
                          "/proc/self/smaps changed while it was read")
                      .Args({"/proc/self/smaps", "new.d88"})
                      .NativeOnly());
}

// AddPutCases brings in the rows for an existing NEW, and AddRefusalCases those for wrong lengths.
// A new group of rows has to be called from here or from one of these, or it never runs.
std::vector<PutCase> Cases() {
  std::vector<PutCase> cases;
  AddCommandLineCases(cases);
  AddPutCases(cases);
  AddShortRunCases(cases);
  AddRefusalCases(cases);
  AddFilesWithoutDiskCases(cases);
  AddShownPathCases(cases);
  AddPartEdgeCases(cases);
  AddNewIsImageCases(cases);
  AddOpenAndWriteCases(cases);
  return cases;
}

// The test library finds this by the row's type when it prints a parameter. Without it the library
// would fall back on a dump of the object's bytes.
void PrintTo(const PutCase& c, std::ostream* os) { *os << c.what; }

// The temporary files that a run may have left anywhere under dir.
std::vector<std::string> TemporaryFilesUnder(const fs::path& dir) {
  // Looks for two kinds of name: those that start with .d88put-, and those that start with d88 and
  // end in .tmp. Names such as image.d88 and new.d88 match neither.
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    const bool windowsTemporary = name.rfind("d88", 0) == 0 && entry.path().extension() == ".tmp";
    if (name.rfind(".d88put-", 0) == 0 || windowsTemporary) {
      left.push_back(entry.path().string());
    }
  }
  return left;
}

// The command as a shell takes it, so a test can put a wrapper before it, as the umask and
// file-size tests do.
std::string PutCommand() { return CommandFor("D88PUT_COMMAND", D88PUT_PATH); }

class PutTest : public ::testing::TestWithParam<PutCase> {};

// The order of the steps matters. The image and the files come first, as a Prepare step may copy
// or link to them; the folder is recorded after that step, so that what it made counts as there
// before the run.
TEST_P(PutTest, SaysWritesAndExitsExactlyAsExpected) {
  const PutCase& c = GetParam();
  if (c.nativeOnly && UnderEmulator()) GTEST_SKIP() << "needs the native build";
  const Scratch scratch;
  const fs::path& work = scratch.work;
  // A failure here or in the next steps ends the test at once: a run on a half-made folder would
  // give misleading differences.
  ASSERT_TRUE(scratch.PutImage(c.image()));
  const Files given = c.files();
  for (const auto& [name, bytes] : given) ASSERT_TRUE(WriteBytes((work / name).string(), bytes));
  if (c.prepare) c.prepare(work);
  // What was in the folder just before the run, to compare with afterwards. It includes a NEW that
  // existed already.
  const Files before = RegularFilesIn(work);

  const RunResult result = RunIn(work, c.wrapper + PutCommand(), c.args, c.streams, c.pipeFrom);

  // Checked for every row, refusals included. Comparing inside EXPECT_TRUE keeps a failure from
  // printing the whole image.
  EXPECT_TRUE(ReadBytes(scratch.root.File("image.d88")) == c.image()) << "the image changed";
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(result.err, c.err);
  const std::optional<Bytes> expected = c.newImage();
  const fs::path made = work / c.newPath;
  // Stops here when NEW exists and shouldn't, or the other way round, since comparing bytes would
  // then say nothing more.
  ASSERT_EQ(fs::exists(made), expected.has_value()) << c.newPath;
  if (expected) {
    const Bytes bytes = ReadBytes(made.string());
    EXPECT_EQ(bytes.size(), expected->size());
    EXPECT_TRUE(bytes == *expected) << "NEW holds other bytes";
  }
  Files after = RegularFilesIn(work);
  // NEW is taken out of both lists, as it may be new, replaced or the same, and its bytes were
  // checked above. Where newPath leads out of the folder there is no such entry, and erasing it
  // changes nothing.
  after.erase(c.newPath);
  Files unchanged = before;
  unchanged.erase(c.newPath);
  EXPECT_TRUE(after == unchanged) << "the folder's other files changed";
  // Searches from the scratch root and not just the working folder, because a NEW beside IMAGE
  // could leave its temporary file there.
  EXPECT_EQ(TemporaryFilesUnder(scratch.root.path()), std::vector<std::string>());
}

// The rows are made once for all the tests; CaseName turns each one into a test name.
INSTANTIATE_TEST_SUITE_P(D88put, PutTest, ::testing::ValuesIn(Cases()), CaseName());

}  // namespace

namespace {

// Files in dir, as d88pick left them there.
Files CutIn(const fs::path& dir) { return RegularFilesIn(dir); }

// A round trip needs no expected text: the test compares what the two commands produce with each
// other.
struct RoundTripCase {
  std::string what;
  std::function<Bytes()> image;
  std::vector<std::pair<std::string, int>> edits;  // bytes of files to flip
  // Counts places in the image, not edits: where two edited bytes of files lie at one place, they
  // count once.
  size_t bytes;                                    // of the image that they are
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.what; }

// Each image is a test of its own, with a fresh scratch folder.
class PutRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

// d88pick, an edit, d88put, and d88pick again: the commands as a user runs
// them. The second cut gives the edited files, and NEW differs from the image
// in the edited bytes alone (two files that share a byte, edited alike, are
// one byte of it).
TEST_P(PutRoundTripTest, TheEditedFilesComeBackOut) {
  const RoundTripCase& c = GetParam();
  const Scratch scratch;
  const Bytes image = c.image();
  ASSERT_TRUE(scratch.PutImage(image));
  // The two cuts go into separate folders. In one folder, a file that the second cut failed to
  // make would still be there from the first, and the comparison would pass.
  const fs::path cut = scratch.work / "cut";
  const fs::path again = scratch.work / "again";
  fs::create_directory(cut);
  fs::create_directory(again);
  const std::string pick = CommandFor("D88PICK_COMMAND", D88PICK_PATH);
  // The folder is two levels below the scratch root, hence the two steps up to the image.
  RunIn(cut, pick, {"../../image.d88"});
  Files edited = CutIn(cut);
  // Without this, a d88pick that cut nothing both times would compare as equal and pass.
  ASSERT_FALSE(edited.empty());
  for (const auto& [name, offset] : c.edits) {
    // Flipping some bits always gives another value, so each edit counts. at() throws if the file
    // or the offset isn't there, where the plain index would make one up or read outside.
    edited.at(name).at(static_cast<size_t>(offset)) ^= 0x5A;
    ASSERT_TRUE(WriteBytes((cut / name).string(), edited.at(name)));
  }
  const RunResult put =
      RunIn(scratch.work, PutCommand(), {"--from", "cut", "../image.d88", "new.d88"});
  // The status has to be 0: a put that left some byte without a place would end with 2, and the
  // second cut couldn't match.
  ASSERT_EQ(put.status, 0) << put.err;
  RunIn(again, pick, {"../new.d88"});
  // Compares all files, not just the edited ones, so an edit that spilled into another file's
  // sectors shows here.
  EXPECT_TRUE(CutIn(again) == edited) << "d88pick cuts other files from NEW";
  const Bytes made = ReadBytes((scratch.work / "new.d88").string());
  // Must hold before the loop below, which uses one index for both images.
  ASSERT_EQ(made.size(), image.size());
  size_t differing = 0;
  for (size_t i = 0; i < made.size(); ++i) differing += made[i] != image[i] ? 1 : 0;
  // Catches changes that d88pick wouldn't show, such as in a sector that belongs to no file, since
  // those appear in no cut.
  EXPECT_EQ(differing, c.bytes);
}

// In the shared track DEMO starts at slot 2 R1. M3 starts at slot 1 R15, so its byte 512 is also
// at slot 2 R1, and M3's byte 612 is DEMO's byte 100. Both are flipped alike, which makes two
// edits and one changed byte. In the cut image DEMO's byte 611 is the last one there is.
INSTANTIATE_TEST_SUITE_P(
    D88put, PutRoundTripTest,
    ::testing::Values(
        RoundTripCase{
            "program and user disk", TwoDisks, {{"DEMO", 0}, {"P1", 100}, {"M9", 1791}}, 3},
        RoundTripCase{
            "two program disks and a user disk",
            [] {
              return Join({ProgramDisk(10).Build(), ProgramDisk(10).Build(), UserDisk(5).Build()});
            },
            {{"DEMO", 4095}, {"M1", 1}},
            2},
        RoundTripCase{"a track that two disks share",
                      put_images::SharedTrack,
                      {{"DEMO", 100}, {"M3", 512 + 100}},
                      1},
        RoundTripCase{"an image cut inside DEMO",
                      [] {
                        Bytes image = ProgramDisk(3).Build();
                        image.resize(RecordOffset(0, 2, 3) + kRecordHeaderSize + 100);
                        return image;
                      },
                      {{"DEMO", 611}, {"P1", 0}},
                      2}),
    CaseName());

// NEW takes IMAGE's permission bits less the umask, with the owner's write
// bit (so that an emulator can write a read-only image's NEW), and never
// set-user-ID or set-group-ID; a run over it with --force replaces it.
TEST(PutPermissions, NewTakesTheImagesBitsLessTheUmask) {
  if (UnderEmulator()) GTEST_SKIP() << "Windows has no permission bits";
  struct Bits {
    unsigned image;
    const char* umask;
    unsigned expected;
  };
  // Traced for each: 0640 loses nothing to 022. 0444 loses nothing either, and gains the owner's
  // write bit for 0644. 0755 without 027 is 0750. 06777 drops its two set-ID bits, and 077 takes
  // the rest down to 0700.
  for (const Bits& bits : {Bits{0640, "022", 0640}, Bits{0444, "022", 0644},
                           Bits{0755, "027", 0750}, Bits{06777, "077", 0700}}) {
    const Scratch scratch;
    ASSERT_TRUE(scratch.PutImage(TwoDisks()));
    const fs::path image = scratch.root.path() / "image.d88";
    ASSERT_EQ(chmod(image.c_str(), bits.image), 0);
    // The shell sets the umask for itself and then becomes the command, so the test program's own
    // umask stays as it is. What follows the quoted script arrives as $0 and $@, which keeps
    // arguments with spaces whole.
    const std::string masked = "sh -c 'umask " + std::string(bits.umask) + "; exec \"$0\" \"$@\"' ";
    // The first run creates NEW and the second replaces it. The bits must be the same both times,
    // so they can't come from the file that was there.
    for (int run = 0; run < 2; ++run) {
      const RunResult result =
          RunIn(scratch.work, masked + PutCommand(), {"--force", "../image.d88", "new.d88"});
      ASSERT_EQ(result.status, 0) << result.err;
      // The word struct is needed, as a function is also called stat and would hide the type.
      struct stat made {};
      ASSERT_EQ(stat((scratch.work / "new.d88").c_str(), &made), 0);
      // The mask keeps the set-user-ID, set-group-ID and sticky bits besides the nine permission
      // bits, so a set-ID bit carried over from the image would show.
      EXPECT_EQ(made.st_mode & 07777, bits.expected)
          << std::oct << bits.image << " under umask " << bits.umask << ", run " << run;
    }
  }
}

// d88put with standard input and standard error on one terminal, as in a
// terminal window, answer typed on it; standard output to a file. The
// terminal is raw, so the answer is not echoed back.
RunResult RunAnswering(const fs::path& work, const std::vector<std::string>& args,
                       const std::string& answer) {
  RunResult result;
  // Both ends of one terminal: the command gets the writer end as its own, and the test types and
  // reads at the other.
  Endpoint terminal;
  if (!terminal.Open(true)) return result;
  // Beside the working folder and not in it, so that the capture isn't among the files that the
  // command works on.
  const fs::path outPath = work.parent_path() / "captured.out";
  // exec makes the shell become d88put, so the status collected below is the command's own.
  std::string line = "exec " + PutCommand();
  for (const std::string& arg : args) line += " " + ShellQuote(arg);
  line += " >" + ShellQuote(outPath.string());
  const pid_t child = fork();
  if (child == 0) {
    // Starts a session of its own, so the command is cut off from the terminal that the tests
    // themselves may be running on.
    setsid();
    // Standard input and standard error go to the terminal. Standard output is redirected by the
    // shell line, so the question and the report can be told apart.
    if (dup2(terminal.writer, 0) < 0 || dup2(terminal.writer, 2) < 0 || chdir(work.c_str()) != 0) {
      // Ends the child without running the exit handlers or writing out buffers that it copied
      // from the test program.
      _exit(127);
    }
    // The list of arguments must end in a null pointer of the right type; a plain null constant
    // may not be passed as one here.
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent has to let go of this end. While it held it, the terminal would count as open after
  // the command had finished, and the reading below would wait for its time limit.
  terminal.CloseWriter();
  // Typed ahead of the question: the terminal keeps it until the command reads, so there is no
  // need to wait for the prompt.
  if (write(terminal.reader, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) {
    return result;
  }
  pollfd master = {terminal.reader, POLLIN, 0};
  char buffer[4096];
  ssize_t got = 0;
  // Collects what the command shows until the terminal closes. Half a minute without any output
  // also ends it, so a command that hangs doesn't keep this loop going for good.
  while (poll(&master, 1, 30000) > 0 && (got = read(terminal.reader, buffer, sizeof buffer)) > 0) {
    result.err.append(buffer, static_cast<size_t>(got));  // EIO once the command has closed it
  }
  int raw = 0;
  // A command that a signal ended has no exit status, and the result then keeps the one it started
  // with.
  if (child > 0 && waitpid(child, &raw, 0) == child && WIFEXITED(raw)) {
    result.status = WEXITSTATUS(raw);
  }
  // Read after the child has been waited for, so that all of its output is in the file.
  const Bytes out = ReadBytes(outPath.string());
  result.out.assign(out.begin(), out.end());
  return result;
}

// On a terminal an existing NEW is asked about: y replaces it, anything
// else leaves it as it was.
TEST(PutOnTerminal, AnExistingNewIsAskedAbout) {
  if (UnderEmulator()) GTEST_SKIP() << "needs a POSIX terminal";
  // Some systems can't give out terminals at all; the test is then skipped, not failed.
  if (!TerminalsAvailable()) GTEST_SKIP() << kNoTerminals;
  struct Answer {
    const char* typed;
    bool replaced;
  };
  // The third answer is the Enter key alone, which must count as the capital N in the prompt:
  // without a clear yes, nothing is replaced.
  for (const Answer& answer : {Answer{"y\n", true}, Answer{"n\n", false}, Answer{"\n", false}}) {
    SCOPED_TRACE(answer.typed);
    // A fresh folder for each answer, as the first one replaces NEW.
    const Scratch scratch;
    ASSERT_TRUE(scratch.PutImage(TwoDisks()));
    const Bytes old(1000, 0xAA);
    ASSERT_TRUE(WriteBytes((scratch.work / "new.d88").string(), old));
    const RunResult result = RunAnswering(scratch.work, {"../image.d88", "new.d88"}, answer.typed);
    // The prompt has no line end and the answer isn't echoed, so whatever comes next on standard
    // error follows it directly in the captured text.
    const std::string question = "new.d88 exists; replace it? [y/N] ";
    EXPECT_EQ(result.status, answer.replaced ? 0 : 1);
    // No files were put in the folder, so a yes also brings the message that none was found. After
    // a no, just the line that nothing was written follows.
    EXPECT_EQ(result.err, answer.replaced ? question + kNoneFound : question + kNothingWritten);
    EXPECT_EQ(result.out,
              answer.replaced ? Lines(0, 1, AllMissing()) + Written("0 bytes differ") : "");
    // With a yes, NEW is the image, as there was nothing to put into it; with a no, the old
    // thousand bytes must be there.
    EXPECT_TRUE(ReadBytes((scratch.work / "new.d88").string()) ==
                (answer.replaced ? TwoDisks() : old));
    EXPECT_EQ(TemporaryFilesUnder(scratch.root.path()), std::vector<std::string>());
  }
}

// A full disk while NEW is written: nothing is left of the new image, the
// NEW that was there stays as it was, and the image is unchanged. A small
// tmpfs gives the full disk itself where the tests may mount one (as root);
// a file-size limit fails the writes the same way anywhere.
TEST(PutFullDisk, ATmpfsTooSmallForNew) {
  const Scratch scratch;
  ASSERT_TRUE(scratch.PutImage(TwoDisks()));
  const fs::path full = scratch.work / "full";
  fs::create_directory(full);
  const std::string mount = "mount -t tmpfs -o size=32k tmpfs " + ShellQuote(full.string());
  // Checks for root first, so the mount isn't even tried otherwise. Its error text is thrown away,
  // since a failure here is a reason to skip and not a fault.
  if (geteuid() != 0 || std::system((mount + " 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here";
  }
  // Unmounts however the test ends, also when an ASSERT leaves it early. It is declared after
  // scratch and so is destroyed before it: the file system must be gone before the scratch folder
  // can be removed.
  struct Unmount {
    std::string command;
    ~Unmount() { std::system(command.c_str()); }
  } unmount{"umount " + ShellQuote(full.string())};
  // A thousand bytes fit into the 32 KiB and leave most of them free, so it's the new image that
  // runs out of room.
  const Bytes old(1000, 0xAA);
  ASSERT_TRUE(WriteBytes((full / "new.d88").string(), old));
  // -f lets the put get past the question of replacing, so the lack of room is what stops it.
  const RunResult result =
      RunIn(scratch.work, PutCommand(), {"-f", "../image.d88", "full/new.d88"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "d88put: cannot write full/new.d88: No space left on device\n" + kNothingWritten);
  EXPECT_TRUE(ReadBytes(scratch.root.File("image.d88")) == TwoDisks()) << "the image changed";
  // The old file must be whole, which means the new image can't have been written over it: it has
  // to be complete elsewhere before it takes NEW's place. Any other file left on the small disk
  // fails this too.
  EXPECT_TRUE(RegularFilesIn(full) == (Files{{"new.d88", old}}));
  EXPECT_EQ(TemporaryFilesUnder(scratch.root.path()), std::vector<std::string>());
}

TEST(PutFullDisk, AFileSizeLimitBelowNew) {
  if (UnderEmulator()) GTEST_SKIP() << "the limit would hold wine's own files too";
  const Scratch scratch;
  ASSERT_TRUE(scratch.PutImage(TwoDisks()));
  const Bytes old(1000, 0xAA);
  ASSERT_TRUE(WriteBytes((scratch.work / "new.d88").string(), old));
  // 64 blocks of 512 bytes: less than the image. The signal a write past the
  // limit raises is ignored, so the write fails as a full disk's does.
  const std::string limited = "sh -c 'trap \"\" XFSZ; ulimit -f 64; exec \"$0\" \"$@\"' ";
  const RunResult result =
      RunIn(scratch.work, limited + PutCommand(), {"-f", "../image.d88", "new.d88"});
  EXPECT_EQ(result.status, 1);
  // The system's text differs from the full disk's, but the way out must be the same: status 1,
  // and nothing written.
  EXPECT_EQ(result.err, "d88put: cannot write new.d88: File too large\n" + kNothingWritten);
  EXPECT_TRUE(ReadBytes(scratch.root.File("image.d88")) == TwoDisks()) << "the image changed";
  // Just the old NEW is in the folder, with its old bytes. The first part of the image, which
  // still fitted under the limit, must have been removed.
  EXPECT_TRUE(RegularFilesIn(scratch.work) == (Files{{"new.d88", old}}));
  EXPECT_EQ(TemporaryFilesUnder(scratch.root.path()), std::vector<std::string>());
}

}  // namespace
