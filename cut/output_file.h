// Writing one cut file into the current directory, with the checks that
// keep the image and the system safe: a name that leads to the image
// itself, by whatever link or spelling, is never truncated or written, nor
// a device, a FIFO or a socket (a name that leads to one is not even
// opened). A link to a regular file is followed, and the file replaced.
#ifndef D88PICK_CUT_OUTPUT_FILE_H
#define D88PICK_CUT_OUTPUT_FILE_H

#include <cstdint>

#include "image/file_io.h"

enum class OutputResult {
  kWritten,
  kIsTheImage,    // name reaches the image: left as it was
  kCannotCreate,  // cannot be opened or created, or is no regular file
  kCannotWrite,   // cannot be told apart from the image, truncated, written in full or closed
};

// How a run's outputs are opened: a folder that already holds one of them
// (a second cut into the same folder) likely holds them all, and each is
// then opened as an existing file rather than tried as a new one first.
struct OutputFolder {
  bool holdsOutputs = false;
};

// Replaces the file name with exactly length bytes of data, unless it is the
// file image names or no regular file. The file is opened without
// truncation and looked at first, so that a refusal changes nothing.
OutputResult WriteOutputFile(const char* name, const uint8_t* data, int32_t length,
                             const FileIdentity& image, OutputFolder& folder);

#endif  // D88PICK_CUT_OUTPUT_FILE_H
