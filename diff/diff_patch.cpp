/*
 * Makes a patch from A's files to B's and writes it, with IPS and BPS exports where their folders
 * are given. MakeDiffPatch leaves the patch in the workspace, and WriteDiffPatch reads it there,
 * so it must run second. Every output is gathered in one OutputSet before any is written, the
 * exports first and PATCH last. That order lets an index below the export count stand for an
 * export, and the one after them for PATCH.
 */
#include "diff/diff_patch.h"

#include <cerrno>
#include <memory>
#include <string>

#include "core/text_format.h"
#include "diff/image_diff.h"
#include "host/atomic_file.h"
#include "host/output_files.h"
#include "host/output_set.h"
#include "host/paths.h"
#include "patch/file_exports.h"

namespace {

// A null path leaves outcome.path empty, for a failure that is PATCH's own or belongs to no single
// export.
PatchWriteOutcome Refused(PatchWriteResult result, int error, const char* path) {
  PatchWriteOutcome outcome;
  outcome.result = result;
  outcome.error = error;
  if (path != nullptr) outcome.path = path;
  return outcome;
}

// Puts the patches of the files in the set, each in its format's folder,
// each path guarded as PATCH is; kWritten when every one may be written.
PatchWriteOutcome AddExports(const FileExports& exports, const DiffPatchOutputs& outputs,
                             const D88Image& a, const D88Image& b, OutputSet& set) {
  // Index 0 is IPS and 1 is BPS in both arrays. A format without a folder is not opened here, and
  // WriteDiffPatch asks for no exports in it.
  int32_t folders[2] = {OutputSet::kNoFolder, OutputSet::kNoFolder};
  const char* paths[2] = {outputs.ipsFolder, outputs.bpsFolder};
  for (int32_t f = 0; f < 2; ++f) {
    if (paths[f] == nullptr) continue;
    folders[f] = set.OpenFolder(paths[f]);
    if (folders[f] < 0) return Refused(PatchWriteResult::kCannotWrite, errno, paths[f]);
  }
  for (int32_t i = 0; i < exports.count; ++i) {
    const FileExport& file = exports.files[i];
    const int32_t f = file.format == kExportIps ? 0 : 1;
    if (!set.Add(folders[f], file.name, file.bytes, file.length, outputs.replace)) {
      return Refused(PatchWriteResult::kCannotWrite, errno, paths[f]);
    }
    // The set was empty before this loop and takes one entry a turn, so export i is also entry i
    // of the set.
    PatchWriteOutcome check = CheckPatchPath(set.Path(i), outputs.replace, a, b);
    if (check.result != PatchWriteResult::kWritten) {
      check.path = set.Path(i);
      return check;
    }
  }
  return {};
}

// What the set's writes give: all of them, none, or the first ones.
PatchWriteOutcome WritesOutcome(const AtomicWrites& written, const OutputSet& set,
                                int32_t exportCount) {
  // With two exports and PATCH, named 2 and failed 2 give kPartlyWritten: both exports go into
  // written, path stays empty as PATCH is the one that failed, and kept holds PATCH alone.
  PatchWriteOutcome outcome;
  for (int32_t i = 0; i < written.named && i < exportCount; ++i) {
    outcome.written.emplace_back(set.Path(i));
  }
  const int32_t count = set.Count();
  // Here every file has its name, so a failed sync is reported apart from a failed write, and
  // written still lists all the exports.
  if (written.AllNamed(count)) {
    if (written.unsynced >= 0) {
      outcome.result = PatchWriteResult::kNotSynced;
      outcome.error = written.syncError;
      if (written.unsynced < exportCount) outcome.path = set.Path(written.unsynced);
    }
    return outcome;
  }
  outcome.error = written.error;
  if (written.failed < exportCount) outcome.path = set.Path(written.failed);
  // Nothing was named, so the run counts as refused whole, not as partly written.
  if (written.named == 0) {
    outcome.result = written.naming == Naming::kExists ? PatchWriteResult::kExists
                                                       : PatchWriteResult::kCannotWrite;
    return outcome;
  }
  outcome.result = PatchWriteResult::kPartlyWritten;
  for (int32_t i = written.failed; i < count; ++i) outcome.kept.emplace_back(set.Path(i));
  return outcome;
}

}  // namespace

// The patch is allocated on the first call and reused by later ones, so a new call replaces the
// patch an earlier one made.
MakeOutcome MakeDiffPatch(DiffWorkspace& work, const char* pathA, int64_t sizeA) {
  if (work.patch == nullptr) work.patch = std::make_unique<Patch>();
  PatchContext context;
  // Only the part of the path after its folder goes into the patch.
  FormatInto(context.image, "%s", pathA + FolderLength(pathA));
  context.size = sizeA;
  return MakeFilesPatch(work.filesOfA, work.filesOfB, context, *work.patch);
}

std::string PatchWrittenLine(const Patch& patch, const char* shownPatch) {
  int32_t runs = 0;
  for (int32_t i = 0; i < patch.fileCount; ++i) runs += patch.files[i].runCount;
  return "patch " + std::string(shownPatch) +
         " written: " + Counted(patch.fileCount, "file", "files") + ", " +
         Counted(runs, "run", "runs");
}

std::string OnlyInBLine(const char* shownPatch, const char* file) {
  return Format(
      "d88diff: %s not written: B leaves %s, which A does not, and a patch changes "
      "only A's files",
      shownPatch, file);
}

PatchWriteOutcome CheckPatchPath(const char* path, bool replace, const D88Image& a,
                                 const D88Image& b) {
  // Both images count as inputs, so a path that reaches either one is refused, whatever replace
  // says.
  const FileIdentity images[] = {a.GetFileIdentity(), b.GetFileIdentity()};
  const OutputCheck check = CheckOutput(path, images, 2);
  // The result starts as kWritten, which here means only that the path may be written. A free path
  // keeps it, and so does an existing file when replace is set.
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

PatchWriteOutcome WriteDiffPatch(DiffWorkspace& work, const DiffPatchOutputs& outputs,
                                 const D88Image& a, const D88Image& b) {
  const Patch& patch = *work.patch;
  const uint32_t formats = (outputs.ipsFolder != nullptr ? kExportIps : 0U) |
                           (outputs.bpsFolder != nullptr ? kExportBps : 0U);
  const auto exports = std::make_unique<FileExports>();
  FileBytes sources[kFileCount];
  // The exports are built against A's bytes, so work.filesOfA must still hold what the patch was
  // made from.
  const int32_t sourceCount = LeftFileBytes(work.filesOfA, sources);
  if (!MakeFileExports(patch, sources, sourceCount, formats, *exports)) {
    return Refused(PatchWriteResult::kCannotWrite, EFBIG, nullptr);
  }
  // Its folders made for a run that then writes nothing there go again
  // with it.
  const auto set = std::make_unique<OutputSet>();
  PatchWriteOutcome outcome = AddExports(*exports, outputs, a, b, *set);
  // Returning before set->Write means that one refused export stops the other exports and PATCH
  // too.
  if (outcome.result != PatchWriteResult::kWritten) return outcome;
  StringPatchSink sink;
  WritePatchJson(patch, sink.Sink());
  // Added last, so that a run that stops partway has named exports but no PATCH.
  if (!set->Add(OutputSet::kNoFolder, outputs.patchPath,
                reinterpret_cast<const uint8_t*>(sink.text.data()),
                static_cast<int32_t>(sink.text.size()), outputs.replace)) {
    return Refused(PatchWriteResult::kCannotWrite, errno, nullptr);
  }
  return WritesOutcome(set->Write(), *set, exports->count);
}
