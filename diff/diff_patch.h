// d88diff --patch: the patch that makes A's files into B's, keyed by
// d88pick's files and guarded by A's bytes, with A's facts as context; made
// in memory for every place that compares (the command, the page), and
// written by the command whole through temporary files, with an IPS or BPS
// patch of each changed file beside it where asked, all or none.
#ifndef D88PICK_DIFF_DIFF_PATCH_H
#define D88PICK_DIFF_DIFF_PATCH_H

#include <cstdint>
#include <string>
#include <vector>

#include "diff/image_diff.h"
#include "image/d88_image.h"

// The patch of A's files into B's, kept in work.patch: kMade, or
// kNoBefore with the file that B leaves and A does not, which no patch of
// A's files makes. pathA and sizeA are A's, as the patch tells of it.
MakeOutcome MakeDiffPatch(DiffWorkspace& work, const char* pathA, int64_t sizeA);

// The lines that d88diff says of its patch: "patch PATCH written: 2 files,
// 3 runs", and why none is written where B leaves a file that A does not.
std::string PatchWrittenLine(const Patch& patch, const char* shownPatch);
std::string OnlyInBLine(const char* shownPatch, const char* file);

enum class PatchWriteResult {
  kWritten,
  kExists,         // something is there, and replacing it was not asked for
  kNamesAnImage,   // the path leads to A or to B
  kNotRegular,     // a folder, a device, a FIFO or a link stands there
  kCannotWrite,    // error says why
  kNotSynced,      // written and named, but its folder could not be made durable
  kPartlyWritten,  // of several outputs, the first ones are written, the others not
};

struct PatchWriteOutcome {
  PatchWriteResult result = PatchWriteResult::kWritten;
  int error = 0;
  std::string path;  // the output it is about, where it is not PATCH
  // The patches of files that were written, in order; kPartlyWritten: the
  // outputs that were not, the one that failed (path) first, each as it was.
  std::vector<std::string> written;
  std::vector<std::string> kept;
};

// Where the patch and the patches of its files go.
struct DiffPatchOutputs {
  const char* patchPath = nullptr;
  const char* ipsFolder = nullptr;  // NAME.ips of each changed file, or nullptr
  const char* bpsFolder = nullptr;  // NAME.bps of each changed file, or nullptr
  bool replace = false;
};

// Whether path may take the patch, before the comparison starts, by the
// guard of every output: kWritten when nothing is there, or a regular file
// that is neither image by its name or any link and is to be replaced;
// kCannotWrite with the system's reason when it cannot be looked at.
PatchWriteOutcome CheckPatchPath(const char* path, bool replace, const D88Image& a,
                                 const D88Image& b);

// Writes MakeDiffPatch's patch to outputs.patchPath, with the patches of
// its files (A's files the sources) in their folders, each made where it is
// missing and removed again when nothing is written there: every one
// guarded against both images, made whole, and only then named, PATCH last.
PatchWriteOutcome WriteDiffPatch(DiffWorkspace& work, const DiffPatchOutputs& outputs,
                                 const D88Image& a, const D88Image& b);

#endif  // D88PICK_DIFF_DIFF_PATCH_H
