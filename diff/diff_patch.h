// d88diff --patch: the patch that makes A's files into B's, keyed by
// d88pick's files and guarded by A's bytes, with A's facts as context;
// written whole through a temporary file, as d88put writes its outputs.
#ifndef D88PICK_DIFF_DIFF_PATCH_H
#define D88PICK_DIFF_DIFF_PATCH_H

#include <cstdint>

#include "diff/image_diff.h"
#include "image/d88_image.h"

enum class PatchWriteResult {
  kWritten,
  kExists,        // something is there, and replacing it was not asked for
  kNamesAnImage,  // the path leads to A or to B
  kNotRegular,    // a folder, a device, a FIFO or a link stands there
  kOnlyInB,       // B leaves a file that A does not: no patch of A makes it
  kCannotWrite,   // error says why
  kNotSynced,     // written and named, but its folder could not be made durable
};

struct PatchWriteOutcome {
  PatchWriteResult result = PatchWriteResult::kWritten;
  int error = 0;
  const char* file = nullptr;  // kOnlyInB: the file
  int32_t files = 0;           // the files it changes
  int32_t runs = 0;            // and their runs
};

// Whether path may take the patch, before the comparison starts, by the
// guard of every output: kWritten when nothing is there, or a regular file
// that is neither image by its name or any link and is to be replaced;
// kCannotWrite with the system's reason when it cannot be looked at.
PatchWriteOutcome CheckPatchPath(const char* path, bool replace, const D88Image& a,
                                 const D88Image& b);

// Writes the patch that makes the files A's run leaves into B's, as the
// workspace holds them, to path; pathA and sizeA are A's, as the patch
// tells of it.
PatchWriteOutcome WriteDiffPatch(DiffWorkspace& work, const char* pathA, int64_t sizeA,
                                 const char* path, bool replace);

#endif  // D88PICK_DIFF_DIFF_PATCH_H
