// d88pick IMAGE: cuts DEMO, P1 and P2 out of each program disk of a D88 image,
// and M1 to M9 out of its first user or scenario disk, into the current
// directory. Nothing is done for a wrong command line or an image that cannot
// be opened; the run is incomplete when some file came out incomplete or could
// not be written, the image could not be read in full, or standard output was
// lost.
#include <cstdio>

#include "core/exit_status.h"
#include "cut/cut.h"
#include "cut/messages.h"
#include "host/command_entry.h"
#include "host/command_line.h"
#include "host/command_run.h"
#include "host/console.h"
#include "image/d88_image.h"

namespace {

// The one reader of the run, and the buffers of its disk loop; the reader's
// destructor closes the image at exit.
D88Image image;
DiskLoop loop;

// The console's side of a run: lines as the terminal or pipe reads them,
// files into the current directory, never into the image.
struct ConsoleOutlet {
  const D88Image& image;
  OutputFolder folder;

  // Standard output is fully buffered when it is not a terminal; flushing it
  // before a complaint keeps each complaint after the file name it is about
  // when both streams go to one place (2>&1).
  static void Say(CutStream stream, const char* text) {
    if (stream == CutStream::kError) {
      std::fflush(stdout);
      PutText(text, stderr);
    } else {
      PutText(text, stdout);
    }
  }

  OutputResult Keep(const FileStep& file) {
    return WriteOutputFile(file.region.name, file.data, file.region.length, image.GetFileIdentity(),
                           folder);
  }
};

constexpr CommandTexts kTexts = {
    "d88pick", msg::kUsage,
    "Cuts DEMO, P1 and P2 out of each program disk of the D88 image d88file, and\n"
    "M1 to M9 out of its first user or scenario disk, into the current folder.\n",
    msg::kStdoutError};

// The run itself. cut tells whether any file was written, and so whether
// there is a folder to name.
ExitStatus Cut(int argc, char** argv, const StartPlan& start, bool& cut) {
  // No option of its own, and the image's name alone, which path spells for
  // Open. A wrong line gets the usage alone, without a reason.
  ExitStatus answered = ExitStatus::kDone;
  if (AnswerOptions(argc, argv, kTexts, answered)) return answered;
  CommandNames names("d88file");
  if (ReadCommandLine(argc, argv, nullptr, 0, names)) {
    PutText(kTexts.usage, stderr);
    return ExitStatus::kNothingDone;
  }
  const char* path = names.names[0];
  if (!image.Open(path)) {
    PutText(msg::kOpenError, stderr);
    return ExitStatus::kNothingDone;
  }
  // The image opens first, by the path as given; then the files go beside it.
  // Where that folder cannot be entered they stay here, and the last line
  // says which folder it is either way.
  if (start.folderLength > 0) MoveToImageFolder(path, start.folderLength);
  ConsoleOutlet console{image, {}};
  const CutOutcome outcome = CutAllDisks(image, loop, console);
  cut = outcome.filesKept > 0;
  if (!StandardOutputWritten()) {
    PutText(kTexts.outputLost, stderr);
    return Worse(outcome.status, ExitStatus::kIncomplete);
  }
  return outcome.status;
}

}  // namespace

int CommandMain(int argc, char** argv) {
  return RunCommand({Cut, true, msg::kOutputFolder, msg::kPressEnter}, argc, argv);
}
