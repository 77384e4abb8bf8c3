// The JSON form of a patch read back: the schema that WritePatchJson
// writes, on the strict lexer, holding no more than a Patch does.
#include <cstring>

#include "patch/patch.h"
#include "patch/strict_json.h"

namespace {

using strict_json::Items;
using strict_json::Members;
using strict_json::Reader;
using strict_json::ReadHex;
using strict_json::ReadHexNumber;
using strict_json::ReadNumber;
using strict_json::ReadString;

bool ReadDisk(Reader& in, PatchDisk& disk) {
  static const char* const kKeys[] = {"index", "kind", "name_hex"};
  Members<3> members(in, kKeys);
  if (!members.Begin()) return false;
  int64_t value = 0;
  for (int key = members.Next(); key >= 0; key = members.Next()) {
    if (key == 0 && ReadNumber(in, kMaxDisks - 1, value)) disk.index = static_cast<int32_t>(value);
    if (key == 1) ReadString(in, disk.kind, sizeof disk.kind);
    if (key == 2) ReadHex(in, disk.name, kPatchDiskNameBytes, disk.nameLength);
  }
  return members.Complete();
}

bool ReadContext(Reader& in, PatchContext& context) {
  static const char* const kKeys[] = {"path", "size", "disks"};
  Members<3> members(in, kKeys);
  if (!members.Begin()) return false;
  for (int key = members.Next(); key >= 0; key = members.Next()) {
    if (key == 0) ReadString(in, context.image, sizeof context.image);
    if (key == 1) ReadNumber(in, int64_t{1} << 53, context.size);
    if (key != 2) continue;
    Items disks(in);
    if (!disks.Begin()) return false;
    while (disks.Next()) {
      if (context.diskCount >= kMaxDisks) return in.FailAt(in.Next(), "too many disks");
      context.disks[context.diskCount] = PatchDisk();
      if (!ReadDisk(in, context.disks[context.diskCount++])) return false;
    }
  }
  return members.Complete();
}

// One run, its bytes put where they lie in file, inside the first reach
// bytes: the file's length once its name is read, else the longest file's
// (and the run is held to its file's length once the file is read).
bool ReadRun(Reader& in, PatchFile& file, PatchRun& run, int32_t reach) {
  static const char* const kKeys[] = {"offset", "from", "to"};
  Members<3> members(in, kKeys);
  if (!members.Begin()) return false;
  int64_t offset = 0;
  uint8_t from[kLongestFileLength];
  uint8_t to[kLongestFileLength];
  int32_t fromCount = 0;
  int32_t toCount = 0;
  for (int key = members.Next(); key >= 0; key = members.Next()) {
    if (key == 0) ReadHexNumber(in, reach - 1, offset);
    if (key == 1) ReadHex(in, from, kLongestFileLength, fromCount);
    if (key == 2) ReadHex(in, to, kLongestFileLength, toCount);
  }
  if (!members.Complete()) return false;
  const Reader::Mark& start = members.Start();
  if (fromCount == 0) return in.FailAt(start, "a run changes no byte");
  if (fromCount != toCount) return in.FailAt(start, "a run's from and to differ in length");
  if (fromCount > reach - offset) return in.FailAt(start, "a run reaches past its file's length");
  run.offset = static_cast<int32_t>(offset);
  run.length = fromCount;
  std::memcpy(file.from + offset, from, static_cast<size_t>(fromCount));
  std::memcpy(file.to + offset, to, static_cast<size_t>(fromCount));
  return true;
}

bool ReadRuns(Reader& in, PatchFile& file, int32_t reach) {
  Items runs(in);
  if (!runs.Begin()) return false;
  int32_t end = 0;
  while (runs.Next()) {
    // Runs never overlap and each holds a byte: no more than the file's bytes.
    if (file.runCount >= kLongestFileLength) return in.FailAt(in.Next(), "too many runs");
    PatchRun& run = file.runs[file.runCount];
    const Reader::Mark start = in.Next();
    if (!ReadRun(in, file, run, reach)) return false;
    if (run.offset < end) return in.FailAt(start, "a run starts before the one before it ends");
    end = run.offset + run.length;
    ++file.runCount;
  }
  return !in.failed();
}

bool ReadFile(Reader& in, Patch& patch, PatchFile& file) {
  static const char* const kKeys[] = {"name", "disk", "length", "runs"};
  Members<4> members(in, kKeys);
  if (!members.Begin()) return false;
  int64_t value = 0;
  int32_t reach = kLongestFileLength;  // the file's length, once its name is read
  Reader::Mark lengthAt{};
  for (int key = members.Next(); key >= 0; key = members.Next()) {
    const Reader::Mark start = in.Next();
    if (key == 0 && ReadString(in, file.name, sizeof file.name)) {
      reach = FileLength(FileIndex(file.name));
      if (reach == 0) return in.FailAt(start, "not a name of d88pick's files");
      if (FindPatchFile(patch, file.name) >= 0) return in.FailAt(start, "a file is there twice");
    }
    if (key == 1 && ReadNumber(in, kMaxDisks - 1, value)) file.disk = static_cast<int32_t>(value);
    if (key == 2 && ReadNumber(in, kLongestFileLength, value)) {
      file.length = static_cast<int32_t>(value);
      lengthAt = start;
    }
    if (key == 3) ReadRuns(in, file, reach);
  }
  if (!members.Complete()) return false;
  // d88pick cuts every file of a name at one length: a patch of another
  // could never apply, and is refused here rather than at the files.
  if (file.length != reach) return in.FailAt(lengthAt, "a length other than its file's");
  // Runs read before the name were bounded by the longest file only.
  for (int32_t r = 0; r < file.runCount; ++r) {
    if (file.runs[r].length > file.length - file.runs[r].offset) {
      return in.FailAt(members.Start(), "a run reaches past its file's length");
    }
  }
  return true;
}

void ResetFile(PatchFile& file) {
  std::memset(file.name, 0, sizeof file.name);
  file.disk = -1;
  file.length = 0;
  file.runCount = 0;
}

bool ReadFiles(Reader& in, Patch& patch) {
  Items files(in);
  if (!files.Begin()) return false;
  while (files.Next()) {
    if (patch.fileCount >= kFileCount) return in.FailAt(in.Next(), "too many files");
    PatchFile& file = patch.files[patch.fileCount];
    ResetFile(file);
    if (!ReadFile(in, patch, file)) return false;
    ++patch.fileCount;
  }
  return !in.failed();
}

bool ReadDocument(Reader& in, Patch& patch) {
  static const char* const kKeys[] = {"schema", "image", "files"};
  Members<3> members(in, kKeys);
  if (!members.Begin()) return false;
  int64_t schema = 0;
  for (int key = members.Next(); key >= 0; key = members.Next()) {
    const Reader::Mark value = in.Next();
    if (key == 0 && ReadNumber(in, 1000, schema) && schema != kPatchSchema) {
      return in.FailAt(value, "another schema than 1");
    }
    if (key == 1) ReadContext(in, patch.context);
    if (key == 2) ReadFiles(in, patch);
  }
  if (!members.Complete()) return false;
  in.SkipSpace();
  return in.AtEnd() || in.Fail("text after the document");
}

}  // namespace

bool ReadPatchJson(const char* text, size_t length, Patch& patch, PatchReadError& error) {
  error = PatchReadError();
  patch.fileCount = 0;
  patch.context.diskCount = 0;
  patch.context.image[0] = '\0';
  patch.context.size = 0;
  if (length > kLongestPatchJson) {
    error.what = "longer than any patch";
    return false;
  }
  Reader in(text, length, error);
  if (ReadDocument(in, patch)) return true;
  patch.fileCount = 0;
  return false;
}
