// Fuzz target: any bytes as a patch's JSON text. The reader must refuse
// them or give a patch within its bounds: d88pick's names, each once, at
// d88pick's lengths, runs in order inside their file. Such a patch written
// again reads back as the same text; set against files that hold its from
// bytes it applies, and once applied it is said to be.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "patch/patch.h"

namespace {

Patch patch;
Patch again;

void Check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
  }
}

bool Append(void* context, const char* bytes, size_t length) {
  static_cast<std::string*>(context)->append(bytes, length);
  return true;
}

void CheckBounds(const Patch& read) {
  Check(read.fileCount >= 0 && read.fileCount <= kFileCount, "a count of files in bounds");
  for (int32_t i = 0; i < read.fileCount; ++i) {
    const PatchFile& file = read.files[i];
    Check(FileLength(FileIndex(file.name)) > 0, "d88pick's names only");
    Check(FindPatchFile(read, file.name) == i, "each name once");
    Check(file.length == FileLength(FileIndex(file.name)),
          "a file's length d88pick's for its name");
    int32_t end = 0;
    for (int32_t r = 0; r < file.runCount; ++r) {
      const PatchRun& run = file.runs[r];
      Check(run.offset >= end && run.length > 0, "runs in order, none empty");
      Check(run.length <= file.length - run.offset, "runs inside their file");
      end = run.offset + run.length;
    }
  }
}

std::string Written(const Patch& read) {
  std::string text;
  Check(WritePatchJson(read, {&text, Append}), "a patch is written");
  return text;
}

// Files that hold every run's from bytes, then its to bytes.
void CheckApplying(const Patch& read) {
  static uint8_t bytes[kFileCount][kLongestFileLength];
  FileBytes files[kFileCount];
  for (int32_t i = 0; i < read.fileCount; ++i) {
    const PatchFile& file = read.files[i];
    std::memset(bytes[i], 0, sizeof bytes[i]);
    for (int32_t r = 0; r < file.runCount; ++r) {
      const PatchRun& run = file.runs[r];
      std::memcpy(bytes[i] + run.offset, file.from + run.offset, static_cast<size_t>(run.length));
    }
    files[i] = {file.name, bytes[i], file.length};
  }
  const PatchFit fit = CheckPatch(read, files, read.fileCount).fit;
  Check(fit == PatchFit::kApplies || fit == PatchFit::kAlreadyApplied,
        "a patch fits its own from bytes");
  for (int32_t i = 0; i < read.fileCount; ++i) ApplyPatchFile(read.files[i], bytes[i]);
  Check(CheckPatch(read, files, read.fileCount).fit == PatchFit::kAlreadyApplied,
        "an applied patch is said to be");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PatchReadError error;
  const char* text = reinterpret_cast<const char*>(data);
  if (!ReadPatchJson(text, size, patch, error)) {
    Check(error.what != nullptr && error.what[0] != '\0', "a refusal says why");
    Check(patch.fileCount == 0, "a refused patch holds no file");
    return 0;
  }
  CheckBounds(patch);
  const std::string written = Written(patch);
  Check(ReadPatchJson(written.data(), written.size(), again, error), "a written patch reads");
  Check(Written(again) == written, "a written patch reads as itself");
  CheckApplying(patch);
  return 0;
}
