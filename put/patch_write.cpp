// The patch that d88put --make-patch writes in place of NEW, and the
// patches of its files for other tools beside it, as one set of outputs.
#include <cerrno>
#include <cstring>

#include "core/text_format.h"
#include "host/output_set.h"
#include "host/path_text.h"
#include "host/paths.h"
#include "patch/file_exports.h"
#include "put/patch_put.h"

namespace {

// The patch's text to be written: no patch of d88pick's files comes near
// the longest that is read.
char patchText[kLongestPatchJson + 1];
FileExports exports;
PatcherPage patcherPage;
OutputSet outputSet;
// The outputs of a run that were not written, for its lines.
const char* keptPaths[kMostAtomicWrites];

static_assert(kMostFileExports + 2 <= kMostAtomicWrites,
              "every output of a run is written together");

// Puts the exports in the set, each in its format's folder (opened, made
// where it is missing), and each path through the guard of every output;
// false, with outcome said by the caller, when one is refused.
bool AddExports(const PatchOutputs& outputs, const RunInput* inputs, int32_t inputCount,
                NewImageOutcome& outcome) {
  int32_t folders[2] = {OutputSet::kNoFolder, OutputSet::kNoFolder};
  const char* paths[2] = {outputs.ipsFolder, outputs.bpsFolder};
  for (int32_t f = 0; f < 2; ++f) {
    if (paths[f] == nullptr) continue;
    folders[f] = outputSet.OpenFolder(paths[f]);
    if (folders[f] < 0) {
      outcome = {NewImageResult::kCannotWrite, errno, paths[f]};
      return false;
    }
  }
  for (int32_t i = 0; i < exports.count; ++i) {
    const FileExport& file = exports.files[i];
    const int32_t f = file.format == kExportIps ? 0 : 1;
    if (!outputSet.Add(folders[f], file.name, file.bytes, file.length, outputs.replace)) {
      outcome = {NewImageResult::kCannotWrite, errno, paths[f]};
      return false;
    }
    outcome = GuardOutput(outputSet.Path(i), outputs.replace, inputs, inputCount);
    if (outcome.result != NewImageResult::kWritten) return false;
  }
  return true;
}

// What the writes of a run's outputs give: all of them, none, or the first
// ones, with the paths that were not written in keptPaths.
NewImageOutcome WritesOutcome(const AtomicWrites& written) {
  const int32_t count = outputSet.Count();
  if (written.AllNamed(count)) {
    if (written.unsynced < 0) return {NewImageResult::kWritten, 0};
    return {NewImageResult::kNotSynced, written.syncError, outputSet.Path(written.unsynced)};
  }
  const char* failed = outputSet.Path(written.failed);
  if (written.named == 0) {
    if (written.naming == Naming::kExists) return {NewImageResult::kNewExists, 0, failed};
    return {NewImageResult::kCannotWrite, written.error, failed};
  }
  NewImageOutcome outcome = {NewImageResult::kPartlyWritten, written.error, failed};
  for (int32_t i = written.failed; i < count; ++i) {
    keptPaths[i - written.failed] = outputSet.Path(i);
  }
  outcome.kept = keptPaths;
  outcome.keptCount = count - written.failed;
  return outcome;
}

// The patcher page of the patch's text put in the set, guarded; false, with
// outcome, when it cannot be made or is refused.
bool AddPatcher(const RoomSink& text, const PatchOutputs& outputs, const RunInput* inputs,
                int32_t inputCount, NewImageOutcome& outcome) {
  const PatcherSource& source = *outputs.patcher;
  const char* patchName = outputs.patchPath + FolderLength(outputs.patchPath);
  if (!MakePatcherPage(source.page, source.pageLength, patchName, text.Data(), text.used,
                       source.title, source.sha256, patcherPage) ||
      !outputSet.Add(OutputSet::kNoFolder, source.outPath,
                     reinterpret_cast<const uint8_t*>(patcherPage.bytes.data()),
                     static_cast<int32_t>(patcherPage.bytes.size()), outputs.replace)) {
    outcome = {NewImageResult::kCannotWrite, errno != 0 ? errno : EIO, source.outPath};
    return false;
  }
  outcome = GuardOutput(source.outPath, outputs.replace, inputs, inputCount);
  return outcome.result == NewImageResult::kWritten;
}

// What is said of an output beside PATCH that is written.
void SayWritten(int32_t output, const PatchOutputs& outputs, PutOutlet& outlet) {
  PutMessage line;
  if (output < exports.count || outputs.patcher == nullptr) {
    FormatInto(line, "%s written", ShownPath(outputSet.Path(output)));
  } else {
    FormatInto(line, "%s written: page sha256 %s, patch sha256 %s",
               ShownPath(outputs.patcher->outPath), patcherPage.pageSha256.c_str(),
               patcherPage.patchSha256.c_str());
  }
  outlet.Say(PutStream::kOutput, line);
}

// The exports, the patcher page and the patch's text as one set of outputs:
// every one is made whole before any is named, and the patch is named last,
// so that a failure before the naming leaves every old file as it was, and
// one during it leaves PATCH as it was. Each one beside PATCH that is
// written is said.
NewImageOutcome WriteOutputs(const RoomSink& text, const PatchOutputs& outputs, PutOutlet& outlet) {
  if (!outputSet.Add(OutputSet::kNoFolder, outputs.patchPath, text.Data(),
                     static_cast<int32_t>(text.used), outputs.replace)) {
    return {NewImageResult::kCannotWrite, errno};
  }
  const AtomicWrites written = outputSet.Write();
  for (int32_t w = 0; w < written.named && w < outputSet.Count() - 1; ++w) {
    SayWritten(w, outputs, outlet);
  }
  NewImageOutcome outcome = WritesOutcome(written);
  // PATCH's own failures are said under its name, as NEW's are.
  if (outcome.path == outputSet.Path(outputSet.Count() - 1)) outcome.path = nullptr;
  return outcome;
}

}  // namespace

void MakePutPatch(const PutPlan& plan, const char* imagePath, int64_t imageSize, Patch& patch) {
  FileBytes before[kFileCount];
  FileBytes after[kFileCount];
  int32_t disks[kFileCount];
  const int32_t count = LeftFileBytes(plan.left, before, disks);
  for (int32_t i = 0; i < count; ++i) {
    const PutFile& file = plan.files[i];
    after[i] = {file.region.name, UsableEdit(file) ? file.edited : nullptr, file.region.length};
  }
  PatchContext context;
  FormatInto(context.image, "%s", imagePath + FolderLength(imagePath));
  context.size = imageSize;
  AddDisksMet(plan.left, context);
  MakePatch(before, count, after, count, disks, context, patch);
}

NewImageOutcome WritePatchFiles(const PutPlan& plan, const char* imagePath, int64_t imageSize,
                                const RunInput* inputs, int32_t inputCount,
                                const PatchOutputs& outputs, Patch& patch, PutOutlet& outlet) {
  MakePutPatch(plan, imagePath, imageSize, patch);
  const uint32_t formats = (outputs.ipsFolder != nullptr ? kExportIps : 0U) |
                           (outputs.bpsFolder != nullptr ? kExportBps : 0U);
  FileBytes sources[kFileCount];
  const int32_t sourceCount = LeftFileBytes(plan.left, sources);
  if (!MakeFileExports(patch, sources, sourceCount, formats, exports)) {
    return {NewImageResult::kCannotWrite, EFBIG};
  }
  // A folder made for a run that then writes nothing there goes again.
  struct Cleared {
    ~Cleared() { outputSet.Clear(); }
  } cleared;
  NewImageOutcome outcome = {NewImageResult::kWritten, 0};
  if (!AddExports(outputs, inputs, inputCount, outcome)) return outcome;
  RoomSink text(patchText, sizeof patchText);
  if (!WritePatchJson(patch, text.Sink())) return {NewImageResult::kCannotWrite, EFBIG};
  if (outputs.patcher != nullptr && !AddPatcher(text, outputs, inputs, inputCount, outcome)) {
    return outcome;
  }
  return WriteOutputs(text, outputs, outlet);
}
