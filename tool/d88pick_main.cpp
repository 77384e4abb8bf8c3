// d88pick IMAGE: cuts DEMO, P1 and P2 out of each program disk of a D88 image,
// and M1 to M9 out of its first user or scenario disk, into the current
// directory.
//
// Exit status: 1 when the command line is wrong or the image cannot be opened
// (nothing is done), 2 when some file came out incomplete or could not be
// written, the image could not be read in full, or standard output was lost;
// 0 otherwise.
#include <cstdio>

#include "image/d88_image.h"
#include "tool/command_line.h"
#include "tool/console.h"
#include "tool/explorer_start.h"
#include "tool/extract.h"
#include "tool/messages.h"

namespace {

// The one reader of the run; its destructor closes the image at exit.
D88Image image;

constexpr int kExitUsageOrOpen = 1;
constexpr int kExitIncomplete = 2;

constexpr CommandTexts kTexts = {
    "d88pick", msg::kUsage,
    "Cuts DEMO, P1 and P2 out of each program disk of the D88 image d88file, and\n"
    "M1 to M9 out of its first user or scenario disk, into the current folder.\n",
    msg::kStdoutError};

// The run itself; path is the image's, already spelt for Open.
int Cut(int argc, char** argv, const char* path, const StartPlan& start, bool& cut) {
  const int answered = AnswerOptions(argc, argv, kTexts);
  if (answered != kNotAnOption) return answered;
  if (argc != 2) {
    PutText(msg::kUsage, stderr);
    return kExitUsageOrOpen;
  }
  if (!image.Open(path)) {
    PutText(msg::kOpenError, stderr);
    return kExitUsageOrOpen;
  }
  // The image opens first, by the path as given; then the files go beside it.
  // Where that folder cannot be entered they stay here, and the last line
  // says which folder it is either way.
  if (start.folderLength > 0) MoveToImageFolder(path, start.folderLength);
  cut = true;
  bool complete = ExtractAllDisks(image);
  if (!StandardOutputWritten()) {
    PutText(kTexts.outputLost, stderr);
    complete = false;
  }
  return complete ? 0 : kExitIncomplete;
}

}  // namespace

int main(int argc, char** argv) {
  SetUpConsole();
  const char* path = argc == 2 && !IsOption(argv[1]) ? ImagePath(argc, argv, 1) : nullptr;
  const StartPlan start = PlanStart(ConsoleProcessCount(), path);
  bool cut = false;
  const int status = Cut(argc, argv, path, start, cut);
  if (start.ownWindow) ShowFolderAndWait(cut ? msg::kOutputFolder : nullptr, msg::kPressEnter);
  return status;
}
