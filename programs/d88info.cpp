// d88info IMAGE...: shows the disks of each D88 image as d88pick reads them,
// and what d88pick would cut from each. Writes no file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/disk_run.h"
#include "host/command_entry.h"
#include "host/command_line.h"
#include "host/command_run.h"
#include "host/console.h"
#include "host/digest.h"
#include "image/d88_image.h"
#include "info/report_names.h"
#include "info/report_views.h"

namespace {

D88Image image;
DiskLoop loop;
// The reader's window: d88info walks every track of a disk, then reads its
// files, and a window that holds several disks reads each byte of the image
// about once.
constexpr int32_t kReadWindowSize = 4 << 20;
uint8_t readWindow[kReadWindowSize];

constexpr char kUsage[] =
    "Usage: d88info [--map] [--hash] IMAGE...\n"
    "       d88info (--json | --json-lines | --summary) [--hash] IMAGE...\n";

constexpr char kDescription[] =
    "Shows each disk of a D88 image: its header, a map of the sectors on its\n"
    "tracks, and the files d88pick would cut from it, and why. Runs of clean\n"
    "tracks take one line each; --map shows every track. --json gives the\n"
    "same report as one JSON document (one line an image for several),\n"
    "--json-lines one line an image however many, --summary one line an\n"
    "image; --hash adds the SHA-256 of the whole file, each disk and each\n"
    "file to any of them. Writes no file.\n";

constexpr CommandTexts kTexts = {"d88info", kUsage, kDescription,
                                 "d88info: cannot write standard output\n"};

// The command line: the options anywhere, and one image or more.
struct Choices {
  bool json = false;
  bool jsonLines = false;
  bool summary = false;
  bool hash = false;
  bool everyRow = false;
  bool several = false;  // more than one image
};

// The report's digests from the system's library.
class SystemDigest final : public ReportDigest {
 public:
  void Add(const uint8_t* bytes, size_t length) override { digest.Add(bytes, length); }
  bool Finish(uint8_t (&out)[kDigestSize]) override {
    const bool made = digest.Finish(out);
    failed = failed || !made;
    return made;
  }
  // Whether a digest could not be made since the last ask.
  bool TakeFailure() {
    const bool was = failed;
    failed = false;
    return was;
  }

 private:
  Sha256 digest;
  bool failed = false;
};
static_assert(kDigestSize == kSha256Size, "the report's digests are SHA-256");

// A line on standard error that names the image by its path, which is UTF-8,
// spelt with its control characters escaped.
template <typename... Values>
void Complain(const char* format, const char* path, Values... values) {
  char line[kLongestText + 1];
  std::snprintf(line, sizeof line, format, SpellPath(path).c_str(), values...);
  PutUtf8Text(line, stderr);
}

// Whether each image's JSON document takes one line: JSON Lines, as asked, or
// as --json gives them for several images.
bool OneLineEach(const Choices& choices) {
  return choices.jsonLines || (choices.json && choices.several);
}

// Why the image could not be opened, as the line on standard error says it.
std::string OpenFailure() {
  if (image.CopyFailed()) {
    return std::string("cannot copy it into a temporary file in ") + TemporaryFolder() + ": " +
           SystemReason(image.GetSystemError());
  }
  return SystemReason(image.GetSystemError());
}

// A stream's copy that failed names its folder, whose space or limits are
// the likely cause.
void SayCannotOpen(const char* path) {
  Complain("d88info: cannot open %s: %s\n", path, OpenFailure().c_str());
}

// Standard output lost is said once, when the first report that meets it
// ends, or at the end of the run.
bool outputLostSaid = false;

bool SayIfOutputLost() {
  if (StandardOutputWritten()) return false;
  if (!outputLostSaid) std::fputs(kTexts.outputLost, stderr);
  outputLostSaid = true;
  return true;
}

// What the report's run found wrong, said on standard error: a name that
// could not be decoded, standard output lost, an image not read in full.
ExitStatus SayTrouble(const char* path, bool namesDecoded) {
  ExitStatus status = ExitStatus::kDone;
  if (!namesDecoded) {
    std::fputs("d88info: disk names cannot be decoded: no Shift_JIS converter\n", stderr);
    status = ExitStatus::kIncomplete;
  }
  if (SayIfOutputLost()) status = ExitStatus::kIncomplete;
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

// The images reported so far.
int reportsShown = 0;

// One image's report in the view chosen: its status as d88info's alone
// would be, but for standard output, which the run checks once at its end.
// The report is the whole of d88info's work: a report of an image that
// could not be read in full is a failure.
ExitStatus ReportImage(const char* path, const Choices& choices, SystemDigest* digest) {
  ConsoleSink text(stdout);
  // The charset is settled before the image is opened, so that what the
  // locale takes is not among the image's reads.
  ViewOptions view;
  view.path = path;
  view.everyRow = choices.everyRow;
  view.digest = digest;
  const bool json = choices.json || choices.jsonLines;
  if (!json) view.charset = ViewCharset(stdout);
  if (!image.Open(path)) {
    SayCannotOpen(path);
    if (choices.summary) text.Write(UnopenedSummary(path, digest != nullptr));
    if (OneLineEach(choices)) text.Write(UnopenedJsonLine(path, OpenFailure().c_str()));
    return ExitStatus::kNothingDone;
  }
  // The text views of several images part at a blank line.
  if (reportsShown++ > 0 && !json && !choices.summary) text.Write("\n");
  bool namesDecoded = true;
  if (json) {
    StreamSink out(stdout);
    JsonOptions options;
    options.oneLine = OneLineEach(choices);
    options.digest = digest;
    namesDecoded = PrintImageJson(image, loop, path, out, options);
  } else if (choices.summary) {
    PrintImageSummary(image, loop, path, text, digest);
  } else {
    PrintImageReport(image, loop, view, text);
  }
  ExitStatus status = SayTrouble(path, namesDecoded);
  // A digest the system could not make is left out: the run says so.
  if (digest != nullptr && digest->TakeFailure()) {
    Complain("d88info: %s: the system could not make a SHA-256 digest\n", path);
    status = ExitStatus::kIncomplete;
  }
  return status;
}

// Of the images' statuses: done when every image's report was, nothing done
// when no image could be opened, and incomplete otherwise.
class RunStatus {
 public:
  void Add(ExitStatus image) {
    allDone = allDone && image == ExitStatus::kDone;
    noneOpened = noneOpened && image == ExitStatus::kNothingDone;
  }
  ExitStatus Status() const {
    if (allDone) return ExitStatus::kDone;
    return noneOpened ? ExitStatus::kNothingDone : ExitStatus::kIncomplete;
  }

 private:
  bool allDone = true;
  bool noneOpened = true;
};

ExitStatus Report(int argc, char** argv, const StartPlan&, bool&) {
  Choices choices;
  const CommandOption options[] = {
      Flag("--json", &choices.json).Excludes("--summary", "--json-lines"),
      Flag("--json-lines", &choices.jsonLines).Excludes("--summary"),
      Flag("--summary", &choices.summary),
      Flag("--hash", &choices.hash),
      Flag("--map", &choices.everyRow),
  };
  std::vector<const char*> paths(static_cast<size_t>(argc));
  CommandNames names("IMAGE");
  names.room = paths.data();
  names.roomSize = argc;
  ExitStatus answered = ExitStatus::kDone;
  if (!TakeCommandLine(argc, argv, kTexts, options, names, answered)) return answered;
  choices.several = names.count > 1;
  image.UseWindowStorage(readWindow, kReadWindowSize);
  ConsoleSink text(stdout);
  if (choices.summary) text.Write(SummaryHeader(choices.hash));
  // Only --hash makes a digest, so that a run without it costs nothing more.
  std::unique_ptr<SystemDigest> digest;
  if (choices.hash) digest.reset(new SystemDigest);
  RunStatus run;
  for (int i = 0; i < names.count; ++i) {
    run.Add(ReportImage(paths[static_cast<size_t>(i)], choices, digest.get()));
  }
  if (SayIfOutputLost()) return ExitStatus::kIncomplete;
  return run.Status();
}

}  // namespace

int CommandMain(int argc, char** argv) {
  NameConsoleCommand("d88info");
  return RunCommand({Report, false, nullptr, kPressEnterToClose}, argc, argv);
}
