// Runs a built command with its standard output and standard error each on a
// pseudo-terminal of its own, as in a terminal window, or either of them on a
// pipe instead (cmd | less has a pipe beside a terminal), and captures
// what arrives there. The terminals are raw, so the bytes are the command's
// own.
#ifndef D88PICK_TESTS_SUPPORT_RUN_ON_TERMINAL_H
#define D88PICK_TESTS_SUPPORT_RUN_ON_TERMINAL_H

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_command.h"

// One of the command's streams: a pseudo-terminal, or a pipe. The command
// writes into writer; the test reads reader.
struct Endpoint {
  int reader = -1;
  int writer = -1;

  bool Open(bool terminal) {
    if (!terminal) {
      int ends[2];
      if (pipe(ends) != 0) return false;
      reader = ends[0];
      writer = ends[1];
      return true;
    }
    if (openpty(&reader, &writer, nullptr, nullptr, nullptr) != 0) return false;
    termios raw{};
    if (tcgetattr(writer, &raw) != 0) return false;
    cfmakeraw(&raw);
    return tcsetattr(writer, TCSANOW, &raw) == 0;
  }
  void CloseWriter() {
    if (writer >= 0) close(writer);
    writer = -1;
  }
  ~Endpoint() {
    if (reader >= 0) close(reader);
    CloseWriter();
  }
};

// Whether this machine gives pseudo-terminals at all: a chroot without
// /dev/pts gives none, and a test that needs one is skipped there with that
// reason rather than failed on a harness it cannot set up.
inline bool TerminalsAvailable() {
  static const bool available = [] {
    Endpoint probe;
    return probe.Open(true);
  }();
  return available;
}
constexpr const char* kNoTerminals = "no pseudo-terminal here (is /dev/pts mounted?)";

// Which of the streams are terminals; the others are pipes.
struct OnTerminal {
  bool out = true;
  bool err = true;
};

// Reads both streams until the command has closed both.
inline void ReadUntilClosed(int out, int err, std::string& outText, std::string& errText) {
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  std::string* texts[2] = {&outText, &errText};
  int open = 2;
  while (open > 0 && poll(fds, 2, 30000) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        texts[i]->append(buffer, static_cast<size_t>(got));
      } else {
        fds[i].fd = -1;  // a terminal's EIO, or a pipe's end, once the command has closed it
        --open;
      }
    }
  }
}

// environment: assignments for the command, after the locale variables of
// this process are taken away ("LANG=C.UTF-8").
inline RunResult RunOnTerminal(const std::filesystem::path& workDir, const std::string& command,
                               const std::vector<std::string>& args, const std::string& environment,
                               OnTerminal terminals = {}) {
  RunResult result;
  Endpoint out, err;
  if (!out.Open(terminals.out) || !err.Open(terminals.err)) return result;
  std::string line =
      "exec env -u LC_ALL -u LC_CTYPE -u LC_MESSAGES -u LANG " + environment + " " + command;
  for (const std::string& arg : args) line += " " + ShellQuote(arg);
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    const int nothing = open("/dev/null", O_RDONLY);
    if (nothing < 0 || dup2(nothing, 0) < 0 || dup2(out.writer, 1) < 0 || dup2(err.writer, 2) < 0 ||
        chdir(workDir.c_str()) != 0) {
      _exit(127);
    }
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  out.CloseWriter();
  err.CloseWriter();
  ReadUntilClosed(out.reader, err.reader, result.out, result.err);
  int raw = 0;
  if (child > 0 && waitpid(child, &raw, 0) == child && WIFEXITED(raw)) {
    result.status = WEXITSTATUS(raw);
  }
  return result;
}

#endif  // D88PICK_TESTS_SUPPORT_RUN_ON_TERMINAL_H
