/*
 * Runs a command's body between console setup and a closing wait for Enter. RunCommand makes the
 * plan first and hands it to the body; the folder change is left to the body, as RunCommand
 * doesn't make it. Outside Windows the process count is 0, so the plan never has a window of its
 * own.
 */
#include "host/command_run.h"

#include <cstdio>

#include "host/command_line.h"
#include "host/console.h"
#include "host/paths.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <direct.h>
#include <windows.h>
#endif

StartPlan PlanStart(unsigned long consoleProcesses, const char* imagePath) {
  StartPlan plan;
  plan.ownWindow = consoleProcesses == 1;
  // A window of the run's own is Windows' alone: the path is spelt as there.
  if (plan.ownWindow && imagePath != nullptr) {
    plan.folderLength = FolderLength(imagePath, PathSpelling::kWindows);
  }
  return plan;
}

#if defined(_WIN32)

unsigned long ConsoleProcessCount() {
  // Two slots suffice: when more processes are attached, the call still returns their full number,
  // and only that is used.
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2);
}

bool MoveToImageFolder(const char* imagePath, size_t folderLength) {
  static wchar_t folder[kMaxWidePath];
  // With an explicit length no terminator is written, so one unit is kept back for it. Invalid
  // UTF-8 or a folderLength of 0 gives 0 units, hence false.
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, imagePath,
                                        static_cast<int>(folderLength), folder, kMaxWidePath - 1);
  if (units <= 0) return false;
  folder[units] = L'\0';
  return _wchdir(folder) == 0;
}

void ShowFolderAndWait(const char* label, const char* prompt) {
  if (label != nullptr) {
    static wchar_t folder[kMaxWidePath];
    PutText(label, stdout);
    if (_wgetcwd(folder, kMaxWidePath) != nullptr) PutWideText(folder, stdout);
    PutText("\n", stdout);
  }
  PutText(prompt, stdout);
  std::fflush(stdout);
  // End of input also ends the wait.
  for (int ch = std::getchar(); ch != '\n' && ch != EOF; ch = std::getchar()) {
  }
}

#else

unsigned long ConsoleProcessCount() { return 0; }

bool MoveToImageFolder(const char*, size_t) { return false; }

void ShowFolderAndWait(const char*, const char*) {}

#endif

int RunCommand(const CommandStart& command, int argc, char** argv) {
  SetUpConsole();
  const bool imageAlone = command.besideImage && argc == 2 && !IsOption(argv[1]);
  const StartPlan start = PlanStart(ConsoleProcessCount(), imageAlone ? argv[1] : nullptr);
  bool showFolder = false;
  const ExitStatus status = command.body(argc, argv, start, showFolder);
  if (start.ownWindow)
    ShowFolderAndWait(showFolder ? command.folderLabel : nullptr, command.prompt);
  return ExitCode(status);
}
