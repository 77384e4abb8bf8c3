// d88put IMAGE [NEW]: writes NEW, a copy of the D88 image IMAGE in which
// the sectors that d88pick cuts each file from hold that file's bytes, taken
// from the current folder or the one --from names, or made by a patch
// (--patch: d88put's own, or a folder of IPS and BPS patches of single files
// from any tool); or, with --make-patch, a patch of what those files change
// in place of NEW, with an IPS or BPS patch of each changed file where
// asked. IMAGE
// is never written, and an existing NEW is replaced only when asked.
// Nothing is written for a
// wrong command line, an image that cannot be read, or a put that is
// refused; the run is incomplete when changed bytes had no place in the
// image, or standard output was lost.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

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
#include "host/digest.h"
#include "host/output_files.h"
#include "host/path_text.h"
#include "host/paths.h"
#include "image/d88_image.h"
#include "put/edited_files.h"
#include "put/folder_outlet.h"
#include "put/new_image.h"
#include "put/patch_put.h"
#include "put/patcher_page.h"
#include "put/put_run.h"

namespace {

// The one reader and the one plan of the run. The plan reads a few tracks of
// each disk, twice: the reader's own window serves it better than a larger
// one, which would read far more than the plan needs at each refill.
D88Image image;
DiskLoop loop;
PutPlan plan;
Patch patch;
FilePatchSet filePatches;
std::vector<uint8_t> pageBytes;  // the page a patcher page is made of

constexpr char kUsage[] =
    "Usage: d88put [--from DIR] [--dry-run] [-f] IMAGE [NEW]\n"
    "       d88put [--dry-run] [-f] --patch PATCH|DIR IMAGE [NEW]\n"
    "       d88put [--from DIR] [-f] --make-patch PATCH [--export-ips DIR]\n"
    "              [--export-bps DIR] [--patcher OUT.html [--title TEXT]\n"
    "              [--page FILE]] IMAGE\n";

constexpr CommandTexts kTexts = {
    "d88put", kUsage,
    "Writes NEW, a copy of the D88 image IMAGE in which the sectors that d88pick\n"
    "cuts each file from hold that file's bytes, taken from the current folder.\n"
    "A missing file leaves its sectors as they are. IMAGE is never written.\n"
    "NEW is IMAGE's name with -new before its extension when it is not given.\n"
    "\n"
    "  --from DIR            take the files from DIR\n"
    "  --dry-run             say what would change, and write nothing\n"
    "  -f, --force           replace NEW (PATCH, the IPS and BPS files) if it exists\n"
    "  --patch PATCH         make the files by applying PATCH to IMAGE's, in place\n"
    "                        of the folder's; its original bytes must be there\n"
    "  --patch DIR           the same with DIR's NAME.ips and NAME.bps files, one\n"
    "                        patch of each file, made by any tool\n"
    "  --make-patch PATCH    write PATCH, of what the folder's files change, in\n"
    "                        place of NEW\n"
    "  --export-ips DIR      with --make-patch: also DIR/NAME.ips for each\n"
    "                        changed file (DIR is made if it is missing)\n"
    "  --export-bps DIR      with --make-patch: also DIR/NAME.bps for each\n"
    "                        changed file\n"
    "  --patcher OUT.html    with --make-patch: also OUT.html, d88pick's page with\n"
    "                        the patch inside, which patches a player's image\n"
    "  --title TEXT          the patcher page's title\n"
    "  --page FILE           the page to make it of, d88pick.html (the one\n"
    "                        installed with the commands when not given)\n",
    "d88put: cannot write standard output\n"};

struct CommandLine {
  const char* image = nullptr;
  const char* newImage = nullptr;
  const char* folder = nullptr;     // --from's, or nullptr for the current folder
  const char* patch = nullptr;      // --patch's
  const char* makePatch = nullptr;  // --make-patch's
  const char* ipsFolder = nullptr;  // --export-ips's
  const char* bpsFolder = nullptr;  // --export-bps's
  const char* patcher = nullptr;    // --patcher's
  const char* title = nullptr;      // --title's
  const char* page = nullptr;       // --page's
  bool dryRun = false;
  bool force = false;
};

// The options anywhere, each at most once, and one or two names, NEW not
// empty; --patch and --make-patch exclude each other; --patch reads no folder
// and so takes no --from; --make-patch writes PATCH in place of NEW, and takes
// neither NEW nor --dry-run; --export-ips, --export-bps and --patcher go
// with it alone, --title and --page with --patcher.
// False, said,
// for any other command line, or one that is answered.
bool ReadLine(int argc, char** argv, CommandLine& line, ExitStatus& status) {
  const CommandOption options[] = {
      Valued("--from", &line.folder),
      Flag("--dry-run", &line.dryRun),
      Flag("--force", &line.force).Or("-f"),
      Valued("--patch", &line.patch).Excludes("--make-patch", "--from"),
      Valued("--make-patch", &line.makePatch).Excludes("--dry-run").TakesNames(1).NotEmpty(),
      Valued("--export-ips", &line.ipsFolder).Needs("--make-patch").NotEmpty(),
      Valued("--export-bps", &line.bpsFolder).Needs("--make-patch").NotEmpty(),
      Valued("--patcher", &line.patcher).Needs("--make-patch").NotEmpty(),
      Valued("--title", &line.title).Needs("--patcher"),
      Valued("--page", &line.page).Needs("--patcher").NotEmpty(),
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

bool Sha256Hex(const uint8_t* bytes, size_t length, std::string& hex) {
  Sha256 sha;
  sha.Add(bytes, length);
  uint8_t digest[kSha256Size];
  if (!sha.Finish(digest)) return false;
  hex = Hex(digest, sizeof digest);
  return true;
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
  folder.bpsFolder = line.bpsFolder;
  folder.patchRole = making                  ? PatchRole::kMake
                     : line.patch != nullptr ? PatchRole::kApply
                                             : PatchRole::kNone;
  FileIdentity patchIdentity;
  folder.patchIdentity = &patchIdentity;
  // A folder given to --patch holds patches of single files.
  FileFacts patchFacts;
  if (folder.patchRole == PatchRole::kApply && DescribePath(line.patch, patchFacts) &&
      patchFacts.folder) {
    folder.filePatches = &filePatches;
  }
  PatcherSource patcher;
  FileIdentity pageIdentity;
  if (line.patcher != nullptr) {
    patcher.outPath = line.patcher;
    patcher.title = line.title;
    patcher.sha256 = Sha256Hex;
    folder.patcher = &patcher;
    folder.pageIdentity = &pageIdentity;
    folder.pagePath = line.page != nullptr ? line.page : InstalledPagePath();
  }
  ConsoleOutlet console(request, folder);
  if (line.patcher != nullptr) {
    if (!ReadPatcherPage(folder.pagePath, line.patcher, pageBytes, pageIdentity, console)) {
      console.Complain("%s", "d88put: nothing written");
      return ExitStatus::kNothingDone;
    }
    patcher.page = pageBytes.data();
    patcher.pageLength = pageBytes.size();
  }
  const bool patchRead =
      folder.patchRole != PatchRole::kApply ||
      (folder.filePatches != nullptr ? ReadFilePatches(line.patch, filePatches, console)
                                     : ReadPatchFile(line.patch, patch, patchIdentity, console));
  if (!patchRead) {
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
