// d88put's files: the edited files, read from a folder, and the new image,
// written as a copy of the image into a temporary file beside it and renamed
// over it at the end, so that a failed run leaves no part of a new image
// behind and an existing one is replaced whole or not at all. The image is
// only ever read.
#ifndef D88PICK_TOOL_PUT_FILES_H
#define D88PICK_TOOL_PUT_FILES_H

#include "image/host_file.h"
#include "tool/put_plan.h"

// How the edited files were read.
struct EditedFilesRead {
  bool read = true;            // every file that is there was read
  const char* path = nullptr;  // else the one that could not be read,
  int error = 0;               // and the system's reason (0: it is no regular file)
};

// Reads the edited file of each of plan's files from folder (nullptr for the
// current folder) into storage of the run's own, and makes it the file's
// edited bytes; a file that is not there stays missing. A file of another
// length is read as far as its length is to be told.
EditedFilesRead ReadEditedFiles(const char* folder, PutPlan& plan);

// Whether path names the file of identity, by whatever name or link: false
// when it names no file.
bool NamesFile(const char* path, const FileIdentity& identity);

// Whether a new file renamed to path would take the place of nothing or of
// an ordinary file alone: false for a folder, a device, a FIFO or a
// symbolic link there, which the rename would replace with a file.
bool ReplaceableByFile(const char* path);

enum class NewImageResult {
  kWritten,
  kImageUnreadable,  // the image cannot be opened or read again for the copy
  kImageChanged,     // it is no longer the file that was planned on, or not as long
  kCannotWrite,      // the temporary file cannot be made or written, or not renamed
};

struct NewImageOutcome {
  NewImageResult result;
  int error;  // the system's reason, or 0
};

// Writes newPath as a copy of the image at imagePath, whose identity the
// plan was made on, with the plan's files put in, and IMAGE's permission
// bits. Nothing is left at newPath's folder but the whole new image, or what
// was there before.
NewImageOutcome WriteNewImage(const char* imagePath, const FileIdentity& image, const char* newPath,
                              const PutPlan& plan);

#endif  // D88PICK_TOOL_PUT_FILES_H
