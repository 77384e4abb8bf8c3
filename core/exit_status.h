// The exit statuses of every command, with their meaning written once.
#ifndef D88PICK_CORE_EXIT_STATUS_H
#define D88PICK_CORE_EXIT_STATUS_H

enum class ExitStatus {
  kDone = 0,         // everything was done
  kNothingDone = 1,  // nothing was done: a wrong command line, an image that cannot be opened
  kIncomplete = 2,   // done, but something is missing or was not written
};

// The value main returns for a status.
constexpr int ExitCode(ExitStatus status) { return static_cast<int>(status); }

// The worse of two outcomes: anything incomplete stays incomplete.
constexpr ExitStatus Worse(ExitStatus a, ExitStatus b) {
  return static_cast<int>(a) > static_cast<int>(b) ? a : b;
}

#endif  // D88PICK_CORE_EXIT_STATUS_H
