// The one runner of every command (RunCommand), and how it starts one.
//
// A command started from Explorer, by a double click or an image dropped on
// the .exe, runs in a console window of its own, which closes the moment the
// command ends. Such a run works in the image's folder, so that the files
// land beside the image rather than wherever Explorer was, and waits for
// Enter before its window goes. Started from a console (cmd, PowerShell, a
// script) or without one, nothing changes.
#ifndef D88PICK_HOST_COMMAND_RUN_H
#define D88PICK_HOST_COMMAND_RUN_H

#include <cstddef>

#include "core/exit_status.h"

struct StartPlan {
  bool ownWindow = false;  // wait for Enter before the end
  // The leading bytes of the image path that name its folder (separator
  // included), to work in; 0 to stay in the current folder.
  size_t folderLength = 0;
};

// The plan for a run whose console has consoleProcesses processes attached
// (GetConsoleProcessList: 1 when the window is the command's own, 0 when there
// is no console) and whose image is imagePath (nullptr for none).
StartPlan PlanStart(unsigned long consoleProcesses, const char* imagePath);

// On Windows: asks the console how many processes it has, once; 0 elsewhere.
unsigned long ConsoleProcessCount();

// Makes the folder part of imagePath the current folder; false when it cannot.
bool MoveToImageFolder(const char* imagePath, size_t folderLength);

// On standard output: label (Shift_JIS text), the current folder and a line
// end; nothing when label is nullptr. Then prompt, and a wait for Enter.
void ShowFolderAndWait(const char* label, const char* prompt);

// A command's own work. It is told how the run started, and sets
// showFolder when it wrote files whose folder a window of its own shows at
// the end.
using CommandBody = ExitStatus (*)(int argc, char** argv, const StartPlan& start, bool& showFolder);

// The wait for Enter of the commands that speak English.
constexpr const char* kPressEnterToClose = "Press Enter to close this window.\n";

// How the one runner starts a command.
struct CommandStart {
  CommandBody body;
  // A run whose one argument is the image works, in a window of its own, in
  // the image's folder (d88pick's, whose files then land beside the image).
  bool besideImage;
  const char* folderLabel;  // said before that folder at the end; nullptr for none
  const char* prompt;       // the wait for Enter in a window of the run's own
};

// Runs every command: the console set up, the start planned, the body run,
// and, in a window of the command's own, the folder shown where the body
// asks and a wait for Enter before the window closes. Gives the process's
// exit code.
int RunCommand(const CommandStart& command, int argc, char** argv);

#endif  // D88PICK_HOST_COMMAND_RUN_H
