// d88put's new image. NEW is made as a temporary file in its folder: a copy
// of the image, which the plan is then made on and whose changed sectors are
// written in place, made durable and only then given NEW's name. Where the
// system makes files without a name (O_TMPFILE), a run that stops at any
// moment leaves nothing behind; elsewhere a named one is removed on a signal
// that ends the run. An existing NEW is replaced whole or not at all, and
// only when asked. The image is only ever read. With it, the one guard of
// each of d88put's outputs (GuardOutput) against the files the run reads.
#ifndef D88PICK_PUT_NEW_IMAGE_H
#define D88PICK_PUT_NEW_IMAGE_H

#include <cstdint>

#include "image/file_io.h"
#include "put/put_plan.h"

// The name that NEW has when the command line gives none: IMAGE's folder and
// stem, "-new" and IMAGE's extension, or ".d88" for an image without one
// ("game.d88" gives "game-new.d88", "games/disk" "games/disk-new.d88");
// nullptr when it does not fit.
const char* DefaultNewPath(const char* imagePath);

enum class NewImageResult {
  kWritten,
  kImageUnreadable,  // a read of the image for the copy failed
  kImageChanged,     // it is not as long as it was when it was opened
  kCannotWrite,      // the temporary file cannot be made, written or named NEW
  kNewExists,        // NEW appeared meanwhile, and is not to be replaced
  kNotSynced,        // NEW is in place, but its folder could not be made durable
  kIsInput,          // the file to be written is an input of the run, by its name or a link
  kNotRegular,       // a folder, a device, a FIFO or a link stands where it is to go
  kPartlyWritten,    // of several outputs, the first ones are written, the others not
};

// A file that the run reads, which no output may be: its identity, and how
// a line names it (no role and IMAGE's path for the image; "the patch " and
// its path; "the edited file " and its name).
struct RunInput {
  FileIdentity identity;
  const char* role = "";
  const char* path = nullptr;
};

// IMAGE, the patch (or the patch of each file) or the edited files, and the
// page of a patcher page.
constexpr int32_t kMostRunInputs = 3 + kFileCount;

struct NewImageOutcome {
  NewImageResult result;
  int error;                   // the system's reason, or 0
  const char* path = nullptr;  // the file it is about when it is not NEW
  // kPartlyWritten: the outputs that were not written, the one that failed
  // (path) first; each is as it was before the run.
  const char* const* kept = nullptr;
  int32_t keptCount = 0;
  const RunInput* input = nullptr;  // kIsInput: the input it is
};

// The one guard of each of d88put's outputs (NEW, PATCH, each IPS file),
// before anything is written: kWritten where path may take it (nothing
// there, or a regular file that is none of inputs, replaced only where
// replace is set: else kNewExists); else the outcome that refuses it, about
// path, with the system's reason where it gives one.
NewImageOutcome GuardOutput(const char* path, bool replace, const RunInput* inputs, int32_t count);

// Makes the temporary file of the new image in newPath's folder, which must
// outlive the new image, with the permission bits that an output takes of
// permissions, IMAGE's (OutputPermissions).
NewImageOutcome StartNewImage(const char* newPath, unsigned permissions);

// The descriptor of the temporary file, for the reader to open the copy
// from; -1 when there is none.
int NewImageDescriptor();

// Copies the image open on descriptor, which was size bytes long when it was
// described, into the temporary file, keeping its holes.
NewImageOutcome CopyImageIntoNew(int descriptor, int64_t size);

// The plan's changed sectors written into the copy, the copy made durable
// and given the path that StartNewImage was given: over an existing file
// only when replace is set.
NewImageOutcome FinishNewImage(const PutPlan& plan, bool replace);

// Removes the temporary file, as when the put is refused.
void DiscardNewImage();

#endif  // D88PICK_PUT_NEW_IMAGE_H
