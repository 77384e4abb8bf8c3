#include "cut/cut.h"

namespace {

// The console's side of a run: lines as the terminal or pipe reads them,
// files into the current directory, never into the image.
struct ConsoleOutlet {
  const D88Image& image;
  OutputFolder folder;

  // Standard output is fully buffered when it is not a terminal; flushing it
  // before a complaint keeps each complaint after the file name it is about
  // when both streams go to one place (2>&1).
  static void Say(CutStream stream, const char* text) {
    if (stream == CutStream::kError) {
      std::fflush(stdout);
      PutText(text, stderr);
    } else {
      PutText(text, stdout);
    }
  }

  OutputResult Keep(const FileStep& file) {
    return WriteOutputFile(file.region.name, file.data, file.region.length, image.GetFileIdentity(),
                           folder);
  }
};

}  // namespace

CutOutcome ExtractAllDisks(D88Image& image) {
  ConsoleOutlet console{image, {}};
  return CutAllDisks(image, console);
}
