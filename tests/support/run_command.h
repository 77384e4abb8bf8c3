// Runs a built command in a scratch folder and captures what it prints.
//
// The command comes from the environment variable named by the caller when it
// is set (a wrapper such as "wine64 /path/d88pick.exe"), otherwise from the
// path the build gives. With D88PICK_TEXT_CRLF=1 the console lines must end as
// a text-mode platform ends them, in "\r\n" (a bare "\n" fails the test), and
// are read back with "\n". With D88PICK_EMULATED=1 a command that the
// emulator failed to start is started again.
#ifndef D88PICK_TESTS_SUPPORT_RUN_COMMAND_H
#define D88PICK_TESTS_SUPPORT_RUN_COMMAND_H

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "builder/d88_builder.h"
#include "support/temp_dir.h"

// A scratch root holding the image as image.d88 and an empty folder, work, in
// which a command runs; "../image.d88" names the image from there.
struct Scratch {
  Scratch() { std::filesystem::create_directory(work); }
  bool PutImage(const Bytes& bytes) const { return WriteBytes(root.File("image.d88"), bytes); }

  TempDir root;
  const std::filesystem::path work = root.path() / "work";
};

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char ch : text) {
    if (ch == '\'') {
      quoted += "'\\''";
    } else {
      quoted += ch;
    }
  }
  return quoted + "'";
}

inline std::string CommandFor(const char* variable, const char* builtPath) {
  const char* fromEnvironment = std::getenv(variable);
  if (fromEnvironment != nullptr && *fromEnvironment != '\0') return fromEnvironment;
  return ShellQuote(builtPath);
}

inline std::string FromTextMode(const std::string& text, const char* stream) {
  const char* crlf = std::getenv("D88PICK_TEXT_CRLF");
  if (crlf == nullptr || std::string(crlf) != "1") return text;
  std::string out;
  bool bareFound = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r') && !bareFound) {
      ADD_FAILURE() << stream << ": a line ends in a bare \"\\n\" at byte " << i
                    << ", not in \"\\r\\n\"";
      bareFound = true;
    }
    out += text[i];
  }
  return out;
}

// Set by the suites that run the Windows build under wine.
inline bool UnderEmulator() {
  const char* emulated = std::getenv("D88PICK_EMULATED");
  return emulated != nullptr && std::string(emulated) == "1";
}

// Merged: standard error goes where standard output goes, as with 2>&1, and
// both land in out. OutputLost: standard output is /dev/full, so that every
// write to it fails.
enum class Streams { kSeparate, kMerged, kOutputLost };

// Runs command with args in workDir; captures go beside workDir so that they
// never count among the files the command leaves. Standard input is empty, or
// with pipeFrom the bytes of that file through a pipe (cat FILE | command).
// The command runs in the C locale, in which pipes and files get the Shift_JIS
// bytes that the tables hold, whatever the locale of the machine; the Windows
// build under wine keeps the suite's own (its file names need it).
// environment: assignments put before the command, after the locale, which
// they may replace ("TMPDIR=/x", "LC_ALL=C.UTF-8").
inline RunResult RunIn(const std::filesystem::path& workDir, const std::string& command,
                       const std::vector<std::string>& args, Streams streams = Streams::kSeparate,
                       const std::string& pipeFrom = "", const std::string& environment = "") {
  const std::filesystem::path outPath = workDir.parent_path() / "captured.out";
  const std::filesystem::path errPath = workDir.parent_path() / "captured.err";
  std::string line = "cd " + ShellQuote(workDir.string()) + " && ";
  if (!pipeFrom.empty()) line += "cat " + ShellQuote(pipeFrom) + " | ";
  if (!UnderEmulator()) line += "LC_ALL=C ";
  if (!environment.empty()) line += environment + " ";
  line += command;
  for (const std::string& arg : args) line += " " + ShellQuote(arg);
  if (pipeFrom.empty()) line += " </dev/null";
  line += streams == Streams::kOutputLost ? " >/dev/full" : " >" + ShellQuote(outPath.string());
  line += streams == Streams::kMerged ? " 2>&1" : " 2>" + ShellQuote(errPath.string());
  RunResult result;
  for (int attempt = 1;; ++attempt) {
    std::error_code ignored;
    std::filesystem::remove(outPath, ignored);
    std::filesystem::remove(errPath, ignored);
    const int raw = std::system(line.c_str());
    result.status = (raw != -1 && WIFEXITED(raw)) ? WEXITSTATUS(raw) : -1;
    const Bytes out = ReadBytes(outPath.string());
    const Bytes err = ReadBytes(errPath.string());
    result.out = FromTextMode(std::string(out.begin(), out.end()), "standard output");
    result.err = FromTextMode(std::string(err.begin(), err.end()), "standard error");
    // The commands never end with status 1 without a word on standard error;
    // under an emulator (wine) that means the program never started, now and
    // then under load. Start it again rather than judge the program by it.
    const bool launcherFailed = result.status == 1 && out.empty() && err.empty();
    if (!launcherFailed || !UnderEmulator() || attempt == 3) return result;
    std::fprintf(stderr, "note: %s did not start (attempt %d), starting it again\n",
                 command.c_str(), attempt);
  }
}

#endif  // D88PICK_TESTS_SUPPORT_RUN_COMMAND_H
