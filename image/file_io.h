// The few things about files that the C library cannot do portably: open any
// name for reading, tell which file an open descriptor or a path is on its
// volume and whether it can seek, read at a position in one call, make an
// unnamed temporary file, and copy a file's bytes keeping its holes. The
// commands use the identity to make sure that they never write into the
// image they read. Each platform's calls are in a file of their own
// (file_io_posix.cpp, file_io_windows.cpp); the copy that keeps holes is
// made of them (hole_copy.cpp).
#ifndef D88PICK_IMAGE_FILE_IO_H
#define D88PICK_IMAGE_FILE_IO_H

#include <cstdint>
#include <cstdio>
#include <cstring>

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
  bool folder = false;   // a folder (a directory)
  int64_t size = 0;
  unsigned permissions = 0;  // the POSIX permission bits (0777); 0 on Windows, which has none
};

// Opens path for reading in binary mode. On Windows path is UTF-8 and opens
// by its wide spelling, which every file name has (the ANSI code page that
// fopen takes cannot spell them all).
FILE* OpenForReading(const char* path);

// A stream for reading in binary mode on a descriptor of its own, made from
// the C runtime descriptor given (dup), which stays open; nullptr, with errno
// set, when none can be made.
FILE* ReopenForReading(int descriptor);

// The C runtime descriptor under a stream.
int DescriptorOf(FILE* stream);

// Describes the file open on a C runtime descriptor (fileno, open, _open).
// False when the platform cannot tell.
bool DescribeOpenFile(int descriptor, FileFacts& facts);

// Describes the file that path names, through any links, without opening it
// for reading or writing. False, with errno set, when there is none or the
// platform cannot tell.
bool DescribePath(const char* path, FileFacts& facts);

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

// The folder that OpenTemporaryFile makes its file in, as messages name it:
// $TMPDIR or /tmp; on Windows "the temporary folder".
const char* TemporaryFolder();

// The system's reason for a failure, as a message gives it: "read error"
// where there is none (error 0: a read that came short, not a call that
// failed).
inline const char* SystemReason(int error) {
  return error != 0 ? std::strerror(error) : "read error";
}

// What CopyKeepingHoles did.
struct HoleCopy {
  int64_t copied = 0;        // bytes of the source that now stand in the copy
  bool ended = false;        // the source ended within the copy
  bool readFailed = false;   // a read of the source failed,
  bool writeFailed = false;  // or a write (or seek) of the copy
  int error = 0;             // and the system's reason
};

// Copies up to limit bytes from the current position of the descriptor from
// on to position toStart of to on, and moves both positions past them.
// Holes stay holes: of a file that tells where its data lies (SEEK_DATA and
// SEEK_HOLE) only the data is copied, and of a stream (a pipe) a block of
// zeros is passed over with a seek of the copy rather than written. The copy
// is then as long as what was copied, holes at its end included. buffer (of
// bufferSize bytes) carries what the system cannot copy by itself. Reads and
// writes that a signal interrupts are made again.
HoleCopy CopyKeepingHoles(int from, int to, int64_t toStart, int64_t limit, uint8_t* buffer,
                          size_t bufferSize);

#if defined(_WIN32)
// The longest path that the wide API takes, in UTF-16 units.
constexpr int kMaxWidePath = 32768;

// path, in UTF-8, as the UTF-16 that the wide API takes; false, with errno
// set, when it is no valid UTF-8 or too long.
bool WidePath(const char* path, wchar_t (&wide)[kMaxWidePath]);

// Sets errno to the C library's reason for the system's last error
// (GetLastError), for the messages that name one.
void SetErrnoFromLastError();
#endif

#endif  // D88PICK_IMAGE_FILE_IO_H
