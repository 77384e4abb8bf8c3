#include "image/host_file.h"

#include <algorithm>
#include <cstring>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

namespace {

HANDLE HandleOf(int descriptor) { return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)); }

bool DescribeHandle(HANDLE handle, FileFacts& facts) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return false;
  facts.identity.volume = info.dwVolumeSerialNumber;
  facts.identity.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  facts.identity.known = true;
  facts.folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  facts.regular = GetFileType(handle) == FILE_TYPE_DISK && !facts.folder;
  facts.size =
      static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  return true;
}

}  // namespace

void SetErrnoFromLastError() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    case ERROR_ACCESS_DENIED: errno = EACCES; break;
    // Another program holds the file open (an emulator that plays it, say).
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: errno = EBUSY; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    default: errno = EIO; break;
  }
}

int DescriptorOf(FILE* stream) { return _fileno(stream); }

bool WidePath(const char* path, wchar_t (&wide)[kMaxWidePath]) {
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, kMaxWidePath) != 0) {
    return true;
  }
  errno = ENOENT;
  return false;
}

FILE* OpenForReading(const char* path) {
  static wchar_t wide[kMaxWidePath];
  return WidePath(path, wide) ? _wfopen(wide, L"rb") : nullptr;
}

FILE* ReopenForReading(int descriptor) {
  const int own = _dup(descriptor);
  if (own == -1) return nullptr;
  FILE* stream = _fdopen(own, "rb");
  if (stream == nullptr) _close(own);
  return stream;
}

bool DescribeOpenFile(int descriptor, FileFacts& facts) {
  const HANDLE handle = HandleOf(descriptor);
  return handle != INVALID_HANDLE_VALUE && DescribeHandle(handle, facts);
}

// A handle without read or write access describes any file, and one made with
// backup semantics a folder too.
bool DescribePath(const char* path, FileFacts& facts) {
  static wchar_t wide[kMaxWidePath];
  if (!WidePath(path, wide)) return false;
  const HANDLE handle = CreateFileW(wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    SetErrnoFromLastError();
    return false;
  }
  const bool described = DescribeHandle(handle, facts);
  CloseHandle(handle);
  return described;
}

bool CanSeek(FILE* stream) { return GetFileType(HandleOf(_fileno(stream))) == FILE_TYPE_DISK; }

// An offset in the OVERLAPPED structure makes a read on a synchronous handle
// positioned; past the end of the file it fails with ERROR_HANDLE_EOF.
int64_t ReadAtOffset(int descriptor, int64_t offset, uint8_t* buffer, int32_t length) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  DWORD got = 0;
  if (ReadFile(HandleOf(descriptor), buffer, static_cast<DWORD>(length), &got, &at)) return got;
  if (GetLastError() == ERROR_HANDLE_EOF) return 0;
  SetErrnoFromLastError();
  return -1;
}

// The C runtime's tmpfile() makes its file in the root of the current drive,
// where a user may not write; the user's temporary folder is the place.
FILE* OpenTemporaryFile() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t path[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"d88", 0, path) == 0) {
    SetErrnoFromLastError();
    return nullptr;
  }
  const HANDLE handle = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    SetErrnoFromLastError();
    DeleteFileW(path);
    return nullptr;
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
  if (descriptor == -1) {
    CloseHandle(handle);
    return nullptr;
  }
  FILE* stream = _fdopen(descriptor, "w+b");
  if (stream == nullptr) _close(descriptor);
  return stream;
}

const char* TemporaryFolder() { return "the temporary folder"; }

namespace {

int64_t ReadOnce(int descriptor, uint8_t* buffer, size_t length) {
  return _read(descriptor, buffer, static_cast<unsigned>(length));
}

// Through the descriptor's handle, at its position: the C runtime's _write
// gives no reason for a short write under every Windows. A write that takes
// none without an error is a full disk.
bool WriteWhole(int descriptor, const uint8_t* data, size_t length) {
  const HANDLE handle = HandleOf(descriptor);
  while (length > 0) {
    constexpr size_t kLongestWrite = size_t{1} << 30;
    DWORD wrote = 0;
    if (!WriteFile(handle, data,
                   static_cast<DWORD>(length < kLongestWrite ? length : kLongestWrite), &wrote,
                   nullptr)) {
      SetErrnoFromLastError();
      return false;
    }
    if (wrote == 0) {
      errno = ENOSPC;
      return false;
    }
    data += wrote;
    length -= wrote;
  }
  return true;
}

int64_t SeekTo(int descriptor, int64_t position, int whence) {
  return _lseeki64(descriptor, position, whence);
}

bool SetLength(int descriptor, int64_t length) {
  const errno_t error = _chsize_s(descriptor, length);
  if (error != 0) errno = error;
  return error == 0;
}

// Windows tells no data extents through the C runtime: every file is copied
// as a stream is.
bool CopyExtents(int, int, int64_t, int64_t, uint8_t*, size_t, HoleCopy&) { return false; }

}  // namespace

#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

void FactsOf(const struct stat& status, FileFacts& facts) {
  facts.identity.volume = static_cast<uint64_t>(status.st_dev);
  facts.identity.index = static_cast<uint64_t>(status.st_ino);
  facts.identity.known = true;
  facts.regular = S_ISREG(status.st_mode);
  facts.folder = S_ISDIR(status.st_mode);
  facts.size = static_cast<int64_t>(status.st_size);
  facts.permissions = static_cast<unsigned>(status.st_mode) & 0777U;
}

}  // namespace

FILE* OpenForReading(const char* path) { return std::fopen(path, "rb"); }

namespace {

// A stream on descriptor, which it then owns; where none can be made the
// descriptor is closed, with the reason kept in errno.
FILE* StreamOwning(int descriptor, const char* mode) {
  FILE* stream = fdopen(descriptor, mode);
  if (stream == nullptr) {
    const int error = errno;
    close(descriptor);
    errno = error;
  }
  return stream;
}

}  // namespace

FILE* ReopenForReading(int descriptor) {
  const int own = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (own == -1) return nullptr;
  return StreamOwning(own, "rb");
}

bool DescribeOpenFile(int descriptor, FileFacts& facts) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return false;
  FactsOf(status, facts);
  return true;
}

bool DescribePath(const char* path, FileFacts& facts) {
  struct stat status {};
  if (stat(path, &status) != 0) return false;
  FactsOf(status, facts);
  return true;
}

int DescriptorOf(FILE* stream) { return fileno(stream); }

bool CanSeek(FILE* stream) { return lseek(fileno(stream), 0, SEEK_CUR) >= 0; }

int64_t ReadAtOffset(int descriptor, int64_t offset, uint8_t* buffer, int32_t length) {
  for (;;) {
    const ssize_t got =
        pread(descriptor, buffer, static_cast<size_t>(length), static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR) return got;
  }
}

// $TMPDIR when it is set, as every POSIX tool has it, else /tmp.
const char* TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder == nullptr || *folder == '\0' ? "/tmp" : folder;
}

// The name goes at once, so the file lives only as long as it is open.
FILE* OpenTemporaryFile() {
  const char* folder = TemporaryFolder();
  char path[PATH_MAX];
  const int length = std::snprintf(path, sizeof path, "%s/d88pick-XXXXXX", folder);
  if (length < 0 || static_cast<size_t>(length) >= sizeof path) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  const int descriptor = mkstemp(path);
  if (descriptor == -1) return nullptr;
  unlink(path);
  return StreamOwning(descriptor, "w+b");
}

namespace {

int64_t ReadOnce(int descriptor, uint8_t* buffer, size_t length) {
  for (;;) {
    const ssize_t got = read(descriptor, buffer, length);
    if (got >= 0 || errno != EINTR) return got;
  }
}

bool WriteWhole(int descriptor, const uint8_t* data, size_t length) {
  while (length > 0) {
    const ssize_t wrote = write(descriptor, data, length);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote == 0) errno = ENOSPC;  // a write that takes nothing: the disk is full
    if (wrote <= 0) return false;
    data += wrote;
    length -= static_cast<size_t>(wrote);
  }
  return true;
}

int64_t SeekTo(int descriptor, int64_t position, int whence) {
  return lseek(descriptor, static_cast<off_t>(position), whence);
}

bool SetLength(int descriptor, int64_t length) {
  for (;;) {
    if (ftruncate(descriptor, static_cast<off_t>(length)) == 0) return true;
    if (errno != EINTR) return false;
  }
}

#if defined(SEEK_DATA) && defined(SEEK_HOLE)

// Up to length bytes from position of from to toPosition of to: by the
// kernel where it can (without the bytes passing through the process, on
// some file systems without copying them at all), else through the buffer.
// Returns how many, fewer where the file ends sooner; -1 for a failure,
// noted in result.
int64_t CopyRange(int from, int64_t position, int to, int64_t toPosition, int64_t length,
                  uint8_t* buffer, size_t bufferSize, HoleCopy& result) {
  static bool kernelCopies = true;
  int64_t done = 0;
  while (done < length && kernelCopies) {
    auto in = static_cast<off_t>(position + done);
    auto out = static_cast<off_t>(toPosition + done);
    const ssize_t got = copy_file_range(from, &in, to, &out, static_cast<size_t>(length - done), 0);
    if (got > 0) {
      done += got;
      continue;
    }
    if (got == 0) return done;
    if (errno == EINTR) continue;
    // Where the kernel cannot copy between these files (an older kernel,
    // two file systems) the buffer does it, from where the kernel stopped.
    const bool unsupported = errno == ENOSYS || errno == EXDEV || errno == EINVAL ||
                             errno == EOPNOTSUPP || errno == EBADF;
    if (!unsupported) {
      // Which of the two files failed, the system does not say: the copy did.
      result.writeFailed = true;
      result.error = errno;
      return -1;
    }
    kernelCopies = false;
  }
  while (done < length) {
    const auto wanted = static_cast<int32_t>(
        std::min<int64_t>({length - done, static_cast<int64_t>(bufferSize), INT32_MAX}));
    const int64_t got = ReadAtOffset(from, position + done, buffer, wanted);
    if (got < 0) {
      result.readFailed = true;
      result.error = errno;
      return -1;
    }
    if (got == 0) return done;
    if (SeekTo(to, toPosition + done, SEEK_SET) < 0 ||
        !WriteWhole(to, buffer, static_cast<size_t>(got))) {
      result.writeFailed = true;
      result.error = errno;
      return -1;
    }
    done += got;
  }
  return done;
}

// The data extents of a regular file, as far as its length and the limit
// reach, each copied to where it lies; the holes between them passed over.
// Both positions then stand after what was copied. False, before anything
// is copied, when the file tells no extents (a pipe, a file of /proc, a file
// system without them): the stream copy then does it all.
bool CopyExtents(int from, int to, int64_t toStart, int64_t limit, uint8_t* buffer,
                 size_t bufferSize, HoleCopy& result) {
  // Seeks alone: a pipe cannot, and the file's length is where its end is.
  const int64_t start = SeekTo(from, 0, SEEK_CUR);
  const int64_t length = start < 0 ? -1 : SeekTo(from, 0, SEEK_END);
  if (length < 0) return false;
  const int64_t end = start + std::min(limit, std::max<int64_t>(0, length - start));
  int64_t at = start;  // everything before it is copied, or a hole
  while (at < end) {
    int64_t data = SeekTo(from, at, SEEK_DATA);
    if (data < 0 && errno != ENXIO && at == start) {
      SeekTo(from, start, SEEK_SET);
      return false;
    }
    if (data < 0) data = errno == ENXIO ? end : at;  // ENXIO: a hole up to the end
    if (data >= end) {
      at = end;
      break;
    }
    const int64_t hole = SeekTo(from, data, SEEK_HOLE);
    const int64_t dataEnd = hole < 0 ? end : std::min(hole, end);
    const int64_t got = CopyRange(from, data, to, toStart + (data - start), dataEnd - data, buffer,
                                  bufferSize, result);
    if (got < 0) return true;
    at = data + got;
    // A file that ends sooner than it said goes on as a stream from there.
    if (at < dataEnd) break;
  }
  result.copied = at - start;
  if (SeekTo(from, at, SEEK_SET) < 0) {
    result.readFailed = true;
    result.error = errno;
  }
  return true;
}

#else

// A system without SEEK_DATA tells no extents: the stream copy does it all.
bool CopyExtents(int, int, int64_t, int64_t, uint8_t*, size_t, HoleCopy&) { return false; }

#endif

}  // namespace

#endif

namespace {

// The stretch of the copy's bytes that is passed over when all zero.
constexpr size_t kHoleBlock = 4096;

bool AllZero(const uint8_t* bytes, size_t length) {
  return length == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, length - 1) == 0);
}

// Writes length bytes at to's position, passing over each block of zeros
// with a seek, so that the file system makes a hole of it.
bool WriteKeepingHoles(int to, const uint8_t* bytes, size_t length) {
  size_t at = 0;
  while (at < length) {
    const bool zero = AllZero(bytes + at, std::min(kHoleBlock, length - at));
    size_t run = at;
    while (run < length && AllZero(bytes + run, std::min(kHoleBlock, length - run)) == zero) {
      run += std::min(kHoleBlock, length - run);
    }
    const bool done = zero ? SeekTo(to, static_cast<int64_t>(run - at), SEEK_CUR) >= 0
                           : WriteWhole(to, bytes + at, run - at);
    if (!done) return false;
    at = run;
  }
  return true;
}

// The source read on to its end or the limit, block by block.
void CopyStream(int from, int to, int64_t limit, uint8_t* buffer, size_t bufferSize,
                HoleCopy& result) {
  while (result.copied < limit && !result.readFailed && !result.writeFailed) {
    const auto wanted = static_cast<size_t>(
        std::min<int64_t>(limit - result.copied, static_cast<int64_t>(bufferSize)));
    const int64_t got = ReadOnce(from, buffer, wanted);
    if (got < 0) {
      result.readFailed = true;
      result.error = errno;
    } else if (got == 0) {
      result.ended = true;
      return;
    } else if (!WriteKeepingHoles(to, buffer, static_cast<size_t>(got))) {
      result.writeFailed = true;
      result.error = errno;
    } else {
      result.copied += got;
    }
  }
}

}  // namespace

const char* SystemReason(int error) { return error != 0 ? std::strerror(error) : "read error"; }

HoleCopy CopyKeepingHoles(int from, int to, int64_t toStart, int64_t limit, uint8_t* buffer,
                          size_t bufferSize) {
  HoleCopy result;
  if (SeekTo(to, toStart, SEEK_SET) < 0) {
    result.writeFailed = true;
    result.error = errno;
    return result;
  }
  CopyExtents(from, to, toStart, limit, buffer, bufferSize, result);
  if (!result.readFailed && !result.writeFailed &&
      SeekTo(to, toStart + result.copied, SEEK_SET) < 0) {
    result.writeFailed = true;
    result.error = errno;
  }
  CopyStream(from, to, limit, buffer, bufferSize, result);
  if (result.readFailed || result.writeFailed) return result;
  // A hole at the end is a length that no write gave the copy.
  const int64_t end = toStart + result.copied;
  const int64_t length = SeekTo(to, 0, SEEK_END);
  if (length < 0 || (length < end && !SetLength(to, end)) || SeekTo(to, end, SEEK_SET) < 0) {
    result.writeFailed = true;
    result.error = errno;
  }
  return result;
}
