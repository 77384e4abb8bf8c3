#include "diff/diff_patch.h"

#include <cerrno>
#include <memory>
#include <string>

#include "core/text_format.h"
#include "diff/image_diff.h"
#include "host/file_writes.h"
#include "image/host_file.h"

namespace {

struct TextSink {
  std::string text;

  static bool Write(void* context, const char* bytes, size_t length) {
    static_cast<TextSink*>(context)->text.append(bytes, length);
    return true;
  }
  PatchSink Sink() { return {this, Write}; }
};

bool SameFile(const char* path, const D88Image& image) {
  FileFacts facts;
  return DescribePath(path, facts) && facts.identity.SameFileAs(image.GetFileIdentity());
}

PatchWriteOutcome Failed(PatchWriteResult result) {
  PatchWriteOutcome outcome;
  outcome.result = result;
  outcome.error = errno;
  return outcome;
}

// The text written into the temporary file, made durable and named path.
PatchWriteOutcome WriteWhole(const std::string& text, const char* path, bool replace) {
  constexpr unsigned kNewFileBits = 0666U;
  if (!MakeTemporary(path) || !SetTemporaryPermissions(kNewFileBits & ~CreationMask()) ||
      !WriteAll(TemporaryDescriptor(), reinterpret_cast<const uint8_t*>(text.data()),
                static_cast<int32_t>(text.size())) ||
      !SyncTemporary()) {
    const PatchWriteOutcome outcome = Failed(PatchWriteResult::kCannotWrite);
    RemoveTemporary();
    return outcome;
  }
  PatchWriteOutcome outcome;
  switch (NameTemporary(path, replace)) {
    case Naming::kNamed: break;
    case Naming::kNotSynced: outcome = Failed(PatchWriteResult::kNotSynced); break;
    case Naming::kExists:
      RemoveTemporary();
      outcome.result = PatchWriteResult::kExists;
      return outcome;
    case Naming::kFailed:
      outcome = Failed(PatchWriteResult::kCannotWrite);
      RemoveTemporary();
      return outcome;
  }
  CloseTemporary();
  return outcome;
}

}  // namespace

PatchWriteResult CheckPatchPath(const char* path, bool replace, const D88Image& a,
                                const D88Image& b) {
  if (SameFile(path, a) || SameFile(path, b)) return PatchWriteResult::kNamesAnImage;
  if (!replace && SomethingAt(path)) return PatchWriteResult::kExists;
  return PatchWriteResult::kWritten;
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
