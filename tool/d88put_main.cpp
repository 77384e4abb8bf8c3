// d88put IMAGE NEW: writes NEW, a copy of the D88 image IMAGE in which the
// sectors that d88pick cuts each file from hold that file's bytes, taken
// from the current folder or the one --from names. IMAGE is never written.
// Nothing is written for a wrong command line, an image that cannot be read,
// or a put that is refused; the run is incomplete when changed bytes had no
// place in the image, or standard output was lost.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "image/d88_image.h"
#include "tool/command_entry.h"
#include "tool/command_line.h"
#include "tool/console.h"
#include "tool/exit_status.h"
#include "tool/explorer_start.h"
#include "tool/put_files.h"
#include "tool/put_plan.h"
#include "tool/put_text.h"

namespace {

// The one reader and the one plan of the run.
D88Image image;
PutPlan plan;

constexpr char kUsage[] = "Usage: d88put [--from DIR] [--dry-run] IMAGE NEW\n";

constexpr CommandTexts kTexts = {
    "d88put", kUsage,
    "Writes NEW, a copy of the D88 image IMAGE in which the sectors that d88pick\n"
    "cuts each file from hold that file's bytes, taken from the current folder.\n"
    "A missing file leaves its sectors as they are. IMAGE is never written.\n"
    "\n"
    "  --from DIR   take the files from DIR\n"
    "  --dry-run    say what would change, and write nothing\n",
    "d88put: cannot write standard output\n"};

struct CommandLine {
  const char* image = nullptr;
  const char* newImage = nullptr;
  const char* folder = nullptr;  // --from's, or nullptr for the current folder
  bool dryRun = false;
};

bool Is(const char* arg, const char* option) { return std::strcmp(arg, option) == 0; }

// The options anywhere, each at most once, and exactly two names; false for
// any other command line.
bool ReadCommandLine(int argc, char** argv, CommandLine& line) {
  int names = 0;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (Is(arg, "--dry-run") && !line.dryRun) {
      line.dryRun = true;
    } else if (Is(arg, "--from") && line.folder == nullptr && i + 1 < argc) {
      line.folder = argv[++i];
    } else if (IsOption(arg) || names == 2) {
      return false;
    } else {
      (names++ == 0 ? line.image : line.newImage) = arg;
    }
  }
  return names == 2;
}

// IMAGE must be a regular file that opens; false when it is not, said.
bool OpenImage(const char* path) {
  FileFacts facts;
  if (!DescribePath(path, facts)) {
    PrintUtf8Text(stderr, "d88put: cannot open %s: %s\n", path, SystemReason(errno));
    return false;
  }
  if (!facts.regular) {
    PrintUtf8Text(stderr, "d88put: %s is not a regular file\n", path);
    return false;
  }
  if (!image.Open(path)) {
    PrintUtf8Text(stderr, "d88put: cannot open %s: %s\n", path,
                  SystemReason(image.GetSystemError()));
    return false;
  }
  return true;
}

// Every file that d88pick leaves, with its edited bytes, is set against the
// image; false when anything stops the put, said.
bool PlanPut(const CommandLine& line) {
  if (NamesFile(line.newImage, image.GetFileIdentity())) {
    PrintUtf8Text(stderr, "d88put: %s is %s itself, by its name or a link\n", line.newImage,
                  line.image);
    return false;
  }
  if (!ReplaceableByFile(line.newImage)) {
    PrintUtf8Text(stderr, "d88put: %s is not a regular file, and would be replaced by one\n",
                  line.newImage);
    return false;
  }
  FileFacts folder;
  if (line.folder != nullptr && !DescribePath(line.folder, folder)) {
    PrintUtf8Text(stderr, "d88put: cannot read the folder %s: %s\n", line.folder,
                  SystemReason(errno));
    return false;
  }
  FindPutFiles(image, plan);
  const EditedFilesRead read = ReadEditedFiles(line.folder, plan);
  if (!read.read) {
    if (read.error == 0) {
      PrintUtf8Text(stderr, "d88put: %s is not a regular file\n", read.path);
    } else {
      PrintUtf8Text(stderr, "d88put: cannot read %s: %s\n", read.path, SystemReason(read.error));
    }
    return false;
  }
  const bool passed = CheckPut(image, plan);
  if (image.HasReadError()) {
    PrintUtf8Text(stderr, "d88put: %s could not be read in full\n", line.image);
    return false;
  }
  PutLine text;
  for (int32_t i = 0; i < plan.fileCount && !passed; ++i) {
    DescribeRefusal(plan, plan.files[i], text);
    if (text[0] != '\0') PrintUtf8Text(stderr, "d88put: %s\n", text);
  }
  return passed;
}

bool WriteNew(const CommandLine& line) {
  const NewImageOutcome outcome =
      WriteNewImage(line.image, image.GetFileIdentity(), line.newImage, plan);
  switch (outcome.result) {
    case NewImageResult::kWritten: return true;
    case NewImageResult::kImageUnreadable:
      PrintUtf8Text(stderr, "d88put: cannot read %s: %s\n", line.image,
                    SystemReason(outcome.error));
      break;
    case NewImageResult::kImageChanged:
      PrintUtf8Text(stderr, "d88put: %s changed while it was read\n", line.image);
      break;
    case NewImageResult::kCannotWrite:
      PrintUtf8Text(stderr, "d88put: cannot write %s: %s\n", line.newImage,
                    SystemReason(outcome.error));
      break;
  }
  return false;
}

// The files' lines, NEW, and what has no place.
ExitStatus Report(const CommandLine& line) {
  PutLine text;
  for (int32_t i = 0; i < plan.fileCount; ++i) {
    DescribePutFile(plan.files[i], text);
    PrintUtf8Text(stdout, "%s\n", text);
  }
  if (!line.dryRun && !WriteNew(line)) return ExitStatus::kNothingDone;
  DescribeDifference(plan.bytesChanged, !line.dryRun, text);
  PrintUtf8Text(stdout, "%s %s: %s from %s\n", line.newImage,
                line.dryRun ? "not written (--dry-run)" : "written", text, line.image);
  std::fflush(stdout);
  ExitStatus status = ExitStatus::kDone;
  for (int32_t i = 0; i < plan.fileCount; ++i) {
    DescribeUnplaced(plan.files[i], text);
    if (text[0] == '\0') continue;
    PrintUtf8Text(stderr, "d88put: %s\n", text);
    status = ExitStatus::kIncomplete;
  }
  return status;
}

ExitStatus Put(int argc, char** argv) {
  ExitStatus answered = ExitStatus::kDone;
  if (AnswerOptions(argc, argv, kTexts, answered)) return answered;
  CommandLine line;
  if (!ReadCommandLine(argc, argv, line)) {
    std::fputs(kUsage, stderr);
    return ExitStatus::kNothingDone;
  }
  if (!OpenImage(line.image) || !PlanPut(line)) {
    std::fputs("d88put: nothing written\n", stderr);
    return ExitStatus::kNothingDone;
  }
  ExitStatus status = Report(line);
  if (status == ExitStatus::kNothingDone) {
    std::fputs("d88put: nothing written\n", stderr);
  } else if (!StandardOutputWritten()) {
    std::fputs(kTexts.outputLost, stderr);
    status = ExitStatus::kIncomplete;
  }
  return status;
}

}  // namespace

int CommandMain(int argc, char** argv) { return RunInCurrentFolder(Put, argc, argv); }
