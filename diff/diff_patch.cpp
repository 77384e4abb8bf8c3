#include "diff/diff_patch.h"

#include <cerrno>
#include <memory>
#include <string>

#include "core/text_format.h"
#include "diff/image_diff.h"
#include "host/atomic_file.h"
#include "host/output_files.h"
#include "host/paths.h"
#include "image/file_io.h"

namespace {

struct TextSink {
  std::string text;

  static bool Write(void* context, const char* bytes, size_t length) {
    static_cast<TextSink*>(context)->text.append(bytes, length);
    return true;
  }
  PatchSink Sink() { return {this, Write}; }
};

// The text written into a temporary file, made durable and named path.
PatchWriteOutcome WriteWhole(const std::string& text, const char* path, bool replace) {
  constexpr unsigned kNewFileBits = 0666U;
  const AtomicWrites written =
      WriteFileAtomically(path, reinterpret_cast<const uint8_t*>(text.data()),
                          static_cast<int32_t>(text.size()), kNewFileBits, replace);
  PatchWriteOutcome outcome;
  if (written.named == 0) {
    outcome.result = written.naming == Naming::kExists ? PatchWriteResult::kExists
                                                       : PatchWriteResult::kCannotWrite;
    outcome.error = written.error;
  } else if (written.unsynced >= 0) {
    outcome.result = PatchWriteResult::kNotSynced;
    outcome.error = written.syncError;
  }
  return outcome;
}

}  // namespace

PatchWriteOutcome CheckPatchPath(const char* path, bool replace, const D88Image& a,
                                 const D88Image& b) {
  const FileIdentity images[] = {a.GetFileIdentity(), b.GetFileIdentity()};
  const OutputCheck check = CheckOutput(path, images, 2);
  PatchWriteOutcome outcome;
  switch (check.place) {
    case OutputPlace::kFree: break;
    case OutputPlace::kFile:
      if (!replace) outcome.result = PatchWriteResult::kExists;
      break;
    case OutputPlace::kNotRegular: outcome.result = PatchWriteResult::kNotRegular; break;
    case OutputPlace::kInput: outcome.result = PatchWriteResult::kNamesAnImage; break;
    case OutputPlace::kUnknown:
      outcome.result = PatchWriteResult::kCannotWrite;
      outcome.error = check.error;
      break;
  }
  return outcome;
}

PatchWriteOutcome WriteDiffPatch(DiffWorkspace& work, const char* pathA, int64_t sizeA,
                                 const char* path, bool replace) {
  if (work.patch == nullptr) work.patch = std::make_unique<Patch>();
  Patch& patch = *work.patch;
  PatchContext context;
  FormatInto(context.image, "%s", pathA + FolderLength(pathA));
  context.size = sizeA;
  const MakeOutcome made = MakeFilesPatch(work.filesOfA, work.filesOfB, context, patch);
  if (made.result != MakeResult::kMade) {
    PatchWriteOutcome outcome;
    outcome.result = PatchWriteResult::kOnlyInB;
    outcome.file = made.name;
    return outcome;
  }
  TextSink sink;
  WritePatchJson(patch, sink.Sink());
  PatchWriteOutcome outcome = WriteWhole(sink.text, path, replace);
  outcome.files = patch.fileCount;
  for (int32_t i = 0; i < patch.fileCount; ++i) outcome.runs += patch.files[i].runCount;
  return outcome;
}
