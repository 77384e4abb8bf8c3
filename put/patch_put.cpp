#include "put/patch_put.h"

#include <cerrno>
#include <cstring>

#include "core/disk_plan.h"
#include "core/text_format.h"
#include "host/atomic_file.h"
#include "host/output_files.h"
#include "host/path_text.h"
#include "host/paths.h"

namespace {

// The patch's text, read or to be written: no patch of d88pick's files
// comes near the longest that is read.
char patchText[kLongestPatchJson + 1];
// The IPS patch of each changed file, all held until they are written
// together: its head and end, and at most a record of six bytes for each
// byte of the longest file.
char ipsTexts[kPatchFileCount][8 + 6 * kLongestFileLength];
// The edited files that a patch makes of the image's.
uint8_t patchedBytes[kPutFileCount][kLongestFileLength];
char ipsPaths[kPatchFileCount][kPathRoom];
// The outputs of a run that were not written, for its lines.
const char* keptPaths[kMostAtomicWrites];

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

// Bytes as a line shows them: "41 42 43".
struct ShownBytes {
  char text[3 * kShownPatchBytes + 1] = {};

  ShownBytes(const uint8_t* bytes, int32_t count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    char* at = text;
    for (int32_t k = 0; k < count && k < kShownPatchBytes; ++k) {
      if (k > 0) *at++ = ' ';
      *at++ = kDigits[bytes[k] >> 4];
      *at++ = kDigits[bytes[k] & 0xF];
    }
    *at = '\0';
  }
};

// The files of the plan as a patch takes them: the image's, by name.
int32_t ImageFiles(const PutPlan& plan, FileBytes (&files)[kPutFileCount]) {
  for (int32_t i = 0; i < plan.fileCount; ++i) {
    const PutFile& file = plan.files[i];
    files[i] = {file.region.name, file.data, file.region.length};
  }
  return plan.fileCount;
}

void SayRefusal(const PutRequest& request, const char* patchPath, const Patch& patch,
                const PatchCheck& check, PutOutlet& outlet) {
  const PatchFile& file = patch.files[check.file];
  const char* shownPatch = ShownPath(patchPath);
  const char* image = ShownPath(request.image);
  const ShownBytes expected(check.expected, check.shown);
  const ShownBytes found(check.found, check.shown);
  switch (check.fit) {
    case PatchFit::kNoFile:
      outlet.Complain("d88put: %s changes %s, but %s has no %s", shownPatch, file.name, image,
                      IsUserFile(FileIndex(file.name)) ? "user or scenario disk" : "program disk");
      break;
    case PatchFit::kWrongLength:
      outlet.Complain("d88put: %s changes %s %s of %s, but %s's is %s long", shownPatch,
                      ArticleFor(file.name), file.name,
                      Counted(file.length, "byte", "bytes").c_str(), image,
                      Counted(check.length, "byte", "bytes").c_str());
      break;
    case PatchFit::kMismatch:
      outlet.Complain(
          "d88put: %s does not fit %s: %s at 0x%04x holds %s, where the patch expects %s",
          shownPatch, image, file.name, check.offset, found.text, expected.text);
      break;
    case PatchFit::kPartlyApplied:
      outlet.Complain(
          "d88put: %s is partly applied to %s: %s at 0x%04x holds %s, where the patch expects %s "
          "(%d of %d runs hold their new bytes)",
          shownPatch, image, file.name, check.offset, found.text, expected.text, check.appliedRuns,
          check.runCount);
      break;
    case PatchFit::kApplies:
    case PatchFit::kAlreadyApplied: break;
  }
}

// What the patch says of the image it is made on.
void CollectContext(const PutPlan& plan, const char* path, int64_t size, PatchContext& context) {
  FormatInto(context.image, "%s", path + FolderLength(path));
  context.size = size;
  AddDisksMet(plan.left, context);
}

// Each changed file's IPS path, which the guard of every output must let
// through; false, with outcome said by the caller, when one is refused.
bool PlanIpsPaths(const Patch& patch, const char* ipsFolder, bool replace, const RunInput* inputs,
                  int32_t inputCount, NewImageOutcome& outcome) {
  // The folder must be there, and be one, before anything is written.
  FileFacts facts;
  if (!DescribePath(ipsFolder, facts) || !facts.folder) {
    outcome = {NewImageResult::kCannotWrite, facts.identity.known ? ENOTDIR : errno, ipsFolder};
    return false;
  }
  for (int32_t i = 0; i < patch.fileCount; ++i) {
    char name[kPatchNameRoom + 4];
    FormatInto(name, "%s.ips", patch.files[i].name);
    if (!JoinPath(ipsFolder, name, ipsPaths[i])) {
      outcome = {NewImageResult::kCannotWrite, ENAMETOOLONG, ipsFolder};
      return false;
    }
    outcome = GuardOutput(ipsPaths[i], replace, inputs, inputCount);
    if (outcome.result != NewImageResult::kWritten) return false;
  }
  return true;
}

AtomicWrite WholeText(const char* path, const TextSink& text, bool replace) {
  constexpr unsigned kNewFileBits = 0666U;
  AtomicWrite write;
  write.path = path;
  write.bytes = reinterpret_cast<const uint8_t*>(text.text);
  write.length = static_cast<int32_t>(text.used);
  write.base = kNewFileBits;
  write.replace = replace;
  return write;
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

// The patch's text at patchPath and, where withIps is set, each changed
// file's IPS patch at its path, as one set of outputs: every one is made
// whole before any is named, and the patch is named last, after the IPS
// files, so that a failure before the naming leaves every old file as it
// was, and one during it leaves PATCH as it was. Each IPS file that is
// written is said.
NewImageOutcome WriteOutputs(const PutPlan& plan, const Patch& patch, const TextSink& text,
                             const char* patchPath, bool withIps, bool replace, PutOutlet& outlet) {
  AtomicWrite writes[kPatchFileCount + 1];
  int32_t count = 0;
  for (int32_t p = 0; withIps && p < patch.fileCount; ++p) {
    const PutFile& file = plan.files[FindPutFile(plan, patch.files[p].name)];
    TextSink ips{ipsTexts[p], sizeof ipsTexts[p]};
    if (!WriteIps(file.data, file.edited, file.region.length, ips.Sink())) {
      return {NewImageResult::kCannotWrite, EFBIG, ipsPaths[p]};
    }
    writes[count++] = WholeText(ipsPaths[p], ips, replace);
  }
  writes[count++] = WholeText(patchPath, text, replace);
  const AtomicWrites written = WriteFilesAtomically(writes, count);
  for (int32_t w = 0; w < written.named && w < count - 1; ++w) {
    PutMessage line;
    FormatInto(line, "%s written", ShownPath(writes[w].path));
    outlet.Say(PutStream::kOutput, line);
  }
  NewImageOutcome outcome = WritesOutcome(written, writes, count);
  // PATCH's own failures are said under its name, as NEW's are.
  if (outcome.path == patchPath) outcome.path = nullptr;
  return outcome;
}

}  // namespace

bool ReadPatchFile(const char* path, Patch& patch, FileIdentity& identity, PutOutlet& outlet) {
  int descriptor = -1;
  FileFacts facts;
  switch (OpenInputFile(path, descriptor, facts)) {
    case InputOpen::kOpened: break;
    case InputOpen::kNotRegular:
      outlet.Complain("d88put: %s is not a regular file", ShownPath(path));
      return false;
    case InputOpen::kMissing:
    case InputOpen::kFailed:
      outlet.Complain("d88put: cannot read %s: %s", ShownPath(path), SystemReason(errno));
      return false;
  }
  identity = facts.identity;
  const int64_t got = ReadUpTo(descriptor, reinterpret_cast<uint8_t*>(patchText), sizeof patchText);
  const int error = errno;
  CloseFile(descriptor);
  if (got < 0) {
    outlet.Complain("d88put: cannot read %s: %s", ShownPath(path), SystemReason(error));
    return false;
  }
  PatchReadError read;
  if (ReadPatchJson(patchText, static_cast<size_t>(got), patch, read)) return true;
  if (read.line == 0) {
    outlet.Complain("d88put: %s is not a patch: %s", ShownPath(path), read.what);
  } else {
    outlet.Complain("d88put: %s is not a patch: line %d, column %d: %s", ShownPath(path), read.line,
                    read.column, read.what);
  }
  return false;
}

bool SetPatchedFiles(const PutRequest& request, const char* patchPath, const Patch& patch,
                     PutPlan& plan, PutOutlet& outlet) {
  FileBytes files[kPutFileCount];
  const int32_t count = ImageFiles(plan, files);
  plan.fromPatch = true;
  for (int32_t i = 0; i < plan.fileCount; ++i) {
    plan.files[i].edited = nullptr;
    plan.files[i].editedLength = 0;
  }
  const PatchCheck check = CheckPatch(patch, files, count);
  if (check.fit == PatchFit::kAlreadyApplied) {
    PutMessage text;
    FormatInto(text, "%s is already applied to %s: nothing changes", ShownPath(patchPath),
               ShownPath(request.image));
    outlet.Say(PutStream::kOutput, text);
  } else if (check.fit != PatchFit::kApplies) {
    SayRefusal(request, patchPath, patch, check, outlet);
    return false;
  }
  // The files the patch names are edited files, as a folder holding them
  // would have them: changed, or unchanged where it is applied already.
  for (int32_t p = 0; p < patch.fileCount; ++p) {
    const PatchFile& change = patch.files[p];
    const int32_t i = FindPutFile(plan, change.name);
    PutFile& file = plan.files[i];
    std::memcpy(patchedBytes[i], file.data, static_cast<size_t>(file.region.length));
    ApplyPatchFile(change, patchedBytes[i]);
    file.edited = patchedBytes[i];
    file.editedLength = file.region.length;
  }
  return true;
}

NewImageOutcome WritePatchFiles(const PutPlan& plan, const char* imagePath, int64_t imageSize,
                                const RunInput* inputs, int32_t inputCount, const char* patchPath,
                                const char* ipsFolder, bool replace, Patch& patch,
                                PutOutlet& outlet) {
  FileBytes before[kPutFileCount];
  FileBytes after[kPutFileCount];
  int32_t disks[kPutFileCount];
  const int32_t count = ImageFiles(plan, before);
  for (int32_t i = 0; i < count; ++i) {
    const PutFile& file = plan.files[i];
    after[i] = {file.region.name, UsableEdit(file) ? file.edited : nullptr, file.region.length};
    disks[i] = file.disk;
  }
  CollectContext(plan, imagePath, imageSize, patch.context);
  MakePatch(before, count, after, count, disks, patch.context, patch);
  NewImageOutcome outcome = {NewImageResult::kWritten, 0};
  if (ipsFolder != nullptr &&
      !PlanIpsPaths(patch, ipsFolder, replace, inputs, inputCount, outcome)) {
    return outcome;
  }
  TextSink text{patchText, sizeof patchText};
  if (!WritePatchJson(patch, text.Sink())) return {NewImageResult::kCannotWrite, EFBIG};
  return WriteOutputs(plan, patch, text, patchPath, ipsFolder != nullptr, replace, outlet);
}
