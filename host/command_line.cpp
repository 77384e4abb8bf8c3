#include "host/command_line.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "host/console.h"
#include "host/path_text.h"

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
  if (argc != 2) return false;
  const char* arg = argv[1];
  if (IsHelpOption(arg)) {
    PutText(texts.usage, stdout);
    PutText(texts.description, stdout);
    PutText(kOptions, stdout);
  } else if (Is(arg, "--version")) {
    std::printf("%s %s\n", texts.name, D88PICK_VERSION);
  } else {
    return false;
  }
  status = Answered(texts);
  return true;
}

CommandOption CommandOption::Or(const char* spelling) const {
  CommandOption option = *this;
  option.otherName = spelling;
  return option;
}

CommandOption CommandOption::Excludes(const char* option, const char* another) const {
  CommandOption with = *this;
  with.excludes[0] = option;
  with.excludes[1] = another;
  return with;
}

CommandOption CommandOption::Needs(const char* option, const char* orThat) const {
  CommandOption with = *this;
  with.needs[0] = option;
  with.needs[1] = orThat;
  return with;
}

CommandOption CommandOption::TakesNames(int most) const {
  CommandOption with = *this;
  with.mostNames = most;
  return with;
}

CommandOption CommandOption::NotEmpty() const {
  CommandOption with = *this;
  with.notEmpty = true;
  return with;
}

CommandOption Flag(const char* name, bool* flag) {
  CommandOption option;
  option.name = name;
  option.flag = flag;
  return option;
}

CommandOption Valued(const char* name, const char** value) {
  CommandOption option;
  option.name = name;
  option.value = value;
  return option;
}

CommandNames::CommandNames(const char* first, const char* second, int leastCount)
    : labels{first, second}, least(leastCount) {}

namespace {

// The options of one command's table.
class OptionTable {
 public:
  OptionTable(const CommandOption* options, size_t count) : options_(options), count_(count) {}

  // The option that arg spells, or nullptr.
  const CommandOption* Spelt(const char* arg) const {
    for (size_t i = 0; i < count_; ++i) {
      const CommandOption& option = options_[i];
      if (Is(arg, option.name) || (option.otherName != nullptr && Is(arg, option.otherName))) {
        return &option;
      }
    }
    return nullptr;
  }

  // Whether the option of the table called name is given; false for a name
  // that is none of the table's, or nullptr.
  bool Given(const char* name) const {
    if (name == nullptr) return false;
    const CommandOption* option = Spelt(name);
    return option != nullptr && IsGiven(*option);
  }

  static bool IsGiven(const CommandOption& option) {
    return option.flag != nullptr ? *option.flag : *option.value != nullptr;
  }

  const CommandOption* begin() const { return options_; }
  const CommandOption* end() const { return options_ + count_; }

 private:
  const CommandOption* options_;
  size_t count_;
};

LineError Error(LineErrorKind kind, const char* arg, const char* first = nullptr,
                const char* second = nullptr) {
  LineError error;
  error.kind = kind;
  error.arg = arg;
  error.others[0] = first;
  error.others[1] = second;
  return error;
}

// Every argument that looks like an option and is none of the table's, or
// is given twice, makes the line wrong (a file of such a name is ./-name).
// Every name is counted; those past the room are not kept.
LineError ReadArguments(int argc, char** argv, const OptionTable& table, CommandNames& names) {
  const char** list = names.room != nullptr ? names.room : names.names;
  const int room = names.room != nullptr ? names.roomSize : CommandNames::kMost;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const CommandOption* option = table.Spelt(arg);
    if (option != nullptr) {
      if (OptionTable::IsGiven(*option)) return Error(LineErrorKind::kRepeatedOption, arg);
      if (option->flag != nullptr) {
        *option->flag = true;
        continue;
      }
      if (i + 1 == argc || (option->notEmpty && *argv[i + 1] == '\0')) {
        return Error(LineErrorKind::kMissingValue, arg);
      }
      *option->value = argv[++i];
    } else if (IsHelpOption(arg) || Is(arg, "--version")) {
      return Error(LineErrorKind::kNotAlone, arg);
    } else if (IsOption(arg)) {
      return Error(LineErrorKind::kUnknownOption, arg);
    } else {
      if (names.count < room) list[names.count] = arg;
      ++names.count;
    }
  }
  return {};
}

// The first option given with one it excludes, or without one it needs.
LineError CheckRules(const OptionTable& table) {
  for (const CommandOption& option : table) {
    if (!OptionTable::IsGiven(option)) continue;
    const char* const* excluded =
        std::find_if(std::begin(option.excludes), std::end(option.excludes),
                     [&table](const char* other) { return table.Given(other); });
    if (excluded != std::end(option.excludes)) {
      return Error(LineErrorKind::kConflict, option.name, *excluded);
    }
    const char* const* needs = option.needs;
    if (needs[0] != nullptr && !table.Given(needs[0]) && !table.Given(needs[1])) {
      return Error(LineErrorKind::kNeedsOption, option.name, needs[0], needs[1]);
    }
  }
  return {};
}

// Whether the count of names fits the command, and the options given.
LineError CheckNames(const OptionTable& table, const CommandNames& names) {
  const char* const* labels = names.labels;
  for (const CommandOption& option : table) {
    const int most = option.mostNames;
    if (most >= 0 && most < CommandNames::kMost && names.count > most &&
        OptionTable::IsGiven(option)) {
      return Error(LineErrorKind::kTooManyNames, option.name, labels[most]);
    }
  }
  const int most = labels[1] != nullptr ? 2 : 1;
  if (names.room == nullptr && names.count > most) {
    return Error(LineErrorKind::kTooManyNames, nullptr, labels[0], labels[1]);
  }
  if (names.count < names.least) {
    const int first = names.room != nullptr ? 0 : names.count;
    const char* second = first + 1 < names.least ? labels[first + 1] : nullptr;
    return Error(LineErrorKind::kTooFewNames, nullptr, labels[first], second);
  }
  for (int i = 0; i < names.count && i < CommandNames::kMost && names.room == nullptr; ++i) {
    if (names.notEmpty[i] && *names.names[i] == '\0') {
      return Error(LineErrorKind::kEmptyName, labels[i]);
    }
  }
  return {};
}

// The longest reason, which leaves room on its line for the name before it;
// an argument longer than that is cut.
constexpr size_t kReasonSize = kLongestText - 64;

// "A", or "A and B" with the joint given, into out, for the reasons that
// name one or two.
template <size_t kSize>
const char* Both(const char* first, const char* second, const char* joint, char (&out)[kSize]) {
  std::snprintf(out, kSize, "%s%s%s", first != nullptr ? first : "", second != nullptr ? joint : "",
                second != nullptr ? second : "");
  return out;
}

// The reason, after the command's name, into out: each kind's words with
// the argument, options and names it is about.
void PutReason(const LineError& error, char (&out)[kReasonSize]) {
  const char* arg = error.arg != nullptr ? ShownPath(error.arg) : "";
  const char* first = error.others[0];
  const char* second = error.others[1];
  char names[128];
  char options[128];
  Both(first, second, " and ", names);
  Both(first, second, " or ", options);
  const char* verb = second != nullptr ? "are" : "is";
  const char* format = "%s%s";
  const char* what = arg;
  const char* more = "";
  switch (error.kind) {
    case LineErrorKind::kNone: what = ""; break;
    case LineErrorKind::kUnknownOption: format = "unknown option %s%s"; break;
    case LineErrorKind::kRepeatedOption: format = "%s is given twice%s"; break;
    case LineErrorKind::kMissingValue: format = "%s needs a value%s"; break;
    case LineErrorKind::kNotAlone: format = "%s takes no other argument%s"; break;
    case LineErrorKind::kTooManyNames:
      // Past the command's own names, or past those an option takes.
      format = error.arg != nullptr ? "too many names: %s is not taken with %s"
                                    : "too many names: only %s %s taken";
      what = error.arg != nullptr ? first : names;
      more = error.arg != nullptr ? arg : verb;
      break;
    case LineErrorKind::kTooFewNames:
      format = "too few names: %s %s missing";
      what = names;
      more = verb;
      break;
    case LineErrorKind::kEmptyName: format = "%s is empty%s"; break;
    case LineErrorKind::kConflict:
      format = "%s and %s exclude each other";
      more = first;
      break;
    case LineErrorKind::kNeedsOption:
      format = "%s needs %s";
      more = options;
      break;
  }
  std::snprintf(out, kReasonSize, format, what, more);
}

}  // namespace

LineError ReadCommandLine(int argc, char** argv, const CommandOption* options, size_t optionCount,
                          CommandNames& names) {
  const OptionTable table(options, optionCount);
  LineError error = ReadArguments(argc, argv, table, names);
  if (!error) error = CheckRules(table);
  if (!error) error = CheckNames(table, names);
  return error;
}

void RejectLine(const CommandTexts& texts, const LineError& error) {
  char reason[kReasonSize];
  PutReason(error, reason);
  PrintUtf8Text(stderr, "%s: %s\n", texts.name, reason);
  PutText(texts.usage, stderr);
}

bool TakeCommandLine(int argc, char** argv, const CommandTexts& texts, const CommandOption* options,
                     size_t optionCount, CommandNames& names, ExitStatus& status) {
  if (AnswerOptions(argc, argv, texts, status)) return false;
  const LineError error = ReadCommandLine(argc, argv, options, optionCount, names);
  if (!error) return true;
  RejectLine(texts, error);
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
