#include "tool/command_line.h"

#include <cstdio>
#include <cstring>

#include "tool/console.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// The C runtime's own wide-character parse of the command line, the one a
// wmain gets; msvcrt.dll exports it, and it splits the line exactly as the
// arguments main gets. (CommandLineToArgvW would do too, but shell32.dll,
// with all that it loads, doubles the time a run takes to start.) Its last
// parameter points to the runtime's startup structure, which holds one int.
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment,
                              int expandWildcards, int* newMode);
#endif

namespace {

constexpr char kOptions[] =
    "\n"
    "  -h, --help   print this help\n"
    "  --version    print the name and version\n"
    "An image whose name begins with '-' is given as ./-name.\n";

bool Is(const char* arg, const char* option) { return std::strcmp(arg, option) == 0; }

// The answer is the whole output of such a run: losing it is a failure.
ExitStatus Answered(const CommandTexts& texts) {
  if (StandardOutputWritten()) return ExitStatus::kDone;
  PutText(texts.outputLost, stderr);
  return ExitStatus::kIncomplete;
}

#if defined(_WIN32)
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

}  // namespace

bool IsHelpOption(const char* arg) {
  return Is(arg, "-h") || Is(arg, "--help") || (kWindows && Is(arg, "/?"));
}

bool IsOption(const char* arg) { return arg[0] == '-' || (kWindows && Is(arg, "/?")); }

bool AnswerOptions(int argc, char** argv, const CommandTexts& texts, ExitStatus& status) {
  if (argc != 2 || !IsOption(argv[1])) return false;
  const char* arg = argv[1];
  if (IsHelpOption(arg)) {
    PutText(texts.usage, stdout);
    PutText(texts.description, stdout);
    PutText(kOptions, stdout);
    status = Answered(texts);
  } else if (Is(arg, "--version")) {
    std::printf("%s %s\n", texts.name, D88PICK_VERSION);
    status = Answered(texts);
  } else {
    PutText(texts.usage, stderr);
    status = ExitStatus::kNothingDone;
  }
  return true;
}

#if defined(_WIN32)

const char* ImagePath(int argc, char** argv, int index) {
  // The longest path Windows takes is 32,767 UTF-16 units, at most 3 bytes
  // each in UTF-8.
  static char utf8[3 * 32768];
  int count = 0;
  wchar_t** wide = nullptr;
  wchar_t** environment = nullptr;
  int newMode = 0;
  const bool converted = __wgetmainargs(&count, &wide, &environment, 0, &newMode) == 0 &&
                         count == argc &&
                         WideCharToMultiByte(CP_UTF8, 0, wide[index], -1, utf8,
                                             static_cast<int>(sizeof utf8), nullptr, nullptr) > 0;
  return converted ? utf8 : argv[index];
}

#else

const char* ImagePath(int /*argc*/, char** argv, int index) { return argv[index]; }

#endif
