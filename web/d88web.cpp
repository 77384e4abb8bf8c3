// The page's way into the project's own C++, compiled to WebAssembly: d88pick's
// run with its files and lines kept in memory, d88info's JSON report, and
// d88put's plan and checks on edited files, its new image made in memory. The
// page writes the dropped image into emscripten's in-memory file system and
// gives its path; the reader opens it as it opens any file.
//
// Each call fills the results that the accessors after it read; they stay
// valid until the next call of the same kind.
#include <emscripten/emscripten.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/exit_status.h"
#include "core/files_left.h"
#include "core/text_format.h"
#include "cut/cut.h"
#include "cut/messages.h"
#include "host/path_text.h"
#include "image/d88_image.h"
#include "info/report_views.h"
#include "put/put_plan.h"
#include "put/put_run.h"

namespace {

D88Image image;
DiskLoop loop;

// A line of a command, as it would reach standard output or standard error.
struct Line {
  CutStream stream;
  std::string text;  // d88pick's in Shift_JIS, d88put's in UTF-8; with its newline
};

bool InRange(int index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count; }

const Line* LineAt(const std::vector<Line>& lines, int index) {
  return InRange(index, lines.size()) ? &lines[static_cast<size_t>(index)] : nullptr;
}

int StreamNumber(const Line* line) {
  if (line == nullptr) return 0;
  return line->stream == CutStream::kOutput ? 1 : 2;
}

// A run's lines in the order d88pick prints them, and the files it leaves,
// as a folder holds them at the end.
struct MemoryOutlet {
  std::vector<Line> lines;
  FilesLeft files;

  void Say(CutStream stream, const char* text) { lines.push_back({stream, text}); }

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

// An edited file that the page hands over, under the name d88put would find
// it by in its folder.
struct EditedFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

// A file of no bytes is there all the same: its edit is refused for its
// length, as d88put refuses an empty file in its folder.
const uint8_t kNoByte = 0;

// The image's bytes, read back from the in-memory file system, as d88put
// copies the image before it puts the files in.
bool ReadImageBytes(const char* path, std::vector<uint8_t>& bytes) {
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

// d88put's run on the image in memory: the edited files it is given, the
// lines it prints and the new image, empty when none is made. The image is
// planned on as it is in the in-memory file system; NEW is its bytes read
// back, as d88put copies the image, with the put's writes made in them.
class MemoryPut final : public PutOutlet {
 public:
  const char* path = nullptr;       // the image's, in the in-memory file system
  const char* imageName = nullptr;  // and as the lines name it
  std::vector<EditedFile> edited;
  std::vector<Line> lines;
  std::vector<uint8_t> newImage;
  bool made = false;  // newImage is d88put's new image (one of no bytes for an empty image)

  void Say(PutStream stream, const char* line) override {
    lines.push_back({stream == PutStream::kOutput ? CutStream::kOutput : CutStream::kError,
                     std::string(line) + "\n"});
  }

  bool OpenPlanned(D88Image& reader) override {
    if (reader.Open(path)) return true;
    Complain("d88put: cannot open %s: %s", ShownPath(imageName),
             SystemReason(reader.GetSystemError()));
    return false;
  }

  // Each of the plan's files gets the bytes of the edited file of its name;
  // the others stay missing, as files absent from d88put's folder do.
  bool SetEditedFiles(PutPlan& put) override {
    for (int32_t i = 0; i < put.fileCount; ++i) {
      PutFile& file = put.files[i];
      const EditedFile* named = Named(file.region.name);
      file.edited = named == nullptr       ? nullptr
                    : named->bytes.empty() ? &kNoByte
                                           : named->bytes.data();
      file.editedLength = named == nullptr ? 0 : static_cast<int64_t>(named->bytes.size());
    }
    return true;
  }

  // As d88put finds them in its folder: the edited files of the names of a
  // kind of disk that the image has none of.
  uint32_t FindFilesWithoutDisk(const PutPlan& put) override {
    const uint32_t names = NamesWithoutDisk(put);
    uint32_t found = 0;
    for (int32_t bit = 0; bit < kFileCount; ++bit) {
      const uint32_t mask = 1U << static_cast<uint32_t>(bit);
      if ((names & mask) != 0 && Named(kFileNames[bit]) != nullptr) found |= mask;
    }
    return found;
  }

  void ClosePlanned(D88Image& reader) override { reader.Close(); }

  NewImageOutcome MakeNew(const PutPlan& put) override {
    if (!ReadImageBytes(path, newImage)) return {NewImageResult::kImageUnreadable, errno};
    PatchStretch(put, 0, newImage.data(), static_cast<int64_t>(newImage.size()));
    made = true;
    return {NewImageResult::kWritten, 0};
  }

  void Discard() override {
    newImage.clear();
    made = false;
  }

 private:
  const EditedFile* Named(const char* name) const {
    for (const EditedFile& file : edited) {
      if (file.name == name) return &file;
    }
    return nullptr;
  }
};

MemoryPut put;
PutPlan plan;

}  // namespace

extern "C" {

// d88pick on the image at path: returns its exit status. Nothing is written
// but memory; a run of the command that could write every file ends the same.
EMSCRIPTEN_KEEPALIVE int d88web_cut(const char* path) {
  cut.lines.clear();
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

// The lines of the last cut: 1 for standard output, 2 for standard error,
// and the Shift_JIS bytes of each.
EMSCRIPTEN_KEEPALIVE int d88web_line_count() { return static_cast<int>(cut.lines.size()); }
EMSCRIPTEN_KEEPALIVE int d88web_line_stream(int index) {
  return StreamNumber(LineAt(cut.lines, index));
}
EMSCRIPTEN_KEEPALIVE const char* d88web_line_text(int index) {
  const Line* line = LineAt(cut.lines, index);
  return line != nullptr ? line->text.c_str() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int d88web_line_length(int index) {
  const Line* line = LineAt(cut.lines, index);
  return line != nullptr ? static_cast<int>(line->text.size()) : 0;
}

// d88info --json on the image at path, as UTF-8 text, naming the image by
// name (the file's own name, not the path it has here); empty when the image
// cannot be opened.
// The words of the views, which the page draws with (WordsJson).
EMSCRIPTEN_KEEPALIVE const char* d88web_words() {
  static const std::string words = WordsJson();
  return words.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* d88web_report(const char* path, const char* name) {
  report.clear();
  if (!image.Open(path)) return report.c_str();
  StringSink json;
  PrintImageJson(image, loop, name, json);
  report = std::move(json.text);
  image.Close();
  return report.c_str();
}

// Forgets the edited files of the last put.
EMSCRIPTEN_KEEPALIVE void d88web_put_clear() { put.edited.clear(); }

// Room for the length bytes of the edited file called name, which the page
// fills at once, before it calls anything else here.
EMSCRIPTEN_KEEPALIVE uint8_t* d88web_put_room(const char* name, int length) {
  put.edited.push_back({name, std::vector<uint8_t>(static_cast<size_t>(length < 0 ? 0 : length))});
  return put.edited.back().bytes.data();
}

// d88put IMAGE NEW on the image at path with the edited files handed over,
// its image and new image called imageName and newName in its lines: returns
// its exit status. The new image is made in memory, as d88put writes it.
EMSCRIPTEN_KEEPALIVE int d88web_put(const char* path, const char* imageName, const char* newName) {
  put.lines.clear();
  put.newImage.clear();
  put.made = false;
  put.path = path;
  put.imageName = imageName;
  const PutRequest request = {imageName, newName, false, false};
  return ExitCode(RunPut(request, image, loop, plan, put));
}

// The new image of the last put: its bytes and length, -1 when it made none.
EMSCRIPTEN_KEEPALIVE const uint8_t* d88web_put_image_data() { return put.newImage.data(); }
EMSCRIPTEN_KEEPALIVE int d88web_put_image_length() {
  return put.made ? static_cast<int>(put.newImage.size()) : -1;
}

// The lines of the last put, as for the cut, in UTF-8.
EMSCRIPTEN_KEEPALIVE int d88web_put_line_count() { return static_cast<int>(put.lines.size()); }
EMSCRIPTEN_KEEPALIVE int d88web_put_line_stream(int index) {
  return StreamNumber(LineAt(put.lines, index));
}
EMSCRIPTEN_KEEPALIVE const char* d88web_put_line_text(int index) {
  const Line* line = LineAt(put.lines, index);
  return line != nullptr ? line->text.c_str() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int d88web_put_line_length(int index) {
  const Line* line = LineAt(put.lines, index);
  return line != nullptr ? static_cast<int>(line->text.size()) : 0;
}

}  // extern "C"
