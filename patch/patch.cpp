#include "patch/patch.h"

#include <algorithm>
#include <cstring>

namespace {

// The file of that name among files, or nullptr.
const FileBytes* FindFile(const FileBytes files[], int32_t count, const char* name) {
  for (int32_t i = 0; i < count; ++i) {
    if (files[i].name != nullptr && std::strcmp(files[i].name, name) == 0) return &files[i];
  }
  return nullptr;
}

void CopyName(const char* name, char (&to)[kPatchNameRoom]) {
  std::memset(to, 0, sizeof to);
  std::strncpy(to, name, sizeof to - 1);
}

// The runs of bytes that differ between before and after, as long as each
// goes, with their bytes.
void FindRuns(const uint8_t* before, const uint8_t* after, PatchFile& file) {
  file.runCount = 0;
  int32_t k = 0;
  while (k < file.length) {
    if (before[k] == after[k]) {
      ++k;
      continue;
    }
    const int32_t start = k;
    while (k < file.length && before[k] != after[k]) ++k;
    file.runs[file.runCount++] = {start, k - start};
    const size_t length = static_cast<size_t>(k - start);
    std::memcpy(file.from + start, before + start, length);
    std::memcpy(file.to + start, after + start, length);
  }
}

// What a run's bytes in a file hold.
enum class RunState { kFrom, kTo, kBoth, kMixed, kNeither };

struct RunLook {
  RunState state;
  int32_t at;  // kNeither: the first byte that is neither; kTo, kMixed: the first at its to
};

RunLook LookAtRun(const PatchFile& file, const PatchRun& run, const uint8_t* bytes) {
  bool allFrom = true;
  bool allTo = true;
  int32_t firstTo = -1;
  for (int32_t k = run.offset; k < run.offset + run.length; ++k) {
    const bool isFrom = bytes[k] == file.from[k];
    const bool isTo = bytes[k] == file.to[k];
    if (!isFrom && !isTo) return {RunState::kNeither, k};
    allFrom = allFrom && isFrom;
    allTo = allTo && isTo;
    if (!isFrom && firstTo < 0) firstTo = k;
  }
  if (allFrom && allTo) return {RunState::kBoth, -1};
  if (allFrom) return {RunState::kFrom, -1};
  return {allTo ? RunState::kTo : RunState::kMixed, firstTo};
}

// The bytes a refusal shows: from offset to the run's end, at most
// kShownPatchBytes.
void ShowBytes(const PatchFile& file, const PatchRun& run, int32_t offset, const uint8_t* bytes,
               PatchCheck& check) {
  check.offset = offset;
  check.shown = std::min(kShownPatchBytes, run.offset + run.length - offset);
  std::memcpy(check.expected, file.from + offset, static_cast<size_t>(check.shown));
  std::memcpy(check.found, bytes + offset, static_cast<size_t>(check.shown));
}

// Where a file of the right length stands: the first mismatch is told at
// once; the first run at its to bytes is kept for a partly applied patch.
struct FileLook {
  bool mismatch = false;
  int32_t fromRuns = 0;
  int32_t toRuns = 0;
  int32_t changingRuns = 0;
  int32_t firstTo = -1;    // the run index, and
  int32_t firstToAt = -1;  // the byte, of the first at its to bytes
};

FileLook LookAtFile(const PatchFile& file, const uint8_t* bytes, PatchCheck& check) {
  FileLook look;
  for (int32_t r = 0; r < file.runCount; ++r) {
    const RunLook run = LookAtRun(file, file.runs[r], bytes);
    if (run.state == RunState::kNeither) {
      ShowBytes(file, file.runs[r], run.at, bytes, check);
      look.mismatch = true;
      return look;
    }
    if (run.state == RunState::kBoth) continue;
    ++look.changingRuns;
    if (run.state == RunState::kFrom) {
      ++look.fromRuns;
      continue;
    }
    // A run half at its to bytes is at both: partly applied on its own.
    ++look.toRuns;
    if (run.state == RunState::kMixed) ++look.fromRuns;
    if (look.firstTo < 0) {
      look.firstTo = r;
      look.firstToAt = run.at;
    }
  }
  return look;
}

}  // namespace

int32_t FindPatchFile(const Patch& patch, const char* name) {
  for (int32_t i = 0; i < patch.fileCount; ++i) {
    if (std::strcmp(patch.files[i].name, name) == 0) return i;
  }
  return -1;
}

MakeOutcome MakePatch(const FileBytes before[], int32_t beforeCount, const FileBytes after[],
                      int32_t afterCount, const int32_t* disks, const PatchContext& context,
                      Patch& patch) {
  patch.context = context;
  patch.fileCount = 0;
  for (int32_t i = 0; i < afterCount; ++i) {
    const FileBytes& edited = after[i];
    if (edited.name == nullptr || edited.bytes == nullptr) continue;
    if (FileLength(FileIndex(edited.name)) == 0) return {MakeResult::kUnknownName, edited.name};
    const FileBytes* original = FindFile(before, beforeCount, edited.name);
    if (original == nullptr || original->bytes == nullptr) {
      return {MakeResult::kNoBefore, edited.name};
    }
    if (original->length != edited.length) return {MakeResult::kWrongLength, edited.name};
  }
  for (int32_t i = 0; i < beforeCount && patch.fileCount < kFileCount; ++i) {
    const FileBytes& original = before[i];
    if (original.name == nullptr || original.bytes == nullptr) continue;
    if (FileLength(FileIndex(original.name)) == 0) return {MakeResult::kUnknownName, original.name};
    const FileBytes* edited = FindFile(after, afterCount, original.name);
    if (edited == nullptr || edited->bytes == nullptr) continue;
    const size_t length = static_cast<size_t>(original.length);
    if (std::memcmp(original.bytes, edited->bytes, length) == 0) continue;
    PatchFile& file = patch.files[patch.fileCount++];
    CopyName(original.name, file.name);
    file.disk = disks == nullptr ? -1 : disks[i];
    file.length = original.length;
    FindRuns(original.bytes, edited->bytes, file);
  }
  return {MakeResult::kMade, nullptr};
}

PatchCheck CheckPatch(const Patch& patch, const FileBytes files[], int32_t count) {
  PatchCheck check;
  for (int32_t i = 0; i < patch.fileCount; ++i) {
    const PatchFile& file = patch.files[i];
    const FileBytes* found = FindFile(files, count, file.name);
    check.file = i;
    if (found == nullptr || found->bytes == nullptr) {
      check.fit = PatchFit::kNoFile;
      return check;
    }
    if (found->length != file.length) {
      check.fit = PatchFit::kWrongLength;
      check.length = found->length;
      return check;
    }
  }
  PatchCheck partly;
  int32_t fromRuns = 0;
  int32_t toRuns = 0;
  for (int32_t i = 0; i < patch.fileCount; ++i) {
    const PatchFile& file = patch.files[i];
    const uint8_t* bytes = FindFile(files, count, file.name)->bytes;
    check.file = i;
    const FileLook look = LookAtFile(file, bytes, check);
    if (look.mismatch) {
      check.fit = PatchFit::kMismatch;
      return check;
    }
    if (look.firstTo >= 0 && partly.file < 0) {
      partly.file = i;
      ShowBytes(file, file.runs[look.firstTo], look.firstToAt, bytes, partly);
    }
    fromRuns += look.fromRuns;
    toRuns += look.toRuns;
    partly.runCount += look.changingRuns;
  }
  if (fromRuns > 0 && toRuns > 0) {
    partly.fit = PatchFit::kPartlyApplied;
    // The runs at their to bytes, a run half at them among them: it is not
    // at its from.
    partly.appliedRuns = toRuns;
    return partly;
  }
  check = PatchCheck();
  check.fit = fromRuns > 0 ? PatchFit::kApplies : PatchFit::kAlreadyApplied;
  check.runCount = partly.runCount;
  return check;
}

void ApplyPatchFile(const PatchFile& file, uint8_t* bytes) {
  for (int32_t r = 0; r < file.runCount; ++r) {
    const PatchRun& run = file.runs[r];
    std::memcpy(bytes + run.offset, file.to + run.offset, static_cast<size_t>(run.length));
  }
}
