// The few things about files that the C library cannot do portably: tell
// which file an open descriptor is on its volume and whether it can seek, read
// at a position in one call, and make an unnamed temporary file. The commands
// use the identity to make sure that they never write into the image they
// read.
#ifndef D88PICK_IMAGE_HOST_FILE_H
#define D88PICK_IMAGE_HOST_FILE_H

#include <cstdint>
#include <cstdio>

// Device and inode on POSIX systems; volume serial number and file index on
// Windows. Two names reach the same file exactly when their identities are
// equal, whatever links or spellings lead to it.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool known = false;

  bool SameFileAs(const FileIdentity& other) const {
    return known && other.known && volume == other.volume && index == other.index;
  }
};

struct FileFacts {
  FileIdentity identity;
  bool regular = false;  // an ordinary file on disk, not a pipe, device or folder
  int64_t size = 0;
};

// The C runtime descriptor under a stream.
int DescriptorOf(FILE* stream);

// Describes the file open on a C runtime descriptor (fileno, open, _open).
// False when the platform cannot tell.
bool DescribeOpenFile(int descriptor, FileFacts& facts);

// Whether a stream that is not a regular file can still seek: a disk device
// can, a pipe, FIFO, socket or terminal cannot.
bool CanSeek(FILE* stream);

// Reads up to length bytes from offset on of the file open on a C runtime
// descriptor, in one system call that takes the offset with it (no seek
// first). Returns the bytes read, 0 at the end of the file, -1 on an error.
int64_t ReadAtOffset(int descriptor, int64_t offset, uint8_t* buffer, int32_t length);

// A new, empty temporary file open for reading and writing in binary mode,
// which goes away when it is closed; nullptr, with errno set, when none can be
// made. It is made in $TMPDIR when that is set, else in /tmp; on Windows in
// the temporary folder that the system gives.
FILE* OpenTemporaryFile();

#endif  // D88PICK_IMAGE_HOST_FILE_H
