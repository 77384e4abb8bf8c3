// The page's way into the project's own C++, compiled to WebAssembly: d88pick's
// run with its files and lines kept in memory, and d88info's JSON report. The
// page writes the dropped image into emscripten's in-memory file system and
// gives its path; the reader opens it as it opens any file.
//
// Each call fills the results that the accessors after it read; they stay
// valid until the next call of the same kind.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "image/d88_image.h"
#include "tool/exit_status.h"
#include "tool/extract.h"
#include "tool/messages.h"
#include "tool/report_views.h"

namespace {

D88Image image;

struct KeptFile {
  const char* name;
  int32_t disk;
  std::vector<uint8_t> bytes;
};

struct Line {
  CutStream stream;
  std::string text;  // Shift_JIS, with its newline
};

// A run's lines in the order d88pick prints them, and the files it leaves:
// in the order they are first written, a later disk's file of the same name
// replacing the earlier one's bytes where it stood.
struct MemoryOutlet {
  std::vector<Line> lines;
  std::vector<KeptFile> files;

  void Say(CutStream stream, const char* text) { lines.push_back({stream, text}); }

  OutputResult Keep(const FileStep& file) {
    const Region& region = file.region;
    KeptFile kept{region.name, file.disk, {file.data, file.data + region.length}};
    for (KeptFile& earlier : files) {
      if (std::strcmp(earlier.name, region.name) == 0) {
        earlier = std::move(kept);
        return OutputResult::kWritten;
      }
    }
    files.push_back(std::move(kept));
    return OutputResult::kWritten;
  }
};

MemoryOutlet cut;
std::string report;

bool InRange(int index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count; }

const KeptFile* FileAt(int index) {
  return InRange(index, cut.files.size()) ? &cut.files[static_cast<size_t>(index)] : nullptr;
}

const Line* LineAt(int index) {
  return InRange(index, cut.lines.size()) ? &cut.lines[static_cast<size_t>(index)] : nullptr;
}

}  // namespace

extern "C" {

// d88pick on the image at path: returns its exit status. Nothing is written
// but memory; a run of the command that could write every file ends the same.
EMSCRIPTEN_KEEPALIVE int d88web_cut(const char* path) {
  cut = MemoryOutlet{};
  if (!image.Open(path)) {
    cut.Say(CutStream::kError, msg::kOpenError);
    return ExitCode(ExitStatus::kNothingDone);
  }
  const bool complete = CutAllDisks(image, cut);
  image.Close();
  return ExitCode(complete ? ExitStatus::kDone : ExitStatus::kIncomplete);
}

// The files that the last cut leaves.
EMSCRIPTEN_KEEPALIVE int d88web_file_count() { return static_cast<int>(cut.files.size()); }
EMSCRIPTEN_KEEPALIVE const char* d88web_file_name(int index) {
  const KeptFile* file = FileAt(index);
  return file != nullptr ? file->name : "";
}
EMSCRIPTEN_KEEPALIVE int d88web_file_disk(int index) {
  const KeptFile* file = FileAt(index);
  return file != nullptr ? file->disk : -1;
}
EMSCRIPTEN_KEEPALIVE const uint8_t* d88web_file_data(int index) {
  const KeptFile* file = FileAt(index);
  return file != nullptr ? file->bytes.data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int d88web_file_length(int index) {
  const KeptFile* file = FileAt(index);
  return file != nullptr ? static_cast<int>(file->bytes.size()) : 0;
}

// The lines of the last cut: 1 for standard output, 2 for standard error,
// and the Shift_JIS bytes of each.
EMSCRIPTEN_KEEPALIVE int d88web_line_count() { return static_cast<int>(cut.lines.size()); }
EMSCRIPTEN_KEEPALIVE int d88web_line_stream(int index) {
  const Line* line = LineAt(index);
  if (line == nullptr) return 0;
  return line->stream == CutStream::kOutput ? 1 : 2;
}
EMSCRIPTEN_KEEPALIVE const char* d88web_line_text(int index) {
  const Line* line = LineAt(index);
  return line != nullptr ? line->text.c_str() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int d88web_line_length(int index) {
  const Line* line = LineAt(index);
  return line != nullptr ? static_cast<int>(line->text.size()) : 0;
}

// d88info --json on the image at path, as UTF-8 text; empty when the image
// cannot be opened. The C library here has no Shift_JIS converter, so names
// that are not plain ASCII come out null: the page decodes them from
// name_hex.
EMSCRIPTEN_KEEPALIVE const char* d88web_report(const char* path) {
  report.clear();
  if (!image.Open(path)) return report.c_str();
  char* text = nullptr;
  size_t length = 0;
  FILE* out = open_memstream(&text, &length);
  if (out != nullptr) {
    PrintImageJson(image, out);
    if (std::fclose(out) == 0) report.assign(text, length);
    std::free(text);
  }
  image.Close();
  return report.c_str();
}

}  // extern "C"
