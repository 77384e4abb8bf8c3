// d88put IMAGE [NEW]: writes NEW, a copy of the D88 image IMAGE in which
// the sectors that d88pick cuts each file from hold that file's bytes, taken
// from the current folder or the one --from names. IMAGE is never written,
// and an existing NEW is replaced only when asked. Nothing is written for a
// wrong command line, an image that cannot be read, or a put that is
// refused; the run is incomplete when changed bytes had no place in the
// image, or standard output was lost.
#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "core/exit_status.h"
#include "host/command_entry.h"
#include "host/command_line.h"
#include "host/console.h"
#include "host/explorer_start.h"
#include "host/file_writes.h"
#include "host/path_text.h"
#include "image/d88_image.h"
#include "put/edited_files.h"
#include "put/new_image.h"
#include "put/put_plan.h"
#include "put/put_text.h"

namespace {

// The one reader and the one plan of the run.
D88Image image;
PutPlan plan;

constexpr char kUsage[] = "Usage: d88put [--from DIR] [--dry-run] [-f] IMAGE [NEW]\n";

constexpr CommandTexts kTexts = {
    "d88put", kUsage,
    "Writes NEW, a copy of the D88 image IMAGE in which the sectors that d88pick\n"
    "cuts each file from hold that file's bytes, taken from the current folder.\n"
    "A missing file leaves its sectors as they are. IMAGE is never written.\n"
    "NEW is IMAGE's name with -new before its extension when it is not given.\n"
    "\n"
    "  --from DIR   take the files from DIR\n"
    "  --dry-run    say what would change, and write nothing\n"
    "  -f, --force  replace NEW if it exists\n",
    "d88put: cannot write standard output\n"};

struct CommandLine {
  const char* image = nullptr;
  const char* newImage = nullptr;
  const char* folder = nullptr;  // --from's, or nullptr for the current folder
  bool dryRun = false;
  bool force = false;
};

bool Is(const char* arg, const char* option) { return std::strcmp(arg, option) == 0; }

// The options anywhere, each at most once, and one or two names, NEW not
// empty; false for any other command line. Every other argument that looks
// like an option is a mistake (a file of such a name is ./-name).
bool ReadCommandLine(int argc, char** argv, CommandLine& line) {
  int names = 0;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (Is(arg, "--dry-run") && !line.dryRun) {
      line.dryRun = true;
    } else if ((Is(arg, "-f") || Is(arg, "--force")) && !line.force) {
      line.force = true;
    } else if (Is(arg, "--from") && line.folder == nullptr && i + 1 < argc) {
      line.folder = argv[++i];
    } else if (IsOption(arg) || names == 2) {
      return false;
    } else {
      (names++ == 0 ? line.image : line.newImage) = arg;
    }
  }
  if (names == 1) line.newImage = DefaultNewPath(line.image);
  return names > 0 && line.newImage != nullptr && *line.newImage != '\0';
}

// The image, open for reading, and what it was when it was opened.
FILE* imageStream = nullptr;
FileFacts imageFacts;

// IMAGE must be a regular file that opens, and still the file its name
// gave; false when it is not, said.
bool OpenImage(const char* path) {
  FileFacts named;
  if (!DescribePath(path, named)) {
    PrintUtf8Text(stderr, "d88put: cannot open %s: %s\n", ShownPath(path), SystemReason(errno));
    return false;
  }
  if (!named.regular) {
    PrintUtf8Text(stderr, "d88put: %s is not a regular file\n", ShownPath(path));
    return false;
  }
  imageStream = OpenForReading(path);
  if (imageStream == nullptr || !DescribeOpenFile(DescriptorOf(imageStream), imageFacts)) {
    PrintUtf8Text(stderr, "d88put: cannot open %s: %s\n", ShownPath(path), SystemReason(errno));
    return false;
  }
  std::setvbuf(imageStream, nullptr, _IONBF, 0);
  if (!imageFacts.identity.SameFileAs(named.identity)) {
    PrintUtf8Text(stderr, "d88put: %s changed while it was read\n", ShownPath(path));
    return false;
  }
  return true;
}

void CloseImage() {
  image.Close();
  if (imageStream != nullptr) std::fclose(imageStream);
  imageStream = nullptr;
}

bool IsTerminal(FILE* stream) {
#if defined(_WIN32)
  return _isatty(_fileno(stream)) != 0;
#else
  return isatty(fileno(stream)) != 0;
#endif
}

// Asked on the terminal: true for an answer that starts with y.
bool AnswersYes(const char* newImage) {
  PrintUtf8Text(stderr, "%s exists; replace it? [y/N] ", ShownPath(newImage));
  std::fflush(stderr);
  char answer[64];
  if (std::fgets(answer, sizeof answer, stdin) == nullptr) {
    std::fputc('\n', stderr);
    return false;
  }
  return answer[0] == 'y' || answer[0] == 'Y';
}

void SayNewExists(const char* newImage) {
  PrintUtf8Text(stderr, "d88put: %s exists: -f or --force replaces it\n", ShownPath(newImage));
}

// NEW may be written: not IMAGE, nothing that a file cannot replace, and
// replaced only when --force or the terminal's answer says so; false when
// it may not, said.
bool CheckNew(const CommandLine& line) {
  if (NamesFile(line.newImage, imageFacts.identity)) {
    PrintUtf8Text(stderr, "d88put: %s is %s itself, by its name or a link\n",
                  ShownPath(line.newImage), ShownPath(line.image));
    return false;
  }
  if (!ReplaceableByFile(line.newImage)) {
    PrintUtf8Text(stderr, "d88put: %s is not a regular file, and would be replaced by one\n",
                  ShownPath(line.newImage));
    return false;
  }
  if (line.force || !SomethingAt(line.newImage)) return true;
  if (line.dryRun) {
    PrintUtf8Text(stderr, "d88put: %s exists: the put would be refused without -f or --force\n",
                  ShownPath(line.newImage));
    return false;
  }
  if (IsTerminal(stdin) && IsTerminal(stderr)) return AnswersYes(line.newImage);
  SayNewExists(line.newImage);
  return false;
}

// The reader on what the put is planned on: IMAGE itself for --dry-run,
// else the copy of IMAGE that becomes NEW, so that NEW is IMAGE as it was
// at one moment, checked against itself. False when it cannot be made or
// read, said.
bool OpenPlannedImage(const CommandLine& line) {
  if (line.dryRun) {
    if (image.OpenDescriptor(DescriptorOf(imageStream))) return true;
    PrintUtf8Text(stderr, "d88put: cannot open %s: %s\n", ShownPath(line.image),
                  SystemReason(image.GetSystemError()));
    return false;
  }
  NewImageOutcome outcome = StartNewImage(line.newImage, imageFacts.permissions);
  if (outcome.result == NewImageResult::kWritten) {
    outcome = CopyImageIntoNew(DescriptorOf(imageStream), imageFacts.size);
  }
  switch (outcome.result) {
    case NewImageResult::kWritten: break;
    case NewImageResult::kImageUnreadable:
      PrintUtf8Text(stderr, "d88put: cannot read %s: %s\n", ShownPath(line.image),
                    SystemReason(outcome.error));
      return false;
    case NewImageResult::kImageChanged:
      PrintUtf8Text(stderr, "d88put: %s changed while it was read\n", ShownPath(line.image));
      return false;
    default:
      PrintUtf8Text(stderr, "d88put: cannot write %s: %s\n", ShownPath(line.newImage),
                    SystemReason(outcome.error));
      return false;
  }
  if (image.OpenDescriptor(NewImageDescriptor())) return true;
  PrintUtf8Text(stderr, "d88put: cannot read the copy of %s made for %s: %s\n",
                ShownPath(line.image), ShownPath(line.newImage),
                SystemReason(image.GetSystemError()));
  return false;
}

// The lines of a read of the planned image that failed.
void SayReadError(const CommandLine& line) {
  if (line.dryRun) {
    PrintUtf8Text(stderr, "d88put: %s could not be read in full\n", ShownPath(line.image));
  } else {
    PrintUtf8Text(stderr, "d88put: cannot read the copy of %s made for %s: %s\n",
                  ShownPath(line.image), ShownPath(line.newImage),
                  SystemReason(image.GetSystemError()));
  }
}

// Every file that d88pick leaves, with its edited bytes, is set against the
// image; false when anything stops the put, said.
bool PlanPut(const CommandLine& line, const char* filesFolder) {
  FileFacts folder;
  if (line.folder != nullptr && !DescribePath(line.folder, folder)) {
    PrintUtf8Text(stderr, "d88put: cannot read the folder %s: %s\n", ShownPath(line.folder),
                  SystemReason(errno));
    return false;
  }
  FindPutFiles(image, plan);
  const EditedFilesRead read = ReadEditedFiles(filesFolder, plan);
  if (!read.read) {
    if (read.error == 0) {
      PrintUtf8Text(stderr, "d88put: %s is not a regular file\n", ShownPath(read.path));
    } else {
      PrintUtf8Text(stderr, "d88put: cannot read %s: %s\n", ShownPath(read.path),
                    SystemReason(read.error));
    }
    return false;
  }
  const bool passed = CheckPut(image, plan);
  if (image.HasReadError()) {
    SayReadError(line);
    return false;
  }
  PutLine text;
  for (int32_t i = 0; i < plan.fileCount && !passed; ++i) {
    DescribeRefusal(plan, plan.files[i], text);
    if (text[0] != '\0') PrintUtf8Text(stderr, "d88put: %s\n", text);
  }
  return passed;
}

// NEW named and made durable; false when it could not be, said. A folder
// that could not be synced leaves NEW written: true, with incomplete set.
bool WriteNew(const CommandLine& line, bool replace, bool& incomplete) {
  const NewImageOutcome outcome = FinishNewImage(plan, line.newImage, replace);
  switch (outcome.result) {
    case NewImageResult::kWritten: return true;
    case NewImageResult::kNotSynced:
      PrintUtf8Text(stderr, "d88put: %s is written, but its folder could not be synced: %s\n",
                    ShownPath(line.newImage), SystemReason(outcome.error));
      incomplete = true;
      return true;
    case NewImageResult::kNewExists: SayNewExists(line.newImage); break;
    default:
      PrintUtf8Text(stderr, "d88put: cannot write %s: %s\n", ShownPath(line.newImage),
                    SystemReason(outcome.error));
      break;
  }
  DiscardNewImage();
  return false;
}

// The files' lines, NEW, and what has no place.
ExitStatus Report(const CommandLine& line, const char* filesFolder, bool replace) {
  PutLine text;
  for (int32_t i = 0; i < plan.fileCount; ++i) {
    DescribePutFile(plan.files[i], text);
    PrintUtf8Text(stdout, "%s\n", text);
  }
  const uint32_t withoutDisk = FindFilesWithoutDisk(filesFolder, plan);
  const bool disksPastIndex = image.HasDiskPastIndex();
  CloseImage();
  bool incomplete = false;
  if (!line.dryRun && !WriteNew(line, replace, incomplete)) return ExitStatus::kNothingDone;
  DescribeDifference(plan.bytesChanged, !line.dryRun, text);
  PrintUtf8Text(stdout, "%s %s: %s from %s\n", ShownPath(line.newImage),
                line.dryRun ? "not written (--dry-run)" : "written", text, ShownPath(line.image));
  std::fflush(stdout);
  ExitStatus status = incomplete ? ExitStatus::kIncomplete : ExitStatus::kDone;
  for (int32_t i = 0; i < plan.fileCount; ++i) {
    DescribeUnplaced(plan.files[i], text);
    if (text[0] == '\0') continue;
    PrintUtf8Text(stderr, "d88put: %s\n", text);
    status = ExitStatus::kIncomplete;
  }
  PutLine lines[kProgramFileCount + 1];
  const int32_t count = DescribeFilesWithoutDisk(withoutDisk, lines);
  for (int32_t i = 0; i < count; ++i) {
    PutUtf8Text("d88put: ", stderr);
    PutUtf8Text(lines[i], stderr);
    PutUtf8Text("\n", stderr);
  }
  if (count > 0) status = ExitStatus::kIncomplete;
  // As d88pick reads no disk past the index, none of them is put back.
  if (disksPastIndex) {
    PrintUtf8Text(stderr,
                  "d88put: %s holds disks past the %dth, which are not read: they stay "
                  "as they are\n",
                  ShownPath(line.image), kMaxDisks);
    status = ExitStatus::kIncomplete;
  }
  return status;
}

// Where the edited files are: --from's folder; for an image dropped on the
// command in Explorer, the image's folder, where d88pick's drop put them;
// else the current folder.
const char* FilesFolder(int argc, const CommandLine& line) {
  if (line.folder != nullptr) return line.folder;
  const bool dropped = argc == 2 && PlanStart(ConsoleProcessCount(), line.image).ownWindow;
  return dropped ? FolderOf(line.image) : nullptr;
}

ExitStatus Put(int argc, char** argv) {
  ExitStatus answered = ExitStatus::kDone;
  if (AnswerOptions(argc, argv, kTexts, answered)) return answered;
  CommandLine line;
  if (!ReadCommandLine(argc, argv, line)) {
    std::fputs(kUsage, stderr);
    return ExitStatus::kNothingDone;
  }
  const char* filesFolder = FilesFolder(argc, line);
  // Asked once NEW is known to be writable, and before any work.
  const bool replace = line.force || SomethingAt(line.newImage);
  if (!OpenImage(line.image) || !CheckNew(line) || !OpenPlannedImage(line) ||
      !PlanPut(line, filesFolder)) {
    CloseImage();
    DiscardNewImage();
    std::fputs("d88put: nothing written\n", stderr);
    return ExitStatus::kNothingDone;
  }
  ExitStatus status = Report(line, filesFolder, replace);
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
