// d88info IMAGE: shows the disks of a D88 image as d88pick reads them, and
// what d88pick would cut from each. Writes no file.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/disk_run.h"
#include "host/command_entry.h"
#include "host/command_line.h"
#include "host/console.h"
#include "host/explorer_start.h"
#include "image/d88_image.h"
#include "info/report_names.h"
#include "info/report_views.h"

namespace {

// The text view into standard output as a console reads it (a Windows
// console through its wide output).
class ViewSink final : public ReportSink {
 public:
  void Write(const std::string& piece) override { PutViewText(piece.data(), piece.size(), stdout); }
};

D88Image image;
DiskLoop loop;
// The reader's window: d88info walks every track of a disk, then reads its
// files, and a window that holds several disks reads each byte of the image
// about once.
constexpr int32_t kReadWindowSize = 4 << 20;
uint8_t readWindow[kReadWindowSize];

constexpr char kUsage[] =
    "Usage: d88info [--json] [--map] IMAGE\n"
    "Shows each disk of a D88 image: its header, a map of the sectors on its\n"
    "tracks, and the files d88pick would cut from it, and why. Runs of clean\n"
    "tracks take one line each; --map shows every track. --json gives the\n"
    "same report as one JSON document. Writes no file.\n";

// The usage says what the command does already.
constexpr CommandTexts kTexts = {"d88info", kUsage, "", "d88info: cannot write standard output\n"};

// The command line: --json and --map anywhere, and exactly one image.
struct Choices {
  bool json = false;
  bool everyRow = false;
};

// A line on standard error that names the image by its path, which is UTF-8,
// spelt with its control characters escaped.
template <typename... Values>
void Complain(const char* format, const char* path, Values... values) {
  char line[kLongestText + 1];
  std::snprintf(line, sizeof line, format, SpellPath(path).c_str(), values...);
  PutUtf8Text(line, stderr);
}

// A stream's copy that failed names its folder, whose space or limits are
// the likely cause.
void SayCannotOpen(const char* path) {
  if (image.CopyFailed()) {
    Complain("d88info: cannot open %s: cannot copy it into a temporary file in %s: %s\n", path,
             TemporaryFolder(), SystemReason(image.GetSystemError()));
    return;
  }
  Complain("d88info: cannot open %s: %s\n", path, SystemReason(image.GetSystemError()));
}

ExitStatus Report(int argc, char** argv, const StartPlan&, bool&) {
  Choices choices;
  const CommandOption options[] = {{"--json", nullptr, &choices.json, nullptr},
                                   {"--map", nullptr, &choices.everyRow, nullptr}};
  CommandNames names;
  ExitStatus answered = ExitStatus::kDone;
  if (!ReadCommandLine(argc, argv, kTexts, options, names, answered)) return answered;
  if (names.count != 1) {
    std::fputs(kUsage, stderr);
    return ExitStatus::kNothingDone;
  }
  const char* path = names.names[0];
  // The charset is settled before the image is opened, so that what the
  // locale takes is not among the image's reads.
  ViewOptions view;
  view.path = path;
  view.everyRow = choices.everyRow;
  if (!choices.json) view.charset = ViewCharset(stdout);
  image.UseWindowStorage(readWindow, kReadWindowSize);
  if (!image.Open(path)) {
    SayCannotOpen(path);
    return ExitStatus::kNothingDone;
  }
  StreamSink json(stdout);
  const bool namesDecoded = choices.json ? PrintImageJson(image, loop, path, json) : true;
  ViewSink text;
  if (!choices.json) PrintImageReport(image, loop, view, text);
  // The report is the whole of d88info's work: a report of an image that
  // could not be read in full, or one that was lost, is a failure.
  ExitStatus status = ExitStatus::kDone;
  if (!namesDecoded) {
    std::fputs("d88info: disk names cannot be decoded: no Shift_JIS converter\n", stderr);
    status = ExitStatus::kIncomplete;
  }
  if (!StandardOutputWritten()) {
    std::fputs(kTexts.outputLost, stderr);
    status = ExitStatus::kIncomplete;
  }
  if (image.HasReadError() && image.CopyFailed()) {
    Complain(
        "d88info: %s could not be read in full: cannot copy it into a temporary file in %s: %s\n",
        path, TemporaryFolder(), SystemReason(image.GetSystemError()));
    status = ExitStatus::kIncomplete;
  } else if (image.HasReadError()) {
    Complain("d88info: %s could not be read in full\n", path);
    status = ExitStatus::kIncomplete;
  }
  return status;
}

}  // namespace

int CommandMain(int argc, char** argv) {
  return RunCommand({Report, false, nullptr, kPressEnterToClose}, argc, argv);
}
