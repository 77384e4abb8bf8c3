// What the commands make of their command line before they open an image:
// the options every command-line tool answers, the command's own options and
// names read against its table, which also says which options go together,
// and the reason a wrong line is refused, spelt the same way by every command.
#ifndef D88PICK_HOST_COMMAND_LINE_H
#define D88PICK_HOST_COMMAND_LINE_H

#include <cstddef>

#include "core/exit_status.h"

struct CommandTexts {
  const char* name;         // as --version and the reasons for a wrong line print it
  const char* usage;        // the usage lines alone, which follow the reason for a wrong line
  const char* description;  // what --help prints after the usage
  const char* outputLost;   // printed on standard error when standard output is lost
};

// Whether arg asks for the help: -h, --help, and on Windows also /?.
bool IsHelpOption(const char* arg);

// Whether arg is to be taken as an option: it begins with '-' (an image whose
// name begins with '-' is given as ./-name), or it is Windows' /?.
bool IsOption(const char* arg);

// Answers a command line whose one argument asks for the help or the
// version, and then gives the run's status in status: -h and --help print
// the usage, the description and the options on standard output, --version
// the name and the version; both are done, or incomplete when standard
// output is lost (with texts.outputLost on standard error). False for every
// other command line, which it leaves to the command.
bool AnswerOptions(int argc, char** argv, const CommandTexts& texts, ExitStatus& status);

// One option in the table that a command's line is read against: a flag,
// set when it is given, or one that takes the argument after it as its
// value; and what it goes with. A table reads as a list of
// Flag(...) and Valued(...), each with the rules it has.
struct CommandOption {
  static constexpr int kMostRules = 2;
  const char* name = nullptr;       // "--force"
  const char* otherName = nullptr;  // "-f", or nullptr
  bool* flag = nullptr;             // a flag's, or
  const char** value = nullptr;     // the value of one that takes one
  // The options of the table that may not be given with this one.
  const char* excludes[kMostRules] = {};
  // The options of the table of which one must be given with this one.
  const char* needs[kMostRules] = {};
  int mostNames = -1;     // the names the line may have with it, or -1 for the command's own
  bool notEmpty = false;  // an empty value is none

  CommandOption Or(const char* spelling) const;
  CommandOption Excludes(const char* option, const char* another = nullptr) const;
  CommandOption Needs(const char* option, const char* orThat = nullptr) const;
  CommandOption TakesNames(int most) const;
  CommandOption NotEmpty() const;
};

CommandOption Flag(const char* name, bool* flag);
CommandOption Valued(const char* name, const char** value);

// The arguments of a command line that are no options, in order, and what
// the command takes of them: at most as many as it has labels, the words
// its usage calls them ("IMAGE", "NEW"), and at least least.
struct CommandNames {
  static constexpr int kMost = 2;
  explicit CommandNames(const char* first, const char* second = nullptr, int least = 1);

  const char* labels[kMost] = {};
  int least = 1;
  bool notEmpty[kMost] = {};  // that name may not be empty
  const char* names[kMost] = {};
  int count = 0;
  // Room of a command that takes any number of names (as many as its line
  // has arguments), which then go there rather than into names, each called
  // labels[0].
  const char** room = nullptr;
  int roomSize = 0;
};

// Why a command line is wrong; kNone for a line the command runs with.
enum class LineErrorKind {
  kNone,
  kUnknownOption,   // arg begins with '-' and is no option of the table
  kRepeatedOption,  // arg is an option given before
  kMissingValue,    // arg takes a value, and the line ends there or gives an empty one
  kNotAlone,        // arg asks for the help or the version beside other arguments
  kTooManyNames,    // more than the names others[0] (and others[1]); with arg, the name
                    // others[0] is one that the option arg does not take
  kTooFewNames,     // others[0] (and others[1]) are missing
  kEmptyName,       // the name arg is empty
  kConflict,        // the options arg and others[0] are both given
  kNeedsOption,     // arg is given without others[0] (or others[1])
};

struct LineError {
  LineErrorKind kind = LineErrorKind::kNone;
  const char* arg = nullptr;  // the argument, option or name the reason is about
  const char* others[2] = {};
  explicit operator bool() const { return kind != LineErrorKind::kNone; }
};

// Reads the command line once, against the command's options (the help
// and the version alone are AnswerOptions'): each option of the table at
// most once, anywhere, with the options it needs and none it excludes, and
// names as names says. On a wrong line, the first reason found: the
// arguments' own in their order, then the options' rules in the table's
// order, then the count of names.
LineError ReadCommandLine(int argc, char** argv, const CommandOption* options, size_t optionCount,
                          CommandNames& names);

// Says on standard error why the command line is wrong,
// "NAME: REASON", and then the usage lines.
void RejectLine(const CommandTexts& texts, const LineError& error);

// The whole of a command's line: answered as AnswerOptions answers it, or
// read, and a wrong one rejected (RejectLine) with nothing done. True when
// the command is to run with names; false when the line is answered, with
// the run's status in status.
bool TakeCommandLine(int argc, char** argv, const CommandTexts& texts, const CommandOption* options,
                     size_t optionCount, CommandNames& names, ExitStatus& status);

template <size_t kCount>
bool TakeCommandLine(int argc, char** argv, const CommandTexts& texts,
                     const CommandOption (&options)[kCount], CommandNames& names,
                     ExitStatus& status) {
  return TakeCommandLine(argc, argv, texts, options, kCount, names, status);
}

#if defined(_WIN32)
// The arguments of wmain in UTF-8, which spells every file name as
// D88Image::Open takes it (the ANSI code page of main's arguments cannot),
// in storage of the run's own.
char** Utf8Arguments(int argc, wchar_t** wide);
#endif

#endif  // D88PICK_HOST_COMMAND_LINE_H
