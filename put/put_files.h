// d88put's files: the edited files, read from a folder, and the new image.
// NEW is made as a temporary file in its folder: a copy of the image, which
// the plan is then made on and whose changed sectors are written in place,
// made durable and only then given NEW's name. Where the system makes files
// without a name (O_TMPFILE), a run that stops at any moment leaves nothing
// behind; elsewhere a named one is removed on a signal that ends the run. An
// existing NEW is replaced whole or not at all, and only when asked. The
// image is only ever read.
#ifndef D88PICK_PUT_PUT_FILES_H
#define D88PICK_PUT_PUT_FILES_H

#include <cstddef>
#include <cstdint>

#include "image/host_file.h"
#include "put/put_plan.h"

// How the edited files were read.
struct EditedFilesRead {
  bool read = true;            // every file that is there was read
  const char* path = nullptr;  // else the one that could not be read,
  int error = 0;               // and the system's reason (0: it is no regular file)
};

// Reads the edited file of each of plan's files from folder (nullptr for the
// current folder) into storage of the run's own, and makes it the file's
// edited bytes; a file that is not there stays missing. A file of another
// length is read as far as its length is to be told, and two bytes beyond
// the length d88pick cuts, where a line end that an editor added would lie.
EditedFilesRead ReadEditedFiles(const char* folder, PutPlan& plan);

// The files of d88pick's names in folder (nullptr for the current one) whose
// kind of disk the plan has none of: bit k for PutFileName(k).
uint32_t FindFilesWithoutDisk(const char* folder, const PutPlan& plan);

// Whether path names the file of identity, by whatever name or link: false
// when it names no file.
bool NamesFile(const char* path, const FileIdentity& identity);

// Whether a new file renamed to path would take the place of nothing or of
// an ordinary file alone: false for a folder, a device, a FIFO or a
// symbolic link there, which the rename would replace with a file.
bool ReplaceableByFile(const char* path);

// Whether anything is at path (a link that leads nowhere included).
bool SomethingAt(const char* path);

// The name that NEW has when the command line gives none: IMAGE's folder and
// stem, "-new" and IMAGE's extension, or ".d88" for an image without one
// ("game.d88" gives "game-new.d88", "games/disk" "games/disk-new.d88");
// nullptr when it does not fit.
const char* DefaultNewPath(const char* imagePath);

// The folder part of path (its separator included) in storage of the run's
// own: "" for a path in the current folder.
const char* FolderOf(const char* path);

enum class NewImageResult {
  kWritten,
  kImageUnreadable,  // a read of the image for the copy failed
  kImageChanged,     // it is not as long as it was when it was opened
  kCannotWrite,      // the temporary file cannot be made, written or named NEW
  kNewExists,        // NEW appeared meanwhile, and is not to be replaced
  kNotSynced,        // NEW is in place, but its folder could not be made durable
};

struct NewImageOutcome {
  NewImageResult result;
  int error;  // the system's reason, or 0
};

// Makes the temporary file of the new image in newPath's folder, with the
// permission bits permissions (IMAGE's) less the umask, plus the owner's
// write bit, and never set-user-ID or set-group-ID.
NewImageOutcome StartNewImage(const char* newPath, unsigned permissions);

// The descriptor of the temporary file, for the reader to open the copy
// from; -1 when there is none.
int NewImageDescriptor();

// Copies the image open on descriptor, which was size bytes long when it was
// described, into the temporary file, keeping its holes.
NewImageOutcome CopyImageIntoNew(int descriptor, int64_t size);

// The plan's changed sectors written into the copy, the copy made durable
// and named newPath: over an existing file only when replace is set.
NewImageOutcome FinishNewImage(const PutPlan& plan, const char* newPath, bool replace);

// Removes the temporary file, as when the put is refused.
void DiscardNewImage();

// How a write at a position is made: pwrite's contract (the bytes written,
// which may be fewer, or -1 with errno set). Tests put in one that fails.
using PositionedWrite = int64_t (*)(int descriptor, const uint8_t* data, size_t length,
                                    int64_t position);
void SetPositionedWrite(PositionedWrite write);

#endif  // D88PICK_PUT_PUT_FILES_H
