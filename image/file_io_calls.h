// The plain calls on a C runtime descriptor that the copy keeping holes
// (hole_copy.cpp) is made of, each platform's own (file_io_posix.cpp,
// file_io_windows.cpp). For the reader's files alone: the commands write
// through calls of their own.
#ifndef D88PICK_IMAGE_FILE_IO_CALLS_H
#define D88PICK_IMAGE_FILE_IO_CALLS_H

#include <cstddef>
#include <cstdint>

// Up to length bytes read at the descriptor's position: the bytes read, 0 at
// the end, -1 with errno set. A read that a signal interrupts is made again.
int64_t ReadOnce(int descriptor, uint8_t* buffer, size_t length);

// All length bytes written at the descriptor's position; false, with errno
// set, when a write fails (ENOSPC for one that takes nothing).
bool WriteWhole(int descriptor, const uint8_t* data, size_t length);

// lseek's contract: the new position, or -1 with errno set.
int64_t SeekTo(int descriptor, int64_t position, int whence);

// The file cut or extended to length bytes; false, with errno set.
bool SetLength(int descriptor, int64_t length);

#endif  // D88PICK_IMAGE_FILE_IO_CALLS_H
