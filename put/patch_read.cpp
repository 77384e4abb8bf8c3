// The patches that d88put takes in place of a folder's edited files: its own
// JSON patch of d88pick's files, and the patches of one file that other
// tools make, IPS and BPS, in a folder.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/disk_plan.h"
#include "core/text_format.h"
#include "host/output_files.h"
#include "host/path_text.h"
#include "put/patch_put.h"

namespace {

// The edited files that a patch makes of the image's.
uint8_t patchedBytes[kFileCount][kLongestFileLength];

// Bytes as a line shows them: "41 42 43".
struct ShownBytes {
  // Each byte takes two digits, and each but the first a space before them: n bytes need 3n - 1
  // characters and the ending zero, which 3n + 1 holds.
  char text[3 * kShownPatchBytes + 1] = {};

  // A count above kShownPatchBytes is cut to it, and a count of 0 gives an empty text. The high
  // half of a byte is shown first, so 0x4a becomes "4a".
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

// Names the kind of disk that would hold the file, for the refusals where the image has no such
// disk.
const char* DiskFor(const char* name) {
  return IsUserFile(FileIndex(name)) ? "user or scenario disk" : "program disk";
}

// The callers pass this string's c_str() straight to Complain: the temporary lasts until that call
// ends, so the pointer must not be kept beyond it.
std::string Bytes(int64_t count) { return Counted(count, "byte", "bytes"); }

// Only says why the patch was refused; SetPatchedFiles returns the false itself.
void SayRefusal(const PutRequest& request, const char* patchPath, const Patch& patch,
                const PatchCheck& check, PutOutlet& outlet) {
  // check.file counts in the patch's own list of files, not in the plan's, which may be in another
  // order.
  const PatchFile& file = patch.files[check.file];
  const char* shownPatch = ShownPath(patchPath);
  const char* image = ShownPath(request.image);
  // Both texts are made with the one count, check.shown, so the reader compares the same number of
  // bytes on either side.
  const ShownBytes expected(check.expected, check.shown);
  const ShownBytes found(check.found, check.shown);
  switch (check.fit) {
    case PatchFit::kNoFile:
      outlet.Complain("d88put: %s changes %s, but %s has no %s", shownPatch, file.name, image,
                      DiskFor(file.name));
      break;
    case PatchFit::kWrongLength:
      outlet.Complain("d88put: %s changes %s %s of %s, but %s's is %s long", shownPatch,
                      ArticleFor(file.name), file.name, Bytes(file.length).c_str(), image,
                      Bytes(check.length).c_str());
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
    // SetPatchedFiles deals with these two before it calls here, so there is nothing to say for
    // them.
    case PatchFit::kApplies:
    case PatchFit::kAlreadyApplied: break;
  }
}

// Reads the patch of one file at path into entry, when there is one: false,
// said, when it is there but cannot be read or is too long.
bool ReadFilePatch(const char* path, FilePatchSet::Entry& entry, bool& found, PutOutlet& outlet) {
  std::vector<uint8_t> bytes;
  switch (ReadInputWhole(path, kLongestFilePatch, true, bytes, entry.identity, outlet)) {
    case InputRead::kRead: break;
    // A file that is not there is no failure: the caller tries two names for each file and expects
    // most tries to find nothing.
    case InputRead::kMissing: found = false; return true;
    case InputRead::kRefused: return false;
  }
  // ReadInputWhole hands back up to one byte over the limit, so 65536 bytes pass and 65537 are
  // refused. This must come before the copy, since entry.bytes has room for exactly the limit.
  if (bytes.size() > static_cast<size_t>(kLongestFilePatch)) {
    // The name comes from entry.index, which the caller must set before this function is called.
    outlet.Complain("d88put: %s is longer than any patch of %s (%s at most)", ShownPath(path),
                    kFileNames[entry.index], Bytes(kLongestFilePatch).c_str());
    return false;
  }
  std::memcpy(entry.bytes, bytes.data(), bytes.size());
  entry.length = static_cast<int32_t>(bytes.size());
  found = true;
  return true;
}

// What a patch of one file that does not fit says; false.
bool SayFileRefusal(const PutRequest& request, const FilePatchSet::Entry& entry,
                    const PutFile& file, const FilePatchOutcome& outcome, PutOutlet& outlet) {
  const char* path = ShownPath(entry.path);
  const char* image = ShownPath(request.image);
  const char* name = file.region.name;
  // outcome.size changes its meaning with the case: the length the patch expects, the length it
  // makes, or the byte in the file that a record reaches. It is to be read only together with
  // outcome.fit.
  switch (outcome.fit) {
    case FilePatchFit::kSourceMismatch:
      outlet.Complain(
          "d88put: %s does not fit %s: its %s has CRC32 %08x, where the patch expects %08x", path,
          image, name, static_cast<unsigned>(outcome.fileCrc),
          static_cast<unsigned>(outcome.sourceCrc));
      break;
    case FilePatchFit::kSourceSize:
      outlet.Complain("d88put: %s does not fit %s: its %s is %s long, where the patch expects %lld",
                      path, image, name, Bytes(file.region.length).c_str(),
                      static_cast<long long>(outcome.size));
      break;
    case FilePatchFit::kTargetSize:
      outlet.Complain("d88put: %s does not fit %s: its %s is %s long, where the patch makes %lld",
                      path, image, name, Bytes(file.region.length).c_str(),
                      static_cast<long long>(outcome.size));
      break;
    case FilePatchFit::kPastTheFile:
      outlet.Complain(
          "d88put: %s does not fit %s: a record reaches byte %lld, past the end of its "
          "%s of %s",
          path, image, static_cast<long long>(outcome.size), name,
          Bytes(file.region.length).c_str());
      break;
    case FilePatchFit::kMalformed:
      outlet.Complain("d88put: %s is not %s patch: at byte %lld, %s", path,
                      entry.format == FilePatchFormat::kIps ? "an IPS" : "a BPS",
                      static_cast<long long>(outcome.at), outcome.why);
      break;
    case FilePatchFit::kApplies:
    case FilePatchFit::kAlreadyApplied: break;
  }
  // Returned in every case, so that the caller can end with this call as its own result.
  return false;
}

}  // namespace

// A result of kRead does not mean that the file was within limit: bytes may then hold limit + 1 of
// them, and the caller has to compare the size.
InputRead ReadInputWhole(const char* path, int64_t limit, bool mayBeMissing,
                         std::vector<uint8_t>& bytes, FileIdentity& identity, PutOutlet& outlet) {
  int descriptor = -1;
  FileFacts facts;
  switch (OpenInputFile(path, descriptor, facts)) {
    case InputOpen::kOpened: break;
    case InputOpen::kMissing:
      // Quiet only where the caller allows it; otherwise a file that is not there is said like any
      // other failed opening.
      if (mayBeMissing) return InputRead::kMissing;
      outlet.Complain("d88put: cannot read %s: %s", ShownPath(path), SystemReason(errno));
      return InputRead::kRefused;
    case InputOpen::kNotRegular:
      outlet.Complain("d88put: %s is not a regular file", ShownPath(path));
      return InputRead::kRefused;
    case InputOpen::kFailed:
      outlet.Complain("d88put: cannot read %s: %s", ShownPath(path), SystemReason(errno));
      return InputRead::kRefused;
  }
  // Set only once the file is open, so a try that finds nothing leaves the caller's identity
  // alone. ReadFilePatches needs this: looking for NAME.bps after NAME.ips was found must not lose
  // the identity of the latter.
  identity = facts.identity;
  // One byte more than the longest tells a longer file; a file that grows
  // meanwhile is read as far as that.
  bytes.resize(static_cast<size_t>(std::min(std::max<int64_t>(facts.size, 0), limit) + 1));
  // With a limit of 65536, a file of 100 bytes is read into room for 101, and one of 70000 into
  // room for 65537. The room is at least one byte, even for a size of 0.
  const int64_t got = ReadUpTo(descriptor, bytes.data(), static_cast<int64_t>(bytes.size()));
  // Kept before the close, which may set errno to something else.
  const int error = errno;
  CloseFile(descriptor);
  if (got < 0) {
    outlet.Complain("d88put: cannot read %s: %s", ShownPath(path), SystemReason(error));
    return InputRead::kRefused;
  }
  // Cuts the room that was not filled, so that from here on the size is the number of bytes read.
  bytes.resize(static_cast<size_t>(got));
  return InputRead::kRead;
}

bool ReadPatchFile(const char* path, Patch& patch, FileIdentity& identity, PutOutlet& outlet) {
  std::vector<uint8_t> text;
  const int64_t limit = static_cast<int64_t>(kLongestPatchJson);
  // No length is compared here: a text over the limit goes to ReadPatchJson with its one extra
  // byte and is judged there.
  if (ReadInputWhole(path, limit, false, text, identity, outlet) != InputRead::kRead) return false;
  PatchReadError read;
  if (ReadPatchJson(reinterpret_cast<const char*>(text.data()), text.size(), patch, read)) {
    return true;
  }
  if (read.line == 0) {
    outlet.Complain("d88put: %s is not a patch: %s", ShownPath(path), read.what);
  } else {
    outlet.Complain("d88put: %s is not a patch: line %d, column %d: %s", ShownPath(path), read.line,
                    read.column, read.what);
  }
  return false;
}

bool ReadPatcherPage(const char* path, const char* outPath, std::vector<uint8_t>& page,
                     FileIdentity& identity, PutOutlet& outlet) {
  // outPath serves only to name, in this line, the page that could not be made; nothing is opened
  // or written there.
  if (path == nullptr) {
    outlet.Complain(
        "d88put: no page to make %s of: --page FILE names d88pick.html (built by "
        "scripts/web.sh, or installed under share/d88pick/ with the commands)",
        ShownPath(outPath));
    return false;
  }
  if (ReadInputWhole(path, kLongestPage, false, page, identity, outlet) != InputRead::kRead) {
    return false;
  }
  // Comes before CheckPage, so that a page cut off at the limit is never searched as if it were
  // whole. The 64 MiB in the message is plain text: it has to be changed together with
  // kLongestPage.
  if (page.size() > static_cast<size_t>(kLongestPage)) {
    outlet.Complain("d88put: %s is longer than any page of d88pick (64 MiB)", ShownPath(path));
    return false;
  }
  switch (CheckPage(page.data(), page.size())) {
    case PageCheck::kPage: return true;
    case PageCheck::kNotThePage:
      outlet.Complain("d88put: %s is not d88pick's page: it holds no WebAssembly block",
                      ShownPath(path));
      return false;
    case PageCheck::kCarriesAPatch:
      outlet.Complain(
          "d88put: %s carries a patch already: a patcher page is made of the page "
          "itself",
          ShownPath(path));
      return false;
  }
  // Each PageCheck value returns above; this refuses a value outside them.
  return false;
}

// Works in two passes: the whole patch is checked against the image's files first, and only then
// is any file given edited bytes. A refusal therefore leaves no file of the plan edited.
bool SetPatchedFiles(const PutRequest& request, const char* patchPath, const Patch& patch,
                     PutPlan& plan, PutOutlet& outlet) {
  FileBytes files[kFileCount];
  const int32_t count = LeftFileBytes(plan.left, files);
  plan.fromPatch = true;
  // Drops edits set earlier. Files that the patch does not name keep this null, which is how the
  // plan tells them from files named but unchanged.
  for (int32_t i = 0; i < plan.fileCount; ++i) {
    plan.files[i].edited = nullptr;
    plan.files[i].editedLength = 0;
  }
  const PatchCheck check = CheckPatch(patch, files, count);
  // This case goes on to the loop below rather than returning, so the named files still count as
  // edited.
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
    // The same index picks the file in the plan and its buffer in patchedBytes, so no two files
    // share one.
    const int32_t i = FindPutFile(plan, change.name);
    PutFile& file = plan.files[i];
    // ApplyPatchFile is given no source bytes, only this buffer, so the image's bytes have to be
    // in it first.
    std::memcpy(patchedBytes[i], file.data, static_cast<size_t>(file.region.length));
    ApplyPatchFile(change, patchedBytes[i]);
    // The plan only points into patchedBytes, which lasts as long as the program but is filled
    // anew by the next call of this function or of SetFilePatchedFiles.
    file.edited = patchedBytes[i];
    file.editedLength = file.region.length;
  }
  return true;
}

bool ReadFilePatches(const char* folder, FilePatchSet& patches, PutOutlet& outlet) {
  patches.count = 0;
  for (int32_t index = 0; index < kFileCount; ++index) {
    // The next free entry, used again for each file until a patch is found. If only files 0 and 3
    // have patches, they land in entries 0 and 1 with index 0 and 3. The count never passes index,
    // so the entry is within the array.
    FilePatchSet::Entry& entry = patches.entries[patches.count];
    entry.index = index;
    bool foundBefore = false;
    for (const FilePatchFormat format : {FilePatchFormat::kIps, FilePatchFormat::kBps}) {
      // The 4 more are for the dot and the three letters of the format.
      char name[kPatchNameRoom + 4];
      FormatInto(name, "%s.%s", kFileNames[index], format == FilePatchFormat::kIps ? "ips" : "bps");
      char path[kPathRoom];
      if (!JoinPath(folder, name, path)) {
        outlet.Complain("d88put: cannot read %s: %s", ShownPath(folder), SystemReason(errno));
        return false;
      }
      bool found = false;
      // A second patch for the same file overwrites the entry's bytes, which does no harm because
      // the run is refused just below.
      if (!ReadFilePatch(path, entry, found, outlet)) return false;
      if (!found) continue;
      if (foundBefore) {
        outlet.Complain("d88put: %s holds both %s.ips and %s.bps: one patch of each file is taken",
                        ShownPath(folder), kFileNames[index], kFileNames[index]);
        return false;
      }
      foundBefore = true;
      entry.format = format;
      // Path and format are set only for a patch that was found, so a failed try for the other
      // format does not change them. Both arrays are kPathRoom long, and sizeof copies the whole
      // of it.
      std::memcpy(entry.path, path, sizeof path);
    }
    // Only now does the entry count as taken; without a patch, the next file writes over it.
    if (foundBefore) ++patches.count;
  }
  if (patches.count > 0) return true;
  outlet.Complain("d88put: %s holds no patch of d88pick's files (NAME.ips or NAME.bps)",
                  ShownPath(folder));
  return false;
}

// Files are patched one after another, so when a later one is refused the earlier ones already
// have edited bytes. After false the plan is not to be put.
bool SetFilePatchedFiles(const PutRequest& request, const FilePatchSet& patches, PutPlan& plan,
                         PutOutlet& outlet) {
  plan.fromPatch = true;
  for (int32_t i = 0; i < plan.fileCount; ++i) {
    plan.files[i].edited = nullptr;
    plan.files[i].editedLength = 0;
    plan.files[i].unchecked = false;
  }
  for (int32_t p = 0; p < patches.count; ++p) {
    const FilePatchSet::Entry& entry = patches.entries[p];
    const char* name = kFileNames[entry.index];
    const int32_t i = FindPutFile(plan, name);
    // Only here is it found out whether the image has the file, as ReadFilePatches looks through
    // all the names without knowing the image.
    if (i < 0) {
      outlet.Complain("d88put: %s changes %s, but %s has no %s", ShownPath(entry.path), name,
                      ShownPath(request.image), DiskFor(name));
      return false;
    }
    PutFile& file = plan.files[i];
    const bool ips = entry.format == FilePatchFormat::kIps;
    // The image's bytes are the source and the buffer takes the result, so file.data stays whole
    // for comparing the edit with it later.
    const FilePatchOutcome outcome = ips ? ApplyIps(entry.bytes, static_cast<size_t>(entry.length),
                                                    file.data, file.region.length, patchedBytes[i])
                                         : ApplyBps(entry.bytes, static_cast<size_t>(entry.length),
                                                    file.data, file.region.length, patchedBytes[i]);
    if (outcome.fit == FilePatchFit::kAlreadyApplied) {
      PutMessage text;
      FormatInto(text, "%s is already applied to %s: its %s stays as it is", ShownPath(entry.path),
                 ShownPath(request.image), name);
      outlet.Say(PutStream::kOutput, text);
      // Fills the buffer with the image's own bytes, so that the edit equals the file whatever the
      // applying left there.
      std::memcpy(patchedBytes[i], file.data, static_cast<size_t>(file.region.length));
    } else if (outcome.fit != FilePatchFit::kApplies) {
      return SayFileRefusal(request, entry, file, outcome, outlet);
    }
    file.edited = patchedBytes[i];
    // The edit is as long as the file in the image, since a patch that makes another length was
    // refused above.
    file.editedLength = file.region.length;
    // A BPS patch carries CRC-32 sums of its source and target, while an IPS patch has none to
    // tell whether this was the file it was made for.
    file.unchecked = ips;
  }
  return true;
}
