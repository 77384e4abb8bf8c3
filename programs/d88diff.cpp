// d88diff A B: what differs between two D88 images by what matters to their
// users: the files d88pick leaves from each, and the sectors of disk i of A
// against disk i of B; the container's own facts on lines of their own.
// Writes no file but the patch that --patch asks for. Its exit status is that of cmp and diff, for
// the scripts that test such tools: 0 for the same content, 1 for content that differs, 2 for
// trouble.
#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "core/exit_status.h"
#include "core/text_format.h"
#include "diff/diff_checks.h"
#include "diff/diff_patch.h"
#include "diff/diff_views.h"
#include "diff/image_diff.h"
#include "host/command_entry.h"
#include "host/command_line.h"
#include "host/command_run.h"
#include "host/console.h"
#include "host/path_text.h"
#include "image/d88_image.h"
#include "image/image_facts.h"

namespace {

// The two readers. The files are cut through each one's own window, which
// reads little more than the few tracks they need; the sectors through a
// window of 256 KiB each, which reads each byte of an image from the file
// once, in few reads, and is small enough to stay in the processor's cache
// while its tracks are walked and compared (4 MiB windows took a third
// longer).
D88Image imageA;
D88Image imageB;
DiffWorkspace work;
constexpr int32_t kReadWindowSize = 256 << 10;
uint8_t windowA[kReadWindowSize];
uint8_t windowB[kReadWindowSize];

enum class DiffStatus {
  kSame = 0,     // the same content, whatever the containers hold
  kDiffers = 1,  // the content differs
  kTrouble = 2,  // a wrong command line, or an image that cannot be opened or read in full
};

constexpr char kUsage[] =
    "Usage: d88diff [--files | --sectors] [--json]\n"
    "               [--patch PATCH [--export-ips DIR] [--export-bps DIR] [-f]] A B\n";

constexpr CommandTexts kTexts = {
    "d88diff", kUsage,
    "Says what differs between the D88 images A and B: the files d88pick leaves\n"
    "from each, byte range by byte range, and the sectors of each disk of A\n"
    "against the same disk of B, by slot and ID. What only the container holds\n"
    "(names, write-protect, media, the track table, where records lie) is said\n"
    "on lines of its own and never counts as a difference. Status 0: the same\n"
    "content, 1: the content differs, 2: trouble. Writes no file but PATCH and\n"
    "the patches of its files.\n"
    "\n"
    "  --files            compare only the files d88pick leaves\n"
    "  --sectors          compare only the sectors\n"
    "  --json             the comparison as one JSON document\n"
    "  --patch PATCH      also write the patch that makes A's files into B's\n"
    "  --export-ips DIR   with --patch: also DIR/NAME.ips for each changed file,\n"
    "                     made from A's (DIR is made if it is missing)\n"
    "  --export-bps DIR   with --patch: also DIR/NAME.bps for each changed file\n"
    "  -f, --force        replace PATCH (and the IPS and BPS files) if it exists\n",
    "d88diff: cannot write standard output\n"};

struct CommandLine {
  const char* pathA = nullptr;
  const char* pathB = nullptr;
  bool filesOnly = false;
  bool sectorsOnly = false;
  bool json = false;
  const char* patch = nullptr;
  const char* ipsFolder = nullptr;
  const char* bpsFolder = nullptr;
  bool force = false;
};

// The options anywhere, each at most once, and exactly two images; a patch
// is made of the files, and --export-ips, --export-bps and --force are for
// it alone. False, said, for any
// other command line, or one that is answered (help, version), whose status
// is then in status.
bool ReadLine(int argc, char** argv, CommandLine& line, DiffStatus& status) {
  const CommandOption options[] = {
      Flag("--files", &line.filesOnly),
      Flag("--sectors", &line.sectorsOnly),
      Flag("--json", &line.json),
      Valued("--patch", &line.patch).Excludes("--sectors").NotEmpty(),
      Valued("--export-ips", &line.ipsFolder).Needs("--patch").NotEmpty(),
      Valued("--export-bps", &line.bpsFolder).Needs("--patch").NotEmpty(),
      Flag("--force", &line.force).Or("-f").Needs("--patch"),
  };
  CommandNames names("A", "B", 2);
  ExitStatus answered = ExitStatus::kDone;
  if (!TakeCommandLine(argc, argv, kTexts, options, names, answered)) {
    status = answered == ExitStatus::kDone ? DiffStatus::kSame : DiffStatus::kTrouble;
    return false;
  }
  line.pathA = names.names[0];
  line.pathB = names.names[1];
  return true;
}

bool OpenImage(D88Image& image, const char* path) {
  if (image.Open(path)) return true;
  std::fflush(stdout);
  PrintUtf8Text(stderr, "d88diff: cannot open %s: %s\n", ShownPath(path),
                SystemReason(image.GetSystemError()));
  return false;
}

// Lines on standard error, after what standard output holds so far.
void SayLines(const std::vector<std::string>& lines) {
  std::fflush(stdout);
  for (const std::string& text : lines) PrintUtf8Text(stderr, "%s\n", text.c_str());
}

// Whether the image is one to compare: a D88 image that holds a disk;
// said when it is not.
bool Comparable(const ImageSurvey& survey, const char* path) {
  const std::string refusal = RefusalLine(survey, ShownPath(path));
  if (refusal.empty()) return true;
  SayLines({refusal});
  return false;
}

// Whether the image was read in full: to its disks' ends, every disk of it,
// without a read error; said, each way it was not, when it was not.
bool ReadInFull(const D88Image& image, const ImageSurvey& survey, const char* path) {
  const std::vector<std::string> lines = NotReadLines(image, survey, ShownPath(path));
  SayLines(lines);
  return lines.empty();
}

// Whether every record of every slot was compared; said, slot by slot of
// each disk, when some were not.
bool ComparedInFull(const ImageDiff& diff) {
  const std::vector<std::string> lines = InPartLines(diff);
  SayLines(lines);
  return lines.empty();
}

// What a failed write of the patch or one of its files says.
void SayPatchFailed(const PatchWriteOutcome& outcome, const char* patchPath) {
  const char* path = ShownPath(outcome.path.empty() ? patchPath : outcome.path.c_str());
  const char* reason = SystemReason(outcome.error);
  switch (outcome.result) {
    case PatchWriteResult::kWritten: break;
    case PatchWriteResult::kExists:
      PrintUtf8Text(stderr, "d88diff: %s exists: -f or --force replaces it\n", path);
      break;
    case PatchWriteResult::kNamesAnImage:
      PrintUtf8Text(stderr, "d88diff: %s is one of the images: no patch is written over it\n",
                    path);
      break;
    case PatchWriteResult::kNotRegular:
      PrintUtf8Text(stderr, "d88diff: %s is not a regular file, and would be replaced by one\n",
                    path);
      break;
    case PatchWriteResult::kNotSynced:
      PrintUtf8Text(stderr, "d88diff: %s written, but its folder could not be made durable: %s\n",
                    path, reason);
      break;
    case PatchWriteResult::kCannotWrite:
      PrintUtf8Text(stderr, "d88diff: cannot write %s: %s\n", path, reason);
      break;
    case PatchWriteResult::kPartlyWritten:
      if (outcome.error == 0) {
        PrintUtf8Text(stderr, "d88diff: %s exists: -f or --force replaces it\n", path);
      } else {
        PrintUtf8Text(stderr, "d88diff: cannot write %s: %s\n", path, reason);
      }
      for (const std::string& kept : outcome.kept) {
        PrintUtf8Text(stderr, "d88diff: %s not written: it is as it was before the run\n",
                      ShownPath(kept.c_str()));
      }
      break;
  }
}

// Whether the patch may go where the command line says, said when not.
bool PatchPathFree(const CommandLine& line) {
  const PatchWriteOutcome check = CheckPatchPath(line.patch, line.force, imageA, imageB);
  SayPatchFailed(check, line.patch);
  return check.result == PatchWriteResult::kWritten;
}

// Writes the patch of A's files into B's, with the patches of its files
// where asked; false, said, when they are not all written whole and durable.
bool WritePatch(const CommandLine& line) {
  std::fflush(stdout);
  const MakeOutcome made = MakeDiffPatch(work, line.pathA, imageA.GetFileSize());
  if (made.result != MakeResult::kMade) {
    PrintUtf8Text(stderr, "%s\n", OnlyInBLine(ShownPath(line.patch), made.name).c_str());
    return false;
  }
  DiffPatchOutputs outputs;
  outputs.patchPath = line.patch;
  outputs.ipsFolder = line.ipsFolder;
  outputs.bpsFolder = line.bpsFolder;
  outputs.replace = line.force;
  const PatchWriteOutcome outcome = WriteDiffPatch(work, outputs, imageA, imageB);
  if (!line.json) {
    for (const std::string& written : outcome.written) {
      PrintUtf8Text(stdout, "%s written\n", ShownPath(written.c_str()));
    }
    if (outcome.result == PatchWriteResult::kWritten) {
      PrintUtf8Text(stdout, "%s\n", PatchWrittenLine(*work.patch, ShownPath(line.patch)).c_str());
    }
  }
  std::fflush(stdout);
  SayPatchFailed(outcome, line.patch);
  return outcome.result == PatchWriteResult::kWritten;
}

DiffStatus Compare(int argc, char** argv) {
  CommandLine line;
  DiffStatus status = DiffStatus::kTrouble;
  if (!ReadLine(argc, argv, line, status)) return status;
  if (!OpenImage(imageA, line.pathA) || !OpenImage(imageB, line.pathB)) {
    return DiffStatus::kTrouble;
  }
  // Each side that is no image to compare is said, and nothing is compared.
  const ImageSurvey surveyA = SurveyImage(imageA, work.loop, work.filesOfA);
  const ImageSurvey surveyB = SurveyImage(imageB, work.loop, work.filesOfB);
  const bool comparableA = Comparable(surveyA, line.pathA);
  const bool comparableB = Comparable(surveyB, line.pathB);
  if (!comparableA || !comparableB) return DiffStatus::kTrouble;
  if (line.patch != nullptr && !PatchPathFree(line)) return DiffStatus::kTrouble;
  DiffChoices choices;
  // Both, or one of them alone.
  choices.files = line.filesOnly || !line.sectorsOnly;
  choices.sectors = line.sectorsOnly || !line.filesOnly;
  choices.sectorWindowA = windowA;
  choices.sectorWindowB = windowB;
  choices.sectorWindowSize = kReadWindowSize;
  ConsoleSink out(stdout);
  ImageDiff diff;
  if (line.json) {
    diff = PrintDiffJson(imageA, imageB, work, choices,
                         {line.pathA, line.pathB, &surveyA, &surveyB}, out);
  } else {
    DiffText text(ViewCharset(stdout));
    diff = CompareImages(imageA, imageB, work, choices, surveyA, surveyB, text);
    out.Write(text.Text(diff));
  }
  status = diff.SameContent() ? DiffStatus::kSame : DiffStatus::kDiffers;
  // A comparison of bytes that could not all be read says nothing sure.
  const bool readA = ReadInFull(imageA, surveyA, line.pathA);
  const bool readB = ReadInFull(imageB, surveyB, line.pathB);
  const bool whole = ComparedInFull(diff);
  if (!readA || !readB || !whole) {
    status = DiffStatus::kTrouble;
    // Nor does a patch of such bytes: none is written.
    if (line.patch != nullptr) {
      PrintUtf8Text(stderr, "d88diff: %s not written: %s\n", ShownPath(line.patch),
                    whole ? "an image was not read in full" : "not every record was compared");
    }
  } else if (line.patch != nullptr && !WritePatch(line)) {
    status = DiffStatus::kTrouble;
  }
  if (!StandardOutputWritten()) {
    PutText(kTexts.outputLost, stderr);
    status = DiffStatus::kTrouble;
  }
  return status;
}

// Memory that cannot be had ends the run with a line and the trouble status,
// rather than with an abort.
void SayOutOfMemory() {
  std::fflush(stdout);
  std::fputs("d88diff: out of memory\n", stderr);
  std::_Exit(static_cast<int>(DiffStatus::kTrouble));
}

// The one runner passes a status's number on to the process as it is:
// d88diff's are cmp's, the one exception to the commands' shared meanings.
ExitStatus Run(int argc, char** argv, const StartPlan&, bool&) {
  return static_cast<ExitStatus>(static_cast<int>(Compare(argc, argv)));
}

}  // namespace

// Dropped on the .exe in Explorer, two images arrive as A and B, and the
// window waits for Enter so that the comparison can be read.
int CommandMain(int argc, char** argv) {
  NameConsoleCommand("d88diff");
  std::set_new_handler(SayOutOfMemory);
  return RunCommand({Run, false, nullptr, kPressEnterToClose}, argc, argv);
}
