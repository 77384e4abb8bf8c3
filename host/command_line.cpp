#include "host/command_line.h"

#include <cstdio>
#include <cstring>

#include "host/console.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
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

namespace {

// The option of the table that arg spells, not given yet, or nullptr.
const CommandOption* OptionOf(const char* arg, const CommandOption* options, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const CommandOption& option = options[i];
    if (Is(arg, option.name) || (option.otherName != nullptr && Is(arg, option.otherName))) {
      const bool given = option.flag != nullptr ? *option.flag : *option.value != nullptr;
      return given ? nullptr : &option;
    }
  }
  return nullptr;
}

// Every argument that looks like an option and is none of the table's, or
// is given twice, makes the line wrong (a file of such a name is ./-name).
bool ReadArguments(int argc, char** argv, const CommandOption* options, size_t count,
                   CommandNames& names) {
  const char** list = names.room != nullptr ? names.room : names.names;
  const int most = names.room != nullptr ? names.roomSize : CommandNames::kMost;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const CommandOption* option = OptionOf(arg, options, count);
    if (option != nullptr && option->flag != nullptr) {
      *option->flag = true;
    } else if (option != nullptr && i + 1 < argc) {
      *option->value = argv[++i];
    } else if (IsOption(arg) || names.count == most) {
      return false;
    } else {
      list[names.count++] = arg;
    }
  }
  return true;
}

}  // namespace

bool ReadCommandLine(int argc, char** argv, const CommandTexts& texts, const CommandOption* options,
                     size_t optionCount, CommandNames& names, ExitStatus& status) {
  if (AnswerOptions(argc, argv, texts, status)) return false;
  if (ReadArguments(argc, argv, options, optionCount, names)) return true;
  PutText(texts.usage, stderr);
  status = ExitStatus::kNothingDone;
  return false;
}

#if defined(_WIN32)

char** Utf8Arguments(int argc, wchar_t** wide) {
  // A command line holds at most 32,767 UTF-16 units, each at most 3 bytes
  // of UTF-8, and at most one argument for every two of them.
  constexpr int kMaxUnits = 32768;
  static char text[3 * kMaxUnits + kMaxUnits];
  static char* arguments[kMaxUnits / 2 + 1];
  int used = 0;
  int count = 0;
  for (; count < argc && count < kMaxUnits / 2; ++count) {
    const int room = static_cast<int>(sizeof text) - used;
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide[count], -1, text + used, room, nullptr, nullptr);
    if (length <= 0) break;
    arguments[count] = text + used;
    used += length;
  }
  arguments[count] = nullptr;
  return arguments;
}

#endif
