/*
 * Looks at the paths a run is to write, opens its small inputs, and carries bytes through C
 * runtime descriptors. CheckOutput sorts a path by its attributes and, through InputAt, by file
 * identity, while OpenInputFile opens first and describes the open descriptor afterwards. WriteAll
 * goes on from the file's current position and WriteAt names an offset for each piece; both repeat
 * short writes, over primitives that the Windows and POSIX halves each define. WriteAt's primitive
 * sits in one pointer for the whole process, which SetPositionedWrite changes. Failures mostly
 * travel in errno, so its value must last until the caller reads it.
 */
#include "host/output_files.h"

#include <cerrno>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "image/file_io.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Declared ahead of its two platform definitions, because the pointer below needs it as its
// starting value.
int64_t PositionedWriteOf(int descriptor, const uint8_t* data, size_t length, int64_t position);

PositionedWrite positionedWrite = PositionedWriteOf;

}  // namespace

int64_t ReadUpTo(int descriptor, uint8_t* bytes, int64_t room) {
  int64_t got = 0;
  while (got < room) {
#if defined(_WIN32)
    const int64_t some = _read(descriptor, bytes + got, static_cast<unsigned>(room - got));
#else
    const int64_t some = read(descriptor, bytes + got, static_cast<size_t>(room - got));
    // An interrupted read delivered nothing, so got stays as it is and the same request is made
    // again.
    if (some < 0 && errno == EINTR) continue;
#endif
    // An error after some bytes have arrived still gives -1: the count so far is dropped, and the
    // buffer's contents are not to be used.
    if (some < 0) return -1;
    if (some == 0) break;
    got += some;
  }
  return got;
}

bool WriteAt(int descriptor, int64_t position, const uint8_t* data, int32_t length) {
  int32_t done = 0;
  while (done < length) {
    // Data and position advance by the same done. With 10 bytes for position 100 and a first write
    // that takes 6, the next one passes data + 6, length 4 and position 106.
    const int64_t wrote = positionedWrite(descriptor, data + done,
                                          static_cast<size_t>(length - done), position + done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote == 0) errno = ENOSPC;  // a write that takes nothing: the disk is full
    // Zero has to end the loop as well as -1: done would not move, and the same write would be
    // tried for ever.
    if (wrote <= 0) return false;
    done += static_cast<int32_t>(wrote);
  }
  return true;
}

void SetPositionedWrite(PositionedWrite write) {
  positionedWrite = write != nullptr ? write : PositionedWriteOf;
}

namespace {

// Whether the file at path, through any links, is one of the inputs.
int32_t InputAt(const char* path, const FileIdentity* inputs, int32_t count) {
  FileFacts facts;
  // A path that cannot be described, such as a link that leads nowhere, counts as none of the
  // inputs. Otherwise the result is the index of the first input with the same identity, so of two
  // inputs that are one file the earlier is reported.
  if (!DescribePath(path, facts)) return -1;
  for (int32_t i = 0; i < count; ++i) {
    if (facts.identity.SameFileAs(inputs[i])) return i;
  }
  return -1;
}

}  // namespace

#if defined(_WIN32)

namespace {

int WriteSome(int descriptor, const uint8_t* data, size_t length) {
  return _write(descriptor, data, static_cast<unsigned>(length));
}

int64_t PositionedWriteOf(int descriptor, const uint8_t* data, size_t length, int64_t position) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  OVERLAPPED at{};
  // The 64-bit position goes in as two halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
  // Without the high half, a write past 4 GiB would land near the start of the file.
  at.Offset = static_cast<DWORD>(static_cast<uint64_t>(position));
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(position) >> 32);
  DWORD wrote = 0;
  if (!WriteFile(handle, data, static_cast<DWORD>(length), &wrote, &at)) {
    SetErrnoFromLastError();
    return -1;
  }
  return wrote;
}

}  // namespace

OutputCheck CheckOutput(const char* path, const FileIdentity* inputs, int32_t count) {
  static wchar_t wide[kMaxWidePath];
  OutputCheck check;
  if (!WidePath(path, wide)) {
    check.place = OutputPlace::kUnknown;
    check.error = errno;
    return check;
  }
  const DWORD attributes = GetFileAttributesW(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // A missing file and a missing folder both leave check as it was built: kFree, input -1, error
    // 0.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return check;
    SetErrnoFromLastError();
    check.place = OutputPlace::kUnknown;
    check.error = errno;
    return check;
  }
  check.input = InputAt(path, inputs, count);
  constexpr DWORD kNoFile =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  // The input test comes first, so a link that leads to an input is reported as kInput with its
  // index, not as kNotRegular.
  check.place = check.input >= 0              ? OutputPlace::kInput
                : (attributes & kNoFile) != 0 ? OutputPlace::kNotRegular
                                              : OutputPlace::kFile;
  return check;
}

// With backup semantics a folder opens too, to be told apart by its handle.
InputOpen OpenInputFile(const char* path, int& descriptor, FileFacts& facts) {
  static wchar_t wide[kMaxWidePath];
  descriptor = -1;
  if (!WidePath(path, wide)) return InputOpen::kFailed;
  // All three kinds of sharing are granted, so that another program that has the file open for
  // writing or deletion does not by itself make this open fail.
  const HANDLE handle =
      CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    SetErrnoFromLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? InputOpen::kMissing
                                                                          : InputOpen::kFailed;
  }
  // On success the descriptor owns the handle, and _close releases both. CloseHandle is right only
  // in the branch below, where no descriptor took the handle over.
  const int opened = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (opened == -1) {
    CloseHandle(handle);
    return InputOpen::kFailed;
  }
  if (!DescribeOpenFile(opened, facts)) {
    SetErrnoFromLastError();
    _close(opened);
    return InputOpen::kFailed;
  }
  if (!facts.regular) {
    _close(opened);
    return InputOpen::kNotRegular;
  }
  // Handed out only after both checks, so the caller has nothing to close for any other result.
  descriptor = opened;
  return InputOpen::kOpened;
}

bool CloseFile(int descriptor) { return _close(descriptor) == 0; }

int CreateNewFile(const char* name) {
  // _O_BINARY keeps the runtime from turning each \n byte into \r\n, which would corrupt disk
  // data.
  return _open(name, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}

int OpenWithoutTruncating(const char* name) {
  return _open(name, _O_WRONLY | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
}

bool TruncateToEmpty(int descriptor) { return _chsize(descriptor, 0) == 0; }

#else

namespace {

ssize_t WriteSome(int descriptor, const uint8_t* data, size_t length) {
  return write(descriptor, data, length);
}

int64_t PositionedWriteOf(int descriptor, const uint8_t* data, size_t length, int64_t position) {
  return pwrite(descriptor, data, length, static_cast<off_t>(position));
}

}  // namespace

// lstat, so that a link is seen as the link that the rename would replace.
// lstat, so that a link is seen as the link that the rename would replace;
// through it, the file it leads to may be an input.
OutputCheck CheckOutput(const char* path, const FileIdentity* inputs, int32_t count) {
  OutputCheck check;
  struct stat there {};
  if (lstat(path, &there) != 0) {
    // Only ENOENT means a free path. Other failures, such as a folder that may not be searched,
    // leave the place unknown and pass the reason on in error.
    if (errno == ENOENT) return check;
    check.place = OutputPlace::kUnknown;
    check.error = errno;
    return check;
  }
  check.input = InputAt(path, inputs, count);
  // lstat describes a link itself, while InputAt follows it. A symbolic link to the second input
  // therefore gives kInput with input 1, and a link to some other file gives kNotRegular.
  check.place = check.input >= 0 ? OutputPlace::kInput
                : S_ISREG(there.st_mode) ? OutputPlace::kFile
                                         : OutputPlace::kNotRegular;
  return check;
}

InputOpen OpenInputFile(const char* path, int& descriptor, FileFacts& facts) {
  descriptor = -1;
  const int opened = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (opened == -1) return errno == ENOENT ? InputOpen::kMissing : InputOpen::kFailed;
  InputOpen result = InputOpen::kOpened;
  if (!DescribeOpenFile(opened, facts)) {
    result = InputOpen::kFailed;
  } else if (!facts.regular) {
    result = InputOpen::kNotRegular;
  }
  if (result == InputOpen::kOpened) {
    descriptor = opened;
    return result;
  }
  // close may set errno itself, so the reason for a kFailed result is saved across it.
  const int error = errno;
  close(opened);
  errno = error;
  return result;
}

bool CloseFile(int descriptor) { return close(descriptor) == 0; }

int CreateNewFile(const char* name) {
  return open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

// Non-blocking: a FIFO without a reader fails at once instead of waiting for
// ever (and one with a reader is refused by its description); a regular
// file reads and writes as it would without.
int OpenWithoutTruncating(const char* name) {
  return open(name, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
}

// ftruncate changes the length but leaves the file position alone, so it belongs before the first
// WriteAll: after one, the next bytes would land beyond a gap of zeros.
bool TruncateToEmpty(int descriptor) { return ftruncate(descriptor, 0) == 0; }

#endif

bool WriteAll(int descriptor, const uint8_t* data, int32_t length) {
  size_t done = 0;
  // length must not be negative: the cast would turn it into a huge count.
  const auto total = static_cast<size_t>(length);
  while (done < total) {
    // No position is passed, since the descriptor's own moves on with each write; only the data
    // pointer has to follow done.
    const auto wrote = WriteSome(descriptor, data + done, total - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote == 0) errno = ENOSPC;  // a write that takes nothing: the disk is full
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}
