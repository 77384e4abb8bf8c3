// The commands' own files beside the image, each call spelt once for POSIX
// systems and once for Windows: the output files (d88pick's files, the
// writes of whole files and at positions) and the small inputs that are
// read whole (a patch, an edited file). Nothing here ever opens the image to
// write.
#ifndef D88PICK_HOST_OUTPUT_FILES_H
#define D88PICK_HOST_OUTPUT_FILES_H

#include <cstddef>
#include <cstdint>

#include "image/file_io.h"

// What stands at the path of an output that a run is to write.
enum class OutputPlace {
  kFree,        // nothing (or no folder of the path: the write says so)
  kFile,        // a regular file that is none of the inputs
  kNotRegular,  // a folder, a device, a FIFO, a socket or a symbolic link,
                // which a new file renamed there would take the place of
  kInput,       // one of the run's inputs, by its name or any link
  kUnknown,     // the system cannot tell: error says why
};

struct OutputCheck {
  OutputPlace place = OutputPlace::kFree;
  int32_t input = -1;  // kInput: which of the inputs
  int error = 0;       // kUnknown: the system's reason
};

// The one look at an output's path before anything is written, for every
// output of every command: which of inputs (their identities: device and
// inode, volume and file index on Windows) the file there is, through any
// links, or what else stands there.
OutputCheck CheckOutput(const char* path, const FileIdentity* inputs, int32_t count);

// How a small input was opened.
enum class InputOpen {
  kOpened,      // a regular file, open for reading
  kMissing,     // nothing at path
  kNotRegular,  // a folder, a FIFO, a device: not opened for reading
  kFailed,      // errno says why
};

// Opens path for reading first and then looks at what it opened, by the
// descriptor: so the file read is the file looked at, whatever is put in its
// place meanwhile. The open does not wait (a FIFO that has no writer opens
// at once, and is then refused as no regular file) and is not inherited by
// a child. descriptor is -1 but for kOpened; facts describe the file.
InputOpen OpenInputFile(const char* path, int& descriptor, FileFacts& facts);

// Up to room bytes of the file open on descriptor, in as many reads as it
// takes (one that a signal interrupts is made again): the bytes read, fewer
// at the end of the file, or -1 with errno set.
int64_t ReadUpTo(int descriptor, uint8_t* bytes, int64_t room);

// Closes a C runtime descriptor: false when the close fails, which can lose
// what was written.
bool CloseFile(int descriptor);

// d88pick's output files, in binary mode. A new file that no other has the
// name of, or -1 with errno set (EEXIST where there is one).
int CreateNewFile(const char* name);

// The file of that name, created where it is missing, opened to write
// without truncation and without waiting (a FIFO without a reader fails at
// once), to be looked at through its descriptor before it is written.
int OpenWithoutTruncating(const char* name);
bool TruncateToEmpty(int descriptor);

// Writes all length bytes of data to the C runtime descriptor, as many
// writes as it takes; false, with errno set, when one fails (ENOSPC for one
// that takes nothing).
bool WriteAll(int descriptor, const uint8_t* data, int32_t length);

// length bytes of data written at position, as many writes as it takes;
// false, with errno set, when one fails.
bool WriteAt(int descriptor, int64_t position, const uint8_t* data, int32_t length);

// How a write at a position is made: pwrite's contract (the bytes written,
// which may be fewer, or -1 with errno set). Tests put in one that fails;
// nullptr puts the system's back.
using PositionedWrite = int64_t (*)(int descriptor, const uint8_t* data, size_t length,
                                    int64_t position);
void SetPositionedWrite(PositionedWrite write);

#endif  // D88PICK_HOST_OUTPUT_FILES_H
