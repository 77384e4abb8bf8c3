// d88put's edited files, read from a folder: the bytes of each of the
// plan's files, and the files of d88pick's names that the image has no disk
// for.
#ifndef D88PICK_PUT_EDITED_FILES_H
#define D88PICK_PUT_EDITED_FILES_H

#include <cstdint>

#include "image/file_io.h"
#include "put/put_plan.h"

// How the edited files were read.
struct EditedFilesRead {
  bool read = true;            // every file that is there was read
  const char* path = nullptr;  // else the one that could not be read,
  int error = 0;               // and the system's reason (0: it is no regular file)
};

// Bytes read of an edited file beyond the length that d88pick cuts: a longer
// file shows as one, and a line end that an editor added (LF, or CR LF) is
// there whole.
constexpr int32_t kReadBeyond = 2;

// Room for the bytes of every edited file of a put; whoever reads them keeps
// it for as long as the plan points into it. With them, which file each
// was read from (unknown for one that is missing), for the outputs, which
// none may be.
struct EditedBytes {
  uint8_t files[kPutFileCount][kLongestFileLength + kReadBeyond];
  FileIdentity identities[kPutFileCount];
};

// Reads the edited file of each of plan's files from folder (nullptr for the
// current folder) into room, and makes it the file's edited bytes; a file
// that is not there stays missing. A file of another length is read as far
// as its length is to be told, and two bytes beyond the length d88pick
// cuts, where a line end that an editor added would lie.
EditedFilesRead ReadEditedFiles(const char* folder, EditedBytes& room, PutPlan& plan);

// The files of d88pick's names in folder (nullptr for the current one) whose
// kind of disk the plan has none of: bit k for kFileNames[k].
uint32_t FindFilesWithoutDisk(const char* folder, const PutPlan& plan);

// The folder part of path (its separator included) in storage of the run's
// own: "" for a path in the current folder.
const char* FolderOf(const char* path);

#endif  // D88PICK_PUT_EDITED_FILES_H
