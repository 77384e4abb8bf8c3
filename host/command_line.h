// What the commands make of their command line before they open an image:
// the options every command-line tool answers, and the image path spelt the
// way D88Image::Open takes it.
#ifndef D88PICK_HOST_COMMAND_LINE_H
#define D88PICK_HOST_COMMAND_LINE_H

#include <cstddef>

#include "core/exit_status.h"

struct CommandTexts {
  const char* name;         // as --version prints it
  const char* usage;        // printed on standard error for a wrong command line
  const char* description;  // what --help prints after the usage
  const char* outputLost;   // printed on standard error when standard output is lost
};

// Whether arg asks for the help: -h, --help, and on Windows also /?.
bool IsHelpOption(const char* arg);

// Whether arg is to be taken as an option: it begins with '-' (an image whose
// name begins with '-' is given as ./-name), or it is Windows' /?.
bool IsOption(const char* arg);

// Answers a command line of a single argument that is an option, and then
// gives the run's status in status: -h and --help print the usage, the
// description and the options on standard output, --version the name and the
// version; both are done, or incomplete when standard output is lost (with
// texts.outputLost on standard error). Any other such argument is a wrong
// command line: the usage on standard error, nothing done. False for every
// other command line, which it leaves to the command.
bool AnswerOptions(int argc, char** argv, const CommandTexts& texts, ExitStatus& status);

// One option in the table that a command's line is read against: a flag,
// set when it is given, or one that takes the argument after it as its
// value.
struct CommandOption {
  const char* name;              // "--force"
  const char* otherName;         // "-f", or nullptr
  bool* flag = nullptr;          // a flag's, or
  const char** value = nullptr;  // the value of one that takes one
};

// The arguments of a command line that are no options, in order.
struct CommandNames {
  static constexpr int kMost = 2;
  const char* names[kMost] = {};
  int count = 0;
  // Room of a command that takes any number of names (as many as its line
  // has arguments), which then go there rather than into names.
  const char** room = nullptr;
  int roomSize = 0;
};

// Reads a command line once, against the command's options: an option
// alone is answered as AnswerOptions answers it; any other line may give
// each option of the table at most once, anywhere, and up to
// CommandNames::kMost names, or as many as the names' room holds. True when the command is to run
// with names; false when the line is answered, with status: by the help or the version, or as a
// wrong command line, with the usage on standard error.
bool ReadCommandLine(int argc, char** argv, const CommandTexts& texts, const CommandOption* options,
                     size_t optionCount, CommandNames& names, ExitStatus& status);

template <size_t kCount>
bool ReadCommandLine(int argc, char** argv, const CommandTexts& texts,
                     const CommandOption (&options)[kCount], CommandNames& names,
                     ExitStatus& status) {
  return ReadCommandLine(argc, argv, texts, options, kCount, names, status);
}

#if defined(_WIN32)
// The arguments of wmain in UTF-8, which spells every file name as
// D88Image::Open takes it (the ANSI code page of main's arguments cannot),
// in storage of the run's own.
char** Utf8Arguments(int argc, wchar_t** wide);
#endif

#endif  // D88PICK_HOST_COMMAND_LINE_H
