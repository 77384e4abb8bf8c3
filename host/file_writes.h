// The commands' writes, each spelt once for POSIX systems and once for
// Windows: d88pick's output files, and the temporary file that becomes
// d88put's NEW only once it is whole and durable. With them, what a write
// needs to know of paths: a path's folder, a name joined to a folder, what
// stands at a path, and the short reads of small files by name. Nothing here
// ever opens the image to write.
#ifndef D88PICK_HOST_FILE_WRITES_H
#define D88PICK_HOST_FILE_WRITES_H

#include <climits>
#include <cstddef>
#include <cstdint>

#include "image/host_file.h"

// How a path is spelt: on POSIX systems '/' alone separates its folders; on
// Windows '\\' does too, and "D:" names a drive's current folder.
enum class PathSpelling { kPosix, kWindows };

#if defined(_WIN32)
constexpr PathSpelling kHostSpelling = PathSpelling::kWindows;
// The longest path a folder and a file name make, in UTF-8.
constexpr size_t kPathRoom = 3 * kMaxWidePath;
#else
constexpr PathSpelling kHostSpelling = PathSpelling::kPosix;
constexpr size_t kPathRoom = PATH_MAX;
#endif

// The bytes of path that name its folder, its last separator included ("D:"
// alone for a drive's current folder): 0 for a path in the current folder.
size_t FolderLength(const char* path, PathSpelling spelling = kHostSpelling);

// folder (nullptr or "" for the current one) and name as one path; false,
// with errno set, when it does not fit (a cut-off path would name another
// file).
bool JoinPath(const char* folder, const char* name, char (&path)[kPathRoom]);

// Whether a new file renamed to path would take the place of nothing or of
// an ordinary file alone: false for a folder, a device, a FIFO or a symbolic
// link there, which the rename would replace with a file. A path that
// cannot be looked at is left to the write, which says why.
bool ReplaceableByFile(const char* path);

// Whether anything is at path (a link that leads nowhere included).
bool SomethingAt(const char* path);

// A C runtime descriptor open on path for reading, or -1 with errno set.
int OpenToRead(const char* path);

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
// without truncation; a FIFO without a reader fails at once rather than
// wait, and is made blocking (MakeBlocking) only once it is known not to be
// the image.
int OpenWithoutTruncating(const char* name);
bool MakeBlocking(int descriptor);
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

// The mask of permission bits that a new file is made without (the umask);
// 0 on Windows, which keeps a file's access in its folder's rules.
unsigned CreationMask();

// The one temporary file of the run, made in the folder of the path it is
// to be named: where the system makes files without a name (O_TMPFILE), one
// that a run stopped at any moment leaves nowhere; else one named
// .d88put-XXXXXX (on Windows GetTempFileNameW's), which a signal that ends
// the run (a closed window or Ctrl+C) removes first. False, with errno set,
// when it cannot be made.
bool MakeTemporary(const char* path);

// The C runtime descriptor of the temporary file, open to read and write;
// -1 when there is none.
int TemporaryDescriptor();

// Gives the temporary file the permission bits permissions (nothing on
// Windows); false, with errno set, when it cannot.
bool SetTemporaryPermissions(unsigned permissions);

// Makes the temporary file's bytes durable; false, with errno set, when
// they may not be.
bool SyncTemporary();

enum class Naming {
  kNamed,
  kNotSynced,  // named, but its folder could not be made durable (errno says why)
  kExists,     // something else has the name, and is not to be replaced
  kFailed,     // errno says why
};

// Gives the temporary file the name path, the one MakeTemporary was given,
// made durable in its folder: over an existing file only when replace is
// set, else never, whatever appears there meanwhile.
Naming NameTemporary(const char* path, bool replace);

// Closes the temporary file, which keeps the name it was given.
void CloseTemporary();

// Closes the temporary file and removes it, unless it was named.
void RemoveTemporary();

#endif  // D88PICK_HOST_FILE_WRITES_H
