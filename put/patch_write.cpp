// The patch that d88put --make-patch writes in place of NEW, and the
// patches of its files for other tools beside it, as one set of outputs.
#include <cerrno>
#include <cstring>

#include "core/text_format.h"
#include "host/atomic_file.h"
#include "host/path_text.h"
#include "host/paths.h"
#include "patch/file_exports.h"
#include "put/patch_put.h"

namespace {

// The patch's text to be written: no patch of d88pick's files comes near
// the longest that is read.
char patchText[kLongestPatchJson + 1];
FileExports exports;
char exportPaths[kMostFileExports][kPathRoom];
// The outputs of a run that were not written, for its lines.
const char* keptPaths[kMostAtomicWrites];

static_assert(kMostFileExports + 1 <= kMostAtomicWrites,
              "every output of a run is written together");

// A sink that fills one of those texts: false once it is full.
struct TextSink {
  char* text;
  size_t room;
  size_t used = 0;

  static bool Write(void* context, const char* bytes, size_t length) {
    auto& sink = *static_cast<TextSink*>(context);
    if (length > sink.room - sink.used) return false;
    std::memcpy(sink.text + sink.used, bytes, length);
    sink.used += length;
    return true;
  }
  PatchSink Sink() { return {this, Write}; }
};

AtomicWrite WholeFile(const char* path, const uint8_t* bytes, size_t length, bool replace) {
  constexpr unsigned kNewFileBits = 0666U;
  AtomicWrite write;
  write.path = path;
  write.bytes = bytes;
  write.length = static_cast<int32_t>(length);
  write.base = kNewFileBits;
  write.replace = replace;
  return write;
}

// The folder of each format's exports, opened (made where it is missing).
struct ExportFolders {
  OutputFolder ips;
  OutputFolder bps;

  OutputFolder& Of(ExportFormat format) { return format == kExportIps ? ips : bps; }
};

const char* FolderPath(const PatchOutputs& outputs, ExportFormat format) {
  return format == kExportIps ? outputs.ipsFolder : outputs.bpsFolder;
}

// Opens the folder of a format that is asked for; false, with outcome, when
// it cannot be.
bool OpenFolder(const char* path, OutputFolder& folder, NewImageOutcome& outcome) {
  if (path == nullptr || folder.Open(path)) return true;
  outcome = {NewImageResult::kCannotWrite, errno, path};
  return false;
}

// Each export's path, which the guard of every output must let through, its
// folder opened; false, with outcome said by the caller, when one is refused.
bool PlanExportPaths(const PatchOutputs& outputs, const RunInput* inputs, int32_t inputCount,
                     ExportFolders& folders, NewImageOutcome& outcome) {
  if (!OpenFolder(outputs.ipsFolder, folders.ips, outcome) ||
      !OpenFolder(outputs.bpsFolder, folders.bps, outcome)) {
    return false;
  }
  for (int32_t i = 0; i < exports.count; ++i) {
    const char* folder = FolderPath(outputs, exports.files[i].format);
    if (!JoinPath(folder, exports.files[i].name, exportPaths[i])) {
      outcome = {NewImageResult::kCannotWrite, ENAMETOOLONG, folder};
      return false;
    }
    outcome = GuardOutput(exportPaths[i], outputs.replace, inputs, inputCount);
    if (outcome.result != NewImageResult::kWritten) return false;
  }
  return true;
}

// What the writes of a run's outputs give: all of them, none, or the first
// ones, with the paths that were not written in keptPaths.
NewImageOutcome WritesOutcome(const AtomicWrites& written, const AtomicWrite* writes,
                              int32_t count) {
  if (written.AllNamed(count)) {
    if (written.unsynced < 0) return {NewImageResult::kWritten, 0};
    return {NewImageResult::kNotSynced, written.syncError, writes[written.unsynced].path};
  }
  const char* failed = writes[written.failed].path;
  if (written.named == 0) {
    if (written.naming == Naming::kExists) return {NewImageResult::kNewExists, 0, failed};
    return {NewImageResult::kCannotWrite, written.error, failed};
  }
  NewImageOutcome outcome = {NewImageResult::kPartlyWritten, written.error, failed};
  for (int32_t i = written.failed; i < count; ++i) keptPaths[i - written.failed] = writes[i].path;
  outcome.kept = keptPaths;
  outcome.keptCount = count - written.failed;
  return outcome;
}

// The exports and the patch's text as one set of outputs: every one is made
// whole before any is named, and the patch is named last, so that a failure
// before the naming leaves every old file as it was, and one during it
// leaves PATCH as it was. Each export that is written is said, and keeps
// its folder.
NewImageOutcome WriteOutputs(const TextSink& text, const PatchOutputs& outputs,
                             ExportFolders& folders, PutOutlet& outlet) {
  AtomicWrite writes[kMostAtomicWrites];
  int32_t count = 0;
  for (int32_t i = 0; i < exports.count; ++i) {
    const FileExport& file = exports.files[i];
    writes[count++] =
        WholeFile(exportPaths[i], file.bytes, static_cast<size_t>(file.length), outputs.replace);
  }
  writes[count++] = WholeFile(outputs.patchPath, reinterpret_cast<const uint8_t*>(text.text),
                              text.used, outputs.replace);
  const AtomicWrites written = WriteFilesAtomically(writes, count);
  for (int32_t w = 0; w < written.named && w < exports.count; ++w) {
    folders.Of(exports.files[w].format).Keep();
    PutMessage line;
    FormatInto(line, "%s written", ShownPath(writes[w].path));
    outlet.Say(PutStream::kOutput, line);
  }
  NewImageOutcome outcome = WritesOutcome(written, writes, count);
  // PATCH's own failures are said under its name, as NEW's are.
  if (outcome.path == outputs.patchPath) outcome.path = nullptr;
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
  ExportFolders folders;
  NewImageOutcome outcome = {NewImageResult::kWritten, 0};
  if (!PlanExportPaths(outputs, inputs, inputCount, folders, outcome)) return outcome;
  TextSink text{patchText, sizeof patchText};
  if (!WritePatchJson(patch, text.Sink())) return {NewImageResult::kCannotWrite, EFBIG};
  return WriteOutputs(text, outputs, folders, outlet);
}
