// d88put IMAGE [NEW]: writes NEW, a copy of the D88 image IMAGE in which
// the sectors that d88pick cuts each file from hold that file's bytes, taken
// from the current folder or the one --from names, or made by a patch
// (--patch); or, with --make-patch, a patch of what those files change in
// place of NEW, with an IPS patch of each changed file where asked. IMAGE
// is never written, and an existing NEW is replaced only when asked.
// Nothing is written for a
// wrong command line, an image that cannot be read, or a put that is
// refused; the run is incomplete when changed bytes had no place in the
// image, or standard output was lost.
#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "core/exit_status.h"
#include "host/command_entry.h"
#include "host/command_line.h"
#include "host/command_run.h"
#include "host/console.h"
#include "host/path_text.h"
#include "image/d88_image.h"
#include "put/edited_files.h"
#include "put/folder_outlet.h"
#include "put/new_image.h"
#include "put/patch_put.h"
#include "put/put_run.h"

namespace {

// The one reader and the one plan of the run. The plan reads a few tracks of
// each disk, twice: the reader's own window serves it better than a larger
// one, which would read far more than the plan needs at each refill.
D88Image image;
DiskLoop loop;
PutPlan plan;
Patch patch;

constexpr char kUsage[] =
    "Usage: d88put [--from DIR] [--dry-run] [-f] IMAGE [NEW]\n"
    "       d88put [--dry-run] [-f] --patch PATCH IMAGE [NEW]\n"
    "       d88put [--from DIR] [-f] --make-patch PATCH [--export-ips DIR] IMAGE\n";

constexpr CommandTexts kTexts = {
    "d88put", kUsage,
    "Writes NEW, a copy of the D88 image IMAGE in which the sectors that d88pick\n"
    "cuts each file from hold that file's bytes, taken from the current folder.\n"
    "A missing file leaves its sectors as they are. IMAGE is never written.\n"
    "NEW is IMAGE's name with -new before its extension when it is not given.\n"
    "\n"
    "  --from DIR            take the files from DIR\n"
    "  --dry-run             say what would change, and write nothing\n"
    "  -f, --force           replace NEW (PATCH, the IPS files) if it exists\n"
    "  --patch PATCH         make the files by applying PATCH to IMAGE's, in place\n"
    "                        of the folder's; its original bytes must be there\n"
    "  --make-patch PATCH    write PATCH, of what the folder's files change, in\n"
    "                        place of NEW\n"
    "  --export-ips DIR      with --make-patch: also DIR/NAME.ips for each\n"
    "                        changed file\n",
    "d88put: cannot write standard output\n"};

struct CommandLine {
  const char* image = nullptr;
  const char* newImage = nullptr;
  const char* folder = nullptr;     // --from's, or nullptr for the current folder
  const char* patch = nullptr;      // --patch's
  const char* makePatch = nullptr;  // --make-patch's
  const char* ipsFolder = nullptr;  // --export-ips's
  bool dryRun = false;
  bool force = false;
};

// The options anywhere, each at most once, and one or two names, NEW not
// empty; --patch and --make-patch exclude each other; --patch reads no folder
// and so takes no --from; --make-patch writes PATCH in place of NEW, and takes
// neither NEW nor --dry-run; --export-ips goes with it alone. False, said,
// for any other command line, or one that is answered.
bool ReadLine(int argc, char** argv, CommandLine& line, ExitStatus& status) {
  const CommandOption options[] = {
      Valued("--from", &line.folder),
      Flag("--dry-run", &line.dryRun),
      Flag("--force", &line.force).Or("-f"),
      Valued("--patch", &line.patch).Excludes("--make-patch", "--from"),
      Valued("--make-patch", &line.makePatch).Excludes("--dry-run").TakesNames(1).NotEmpty(),
      Valued("--export-ips", &line.ipsFolder).Needs("--make-patch").NotEmpty(),
  };
  CommandNames given("IMAGE", "NEW");
  given.notEmpty[1] = true;
  if (!TakeCommandLine(argc, argv, kTexts, options, given, status)) return false;
  line.image = given.names[0];
  line.newImage = line.makePatch != nullptr ? line.makePatch
                  : given.count == 2        ? given.names[1]
                                            : DefaultNewPath(line.image);
  return true;
}

bool IsTerminal(FILE* stream) {
#if defined(_WIN32)
  return _isatty(_fileno(stream)) != 0;
#else
  return isatty(fileno(stream)) != 0;
#endif
}

// The console's side of the run: its lines on standard output and standard
// error, and the question of an existing NEW on the terminal.
class ConsoleOutlet final : public FolderOutlet {
 public:
  using FolderOutlet::FolderOutlet;

  // Standard output is fully buffered when it is not a terminal; flushing it
  // before a line on standard error keeps the lines in the run's order when
  // both streams go to one place (2>&1).
  void Say(PutStream stream, const char* line) override {
    char text[kLongestPutLine + 2];
    FormatInto(text, "%s\n", line);
    if (stream == PutStream::kError) {
      std::fflush(stdout);
      PutUtf8Text(text, stderr);
    } else {
      PutUtf8Text(text, stdout);
    }
  }

 private:
  // Asked on the terminal: yes for an answer that starts with y.
  Answer AskToReplace(const char* newImage) override {
    if (!IsTerminal(stdin) || !IsTerminal(stderr)) return Answer::kNotAsked;
    PutMessage question;
    FormatInto(question, "%s exists; replace it? [y/N] ", ShownPath(newImage));
    PutUtf8Text(question, stderr);
    std::fflush(stderr);
    char answer[64];
    if (std::fgets(answer, sizeof answer, stdin) == nullptr) {
      std::fputc('\n', stderr);
      return Answer::kNo;
    }
    return answer[0] == 'y' || answer[0] == 'Y' ? Answer::kYes : Answer::kNo;
  }
};

// Where the edited files are: --from's folder; for an image dropped on the
// command in Explorer, the image's folder, where d88pick's drop put them;
// else the current folder.
const char* FilesFolder(int argc, const StartPlan& start, const CommandLine& line) {
  if (line.folder != nullptr) return line.folder;
  const bool dropped = argc == 2 && start.ownWindow;
  return dropped ? FolderOf(line.image) : nullptr;
}

ExitStatus Put(int argc, char** argv, const StartPlan& start, bool&) {
  CommandLine line;
  ExitStatus answered = ExitStatus::kDone;
  if (!ReadLine(argc, argv, line, answered)) return answered;
  const bool making = line.makePatch != nullptr;
  const PutRequest request = {line.image, line.newImage, line.dryRun, !line.dryRun && !making};
  FolderPut folder = {line.folder, FilesFolder(argc, start, line), line.force};
  folder.patch = &patch;
  folder.patchPath = making ? line.makePatch : line.patch;
  folder.ipsFolder = line.ipsFolder;
  folder.patchRole = making                  ? PatchRole::kMake
                     : line.patch != nullptr ? PatchRole::kApply
                                             : PatchRole::kNone;
  FileIdentity patchIdentity;
  folder.patchIdentity = &patchIdentity;
  ConsoleOutlet console(request, folder);
  if (folder.patchRole == PatchRole::kApply &&
      !ReadPatchFile(line.patch, patch, patchIdentity, console)) {
    console.Complain("%s", "d88put: nothing written");
    return ExitStatus::kNothingDone;
  }
  ExitStatus status = RunPut(request, image, loop, plan, console);
  if (status != ExitStatus::kNothingDone && !StandardOutputWritten()) {
    std::fputs(kTexts.outputLost, stderr);
    status = ExitStatus::kIncomplete;
  }
  return status;
}

}  // namespace

int CommandMain(int argc, char** argv) {
  NameConsoleCommand("d88put");
  return RunCommand({Put, false, nullptr, kPressEnterToClose}, argc, argv);
}
