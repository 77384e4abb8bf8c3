// The page's way into the project's own C++, compiled to WebAssembly: d88pick's
// run with its files and lines kept in memory, d88info's report as the form
// the view draws (view_form.h) and as its JSON document. d88put's put and
// patches (web_put.cpp), d88diff's comparison (web_diff.cpp) and d88info's
// summary (web_summary.cpp) are exported beside them. The page writes each
// image into emscripten's in-memory file system and gives its path; the
// reader opens it as it opens any file.
//
// Each call fills the results that the accessors after it read; they stay
// valid until the next call of the same kind, the transcript until the next
// call that prints lines.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/exit_status.h"
#include "core/files_left.h"
#include "cut/cut.h"
#include "cut/messages.h"
#include "info/report_views.h"
#include "web/view_form.h"
#include "web/web_engine.h"

D88Image image;
DiskLoop loop;
Transcript transcript;

void Transcript::Say(bool error, const std::string& line) {
  bytes += error ? '2' : '1';
  bytes += line;
  bytes += '\n';
}

void Transcript::SayLines(bool error, const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    Say(error, text.substr(at, end - at));
    at = end + 1;
  }
}

bool ReadFileBytes(const char* path, std::vector<uint8_t>& bytes) {
  FILE* stream = std::fopen(path, "rb");
  if (stream == nullptr) return false;
  bytes.clear();
  uint8_t buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  const bool read = std::ferror(stream) == 0;
  std::fclose(stream);
  return read;
}

namespace {

// A run's lines in the order d88pick prints them, and the files it leaves,
// as a folder holds them at the end.
struct MemoryOutlet {
  FilesLeft files;

  // d88pick's texts end in their line end.
  void Say(CutStream stream, const char* text) {
    transcript.SayLines(stream == CutStream::kError, text);
  }

  OutputResult Keep(const FileStep& file) {
    files.OnFile(file);
    return OutputResult::kWritten;
  }
};

MemoryOutlet cut;
std::string report;

const LeftFile* FileAt(int index) {
  return index >= 0 && index < cut.files.Count() ? &cut.files[index] : nullptr;
}

}  // namespace

extern "C" {

// d88pick on the image at path: returns its exit status. Nothing is written
// but memory; a run of the command that could write every file ends the same.
EMSCRIPTEN_KEEPALIVE int d88web_cut(const char* path) {
  transcript.Clear();
  cut.files.Clear();
  if (!image.Open(path)) {
    cut.Say(CutStream::kError, msg::kOpenError);
    return ExitCode(ExitStatus::kNothingDone);
  }
  const CutOutcome outcome = CutAllDisks(image, loop, cut);
  image.Close();
  return ExitCode(outcome.status);
}

// The files that the last cut leaves.
EMSCRIPTEN_KEEPALIVE int d88web_file_count() { return cut.files.Count(); }
EMSCRIPTEN_KEEPALIVE const char* d88web_file_name(int index) {
  const LeftFile* file = FileAt(index);
  return file != nullptr ? file->Name() : "";
}
EMSCRIPTEN_KEEPALIVE int d88web_file_disk(int index) {
  const LeftFile* file = FileAt(index);
  return file != nullptr ? file->disk : -1;
}
EMSCRIPTEN_KEEPALIVE const uint8_t* d88web_file_data(int index) {
  const LeftFile* file = FileAt(index);
  return file != nullptr ? file->data : nullptr;
}
EMSCRIPTEN_KEEPALIVE int d88web_file_length(int index) {
  const LeftFile* file = FileAt(index);
  return file != nullptr ? file->Length() : 0;
}

// The lines of the last call that prints any.
EMSCRIPTEN_KEEPALIVE const char* d88web_transcript() { return transcript.Bytes().data(); }
EMSCRIPTEN_KEEPALIVE int d88web_transcript_length() {
  return static_cast<int>(transcript.Bytes().size());
}

// The words of the views, which the page draws with (WordsJson).
EMSCRIPTEN_KEEPALIVE const char* d88web_words() {
  static const std::string words = WordsJson();
  return words.c_str();
}

// d88info's report on the image at path as the view's form, naming the image
// by name; empty when the image cannot be opened.
EMSCRIPTEN_KEEPALIVE const char* d88web_view(const char* path, const char* name) {
  report.clear();
  if (!image.Open(path)) return report.c_str();
  report = ViewForm(image, loop, name);
  image.Close();
  return report.c_str();
}

// d88info --json on the image at path, as UTF-8 text, naming the image by
// name (the file's own name, not the path it has here); empty when the image
// cannot be opened.
EMSCRIPTEN_KEEPALIVE const char* d88web_report(const char* path, const char* name) {
  report.clear();
  if (!image.Open(path)) return report.c_str();
  StringSink json;
  PrintImageJson(image, loop, name, json);
  report = std::move(json.text);
  image.Close();
  return report.c_str();
}

}  // extern "C"
