// A locale that the machine need not have generated (Latin-1, EUC-JP), built
// with localedef into a scratch folder for a run that names it through
// LOCPATH.
#ifndef D88PICK_TESTS_SUPPORT_SCRATCH_LOCALE_H
#define D88PICK_TESTS_SUPPORT_SCRATCH_LOCALE_H

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/run_command.h"
#include "support/temp_dir.h"

class ScratchLocale {
 public:
  // The locale of localedef's source (en_US) in charmap (ISO-8859-1).
  ScratchLocale(const std::string& source, const std::string& charmap) {
    const std::string name = source + "." + charmap;
    if (std::system("command -v localedef >/dev/null 2>&1") != 0) {
      missing_ = "localedef is missing (the libc-bin and locales packages)";
      return;
    }
    const std::string build = "localedef -i " + source + " -f " + charmap + " " +
                              ShellQuote(folder_.File(name)) + " >/dev/null 2>&1";
    // localedef ends with 1 for mere warnings: the locale's own charmap says
    // whether it was built.
    const int status = std::system(build.c_str());
    const std::string environment =
        "LOCPATH=" + ShellQuote(folder_.path().string()) + " LC_ALL=" + name;
    if (Charmap(environment) != charmap) {
      missing_ = "localedef could not build " + name + " (status " + std::to_string(status) +
                 "; the locales package holds its sources)";
      return;
    }
    environment_ = environment;
  }

  // The assignments that run a command in the locale; empty when it could not
  // be built.
  const std::string& Environment() const { return environment_; }
  // Why it could not be built.
  const std::string& Missing() const { return missing_; }

 private:
  static std::string Charmap(const std::string& environment) {
    const std::string command = "env " + environment + " locale charmap 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "";
    char line[128] = "";
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    std::string charmap = read ? line : "";
    while (!charmap.empty() && charmap.back() == '\n') charmap.pop_back();
    return charmap;
  }

  TempDir folder_;
  std::string environment_;
  std::string missing_;
};

#endif  // D88PICK_TESTS_SUPPORT_SCRATCH_LOCALE_H
