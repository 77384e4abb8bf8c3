// d88info IMAGE: shows the disks of a D88 image as d88pick reads them, and
// what d88pick would cut from each. Writes no file.
#include <cstdio>
#include <cstring>

#include "image/d88_image.h"
#include "tool/command_line.h"
#include "tool/console.h"
#include "tool/disk_report.h"

namespace {

D88Image image;

constexpr char kUsage[] =
    "Usage: d88info [--json] IMAGE\n"
    "Shows each disk of a D88 image: its header, a map of the sectors on its\n"
    "tracks, and the files d88pick would cut from it, and why. --json gives the\n"
    "same report as one JSON document. Writes no file.\n";

// The usage says what the command does already.
constexpr CommandTexts kTexts = {"d88info", kUsage, "", "d88info: cannot write standard output\n"};

bool IsJson(const char* arg) { return std::strcmp(arg, "--json") == 0; }

}  // namespace

int main(int argc, char** argv) {
  const int answered = AnswerOptions(argc, argv, kTexts);
  if (answered != kNotAnOption) return answered;
  // The image path is the last argument; one that begins with '-' is an
  // option, not an image (./-name is).
  const bool json = argc == 3 && IsJson(argv[1]);
  if ((argc != 2 && !json) || argv[argc - 1][0] == '-') {
    std::fputs(kUsage, stderr);
    return 1;
  }
  const char* path = argv[argc - 1];
  if (!image.Open(ImagePath(argc, argv, argc - 1))) {
    std::fprintf(stderr, "d88info: cannot open %s\n", path);
    return 1;
  }
  if (json) {
    PrintImageJson(image, stdout);
  } else {
    PrintImageReport(image, stdout);
  }
  // The report is the whole of d88info's work: a report of an image that
  // could not be read in full, or one that was lost, is a failure.
  int status = 0;
  if (!StandardOutputWritten()) {
    std::fputs(kTexts.outputLost, stderr);
    status = 2;
  }
  if (image.HasReadError()) {
    std::fprintf(stderr, "d88info: %s could not be read in full\n", path);
    status = 2;
  }
  return status;
}
